#!/bin/sh
# Turns a header that pixhdr wrote into a picture of its own name, so that several pictures
# link into one program:
#   pixhdr-picture.sh <header> <name> <data source> <declarations header>
#                     [palette | member <group>] [frames <picture> <width> <height> <count>]
# The data source defines <name>_PALDATA and <name>_PICDATA (const unsigned char, so no
# compiler flag is needed) and <name>_picture, the struct pixhdr_picture that the kit's
# functions draw (<pixhdr/picture.h>); in a DOS program (PIXHDR_DOS) the pixels go to a
# place of their own outside the data segment. The declarations header declares them for C
# and C++ and has the header's macros as <NAME>_COLORS, <NAME>_WIDTH and so on.
# With "palette", only the palette is kept: a palette group's own PALDATA. With
# "member <group>", the picture takes the group's palette, linked once for all its
# pictures: <name>_PALDATA is <group>_PALDATA. With "frames", the picture is a sprite sheet
# cut into frames of <width> x <height>, left to right, top to bottom, the first <count> kept
# (0: all): <name>_PICDATA[<NAME>_FRAMES][<NAME>_HEIGHT][<NAME>_WIDTH] and
# <name>_picture[<NAME>_FRAMES], the macros giving the frame's size; a sheet that the frames
# do not tile, or that holds fewer than <count>, is refused in one line naming <picture>.
# The declarations header is replaced only when its text changes, so that new pixels
# rebuild no source that includes it.
set -eu
header=$1 name=$2 source=$3 declarations=$4
shift 4
only="" group="" picture="" frame_width="" frame_height="" count=0
while [ $# -gt 0 ]; do
    case $1 in
    palette) only=palette; shift ;;
    member) only=member group=$2; shift 2 ;;
    frames) picture=$2 frame_width=$3 frame_height=$4 count=$5; shift 5 ;;
    *) echo "pixhdr-picture.sh: unknown argument $1" >&2; exit 2 ;;
    esac
done
upper=$(printf '%s' "$name" | tr 'a-z' 'A-Z')
guard=PIXHDR_${upper}_H
palette=${name}_PALDATA
[ "$only" = member ] && palette=${group}_PALDATA

# A sheet's size is known only now, from the header: it must be whole frames, enough of them.
if [ -n "$frame_width" ]; then
    # The first lines alone: the header of a large sheet is tens of megabytes.
    sheet_width=$(sed -n '/^#define PICDATA_WIDTH /{s///p;q;}' "$header")
    sheet_height=$(sed -n '/^#define PICDATA_HEIGHT /{s///p;q;}' "$header")
    frames="frames of $frame_width x $frame_height"
    sheet="it is $sheet_width x $sheet_height pixels"
    wrong=""
    [ $((sheet_width % frame_width)) -eq 0 ] || wrong=across
    if [ $((sheet_height % frame_height)) -ne 0 ]; then
        wrong=${wrong:+$wrong and }down
    fi
    if [ -n "$wrong" ]; then
        echo "pixhdr: cannot cut $picture into $frames: $sheet, not a whole number of frames $wrong" >&2
        exit 1
    fi
    across=$((sheet_width / frame_width))
    held=$((across * (sheet_height / frame_height)))
    # More digits than any count of frames a picture holds (its sides are at most 32767)
    # would overflow the shell's arithmetic.
    if [ ${#count} -gt 10 ] || [ "$count" -gt "$held" ]; then
        echo "pixhdr: cannot cut $count $frames from $picture: $sheet, which hold $held" >&2
        exit 1
    fi
    [ "$count" -gt 0 ] || count=$held
fi

# The frames of a sheet: its pixels come from pixhdr row by row, each row starting on a line
# of its own, every value followed by a comma but the very last (" };"). Each line is cut
# where a row of a frame ends, into pieces that keep their text; the pieces of one strip of
# rows (a frame's height) are held, chained frame by frame, until the strip is whole, then
# written frame by frame, each row of a frame on one line. A sheet one frame wide is written
# as it is read. No line is split into values: one that spans two frames is cut where a
# pattern of as many values as the first of them takes ends, and no text is copied again as
# it grows, so the time goes with the sheet's size whatever its width. Reading stops at the
# last frame kept.
cut_frames() {
    awk -v sheet_width="$sheet_width" -v width="$frame_width" -v height="$frame_height" \
        -v count="$count" '
    # The pattern of the first <n> values of a line, each with its comma.
    function values_pattern(n,   pattern) {
        pattern = "^"
        while (n-- > 0)
            pattern = pattern "[0-9]+,"
        return pattern
    }
    # A piece of the frame <x> of the strip; <ends_row> when it ends a row of the frame.
    function put(x, piece, ends_row) {
        if (ends_row)
            piece = piece "\n"
        if (across == 1) {
            printf "%s", piece
            return
        }
        text[++pieces] = piece
        following[pieces] = 0
        if (last[x])
            following[last[x]] = pieces
        else
            first[x] = pieces
        last[x] = pieces
    }
    function end_frame() {
        print "},"
        if (++frames == count)
            exit
    }
    function end_strip(   x, at) {
        if (across == 1) {
            end_frame()
            print "{"
            return
        }
        for (x = 0; x < across; ++x) {
            print "{"
            for (at = first[x]; at; at = following[at])
                printf "%s", text[at]
            end_frame()
        }
        pieces = 0
        split("", last)
    }
    BEGIN {
        across = sheet_width / width
        if (across == 1)
            print "{"
    }
    !pixels {
        pixels = $0 ~ /^char PICDATA\[/
        next
    }
    {
        line = $0
        sub(/ };$/, ",", line)
        values = gsub(/,/, ",", line)
        x = int(column / width)
        # The values up to the end of the row of the frame x, while the line goes on past it.
        for (left = width - column % width; left < values; left = width) {
            if (!(left in patterns))
                patterns[left] = values_pattern(left)
            match(line, patterns[left])
            put(x++, substr(line, 1, RLENGTH), 1)
            line = substr(line, RLENGTH + 1)
            values -= left
            column += left
        }
        column += values
        put(x, line, column % width == 0)
        if (column == sheet_width) {
            column = 0
            if (++row % height == 0)
                end_strip()
        }
    }' "$header"
}

# A sheet's pixels as <name>_PICDATA[frames][height][width] and a picture for each frame. In a
# DOS program each frame is padded with zeros to whole paragraphs: the pixels' section starts
# on a paragraph (PIXHDR_PIXELS), and so then does every frame, as a picture's pixels must.
sheet_pixels() {
    padded=$(((frame_width * frame_height + 15) / 16 * 16))
    echo "/* $count frames of $frame_width x $frame_height pixels, cut from the sheet's $sheet_width x $sheet_height"
    echo "   left to right, top to bottom. In a DOS program each frame is padded with zeros to"
    echo "   $padded bytes, a whole number of paragraphs, so that every frame starts on one. */"
    echo "#if defined(PIXHDR_DOS)"
    echo "PIXHDR_PIXELS const unsigned char ${name}_PICDATA[${upper}_FRAMES][$padded] = {"
    echo "#else"
    echo "PIXHDR_PIXELS const unsigned char ${name}_PICDATA[${upper}_FRAMES][${upper}_HEIGHT][${upper}_WIDTH] = {"
    echo "#endif"
    cut_frames
    echo "};"
    echo
    echo "const struct pixhdr_picture ${name}_picture[${upper}_FRAMES] = {"
    awk -v count="$count" -v name="$name" -v upper="$upper" -v palette="$palette" 'BEGIN {
        for (i = 0; i < count; ++i)
            printf "    {%s_WIDTH, %s_HEIGHT, %s_COLORS, %s, %s_PICDATA[%d]},\n", upper, upper, upper,
                   palette, name, i
    }'
    echo "};"
}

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
    if [ -n "$frame_width" ]; then
        if [ "$only" != member ]; then
            sed -n -e "s/^unsigned char PALDATA\\[/const unsigned char ${name}_PALDATA[/" \
                   -e '/_PALDATA\[/,/};/p' -e '/};/q' "$header"
            echo
        fi
        sheet_pixels
    else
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
    fi
} > "$source_tmp"

{
    echo "/* $name: made by pixhdr. */"
    echo "#ifndef $guard"
    echo "#define $guard"
    echo
    # The macros come from the header's first lines: reading stops at the palette.
    if [ "$only" = palette ]; then
        sed -n -e "s/^#define PICDATA_COLORS \\(.*\\)\$/#define ${upper}_COLORS \\1/p" \
               -e '/^unsigned char PALDATA\[/q' "$header"
    elif [ -n "$frame_width" ]; then
        echo "/* A sprite sheet of $sheet_width x $sheet_height pixels: ${upper}_FRAMES frames of ${upper}_WIDTH x ${upper}_HEIGHT. */"
        sed -n -e "s/^#define PICDATA_WIDTH .*/#define ${upper}_WIDTH $frame_width/p" \
               -e "s/^#define PICDATA_HEIGHT .*/#define ${upper}_HEIGHT $frame_height/p" \
               -e "s/^#define PICDATA_\\([A-Z]*\\) \\(.*\\)\$/#define ${upper}_\\1 \\2/p" \
               -e '/^unsigned char PALDATA\[/q' "$header"
        echo "#define ${upper}_FRAMES $count"
    else
        sed -n -e "s/^#define PICDATA_\\([A-Z]*\\) \\(.*\\)\$/#define ${upper}_\\1 \\2/p" \
               -e '/^unsigned char PALDATA\[/q' "$header"
    fi
    [ "$only" = member ] && echo "#include \"$group.h\""
    # The struct, and PIXHDR_PIXELS, which the pixels' declaration carries as their
    # definition does.
    [ "$only" = palette ] || echo "#include <pixhdr/picture.h>"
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
        if [ -n "$frame_width" ]; then
            echo "extern PIXHDR_PIXELS const unsigned char ${name}_PICDATA[${upper}_FRAMES][${upper}_HEIGHT][${upper}_WIDTH];"
            echo "#endif"
            echo "/* Each frame a picture of its own. */"
            echo "extern const struct pixhdr_picture ${name}_picture[${upper}_FRAMES];"
        else
            echo "extern PIXHDR_PIXELS const unsigned char ${name}_PICDATA[${upper}_HEIGHT][${upper}_WIDTH];"
            echo "#endif"
            echo "extern const struct pixhdr_picture ${name}_picture;"
        fi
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
