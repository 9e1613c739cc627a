#!/bin/sh
# Turns a header that pixhdr wrote into a picture of its own name, so that several pictures
# link into one program:
#   pixhdr-picture.sh <header> <name> <data source> <declarations header> [palette]
# The data source defines <name>_PALDATA and <name>_PICDATA (const unsigned char, so no
# compiler flag is needed); the declarations header declares them for C and C++ and has
# the header's macros as <NAME>_COLORS, <NAME>_WIDTH and so on. With "palette", only the
# palette is kept: a palette group's own PALDATA. The declarations header is replaced only
# when its text changes, so that new pixels rebuild no source that includes it.
set -eu
header=$1 name=$2 source=$3 declarations=$4 only=${5:-}
upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
guard=PIXHDR_${upper}_H

trap 'rm -f "$source.tmp" "$declarations.tmp"' EXIT
trap 'exit 1' HUP INT TERM

{
    echo "/* $name: made by pixhdr; the declarations are in $name.h. */"
    echo "#include \"$name.h\""
    echo "#if defined(__GNUC__)"
    echo "#pragma GCC diagnostic ignored \"-Wmissing-braces\"  /* the rows come as one list */"
    echo "#endif"
    if [ "$only" = palette ]; then
        sed -n -e "s/^unsigned char PALDATA\\[/const unsigned char ${name}_PALDATA[/" \
               -e '/_PALDATA\[/,/};/p' "$header"
    else
        sed -e '/^#define PICDATA_/d' \
            -e "s/^unsigned char PALDATA\\[/const unsigned char ${name}_PALDATA[/" \
            -e "s/^char PICDATA\\[/const unsigned char ${name}_PICDATA[/" "$header"
    fi
    echo
} > "$source.tmp"

{
    echo "/* $name: made by pixhdr. */"
    echo "#ifndef $guard"
    echo "#define $guard"
    echo
    if [ "$only" = palette ]; then
        sed -n "s/^#define PICDATA_COLORS \\(.*\\)\$/#define ${upper}_COLORS \\1/p" "$header"
    else
        sed -n "s/^#define PICDATA_\\([A-Z]*\\) \\(.*\\)\$/#define ${upper}_\\1 \\2/p" "$header"
    fi
    echo
    echo "#ifdef __cplusplus"
    echo "extern \"C\" {"
    echo "#endif"
    echo
    echo "extern const unsigned char ${name}_PALDATA[${upper}_COLORS * 3];"
    [ "$only" = palette ] || echo "extern const unsigned char ${name}_PICDATA[${upper}_HEIGHT][${upper}_WIDTH];"
    echo
    echo "#ifdef __cplusplus"
    echo "}"
    echo "#endif"
    echo
    echo "#endif"
} > "$declarations.tmp"

mv -f "$source.tmp" "$source"
if cmp -s "$declarations.tmp" "$declarations"; then
    rm -f "$declarations.tmp"
else
    mv -f "$declarations.tmp" "$declarations"
fi
