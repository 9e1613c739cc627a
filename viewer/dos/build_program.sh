#!/bin/sh
# Builds the DOS program from a picture header, or says in one line why the picture does
# not fit it:
#
#   build_program.sh <header> <picture name> <output> <required: ON|OFF> <limit> -- <link command...>
#
# The link command (the kit's link.sh) writes the output, replacing it only once the
# program is complete. A picture whose pixels take more than <limit> bytes (one segment) is
# not compiled at all: with <required> OFF the old output is removed and the build goes on,
# with ON the build fails. Its palette always fits the data segment: 10922 colours at most.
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

bytes=$((width * height))
if [ "$bytes" -gt "$limit" ]; then
    name=$(basename "$output")
    reason="$picture is $width x $height pixels, $bytes bytes, more than the $limit of one segment that a DOS program holds for a picture"
    rm -f "$output"
    if [ "$required" = ON ]; then
        echo "pixview: $name cannot be built: $reason" >&2
        exit 1
    fi
    echo "pixview: $name is not built: $reason" >&2
    exit 0
fi

exec "$@"
