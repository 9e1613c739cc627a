#!/bin/sh
# Links a DOS program of the pixhdr kit, or says in one line why it cannot be linked:
#
#   link.sh <linker script> <C library> <program> <compiler> <arguments...>
#
# Runs the compiler (gcc or g++, with the DOS flags among <arguments>, and objects,
# libraries or sources) with the kit's linker script (exe.ld) and its C library
# (libpixhdr_dos.a: the startup code and the freestanding C functions), and writes
# <program>, an MZ executable, and <program>.map. The program is replaced only once it is
# complete. A program that the kit cannot hold fails with one line naming it and what does
# not fit, instead of the linker's messages:
#
#   pixhdr: GAME.EXE: printf is not in the kit: a DOS program built with pixhdr has no C library ...
#   pixhdr: GAME.EXE: its code takes 70016 bytes, more than the 65536 of one segment
#   pixhdr: GAME.EXE: its data take 64000 bytes, more than the 63472 that the data segment holds beside the stack
#   pixhdr: GAME.EXE: it needs 600000 bytes of memory ..., more than the 589824 that ...
#
# Anything else (a source that does not compile) is shown as the compiler gave it.
#
# A picture may take any number of segments: only the memory of the whole program counts.
#
# -pixhdr-optional among <arguments> marks a program that its build may go without (the
# project's own PIXVIEW.EXE, built from whatever picture it is given): one that needs more
# memory than a DOS program may take is named in one line, not written, and the link
# succeeds.
set -eu

script=$1 library=$2 program=$3
shift 3
optional=false
for argument do
    shift
    if [ "$argument" = -pixhdr-optional ]; then
        optional=true
    else
        set -- "$@" "$argument"
    fi
done
name=$(basename "$program")
map="$program.map"
temporary="$program.tmp$$"
trap 'rm -f "$temporary"' EXIT
trap 'exit 1' HUP INT TERM

refuse() {
    printf 'pixhdr: %s: %s\n' "$name" "$1" >&2
    exit 1
}

newline='
'

# A constant of the linker script: "NAME = value;".
constant() {
    while IFS= read -r line; do
        case $line in
        "$1 = "*)
            line=${line#"$1 = "}
            echo $((${line%%;*}))
            return ;;
        esac
    done < "$script"
}
segment_size=$(constant SEGMENT_SIZE)
data_top=$(constant DATA_TOP)
min_stack=$(constant MIN_STACK)
memory_limit=$(constant MEMORY_LIMIT)

# From the map, which ld writes even when the link fails: "size <output section>" (one
# that starts a line: the memory map, not the discarded input sections) or
# "symbol <name>" gives a number. The map's fields are split at blanks, not expanded.
from_map() {
    [ -f "$map" ] || return 0
    set -f
    case $1 in
    size)
        item=$2
        while IFS= read -r line; do
            case $line in
            "$item "* | "$item	"*)
                # shellcheck disable=SC2086
                set -- $line
                case ${2:-} in 0x*) echo $(($3)); break ;; esac ;;
            esac
        done < "$map" ;;
    symbol)
        item=$2
        while IFS= read -r line; do
            # shellcheck disable=SC2086
            set -- $line
            case ${1:-}:${2:-}:${3:-} in
            0x*:"$item":=) echo $(($1)); break ;;
            esac
        done < "$map" ;;
    esac
    set +f
}

# A program too large for memory: the build goes on without an optional one.
refuse_memory() {
    if [ "$optional" = true ]; then
        rm -f "$program"
        printf 'pixhdr: %s is not built: %s\n' "$name" "$1" >&2
        exit 0
    fi
    refuse "$1"
}

rm -f "$map"
status=0
# The startup code is taken from the C library by its entry point, _start.
messages=$("$@" -nostdlib -static -no-pie \
    -Xlinker -T -Xlinker "$script" -Xlinker --build-id=none -Xlinker --orphan-handling=error -Xlinker "-Map=$map" \
    -Xlinker --undefined=_start "$library" -o "$temporary" 2>&1) || status=$?

if [ "$status" -ne 0 ]; then
    # ld: "... undefined reference to `printf'", once for every call, and "error: unplaced
    # orphan section `.name' from `file.o'": the names each once, the first orphan.
    names="" count=0 orphan=""
    rest=$messages
    while [ -n "$rest" ]; do
        line=${rest%%"$newline"*}
        if [ "$line" = "$rest" ]; then rest=""; else rest=${rest#*"$newline"}; fi
        case $line in
        *"undefined reference to \`"*"'")
            missing=${line##*"undefined reference to \`"}
            missing=${missing%"'"}
            case $newline$names in
            *"$newline$missing$newline"*) ;;
            *) names="$names$missing$newline" count=$((count + 1)) ;;
            esac ;;
        *"unplaced orphan section \`"*"' from \`"*"'")
            if [ -z "$orphan" ]; then
                orphan=${line#*"unplaced orphan section \`"}
                file=${orphan#*"' from \`"}
                orphan="${orphan%%"' from \`"*} (in ${file%"'"})"
            fi ;;
        esac
    done
    if [ "$count" -gt 0 ]; then
        # "a is", "a and b are", "a, b and c are".
        list="" index=0
        while [ -n "$names" ]; do
            missing=${names%%"$newline"*}
            names=${names#*"$newline"}
            index=$((index + 1))
            if [ "$index" -eq 1 ]; then
                list=$missing
            elif [ "$index" -eq "$count" ]; then
                list="$list and $missing"
            else
                list="$list, $missing"
            fi
        done
        if [ "$count" -eq 1 ]; then list="$list is"; else list="$list are"; fi
        refuse "$list not in the kit: a DOS program built with pixhdr has no C library (no printf, files or malloc)"
    fi
    if [ -n "$orphan" ]; then
        refuse "its section $orphan has no place in a DOS program: code goes to .text, constants and data to .rodata, .data and .bss, pictures' pixels to .pixhdr.pixels"
    fi
    case $messages in
    *"pixhdr: code over one segment"*)
        refuse "its code takes $(from_map size .text) bytes, more than the $segment_size of one segment" ;;
    esac
    case $messages in
    *"pixhdr: data segment full"*)
        refuse "its data take $(from_map symbol __bss_end) bytes, more than the $((data_top - min_stack)) that the data segment holds beside the stack" ;;
    esac
    case $messages in
    *"pixhdr: more than conventional memory"*)
        # What the memory holds, each part named where the program has it.
        parts="code, pictures"
        last="the 64 KiB data segment"
        frame=$(from_map symbol __frame_size)
        work=$(from_map symbol __work_size)
        if [ "${frame:-0}" -ne 0 ]; then parts="$parts, $last"; last="the $frame-byte off-screen frame"; fi
        if [ "${work:-0}" -ne 0 ]; then parts="$parts, $last"; last="the $work-byte work area of packed pictures"; fi
        parts="$parts and $last"
        refuse_memory "it needs $(from_map symbol __memory_size) bytes of memory ($parts), more than the $memory_limit that a DOS program may take of conventional memory" ;;
    esac
    printf '%s\n' "$messages" >&2
    exit 1
fi

[ -z "$messages" ] || printf '%s\n' "$messages" >&2
mv -f "$temporary" "$program"
