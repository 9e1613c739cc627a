#!/bin/sh
# Makes the header for one picture at build time, told HSI Raw or not by its first bytes as
# it is now (not when the project was configured), and says in one line which picture
# failed and why:
#   pixhdr-convert.sh <pixhdr> <pixraw or ""> <picture> <header> [pixraw options...]
# An HSI Raw file is taken as it is; any other picture (a PNG, GIF, BMP, PCX, TGA, JPEG, QOI
# or ILBM) goes through pixraw (with the options) into <header>.raw first. The tools' own
# usage banners are not passed on: they would read like a mistake on the build's command
# line. A picture larger than the screen is noted in one line, as pixraw notes it, with the
# function's own option: a note, not a failure.
set -u
pixhdr=$1 pixraw=$2 picture=$3 header=$4
shift 4

failed() {
    echo "pixhdr: cannot make $header from $picture: $1" >&2
    exit 1
}

# The first 16 bytes, in hex: the magic, the version, the width, the height. A file that
# cannot be read, or is empty, goes to pixhdr, which says so in its words.
start=$(od -An -tx1 -N16 "$picture" 2>/dev/null | tr -d ' \n')
[ -r "$picture" ] && [ -s "$picture" ] || start=6d6877616e68
source=$picture
case $start in
6d6877616e68*)  # "mhwanh": an HSI Raw picture
    width=$(printf '%d' "0x$(printf '%s' "$start" | cut -c17-20)" 2>/dev/null || echo 0)
    height=$(printf '%d' "0x$(printf '%s' "$start" | cut -c21-24)" 2>/dev/null || echo 0)
    # (A word of 8000h or more is negative in the file: pixhdr refuses that picture.)
    if { [ "$width" -gt 320 ] || [ "$height" -gt 200 ]; } && [ "$width" -lt 32768 ] && [ "$height" -lt 32768 ]; then
        echo "pixhdr: $picture is $width x $height pixels, larger than the 320 x 200 screen, which shows its middle: FIT 320x200 scales it to fit (FIT takes a PNG, not an HSI Raw picture)" >&2
    fi
    ;;
*)
    [ -n "$pixraw" ] || failed "it is not an HSI Raw picture, and pixraw, which converts the others, was not built (it needs libpng, libimagequant, SDL2_image and giflib)"
    source=$header.raw
    if ! messages=$("$pixraw" "$@" -- "$picture" "$source" 2>&1 >/dev/null); then
        failed "$(printf '%s\n' "$messages" | sed -n '1{s/^pixraw: //;p;}')"
    fi
    # pixraw's notes (a picture larger than the screen), in the function's words.
    [ -z "$messages" ] || printf '%s\n' "$messages" | sed 's/^pixraw: /pixhdr: /; s/--fit 320x200/FIT 320x200/' >&2
    ;;
esac

messages=$("$pixhdr" "$source" "$header" 2>&1 >/dev/null)
case $? in
    0) exit 0 ;;
    2) failed "it cannot be read" ;;
    3) failed "it is not a whole HSI Raw picture" ;;
    *) failed "$(printf '%s\n' "$messages" | sed -n 1p)" ;;
esac
