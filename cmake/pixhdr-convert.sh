#!/bin/sh
# Makes the header for one picture at build time, told HSI Raw or not by its first bytes as
# it is now (not when the project was configured), and says in one line which picture
# failed and why:
#   pixhdr-convert.sh <pixhdr> <pixraw or ""> <picture> <header> [pixraw options...]
# An HSI Raw file is taken as it is; any other picture (a PNG, GIF, BMP, PCX, TGA, JPEG, QOI
# or ILBM) goes through pixraw (with the options) into <header>.raw first. The tools' own usage banners are not
# passed on: they would read like a mistake on the build's command line.
set -u
pixhdr=$1 pixraw=$2 picture=$3 header=$4
shift 4

failed() {
    echo "pixhdr: cannot make $header from $picture: $1" >&2
    exit 1
}

magic=$(od -An -tx1 -N6 "$picture" 2>/dev/null | tr -d ' \n')
source=$picture
if [ -r "$picture" ] && [ -s "$picture" ] && [ "$magic" != 6d6877616e68 ]; then  # not mhwanh
    [ -n "$pixraw" ] || failed "it is not an HSI Raw picture, and pixraw, which converts the others, was not built (it needs libpng, libimagequant, SDL2_image and giflib)"
    source=$header.raw
    if ! messages=$("$pixraw" "$@" -- "$picture" "$source" 2>&1 >/dev/null); then
        failed "$(printf '%s\n' "$messages" | sed -n '1{s/^pixraw: //;p;}')"
    fi
fi

messages=$("$pixhdr" "$source" "$header" 2>&1 >/dev/null)
case $? in
    0) exit 0 ;;
    2) failed "it cannot be read" ;;
    3) failed "it is not a whole HSI Raw picture" ;;
    *) failed "$(printf '%s\n' "$messages" | sed -n 1p)" ;;
esac
