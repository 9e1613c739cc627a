#!/bin/sh
# Compiles a source of a DOS program of the pixhdr kit, or says in one line why a source
# that the compiler refuses has no place in one:
#
#   compile.sh <linker script> <compiler> <arguments...> -c <source>
#
# Runs the compiler as it is given. Where it fails, two causes get the kit's own line, in
# place of the compiler's messages:
#
#   pixhdr: game.c: <stdio.h> is not in the kit: a DOS program built with pixhdr has no C library ...
#   pixhdr: game.c: its data take 70000 bytes, more than the 63472 that the data segment holds beside the stack
#
# The first is a header of the C library (or of C++'s) that the kit does not have; the
# second, data that no 16-bit address reaches, which the assembler reports as a value too
# large for its field. Anything else is shown as the compiler gave it.
set -eu

script=$1
shift
for source do :; done  # the last argument
name=${source##*/}

status=0
messages=$("$@" 2>&1) || status=$?
if [ "$status" -eq 0 ]; then
    [ -z "$messages" ] || printf '%s\n' "$messages" >&2
    exit 0
fi

refuse() {
    printf 'pixhdr: %s: %s\n' "$name" "$1" >&2
    exit 1
}

# The headers of the C and C++ libraries that a hosted compiler has and this kit does not;
# the compiler's own (<stdint.h>, <stddef.h>, <stdarg.h>, <limits.h> ...) are there.
library_header() {
    case $1 in
    assert.h | complex.h | ctype.h | errno.h | fenv.h | inttypes.h | locale.h | math.h | setjmp.h | signal.h | \
    stdio.h | stdlib.h | tgmath.h | threads.h | time.h | uchar.h | wchar.h | wctype.h | \
    malloc.h | memory.h | strings.h | unistd.h | fcntl.h | dirent.h | sys/* | dos.h | conio.h | io.h | bios.h)
        return 0 ;;
    */* | *.*)
        return 1 ;;
    esac
    # A name with no extension: C++'s library (<cstdio>, <iostream>, <vector> ...).
    return 0
}

newline='
'

# A constant of the linker script: "NAME = value;".
constant() {
    while IFS= read -r entry; do
        case $entry in
        "$1 = "*)
            entry=${entry#"$1 = "}
            echo $((${entry%%;*}))
            return ;;
        esac
    done < "$script"
}

# The bytes of data (.data, .rodata, .bss) of the source, compiled as 32-bit code, which
# lays out the same data, to an object of its own.
data_size() {
    object=$(mktemp)
    compiler=$1
    shift
    for argument do
        shift
        case ${skip:-} in
        yes) skip= ; continue ;;
        esac
        case $argument in
        -o) skip=yes ;;
        -MD | -MMD) ;;
        -MT | -MF) skip=yes ;;
        *) set -- "$@" "$argument" ;;
        esac
    done
    bytes=0
    if "$compiler" "$@" -m32 -o "$object" >/dev/null 2>&1; then
        size -A -d "$object" > "$object.sizes"
        while read -r section bytes_of_section _; do
            case $section in
            .data | .data.* | .rodata | .rodata.* | .bss | .bss.*) bytes=$((bytes + bytes_of_section)) ;;
            esac
        done < "$object.sizes"
    fi
    rm -f "$object" "$object.sizes"
    echo "$bytes"
}

# gcc: "<file>:<line>:<column>: fatal error: stdio.h: No such file or directory".
rest=$messages
while [ -n "$rest" ]; do
    line=${rest%%"$newline"*}
    if [ "$line" = "$rest" ]; then rest=""; else rest=${rest#*"$newline"}; fi
    case $line in
    *": fatal error: "*": No such file or directory")
        header=${line#*: fatal error: }
        header=${header%: No such file or directory}
        if library_header "$header"; then
            refuse "<$header> is not in the kit: a DOS program built with pixhdr has no C library (no printf, files or malloc): it has <string.h> (memcpy, memmove, memset, memcmp) and the compiler's own headers (<stdint.h>, <stddef.h>, <stdarg.h>, <limits.h> ...)"
        fi ;;
    *"Error: value of "*" too large for field of 2 bytes"*)
        bytes=$(data_size "$@")
        room=$(($(constant DATA_TOP) - $(constant MIN_STACK)))
        if [ "$bytes" -gt "$room" ]; then
            refuse "its data take $bytes bytes, more than the $room that the data segment holds beside the stack"
        fi
        break ;;
    esac
done

printf '%s\n' "$messages" >&2
exit 1
