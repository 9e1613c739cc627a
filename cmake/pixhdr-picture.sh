#!/bin/sh
# Turns a header that pixhdr wrote into a picture of its own name, so that several pictures
# link into one program:
#   pixhdr-picture.sh <header> <name> <data source> <declarations header> [palette | member <group>]
# The data source defines <name>_PALDATA and <name>_PICDATA (const unsigned char, so no
# compiler flag is needed) and <name>_picture, the struct pixhdr_picture that the kit's
# functions draw (<pixhdr/picture.h>); in a DOS program (PIXHDR_DOS) the pixels go to a
# place of their own outside the data segment. The declarations header declares them for C
# and C++ and has the header's macros as <NAME>_COLORS, <NAME>_WIDTH and so on.
# With "palette", only the palette is kept: a palette group's own PALDATA. With
# "member <group>", the picture takes the group's palette, linked once for all its
# pictures: <name>_PALDATA is <group>_PALDATA. The declarations header is replaced only
# when its text changes, so that new pixels rebuild no source that includes it.
set -eu
header=$1 name=$2 source=$3 declarations=$4 only=${5:-} group=${6:-}
upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
guard=PIXHDR_${upper}_H
palette=${name}_PALDATA
[ "$only" = member ] && palette=${group}_PALDATA

# Temporary files of this run's own: with a Makefile generator, each target that uses a
# palette group has its own rule for the group's sources, and a parallel build may run two
# of them at once.
source_tmp=$source.$$.tmp
declarations_tmp=$declarations.$$.tmp
trap 'rm -f "$source_tmp" "$declarations_tmp"' EXIT
trap 'exit 1' HUP INT TERM

{
    echo "/* $name: made by pixhdr; the declarations are in $name.h. */"
    echo "#include \"$name.h\""
    [ "$only" = palette ] || echo "#include <pixhdr/picture.h>"
    echo "#if defined(__GNUC__)"
    echo "#pragma GCC diagnostic ignored \"-Wmissing-braces\"  /* the rows come as one list */"
    echo "#endif"
    case $only in
    palette)
        sed -n -e "s/^unsigned char PALDATA\\[/const unsigned char ${name}_PALDATA[/" \
               -e '/_PALDATA\[/,/};/p' "$header"
        ;;
    member)
        sed -e '/^#define PICDATA_/d' -e '/^unsigned char PALDATA\[/,/};/d' \
            -e "s/^char PICDATA\\[/PIXHDR_PIXELS const unsigned char ${name}_PICDATA[/" "$header"
        ;;
    *)
        sed -e '/^#define PICDATA_/d' \
            -e "s/^unsigned char PALDATA\\[/const unsigned char ${name}_PALDATA[/" \
            -e "s/^char PICDATA\\[/PIXHDR_PIXELS const unsigned char ${name}_PICDATA[/" "$header"
        ;;
    esac
    echo
    if [ "$only" != palette ]; then
        echo
        echo "const struct pixhdr_picture ${name}_picture = {"
        echo "    ${upper}_WIDTH, ${upper}_HEIGHT, ${upper}_COLORS, $palette, ${name}_PICDATA};"
    fi
} > "$source_tmp"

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
    [ "$only" = member ] && echo "#include \"$group.h\""
    [ "$only" = palette ] || echo "struct pixhdr_picture;  /* <pixhdr/picture.h> */"
    echo
    echo "#ifdef __cplusplus"
    echo "extern \"C\" {"
    echo "#endif"
    echo
    case $only in
    palette)
        echo "extern const unsigned char ${name}_PALDATA[${upper}_COLORS * 3];"
        ;;
    *)
        if [ "$only" = member ]; then
            echo "/* The palette of the group $group, linked once for all its pictures. */"
            echo "#define ${name}_PALDATA ${group}_PALDATA"
        else
            echo "extern const unsigned char ${name}_PALDATA[${upper}_COLORS * 3];"
        fi
        echo "/* In a DOS program the pixels lie outside the data segment: the kit draws them. */"
        echo "#if !defined(PIXHDR_DOS)"
        echo "extern const unsigned char ${name}_PICDATA[${upper}_HEIGHT][${upper}_WIDTH];"
        echo "#endif"
        echo "extern const struct pixhdr_picture ${name}_picture;"
        ;;
    esac
    echo
    echo "#ifdef __cplusplus"
    echo "}"
    echo "#endif"
    echo
    echo "#endif"
} > "$declarations_tmp"

mv -f "$source_tmp" "$source"
if cmp -s "$declarations_tmp" "$declarations"; then
    rm -f "$declarations_tmp"
else
    mv -f "$declarations_tmp" "$declarations"
fi
