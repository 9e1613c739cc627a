#!/bin/sh
# Makes the header for one picture at build time, told PNG or HSI Raw by its first bytes as
# it is now (not when the project was configured), and says in one line which picture
# failed and why:
#   pixhdr-convert.sh <pixhdr> <pixraw or ""> <picture> <header> [pixraw options...]
# A PNG goes through pixraw (with the options) into <header>.raw first; an HSI Raw file is
# taken as it is. The tools' own usage banners are not
# passed on: they would read like a mistake on the build's command line.
set -u
pixhdr=$1 pixraw=$2 picture=$3 header=$4
shift 4

failed() {
    echo "pixhdr: cannot make $header from $picture: $1" >&2
    exit 1
}

signature=$(od -An -tx1 -N8 "$picture" 2>/dev/null | tr -d ' \n')
source=$picture
if [ "$signature" = 89504e470d0a1a0a ]; then
    [ -n "$pixraw" ] || failed "it is a PNG, and pixraw was not built (it needs libpng and libimagequant)"
    source=$header.raw
    if ! messages=$("$pixraw" "$@" -- "$picture" "$source" 2>&1 >/dev/null); then
        failed "$(printf '%s\n' "$messages" | sed -n '1{s/^pixraw: //;p;}')"
    fi
fi

messages=$("$pixhdr" "$source" "$header" 2>&1 >/dev/null)
case $? in
    0) exit 0 ;;
    2) failed "it cannot be read" ;;
    3) failed "it is neither a PNG nor a whole HSI Raw picture" ;;
    *) failed "$(printf '%s\n' "$messages" | sed -n 1p)" ;;
esac
