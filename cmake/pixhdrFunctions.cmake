# Build rules that turn a picture into a generated picture header with pixhdr (and pixraw
# for PNGs). Shipped with the pixhdr package: find_package(pixhdr CONFIG) provides them.
#
#   pixhdr_add_header(<target> <picture> <header>)
#     Writes the header named <header> (for example "logo.h") for <picture> into the build
#     tree, rebuilt when the picture or the tools change, and puts its folder on <target>'s
#     include path, so that <target>'s sources can #include "logo.h".
#
#   pixhdr_generate_header(<picture> <header path>)
#     Only the rule that writes the header at <header path>; for custom targets and the like.
#
# The folders these functions write into are made when they are called, at configure time,
# not by a command of the build for every picture; one named with a generator expression is
# made by the build. The manual page pixhdr(1) describes them under CMAKE FUNCTIONS.
#
# <picture> is an HSI Raw file, or a PNG or any other picture pixraw reads (GIF, BMP, PCX,
# TGA, JPEG, QOI, ILBM), told apart by the file's first bytes each time the header is made. A
# picture that cannot be converted stops the build with one line naming it and the reason.
# The rules run pixhdr::source (pixhdr-source), which converts any picture but an HSI Raw
# file as pixraw does, in the same process, and pixhdr::pixraw for a palette group's
# shared palette.
#
#   pixhdr_add_picture(<target> <picture> NAME <name> [COLORS <n>] [NO_DITHER]
#                      [BACKGROUND <rrggbb>] [TRANSPARENT] [PALETTE <file>|vga|<group>]
#                      [FRAMES <width>x<height> [COUNT <n>]]
#                      [FIT <w>x<h> | FILL <w>x<h>] [SQUARE_PIXELS] [CROP <x>,<y>,<w>,<h>]
#                      [FILTER nearest|smooth] [PACK])
#     For programs with several pictures: compiles the picture's data into <target> under
#     names of its own, <name>_PALDATA and <name>_PICDATA (const unsigned char), and writes
#     <name>.h, which C and C++ sources include: it declares the two arrays and has the
#     macros <NAME>_COLORS, <NAME>_WIDTH, <NAME>_HEIGHT, <NAME>_HORDPI, <NAME>_VERDPI and
#     <NAME>_GAMMA (<NAME> is <name> in capitals). A PNG is converted as pixraw does with
#     the options given (--colors, --no-dither, --background, --transparent, --palette,
#     --fit, --fill, --square-pixels, --crop, --filter); an HSI Raw file is taken as it is. With PALETTE <group>, the picture takes its pixels from
#     the group's shared palette (pixhdr_add_palette, called first).
#     With FRAMES <width>x<height>, the picture is a sprite sheet cut at build time into
#     frames of that size, left to right, top to bottom; COUNT <n> keeps the first n. Then
#     <name>_PICDATA is [<NAME>_FRAMES][<NAME>_HEIGHT][<NAME>_WIDTH], the macros giving
#     the frame's size, and <name>_picture is an array of <NAME>_FRAMES pictures, one for
#     each frame, all on the sheet's palette (the group's, with PALETTE <group>). In a DOS
#     program each frame is padded with zeros to whole paragraphs (16 bytes), so that every
#     frame starts on one. A sheet that is not whole frames across and down, or holds fewer
#     than COUNT, stops the build with one line naming it, its size and the frame's.
#     With PACK, the pixels (each frame's) are stored packed, as one LZ4 block made by
#     liblz4 at build time, and unpacked by the kit as it draws: <name>_PICDATA is not
#     declared, <NAME>_PACKED_BYTES gives the packed bytes' count, and the program gets the
#     kit's work area, as large as its largest packed picture (or frame).
#
#   pixhdr_add_palette(<group> <png>... [COLORS <n>] [NO_DITHER] [BACKGROUND <rrggbb>]
#                      [TRANSPARENT] [FIT <w>x<h> | FILL <w>x<h>] [SQUARE_PIXELS]
#                      [CROP <x>,<y>,<w>,<h>] [FILTER nearest|smooth])
#     One palette computed from all the PNGs of the group, as pixraw does for several
#     pictures named in one run. A target that adds one of the pictures with PALETTE
#     <group> also gets <group>_PALDATA and <group>.h (with <GROUP>_COLORS), so that the
#     program loads the palette once for all of them. Changing any picture of the group
#     makes all of them again.
#
# What would break the build later is refused when a function is called, with one line that
# names the function, the argument and what to do: a name or group that is no C name, that
# another picture or group of the target has in any case, whose <name>.h would hide a header
# of the C library or whose macros the C library defines; a PALETTE that is neither vga, a
# group nor a palette file; a COLORS or BACKGROUND that pixraw would refuse; a FRAMES that is
# not <width>x<height> (each from 1 to 32767), a COUNT that is not from 1 up or comes without
# FRAMES; a path with a character that the generated build rules cannot carry.

# The headers that a picture's or a group's <name>.h would hide: its folder is on the
# target's include path, searched before the system's for #include <time.h> too. The C17 and
# C23 headers; POSIX's; and glibc's own that these include, found once with
#   printf '#include <%s.h>\n' <the C and POSIX headers> | gcc -D_GNU_SOURCE -M -x c -
#   echo '#include <bits/stdc++.h>' | g++ -std=c++20 -M -x c++ -
# keeping the files that sit directly in an include folder. In lower case: names are
# compared in lower case, as a file system may not tell time.h from Time.h.
set(_pixhdr_c_headers
  # C17 and C23
  assert complex ctype errno fenv float inttypes iso646 limits locale math setjmp signal
  stdalign stdarg stdatomic stdbit stdbool stdckdint stddef stdint stdio stdlib stdnoreturn
  string tgmath threads time uchar wchar wctype
  # POSIX (2017 and 2024)
  aio cpio devctl dirent dlfcn endian fcntl fmtmsg fnmatch ftw glob grp iconv langinfo libgen
  libintl monetary mqueue ndbm netdb nl_types poll pthread pwd regex sched search semaphore
  spawn strings stropts syslog tar termios trace ulimit unistd utime utmpx wordexp
  # glibc's, included by the ones above
  alloca features paths syscall)

# The macros of the C library's headers that end in one of the suffixes of a picture's
# macros (_COLORS, _WIDTH, _HEIGHT, _HORDPI, _VERDPI, _GAMMA, and a sheet's _FRAMES), leading
# _ left out (such names are refused anyway): C23's widths of <limits.h> and <stdint.h>.
# Found once in glibc 2.36's and GCC 12's headers with
#   grep -hoE '^\s*#\s*define\s+[A-Z][A-Z0-9_]*_(COLORS|WIDTH|HEIGHT|HORDPI|VERDPI|GAMMA|FRAMES)\b' \
#     $(dpkg -L libc6-dev | grep '\.h$') $(find /usr/lib/gcc/*/*/include -name '*.h') | sort -u
set(_pixhdr_c_macros
  BOOL_WIDTH CHAR_WIDTH SCHAR_WIDTH UCHAR_WIDTH SHRT_WIDTH USHRT_WIDTH INT_WIDTH UINT_WIDTH
  LONG_WIDTH ULONG_WIDTH LLONG_WIDTH ULLONG_WIDTH
  INT8_WIDTH INT16_WIDTH INT32_WIDTH INT64_WIDTH UINT8_WIDTH UINT16_WIDTH UINT32_WIDTH UINT64_WIDTH
  INT_LEAST8_WIDTH INT_LEAST16_WIDTH INT_LEAST32_WIDTH INT_LEAST64_WIDTH
  UINT_LEAST8_WIDTH UINT_LEAST16_WIDTH UINT_LEAST32_WIDTH UINT_LEAST64_WIDTH
  INT_FAST8_WIDTH INT_FAST16_WIDTH INT_FAST32_WIDTH INT_FAST64_WIDTH
  UINT_FAST8_WIDTH UINT_FAST16_WIDTH UINT_FAST32_WIDTH UINT_FAST64_WIDTH
  INTMAX_WIDTH UINTMAX_WIDTH INTPTR_WIDTH UINTPTR_WIDTH PTRDIFF_WIDTH SIZE_WIDTH
  SIG_ATOMIC_WIDTH WCHAR_WIDTH WINT_WIDTH)

set(_pixhdr_picture_macros COLORS HORDPI VERDPI GAMMA WIDTH HEIGHT FRAMES PACKED_BYTES)

# The kit's public headers, <pixhdr/picture.h> and <pixhdr/vga.h>, whose include guards
# PIXHDR_PICTURE_H and PIXHDR_VGA_H a picture or group of that name would take, and the
# prefixes of the kit's macros (VGA_WIDTH, VGA_KEY_..., PIXHDR_PIXELS): a name whose macros
# would begin with one could define one of the kit's.
set(_pixhdr_kit_headers picture vga)
set(_pixhdr_kit_prefixes VGA PIXHDR)
string(ASCII 1 _pixhdr_first_control)
string(ASCII 31 _pixhdr_last_control)
string(ASCII 127 _pixhdr_delete)
set(_pixhdr_control "[${_pixhdr_first_control}-${_pixhdr_last_control}${_pixhdr_delete}]")

# <text> with its control characters written as \n, \t, \r or \xHH, for a message of one line.
function(_pixhdr_shown text result)
  if(text MATCHES "${_pixhdr_control}")
    foreach(code RANGE 1 31)
      string(ASCII ${code} char)
      if(code EQUAL 9)
        set(escape "\\t")
      elseif(code EQUAL 10)
        set(escape "\\n")
      elseif(code EQUAL 13)
        set(escape "\\r")
      else()
        math(EXPR escape "${code}" OUTPUT_FORMAT HEXADECIMAL)
        string(REPLACE "0x" "\\x" escape "${escape}")
      endif()
      string(REPLACE "${char}" "${escape}" text "${text}")
    endforeach()
    string(REPLACE "${_pixhdr_delete}" "\\x7f" text "${text}")
  endif()
  set(${result} "${text}" PARENT_SCOPE)
endfunction()

# Refuses a path that holds what the build's rules cannot carry: ; (CMake's list separator),
# | (it splits a rule's dependencies), a control character (it ends or breaks a line of the
# build files) and, except on Windows, where both belong in paths, \ (CMake reads it as a
# folder separator) and, with the Makefile generators, : (make reads it as a rule's colon).
# Generator expressions are left out.
function(_pixhdr_check_path call what path)
  string(GENEX_STRIP "${path}" plain)
  set(char "")
  set(generator "")
  string(FIND "${plain}" ";" semicolon)
  string(FIND "${plain}" "|" bar)
  if(semicolon GREATER_EQUAL 0)
    set(char "';'")
  elseif(bar GREATER_EQUAL 0)
    set(char "'|'")
  elseif(plain MATCHES "(${_pixhdr_control})")
    _pixhdr_shown("${CMAKE_MATCH_1}" char)
    set(char "the control character ${char}")
  elseif(NOT CMAKE_HOST_WIN32 AND plain MATCHES "\\\\")
    set(char "'\\'")
  elseif(NOT CMAKE_HOST_WIN32 AND CMAKE_GENERATOR MATCHES "Make" AND plain MATCHES ":")
    set(char "':'")
    set(generator " with the ${CMAKE_GENERATOR} generator (Ninja takes it)")
  endif()
  if(NOT char STREQUAL "")
    _pixhdr_shown("${path}" shown)
    message(FATAL_ERROR "${call}: the ${what} ${shown} holds ${char}, which the build's rules cannot "
                        "carry${generator}: rename the file or its folder")
  endif()
endfunction()

# A name of a picture (NAME) or of a palette group, which becomes <name>.h, <name>_PALDATA,
# the include guard PIXHDR_<NAME>_H and the macros <NAME>_<suffix> (<NAME> in capitals): a C
# name not starting with _ (such names are the compiler's and the library's), no header of
# the C library or of the kit once in lower case, no macro of the C library with any of the
# suffixes, and no macros where the kit has its own.
function(_pixhdr_check_name call what name suffixes)
  _pixhdr_shown("${name}" shown)
  if(name MATCHES "^_")
    message(FATAL_ERROR "${call}: ${what} ${shown} starts with _, which C reserves for the compiler "
                        "and its library: start it with a letter")
  endif()
  if(NOT name MATCHES "^[A-Za-z][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${call}: ${what} '${shown}' is not a C name: use letters, digits and _, "
                        "starting with a letter")
  endif()
  string(TOLOWER "${name}" lower)
  if(lower IN_LIST _pixhdr_c_headers)
    message(FATAL_ERROR "${call}: ${what} ${name} would put ${name}.h on the include path, where it "
                        "hides the C library's <${lower}.h>: choose another name")
  endif()
  string(TOUPPER "${name}" upper)
  if(lower IN_LIST _pixhdr_kit_headers)
    message(FATAL_ERROR "${call}: ${what} ${name} would give ${name}.h the include guard PIXHDR_${upper}_H "
                        "of the kit's <pixhdr/${lower}.h>: choose another name")
  endif()
  list(GET suffixes 0 first_suffix)
  foreach(prefix IN LISTS _pixhdr_kit_prefixes)
    if(upper STREQUAL prefix OR upper MATCHES "^${prefix}_")
      message(FATAL_ERROR "${call}: ${what} ${name} would define ${upper}_${first_suffix}, and the macros "
                          "beginning with ${prefix}_ are the kit's: choose another name")
    endif()
  endforeach()
  foreach(suffix IN LISTS suffixes)
    if("${upper}_${suffix}" IN_LIST _pixhdr_c_macros)
      message(FATAL_ERROR "${call}: ${what} ${name} would define ${upper}_${suffix}, a macro of the C "
                          "library's headers: choose another name")
    endif()
  endforeach()
endfunction()

# Refuses an option given without its value and, where the function's options follow, an
# argument that is none of them.
function(_pixhdr_check_arguments call prefix)
  foreach(keyword IN LISTS ${prefix}_KEYWORDS_MISSING_VALUES)
    message(FATAL_ERROR "${call}: ${keyword} needs a value")
  endforeach()
  if(ARGN AND DEFINED ${prefix}_UNPARSED_ARGUMENTS)
    list(GET ${prefix}_UNPARSED_ARGUMENTS 0 first)
    _pixhdr_shown("${first}" first)
    list(JOIN ARGN ", " options)
    message(FATAL_ERROR "${call}: ${first} is none of the function's options: ${options}")
  endif()
endfunction()

# The folder an output goes into, made now, at configure time, so that the build runs no
# command per picture to make it. A folder named with a generator expression is known only
# at build time: <result> is then the command that makes it, for the output's rule.
function(_pixhdr_make_folder folder result)
  if(folder MATCHES "\\$<")
    set(${result} COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}" PARENT_SCOPE)
  else()
    file(MAKE_DIRECTORY "${folder}")
    set(${result} "" PARENT_SCOPE)
  endif()
endfunction()

# The rule that makes <header> from <picture>, a picture converted as pixraw converts it with
# the options that follow (and depending on the palette file they name) or an HSI Raw file
# as it is. Which of them is decided when the header is made, from the picture as it is then.
function(_pixhdr_convert_rule picture header)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "OPTIONS;DEPENDS")
  get_filename_component(folder "${header}" DIRECTORY)
  _pixhdr_make_folder("${folder}" make_folder)
  add_custom_command(
    OUTPUT "${header}"
    ${make_folder}
    COMMAND $<TARGET_FILE:pixhdr::source> header "${picture}" "${header}" -- ${arg_OPTIONS}
    DEPENDS "${picture}" ${arg_DEPENDS} pixhdr::source
    COMMENT "Converting ${picture}"
    VERBATIM)
endfunction()

function(pixhdr_generate_header picture header)
  _pixhdr_shown("pixhdr_generate_header(${picture} ${header})" call)
  _pixhdr_check_path("${call}" picture "${picture}")
  _pixhdr_check_path("${call}" header "${header}")
  get_filename_component(picture "${picture}" ABSOLUTE)
  get_filename_component(header "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  _pixhdr_convert_rule("${picture}" "${header}")
endfunction()

function(pixhdr_add_header target picture header)
  _pixhdr_shown("pixhdr_add_header(${target} ${picture} ${header})" call)
  _pixhdr_check_path("${call}" picture "${picture}")
  _pixhdr_check_path("${call}" header "${header}")
  string(TOLOWER "${header}" lower)
  if(lower MATCHES "^(.*)\\.h$" AND CMAKE_MATCH_1 IN_LIST _pixhdr_c_headers)
    message(FATAL_ERROR "${call}: the header ${header} on the include path would hide the C "
                        "library's <${lower}>: choose another name")
  endif()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_headers/${target}")
  pixhdr_generate_header("${picture}" "${folder}/${header}")
  target_sources(${target} PRIVATE "${folder}/${header}")
  target_include_directories(${target} PRIVATE "${folder}")
endfunction()

# pixraw's options for COLORS, NO_DITHER, BACKGROUND, TRANSPARENT and PALETTE (a file or
# vga), refused at once where pixraw would refuse them, and the palette file they name
# (none for vga), which the rule depends on.
function(_pixhdr_pixraw_options call result palette_result prefix)
  set(options "")
  set(palette_file "")
  if(DEFINED ${prefix}_COLORS)
    set(colors "${${prefix}_COLORS}")
    if(NOT colors MATCHES "^0*([1-9][0-9]?[0-9]?)$" OR CMAKE_MATCH_1 GREATER "${_pixhdr_most_colors}")
      _pixhdr_shown("${colors}" colors)
      message(FATAL_ERROR "${call}: COLORS ${colors} is not a whole number from 1 to ${_pixhdr_most_colors}: give the "
                          "most colours the palette may have")
    endif()
    list(APPEND options --colors ${colors})
  endif()
  if(${prefix}_NO_DITHER)
    list(APPEND options --no-dither)
  endif()
  if(DEFINED ${prefix}_BACKGROUND)
    set(hex "[0-9A-Fa-f]")
    set(background "${${prefix}_BACKGROUND}")
    if(NOT background MATCHES "^#?${hex}${hex}${hex}${hex}${hex}${hex}$")
      _pixhdr_shown("${background}" background)
      message(FATAL_ERROR "${call}: BACKGROUND ${background} is not a colour as six hex digits "
                          "rrggbb (# before them or not): for example ff8000")
    endif()
    list(APPEND options --background ${background})
  endif()
  if(${prefix}_TRANSPARENT)
    list(APPEND options --transparent)
  endif()
  # Scaling, as pixraw's --fit, --fill, --square-pixels, --crop and --filter: the values'
  # shapes checked here, their sizes by pixraw.
  if(DEFINED ${prefix}_FIT AND DEFINED ${prefix}_FILL)
    message(FATAL_ERROR "${call}: FIT and FILL do not go together: FIT keeps all of the picture, FILL "
                        "covers the size and crops")
  endif()
  foreach(keyword FIT FILL)
    if(DEFINED ${prefix}_${keyword})
      set(size "${${prefix}_${keyword}}")
      if(NOT size MATCHES "^[0-9]+x[0-9]+$")
        _pixhdr_shown("${size}" size)
        message(FATAL_ERROR "${call}: ${keyword} ${size} is not a size <width>x<height>: for example 320x200")
      endif()
      string(TOLOWER "${keyword}" option)
      list(APPEND options --${option} ${size})
    endif()
  endforeach()
  if(${prefix}_SQUARE_PIXELS)
    if(NOT DEFINED ${prefix}_FIT AND NOT DEFINED ${prefix}_FILL)
      message(FATAL_ERROR "${call}: SQUARE_PIXELS goes with FIT or FILL")
    endif()
    list(APPEND options --square-pixels)
  endif()
  if(DEFINED ${prefix}_CROP)
    if(NOT ${prefix}_CROP MATCHES "^[0-9]+,[0-9]+,[0-9]+,[0-9]+$")
      _pixhdr_shown("${${prefix}_CROP}" crop)
      message(FATAL_ERROR "${call}: CROP ${crop} is not <x>,<y>,<width>,<height>: for example 0,0,320,200 "
                          "(in a CMake list, quote it)")
    endif()
    list(APPEND options --crop ${${prefix}_CROP})
  endif()
  if(DEFINED ${prefix}_FILTER)
    if(NOT ${prefix}_FILTER MATCHES "^(nearest|smooth)$")
      _pixhdr_shown("${${prefix}_FILTER}" filter)
      message(FATAL_ERROR "${call}: FILTER ${filter} is neither nearest nor smooth")
    endif()
    list(APPEND options --filter ${${prefix}_FILTER})
  endif()
  if(DEFINED ${prefix}_PALETTE)
    set(palette "${${prefix}_PALETTE}")
    if(NOT palette STREQUAL "vga")
      _pixhdr_check_path("${call}" "palette file" "${palette}")
      get_filename_component(palette "${palette}" ABSOLUTE)
      # A file that a rule of this folder makes is there by the time the picture needs it.
      get_source_file_property(generated "${palette}" GENERATED)
      if(NOT generated AND (NOT EXISTS "${palette}" OR IS_DIRECTORY "${palette}"))
        _pixhdr_shown("${${prefix}_PALETTE}" shown)
        message(FATAL_ERROR "${call}: PALETTE ${shown} is neither a palette group defined by "
                            "pixhdr_add_palette before this call nor a palette file: define the "
                            "group first, in this folder, or name an existing file, or vga")
      endif()
      set(palette_file "${palette}")
    endif()
    list(APPEND options --palette "${palette}")
  endif()
  set(${result} "${options}" PARENT_SCOPE)
  set(${palette_result} "${palette_file}" PARENT_SCOPE)
endfunction()

# FRAMES <width>x<height> and COUNT <n> of a sprite sheet as pixhdr-source takes them,
# frames <width> <height> <count, 0 for all>, or nothing for a picture that is no sheet.
# Whether the sheet is whole frames, and holds COUNT, is known only once it is converted:
# pixhdr-source says so at build time.
function(_pixhdr_frames call prefix result)
  set(${result} "" PARENT_SCOPE)
  if(NOT DEFINED ${prefix}_FRAMES)
    if(DEFINED ${prefix}_COUNT)
      message(FATAL_ERROR "${call}: COUNT goes with FRAMES, for a sprite sheet: give the frame's "
                          "size as FRAMES <width>x<height>")
    endif()
    return()
  endif()
  set(frames "${${prefix}_FRAMES}")
  # A side of a picture is at most _pixhdr_largest_side pixels (five digits).
  set(side "0*([1-9][0-9]?[0-9]?[0-9]?[0-9]?)")
  if(NOT frames MATCHES "^${side}x${side}$" OR CMAKE_MATCH_1 GREATER "${_pixhdr_largest_side}" OR
     CMAKE_MATCH_2 GREATER "${_pixhdr_largest_side}")
    _pixhdr_shown("${frames}" frames)
    message(FATAL_ERROR "${call}: FRAMES ${frames} is not a frame's size <width>x<height>, each a "
                        "whole number from 1 to ${_pixhdr_largest_side}: for example 16x24")
  endif()
  set(width "${CMAKE_MATCH_1}")
  set(height "${CMAKE_MATCH_2}")
  set(count 0)
  if(DEFINED ${prefix}_COUNT)
    set(count "${${prefix}_COUNT}")
    if(NOT count MATCHES "^0*([1-9][0-9]*)$")
      _pixhdr_shown("${count}" count)
      message(FATAL_ERROR "${call}: COUNT ${count} is not a whole number from 1 up: give how many "
                          "frames to keep, the first of the sheet")
    endif()
    set(count "${CMAKE_MATCH_1}")
  endif()
  set(${result} frames ${width} ${height} ${count} PARENT_SCOPE)
endfunction()

# The rule for the named sources of <picture>: <name>.c (or .cpp where C is not enabled),
# <name>.h and a C sheet's <name>_frames.inc in <folder>; <kind> is palette, member <group> or nothing, a sprite sheet's frames
# follow as _pixhdr_frames gives them, then pixraw's options after OPTIONS, the files the
# rule depends on besides the picture after DEPENDS. RUNS <true>: index 0 is see-through, so
# the runs of the other pixels go into the sources too. PACK <true>: the pixels are stored
# packed.
function(_pixhdr_named_sources picture name folder source_result)
  cmake_parse_arguments(PARSE_ARGV 4 arg "" "RUNS;PACK" "KIND;FRAMES;OPTIONS;DEPENDS")
  set(words "")  # pixhdr-source's words for them
  if(arg_RUNS)
    list(APPEND words runs)
  endif()
  if(arg_PACK)
    list(APPEND words packed)
  endif()
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  set(extension cpp)
  if("C" IN_LIST languages)
    set(extension c)
  endif()
  set(source "${folder}/${name}.${extension}")
  # A sheet's C source keeps its frames for any compiler in <name>_frames.inc, which it
  # includes where that form is taken; like <name>.h, replaced only when its text changes.
  set(byproducts "${folder}/${name}.h")
  if(extension STREQUAL "c" AND arg_FRAMES AND NOT arg_PACK)
    list(APPEND byproducts "${folder}/${name}_frames.inc")
  endif()
  add_custom_command(
    OUTPUT "${source}"
    BYPRODUCTS ${byproducts}
    COMMAND $<TARGET_FILE:pixhdr::source> source "${picture}" ${name} "${source}" ${arg_KIND} ${arg_FRAMES} ${words} -- ${arg_OPTIONS}
    DEPENDS "${picture}" ${arg_DEPENDS} pixhdr::source
    COMMENT "Making the sources of the picture ${name}"
    VERBATIM)
  set(${source_result} "${source}" PARENT_SCOPE)
endfunction()

# The palette groups are kept by folder (CMakeLists.txt), as their rules reach only the
# targets of the folder that defines them. Each has a build folder of its own,
# pixhdr_palettes/<group>, apart from the targets' pixhdr_pictures/<target>.
function(pixhdr_add_palette group)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_DITHER;TRANSPARENT;SQUARE_PIXELS" "COLORS;BACKGROUND;FIT;FILL;CROP;FILTER" "")
  _pixhdr_shown("pixhdr_add_palette(${group})" call)
  _pixhdr_check_arguments("${call}" arg)
  string(TOUPPER "${group}" upper)
  if(upper STREQUAL "VGA")
    message(FATAL_ERROR "${call}: the group ${group} would be taken for the VGA BIOS's colours by "
                        "PALETTE vga: choose another name")
  endif()
  _pixhdr_check_name("${call}" "the group" "${group}" COLORS)
  get_property(groups DIRECTORY PROPERTY PIXHDR_GROUPS)
  foreach(other IN LISTS groups)
    string(TOUPPER "${other}" other_upper)
    if(other STREQUAL group)
      message(FATAL_ERROR "${call}: the group ${group} is already defined in this folder: choose "
                          "another name")
    elseif(other_upper STREQUAL upper)
      message(FATAL_ERROR "${call}: the group ${other} is already defined in this folder, the same "
                          "name in capitals (one include guard, the same macros): choose another "
                          "name")
    endif()
  endforeach()
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_palettes/${group}")
  set(pictures "")
  set(raws "")
  set(files "")
  foreach(picture IN LISTS arg_UNPARSED_ARGUMENTS)
    _pixhdr_check_path("${call}" picture "${picture}")
    get_filename_component(picture "${picture}" ABSOLUTE)
    list(LENGTH raws index)
    get_filename_component(stem "${picture}" NAME_WE)
    set(raw "${folder}/${index}_${stem}.raw")
    list(APPEND pictures "${picture}")
    list(APPEND raws "${raw}")
    list(APPEND files "${picture}" "${raw}")
  endforeach()
  if(NOT pictures)
    message(FATAL_ERROR "${call}: no pictures: name the group's PNGs")
  endif()
  _pixhdr_pixraw_options("${call}" options palette_file arg)
  file(MAKE_DIRECTORY "${folder}")
  add_custom_command(
    OUTPUT ${raws}
    COMMAND $<TARGET_FILE:pixhdr::pixraw> ${options} -- ${files}
    DEPENDS ${pictures} pixhdr::pixraw
    COMMENT "Reducing the pictures of ${group} to one palette"
    VERBATIM)
  list(GET raws 0 first)
  _pixhdr_named_sources("${first}" ${group} "${folder}" source KIND palette)
  set_property(DIRECTORY APPEND PROPERTY PIXHDR_GROUPS ${group})
  set_property(DIRECTORY PROPERTY PIXHDR_GROUP_${group}_PICTURES "${pictures}")
  set_property(DIRECTORY PROPERTY PIXHDR_GROUP_${group}_RAWS "${raws}")
  set_property(DIRECTORY PROPERTY PIXHDR_GROUP_${group}_SOURCE "${source}")
  set_property(DIRECTORY PROPERTY PIXHDR_GROUP_${group}_FOLDER "${folder}")
  set_property(DIRECTORY PROPERTY PIXHDR_GROUP_${group}_TRANSPARENT "${arg_TRANSPARENT}")
endfunction()

# A target keeps the names of its pictures (PIXHDR_NAMES) and of the groups it uses
# (PIXHDR_PALETTES): each gives a header, an include guard and macros of its own, so no two
# may be the same once in capitals.
function(pixhdr_add_picture target picture)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_DITHER;TRANSPARENT;SQUARE_PIXELS;PACK"
                        "NAME;COLORS;BACKGROUND;PALETTE;FRAMES;COUNT;FIT;FILL;CROP;FILTER" "")
  _pixhdr_shown("pixhdr_add_picture(${target} ${picture})" call)
  _pixhdr_check_arguments("${call}" arg NAME COLORS NO_DITHER BACKGROUND TRANSPARENT PALETTE FRAMES COUNT FIT FILL
                          SQUARE_PIXELS CROP FILTER PACK)
  if(NOT TARGET ${target})
    message(FATAL_ERROR "${call}: there is no target ${target}: add it first (add_executable, add_library)")
  endif()
  if(NOT DEFINED arg_NAME)
    message(FATAL_ERROR "${call}: NAME <name> is needed")
  endif()
  set(name "${arg_NAME}")
  _pixhdr_check_name("${call}" NAME "${name}" "${_pixhdr_picture_macros}")
  _pixhdr_check_path("${call}" picture "${picture}")
  get_filename_component(picture "${picture}" ABSOLUTE)
  _pixhdr_frames("${call}" arg frames)
  string(TOUPPER "${name}" upper)
  get_property(names TARGET ${target} PROPERTY PIXHDR_NAMES)
  get_property(palettes TARGET ${target} PROPERTY PIXHDR_PALETTES)
  foreach(other IN LISTS names)
    string(TOUPPER "${other}" other_upper)
    if(other STREQUAL name)
      message(FATAL_ERROR "${call}: NAME ${name}: ${target} already has a picture named ${name}: "
                          "choose another name")
    elseif(other_upper STREQUAL upper)
      message(FATAL_ERROR "${call}: NAME ${name}: ${target} already has a picture named ${other}, "
                          "the same name in capitals (one include guard, the same macros): choose "
                          "another name")
    endif()
  endforeach()
  foreach(other IN LISTS palettes)
    string(TOUPPER "${other}" other_upper)
    if(other_upper STREQUAL upper)
      message(FATAL_ERROR "${call}: NAME ${name}: ${target} uses the palette group ${other}, whose "
                          "header and palette have that name: choose another name")
    endif()
  endforeach()

  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_pictures/${target}")
  file(MAKE_DIRECTORY "${folder}")

  set(group "")
  if(DEFINED arg_PALETTE AND NOT arg_PALETTE STREQUAL "vga")
    get_property(groups DIRECTORY PROPERTY PIXHDR_GROUPS)
    if(arg_PALETTE IN_LIST groups)
      set(group "${arg_PALETTE}")
    endif()
  endif()
  if(NOT group STREQUAL "")
    if(DEFINED arg_COLORS OR arg_NO_DITHER OR DEFINED arg_BACKGROUND OR arg_TRANSPARENT OR DEFINED arg_FIT OR
       DEFINED arg_FILL OR arg_SQUARE_PIXELS OR DEFINED arg_CROP OR DEFINED arg_FILTER)
      message(FATAL_ERROR "${call}: the options of a picture in the palette group ${group} go with "
                          "pixhdr_add_palette(${group})")
    endif()
    string(TOUPPER "${group}" group_upper)
    foreach(other IN LISTS names name)
      string(TOUPPER "${other}" other_upper)
      if(other_upper STREQUAL group_upper)
        message(FATAL_ERROR "${call}: PALETTE ${group}: ${target} has a picture named ${other}, and "
                            "the group's header and palette have that name: rename the picture or "
                            "the group")
      endif()
    endforeach()
    get_property(group_pictures DIRECTORY PROPERTY PIXHDR_GROUP_${group}_PICTURES)
    list(FIND group_pictures "${picture}" at)
    if(at LESS 0)
      message(FATAL_ERROR "${call}: the picture is not in the palette group ${group}: add it to "
                          "pixhdr_add_palette(${group})")
    endif()
    # The member's pixels are those of the group's reduction.
    get_property(raws DIRECTORY PROPERTY PIXHDR_GROUP_${group}_RAWS)
    list(GET raws ${at} raw)
    get_property(transparent DIRECTORY PROPERTY PIXHDR_GROUP_${group}_TRANSPARENT)
    _pixhdr_named_sources("${raw}" ${name} "${folder}" source KIND member ${group} FRAMES ${frames}
                          RUNS "${transparent}" PACK "${arg_PACK}")
    # The group's palette, once for each target.
    if(NOT group IN_LIST palettes)
      get_property(group_source DIRECTORY PROPERTY PIXHDR_GROUP_${group}_SOURCE)
      get_property(group_folder DIRECTORY PROPERTY PIXHDR_GROUP_${group}_FOLDER)
      target_sources(${target} PRIVATE "${group_source}")
      target_include_directories(${target} PRIVATE "${group_folder}")
      set_property(TARGET ${target} APPEND PROPERTY PIXHDR_PALETTES ${group})
    endif()
  else()
    _pixhdr_pixraw_options("${call}" options palette_file arg)
    _pixhdr_named_sources("${picture}" ${name} "${folder}" source FRAMES ${frames} RUNS "${arg_TRANSPARENT}"
                          PACK "${arg_PACK}" OPTIONS ${options} DEPENDS ${palette_file})
  endif()
  set_property(TARGET ${target} APPEND PROPERTY PIXHDR_NAMES ${name})
  target_sources(${target} PRIVATE "${source}")
  target_include_directories(${target} PRIVATE "${folder}")
  # <pixhdr/picture.h>, for the picture's struct pixhdr_picture.
  target_link_libraries(${target} PRIVATE pixhdr::picture)
endfunction()
