#!/bin/sh
# Builds the DOS program from a picture header, or says in one line why the picture does
# not fit it:
#
#   build_program.sh <header> <picture name> <output> <required: ON|OFF> <limit> -- <compiler command...>
#
# The compiler command is run with "-o <temporary file>" added; the output is replaced only
# once the program is complete. A picture whose palette and pixels take more than <limit>
# bytes is not compiled at all: with <required> OFF the old output is removed and the build
# goes on, with ON the build fails.
set -eu

header=$1 picture=$2 output=$3 required=$4 limit=$5
shift 5
[ "$1" = -- ] && shift

value() {
    sed -n "s/^#define PICDATA_$1 \(-\{0,1\}[0-9][0-9]*\)\$/\1/p" "$header"
}
width=$(value WIDTH) height=$(value HEIGHT) colours=$(value COLORS)
if [ -z "$width" ] || [ -z "$height" ] || [ -z "$colours" ]; then
    echo "pixview: $header is not a picture header written by pixhdr" >&2
    exit 1
fi

bytes=$((colours * 3 + width * height))
if [ "$bytes" -gt "$limit" ]; then
    name=$(basename "$output")
    reason="$picture is $width x $height pixels with $colours colours, $bytes bytes of palette and pixels, more than the $limit that a DOS program holds"
    rm -f "$output"
    if [ "$required" = ON ]; then
        echo "pixview: $name cannot be built: $reason" >&2
        exit 1
    fi
    echo "pixview: $name is not built: $reason" >&2
    exit 0
fi

temporary="$output.tmp$$"
trap 'rm -f "$temporary"' EXIT
trap 'exit 1' HUP INT TERM
if ! messages=$("$@" -o "$temporary" 2>&1); then
    printf '%s\n' "$messages" >&2
    exit 1
fi
[ -z "$messages" ] || printf '%s\n' "$messages" >&2
mv -f "$temporary" "$output"
