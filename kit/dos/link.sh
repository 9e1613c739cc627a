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
#   pixhdr: GAME.EXE: the picture title_PICDATA takes 65600 bytes, more than the 65536 of one segment
#   pixhdr: GAME.EXE: its data take 64000 bytes, more than the 63472 that the data segment holds beside the stack
#   pixhdr: GAME.EXE: it needs 600000 bytes of memory ..., more than the 589824 that ...
#
# Anything else (a source that does not compile) is shown as the compiler gave it.
#
# -pixhdr-optional among <arguments> marks a program that its build may go without (the
# project's own PIXVIEW.EXE, built from whatever picture it is given): one whose picture
# is too large for it is named in one line, not written, and the link succeeds.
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

# A constant of the linker script: "NAME = value;".
constant() {
    value=$(sed -n "s/^$1 = \\([0-9A-Fa-fx]*\\);.*/\\1/p" "$script")
    echo $((value))
}
segment_size=$(constant SEGMENT_SIZE)
data_top=$(constant DATA_TOP)
min_stack=$(constant MIN_STACK)
memory_limit=$(constant MEMORY_LIMIT)

# From the map, which ld writes even when the link fails: "size <output section>" (one
# that starts a line: the memory map, not the discarded input sections) or
# "symbol <name>" gives a number; "pictures" lists each picture's "bytes name" (a picture
# runs to the next symbol or the end of its input section; one with no global name is
# named after its object file).
from_map() {
    [ -f "$map" ] || return 0
    awk -v what="$1" -v item="${2:-}" '
        function number(text,    i, digit, value) {
            text = tolower(text)
            sub(/^0x/, "", text)
            value = 0
            for (i = 1; i <= length(text); ++i) {
                digit = index("0123456789abcdef", substr(text, i, 1)) - 1
                value = value * 16 + digit
            }
            return value
        }
        function close_section(    i, end) {
            if (!in_section)
                return
            if (symbols == 0 || address[0] > section_start)
                print (symbols ? address[0] : section_end) - section_start, "a picture in " section_file
            for (i = 0; i < symbols; ++i) {
                end = i + 1 < symbols ? address[i + 1] : section_end
                print end - address[i], "the picture " symbol[i]
            }
            symbols = 0
            in_section = 0
        }
        BEGIN { symbols = 0 }
        what == "size" && index($0, item) == 1 && $1 == item && $2 ~ /^0x/ { print number($3); exit }
        what == "symbol" && $1 ~ /^0x/ && $2 == item && $3 == "=" { print number($1); exit }
        what != "pictures" { next }
        /^\.pixels[ \t]/ { in_pixels = 1; next }
        in_pixels && /^[^ \t]/ { close_section(); in_pixels = 0 }
        !in_pixels { next }
        # An input section: its name, then its address, size and file, on one line or two.
        $1 == ".pixhdr.pixels" {
            close_section()
            if (NF == 1) { named = 1; next }
            $1 = ""
            $0 = $0
            named = 1
        }
        named && $1 ~ /^0x/ && $2 ~ /^0x/ {
            named = 0
            section_start = number($1)
            section_end = section_start + number($2)
            section_file = $3
            in_section = 1
            next
        }
        # A global symbol in it: its address and name.
        in_section && NF == 2 && $1 ~ /^0x/ { address[symbols] = number($1); symbol[symbols++] = $2 }
        END { if (what == "pictures") close_section() }
    ' "$map"
}

picture_too_large() {
    from_map pictures | while read -r bytes what; do
        if [ "$bytes" -gt "$segment_size" ]; then
            echo "$what takes $bytes bytes, more than the $segment_size of one segment"
            break
        fi
    done
}

# A picture too large for the program: the build goes on without an optional one.
refuse_picture() {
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
    # ld: "... undefined reference to `printf'", once for every call.
    missing=$(printf '%s\n' "$messages" | sed -n "s/.*undefined reference to \`\\(.*\\)'\$/\\1/p" |
              awk '!seen[$0]++' | awk '{ names[NR] = $0 }
                  END { if (NR == 0) exit
                        for (i = 1; i <= NR; ++i) printf "%s%s", names[i], i == NR ? "" : i == NR - 1 ? " and " : ", "
                        print NR == 1 ? " is" : " are" }')
    if [ -n "$missing" ]; then
        refuse "$missing not in the kit: a DOS program built with pixhdr has no C library (no printf, files or malloc)"
    fi
    # ld: "error: unplaced orphan section `.name' from `file.o'".
    orphan=$(printf '%s\n' "$messages" | sed -n "s/.*unplaced orphan section \`\(.*\)' from \`\(.*\)'\$/\1 (in \2)/p" | head -n 1)
    if [ -n "$orphan" ]; then
        refuse "its section $orphan has no place in a DOS program: code goes to .text, constants and data to .rodata, .data and .bss, pictures' pixels to .pixhdr.pixels"
    fi
    case $messages in
    *"pixhdr: code over one segment"*)
        refuse "its code takes $(from_map size .text) bytes, more than the $segment_size of one segment" ;;
    esac
    too_large=$(picture_too_large)
    [ -z "$too_large" ] || refuse_picture "$too_large"
    case $messages in
    *"pixhdr: data segment full"*)
        refuse "its data take $(from_map symbol __bss_end) bytes, more than the $((data_top - min_stack)) that the data segment holds beside the stack" ;;
    esac
    case $messages in
    *"pixhdr: more than conventional memory"*)
        refuse "it needs $(from_map symbol __memory_size) bytes of memory (code, pictures and the 64 KiB data segment), more than the $memory_limit that a DOS program may take of conventional memory" ;;
    esac
    printf '%s\n' "$messages" >&2
    exit 1
fi

too_large=$(picture_too_large)
[ -z "$too_large" ] || refuse_picture "$too_large"
[ -z "$messages" ] || printf '%s\n' "$messages" >&2
mv -f "$temporary" "$program"
