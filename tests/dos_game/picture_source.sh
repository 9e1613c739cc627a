#!/bin/sh
# A picture of the game, in the shape of pixhdr_add_picture's sources, made by hand from a
# header that pixhdr wrote:
#   picture_source.sh <header> <name> <data source> <declarations header>
# The data source defines <name>_PALDATA, <name>_PICDATA (PIXHDR_PIXELS: outside the data
# segment in a DOS program) and <name>_picture; the declarations header has the macros as
# <NAME>_WIDTH, <NAME>_HEIGHT, <NAME>_COLORS and declares the palette and the picture.
set -eu
header=$1 name=$2 source=$3 declarations=$4
upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')

{
    echo "/* $name: the pixels and palette of a picture, made from pixhdr's header. */"
    echo "#include \"$name.h\""
    echo "#pragma GCC diagnostic ignored \"-Wmissing-braces\"  /* the rows come as one list */"
    sed -e '/^#define PICDATA_/d' \
        -e "s/^unsigned char PALDATA\\[/const unsigned char ${name}_PALDATA[/" \
        -e "s/^char PICDATA\\[/PIXHDR_PIXELS const unsigned char ${name}_PICDATA[/" "$header"
    echo
    echo "const struct pixhdr_picture ${name}_picture = {${upper}_WIDTH, ${upper}_HEIGHT, ${upper}_COLORS,"
    echo "                                             ${name}_PALDATA, ${name}_PICDATA, 0, 0};"
} > "$source"

{
    echo "/* $name: made from pixhdr's header. */"
    echo "#ifndef GAME_${upper}_H"
    echo "#define GAME_${upper}_H"
    echo "#include <pixhdr/picture.h>"
    sed -n "s/^#define PICDATA_\\([A-Z]*\\) \\(.*\\)\$/#define ${upper}_\\1 \\2/p" "$header"
    echo "extern const unsigned char ${name}_PALDATA[${upper}_COLORS * 3];"
    echo "extern const struct pixhdr_picture ${name}_picture;"
    echo "#endif"
} > "$declarations"
