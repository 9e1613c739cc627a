# The package's CMake functions refuse, when they are called, what would break the build
# later, with one message that names the function, the argument and what to do; and they
# take what is right. Each case is a tiny project configured against the installed package:
# a REFUSED one must stop its configure with exactly that message, from the functions and
# nothing else; any other must configure, and with BUILD build too.
#   cmake -DPREFIX=<installed pixhdr> -DSCRATCH=<folder> -DHERO=<a PNG> -DLEVEL=<a PNG>
#         -DGENERATOR=<generator> -DCOMPILER=<c++> -DCASE=<case> -P functions_refuse_at_configure.cmake
#   cmake -DLIST=ON -P functions_refuse_at_configure.cmake      (the cases' names, one a line)
# In a case's project, hero.png and level.png are two real PNGs, app is an executable, and
# @SOURCE@ in a message stands for the project's folder.
cmake_minimum_required(VERSION 3.25)

# Writes the case's project with <body> and configures it in ${SCRATCH}/build (again, where
# it was configured before): <prefix>_failed, <prefix>_out and <prefix>_err.
function(configure_project name body generator prefix)
  set(source "${SCRATCH}/source")
  file(MAKE_DIRECTORY "${source}")
  file(COPY_FILE "${HERO}" "${source}/hero.png")
  file(COPY_FILE "${LEVEL}" "${source}/level.png")
  file(WRITE "${source}/main.cpp" "int main() { return 0; }\n")
  file(WRITE "${source}/CMakeLists.txt"
       "cmake_minimum_required(VERSION 3.25)\nproject(${name} LANGUAGES CXX)\n"
       "find_package(pixhdr CONFIG REQUIRED)\nadd_executable(app main.cpp)\n${body}\n")
  execute_process(COMMAND ${CMAKE_COMMAND} -S "${source}" -B "${SCRATCH}/build" -G "${generator}"
                          -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${COMPILER}
                  RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  set(${prefix}_failed "${failed}" PARENT_SCOPE)
  set(${prefix}_out "${out}" PARENT_SCOPE)
  set(${prefix}_err "${err}" PARENT_SCOPE)
endfunction()

# The one message of the functions that stopped a configure, in <result>, or "" where the
# configure did not fail or stopped with more or other errors. CMake prints a message wrapped
# at spaces, each line indented by two: joined again, it is the message's one line.
function(refusal_message failed err result)
  set(message "")
  string(REGEX MATCHALL "CMake Error" errors "${err}")
  list(LENGTH errors count)
  if(failed AND count EQUAL 1 AND
     err MATCHES "CMake Error at [^\n]*/pixhdrFunctions\\.cmake:[0-9]+ \\(message\\):\n  ([^\n]*(\n  [^\n]+)*)\n")
    string(REPLACE "\n  " " " message "${CMAKE_MATCH_1}")
  endif()
  set(${result} "${message}" PARENT_SCOPE)
endfunction()

function(case name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "BUILD" "REFUSED;GENERATOR;BODY" "")
  set_property(GLOBAL APPEND PROPERTY cases ${name})
  if(LIST OR NOT name STREQUAL CASE)
    return()
  endif()
  set(generator "${GENERATOR}")
  if(DEFINED arg_GENERATOR)
    set(generator "${arg_GENERATOR}")
  endif()
  file(REMOVE_RECURSE "${SCRATCH}")
  configure_project(${name} "${arg_BODY}" "${generator}" run)
  if(NOT DEFINED arg_REFUSED)
    if(run_failed)
      message(FATAL_ERROR "${name}: the configure failed:\n${run_out}${run_err}")
    endif()
    if(arg_BUILD)
      execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}/build"
                      RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
      if(failed)
        message(FATAL_ERROR "${name}: the build failed:\n${out}${err}")
      endif()
    endif()
    file(REMOVE_RECURSE "${SCRATCH}")
    return()
  endif()

  string(REPLACE "@SOURCE@" "${SCRATCH}/source" expected "${arg_REFUSED}")
  refusal_message("${run_failed}" "${run_err}" message)
  if(NOT message STREQUAL expected)
    message(FATAL_ERROR "${name}: expected the configure to stop with\n${expected}\ngot:\n${run_out}${run_err}")
  endif()
  file(REMOVE_RECURSE "${SCRATCH}")
endfunction()

# Names: one per picture and group of a target, in any case.
case(same_name_twice
  REFUSED [[pixhdr_add_picture(app level.png): NAME hero: app already has a picture named hero: choose another name]]
  BODY [[
pixhdr_add_picture(app hero.png NAME hero)
pixhdr_add_picture(app level.png NAME hero)]])
case(names_that_differ_in_case
  REFUSED [[pixhdr_add_picture(app level.png): NAME HERO: app already has a picture named hero, the same name in capitals (one include guard, the same macros): choose another name]]
  BODY [[
pixhdr_add_picture(app hero.png NAME hero)
pixhdr_add_picture(app level.png NAME HERO)]])
case(one_name_in_two_targets
  BODY [[
add_executable(other main.cpp)
pixhdr_add_picture(app hero.png NAME hero)
pixhdr_add_picture(other hero.png NAME hero)]])
case(group_defined_twice
  REFUSED [[pixhdr_add_palette(sprites): the group sprites is already defined in this folder: choose another name]]
  BODY [[
pixhdr_add_palette(sprites hero.png level.png)
pixhdr_add_palette(sprites hero.png level.png)]])
case(groups_that_differ_in_case
  REFUSED [[pixhdr_add_palette(Sprites): the group sprites is already defined in this folder, the same name in capitals (one include guard, the same macros): choose another name]]
  BODY [[
pixhdr_add_palette(sprites hero.png)
pixhdr_add_palette(Sprites level.png)]])
case(picture_named_as_a_group_of_its_target
  REFUSED [[pixhdr_add_picture(app level.png): NAME SPRITES: app uses the palette group sprites, whose header and palette have that name: choose another name]]
  BODY [[
pixhdr_add_palette(sprites hero.png)
pixhdr_add_picture(app hero.png NAME hero PALETTE sprites)
pixhdr_add_picture(app level.png NAME SPRITES)]])
case(group_named_as_a_picture_of_its_target
  REFUSED [[pixhdr_add_picture(app hero.png): PALETTE sprites: app has a picture named sprites, and the group's header and palette have that name: rename the picture or the group]]
  BODY [[
pixhdr_add_palette(sprites hero.png)
pixhdr_add_picture(app level.png NAME sprites)
pixhdr_add_picture(app hero.png NAME hero PALETTE sprites)]])
case(picture_named_as_its_own_group
  REFUSED [[pixhdr_add_picture(app hero.png): PALETTE hero: app has a picture named hero, and the group's header and palette have that name: rename the picture or the group]]
  BODY [[
pixhdr_add_palette(hero hero.png level.png)
pixhdr_add_picture(app hero.png NAME hero PALETTE hero)]])
case(name_hides_a_c_header
  REFUSED [[pixhdr_add_picture(app hero.png): NAME time would put time.h on the include path, where it hides the C library's <time.h>: choose another name]]
  BODY [[pixhdr_add_picture(app hero.png NAME time)]])
case(group_hides_a_header_that_stdio_includes
  REFUSED [[pixhdr_add_palette(Features): the group Features would put Features.h on the include path, where it hides the C library's <features.h>: choose another name]]
  BODY [[pixhdr_add_palette(Features hero.png)]])
case(header_hides_a_c_header
  REFUSED [[pixhdr_add_header(app hero.png String.h): the header String.h on the include path would hide the C library's <string.h>: choose another name]]
  BODY [[pixhdr_add_header(app hero.png String.h)]])
case(name_defines_a_limits_macro
  REFUSED [[pixhdr_add_picture(app hero.png): NAME int would define INT_WIDTH, a macro of the C library's headers: choose another name]]
  BODY [[pixhdr_add_picture(app hero.png NAME int)]])
case(name_starting_with_underscore
  REFUSED [[pixhdr_add_picture(app hero.png): NAME _hero starts with _, which C reserves for the compiler and its library: start it with a letter]]
  BODY [[pixhdr_add_picture(app hero.png NAME _hero)]])
# Names that CMake's if() would take for false are names all the same.
case(names_that_read_as_false
  BODY [[
pixhdr_add_picture(app hero.png NAME n)
pixhdr_add_palette(off level.png)
pixhdr_add_picture(app level.png NAME level PALETTE off)]])

# Names whose header, include guard or macros would be the kit's.
case(name_of_a_kit_header
  REFUSED [[pixhdr_add_picture(app hero.png): NAME Picture would give Picture.h the include guard PIXHDR_PICTURE_H of the kit's <pixhdr/picture.h>: choose another name]]
  BODY [[pixhdr_add_picture(app hero.png NAME Picture)]])
case(group_with_the_kits_key_prefix
  REFUSED [[pixhdr_add_palette(vga_key): the group vga_key would define VGA_KEY_COLORS, and the macros beginning with VGA_ are the kit's: choose another name]]
  BODY [[pixhdr_add_palette(vga_key hero.png)]])
case(name_with_the_kits_own_prefix
  REFUSED [[pixhdr_add_picture(app hero.png): NAME pixhdr_logo would define PIXHDR_LOGO_COLORS, and the macros beginning with PIXHDR_ are the kit's: choose another name]]
  BODY [[pixhdr_add_picture(app hero.png NAME pixhdr_logo)]])
case(names_beside_the_kits
  BUILD
  BODY [[
pixhdr_add_picture(app hero.png NAME vgahero)
pixhdr_add_picture(app level.png NAME pictures)
pixhdr_add_palette(my_vga hero.png level.png)
pixhdr_add_picture(app hero.png NAME pixhdrs PALETTE my_vga)]])

# Every name that the kit's installed headers give: each header's name in either case, the
# names whose include guard PIXHDR_<NAME>_H would be one of the kit's macros, and for each of
# the kit's macros the names made of its leading words (VGA_KEY_UP: VGA and VGA_KEY), whose
# <NAME>_<suffix> would lie among the kit's, is refused for a picture and for a group with one
# message of the functions. A new header or macro of the kit is tested here as it comes.
set_property(GLOBAL APPEND PROPERTY cases every_name_of_the_kits_headers)
if(CASE STREQUAL "every_name_of_the_kits_headers")
  file(GLOB kit_headers "${PREFIX}/include/pixhdr/*.h")
  if(NOT kit_headers)
    message(FATAL_ERROR "no kit headers in ${PREFIX}/include/pixhdr")
  endif()
  set(names "")
  foreach(header IN LISTS kit_headers)
    get_filename_component(stem "${header}" NAME_WE)
    string(TOUPPER "${stem}" upper)
    list(APPEND names "${stem}" "${upper}")
    file(STRINGS "${header}" directives REGEX "^[ \t]*#")
    set(macros "")
    foreach(line IN LISTS directives)
      if(line MATCHES "^[ \t]*#[ \t]*(define|undef|ifdef|ifndef)[ \t]+([A-Za-z_][A-Za-z0-9_]*)")
        list(APPEND macros "${CMAKE_MATCH_2}")
      endif()
      string(REGEX MATCHALL "defined[ \t]*[( \t][ \t]*[A-Za-z_][A-Za-z0-9_]*" tested "${line}")
      foreach(test IN LISTS tested)
        string(REGEX REPLACE "^defined[ \t(]*" "" macro "${test}")
        list(APPEND macros "${macro}")
      endforeach()
    endforeach()
    list(FILTER macros EXCLUDE REGEX "^_")   # the compiler's; such names are refused anyway
    if(NOT macros)
      message(FATAL_ERROR "no macros found in ${header}")
    endif()
    foreach(macro IN LISTS macros)
      if(macro MATCHES "^PIXHDR_(.+)_H$")
        string(TOLOWER "${CMAKE_MATCH_1}" guarded)
        list(APPEND names "${guarded}")
      endif()
      string(REPLACE "_" ";" words "${macro}")
      list(POP_BACK words)
      set(leading "")
      foreach(word IN LISTS words)
        if(leading STREQUAL "")
          set(leading "${word}")
        else()
          set(leading "${leading}_${word}")
        endif()
        string(TOLOWER "${leading}" lower)
        list(APPEND names "${leading}" "${lower}")
      endforeach()
    endforeach()
  endforeach()
  list(REMOVE_DUPLICATES names)
  message(STATUS "the kit's names: ${names}")
  file(REMOVE_RECURSE "${SCRATCH}")
  foreach(name IN LISTS names)
    foreach(call IN ITEMS "pixhdr_add_picture(app hero.png NAME ${name})" "pixhdr_add_palette(${name} hero.png)")
      if(call MATCHES "^pixhdr_add_picture")
        set(start "pixhdr_add_picture(app hero.png): NAME ${name} ")
      else()
        set(start "pixhdr_add_palette(${name}): the group ${name} ")
      endif()
      configure_project(every_name_of_the_kits_headers "${call}" "${GENERATOR}" run)
      refusal_message("${run_failed}" "${run_err}" message)
      string(FIND "${message}" "${start}" at)
      if(NOT at EQUAL 0 OR NOT message MATCHES ": choose another name$")
        message(FATAL_ERROR "${call}, a name of the kit's headers: expected the configure to stop with "
                            "one message beginning\n${start}\ngot:\n${run_out}${run_err}")
      endif()
    endforeach()
  endforeach()
  file(REMOVE_RECURSE "${SCRATCH}")
endif()

# PALETTE: vga, a group defined before, a palette file, or one that a rule of the folder makes.
case(palette_group_not_defined
  REFUSED [[pixhdr_add_picture(app hero.png): PALETTE sprites is neither a palette group defined by pixhdr_add_palette before this call nor a palette file: define the group first, in this folder, or name an existing file, or vga]]
  BODY [[
pixhdr_add_picture(app hero.png NAME hero PALETTE sprites)
pixhdr_add_palette(sprites hero.png level.png)]])
# A group's rules reach only the targets of its own folder.
case(palette_group_of_another_folder
  REFUSED [[pixhdr_add_picture(level ../level.png): PALETTE sprites is neither a palette group defined by pixhdr_add_palette before this call nor a palette file: define the group first, in this folder, or name an existing file, or vga]]
  BODY [[
pixhdr_add_palette(sprites hero.png level.png)
file(WRITE "${CMAKE_CURRENT_SOURCE_DIR}/levels/CMakeLists.txt" [=[
add_executable(level ../main.cpp)
pixhdr_add_picture(level ../level.png NAME level PALETTE sprites)
]=])
add_subdirectory(levels)]])
case(group_named_vga
  REFUSED [[pixhdr_add_palette(VGA): the group VGA would be taken for the VGA BIOS's colours by PALETTE vga: choose another name]]
  BODY [[pixhdr_add_palette(VGA hero.png)]])
case(palette_files_and_vga
  BODY [[
add_custom_command(OUTPUT "${CMAKE_CURRENT_BINARY_DIR}/made.png"
                   COMMAND ${CMAKE_COMMAND} -E copy "${CMAKE_CURRENT_SOURCE_DIR}/level.png" made.png)
pixhdr_add_picture(app hero.png NAME file PALETTE level.png)
pixhdr_add_picture(app hero.png NAME made PALETTE "${CMAKE_CURRENT_BINARY_DIR}/made.png")
pixhdr_add_picture(app hero.png NAME bios PALETTE vga)]])

# COLORS, BACKGROUND, and the options themselves.
case(colors_that_splice_options
  REFUSED [[pixhdr_add_picture(app hero.png): COLORS 16;--palette;vga is not a whole number from 1 to 256: give the most colours the palette may have]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero COLORS "16;--palette;vga")]])
case(colors_over_256
  REFUSED [[pixhdr_add_palette(sprites): COLORS 257 is not a whole number from 1 to 256: give the most colours the palette may have]]
  BODY [[pixhdr_add_palette(sprites hero.png COLORS 257)]])
case(background_of_five_digits
  REFUSED [[pixhdr_add_picture(app hero.png): BACKGROUND #ff800 is not a colour as six hex digits rrggbb (# before them or not): for example ff8000]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero BACKGROUND "#ff800")]])
case(options_at_their_limits
  BODY [[
pixhdr_add_picture(app hero.png NAME one COLORS 1 BACKGROUND "#FF8000")
pixhdr_add_picture(app hero.png NAME all COLORS 0256 BACKGROUND 00aa00)]])
case(misspelt_option
  REFUSED [[pixhdr_add_picture(app hero.png): COLOURS is none of the function's options: NAME, COLORS, NO_DITHER, BACKGROUND, TRANSPARENT, PALETTE, FRAMES, COUNT, FIT, FILL, SQUARE_PIXELS, CROP, FILTER, PACK]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero COLOURS 16)]])
case(option_without_its_value
  REFUSED [[pixhdr_add_palette(sprites): COLORS needs a value]]
  BODY [[pixhdr_add_palette(sprites hero.png level.png COLORS)]])

# Scaling: the shapes of FIT, FILL, CROP and FILTER, what goes together; pixraw checks the sizes.
case(fit_and_fill_together
  REFUSED [[pixhdr_add_picture(app hero.png): FIT and FILL do not go together: FIT keeps all of the picture, FILL covers the size and crops]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero FIT 320x200 FILL 320x200)]])
case(fit_not_a_size
  REFUSED [[pixhdr_add_palette(sprites): FIT 320 is not a size <width>x<height>: for example 320x200]]
  BODY [[pixhdr_add_palette(sprites hero.png level.png FIT 320)]])
case(square_pixels_alone
  REFUSED [[pixhdr_add_picture(app hero.png): SQUARE_PIXELS goes with FIT or FILL]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero SQUARE_PIXELS)]])
case(crop_not_four_numbers
  REFUSED [[pixhdr_add_picture(app hero.png): CROP 0,0,4 is not <x>,<y>,<width>,<height>: for example 0,0,320,200 (in a CMake list, quote it)]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero CROP 0,0,4)]])
case(filter_unknown
  REFUSED [[pixhdr_add_picture(app hero.png): FILTER lanczos is neither nearest nor smooth]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero FILTER lanczos)]])
case(scaling_options_build
  BUILD
  BODY [[
pixhdr_add_picture(app hero.png NAME small FIT 4x4 FILTER smooth)
pixhdr_add_picture(app hero.png NAME part CROP 2,1,4,2 FILL 2x2 SQUARE_PIXELS)
pixhdr_add_palette(sprites hero.png level.png FIT 16x16)
pixhdr_add_picture(app hero.png NAME member PALETTE sprites)]])

# PACK on a picture with see-through pixels, a sheet's frames and a group's member: their
# sources build (as C++ here), each asking for the work area.
case(packed_pictures_build
  BUILD
  BODY [[
pixhdr_add_picture(app hero.png NAME packed PACK TRANSPARENT)
pixhdr_add_picture(app level.png NAME tiles FRAMES 1x1 COUNT 3 PACK)
pixhdr_add_palette(sprites hero.png level.png)
pixhdr_add_picture(app level.png NAME member PALETTE sprites PACK)]])

# A sprite sheet's FRAMES and COUNT, as far as the values alone show; whether the sheet is
# whole frames, enough of them, the build says (sheet_refused_at_build.cmake).
case(frames_not_width_by_height
  REFUSED [[pixhdr_add_picture(app hero.png): FRAMES 4*2 is not a frame's size <width>x<height>, each a whole number from 1 to 32767: for example 16x24]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero FRAMES "4*2")]])
case(frames_with_a_side_of_zero
  REFUSED [[pixhdr_add_picture(app hero.png): FRAMES 4x0 is not a frame's size <width>x<height>, each a whole number from 1 to 32767: for example 16x24]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero FRAMES 4x0)]])
case(frames_wider_than_any_picture
  REFUSED [[pixhdr_add_picture(app hero.png): FRAMES 32768x1 is not a frame's size <width>x<height>, each a whole number from 1 to 32767: for example 16x24]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero FRAMES 32768x1)]])
case(count_of_no_frames
  REFUSED [[pixhdr_add_picture(app hero.png): COUNT 0 is not a whole number from 1 up: give how many frames to keep, the first of the sheet]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero FRAMES 4x2 COUNT 0)]])
case(count_without_frames
  REFUSED [[pixhdr_add_picture(app hero.png): COUNT goes with FRAMES, for a sprite sheet: give the frame's size as FRAMES <width>x<height>]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero COUNT 2)]])
case(frames_and_count_at_their_limits
  BUILD
  BODY [[
pixhdr_add_picture(app hero.png NAME hero FRAMES 08x04 COUNT 01)
pixhdr_add_picture(app hero.png NAME dots FRAMES 1x1 COUNT 32)
pixhdr_add_palette(sprites hero.png level.png)
pixhdr_add_picture(app level.png NAME level FRAMES 6x1 PALETTE sprites)]])

# Paths with what the build's rules cannot carry.
case(picture_path_with_a_semicolon
  REFUSED [[pixhdr_add_picture(app a;b.png): the picture a;b.png holds ';', which the build's rules cannot carry: rename the file or its folder]]
  BODY [[pixhdr_add_picture(app "a;b.png" NAME hero)]])
case(group_picture_path_with_a_bar
  REFUSED [[pixhdr_add_palette(sprites): the picture @SOURCE@/a|b.png holds '|', which the build's rules cannot carry: rename the file or its folder]]
  BODY [[pixhdr_add_palette(sprites hero.png "${CMAKE_CURRENT_SOURCE_DIR}/a|b.png")]])
case(header_picture_path_with_a_backslash
  REFUSED [[pixhdr_add_header(app a\b.png hero.h): the picture a\b.png holds '\', which the build's rules cannot carry: rename the file or its folder]]
  BODY [[pixhdr_add_header(app "a\\b.png" hero.h)]])
case(palette_path_with_a_line_feed
  REFUSED [[pixhdr_add_picture(app hero.png): the palette file a\nb.gpl holds the control character \n, which the build's rules cannot carry: rename the file or its folder]]
  BODY [[pixhdr_add_picture(app hero.png NAME hero PALETTE "a\nb.gpl")]])
case(picture_path_with_a_colon_for_make
  GENERATOR "Unix Makefiles"
  REFUSED [[pixhdr_add_picture(app a:b.png): the picture a:b.png holds ':', which the build's rules cannot carry with the Unix Makefiles generator (Ninja takes it): rename the file or its folder]]
  BODY [[pixhdr_add_picture(app "a:b.png" NAME hero)]])

# Files of different pictures and groups that once shared a name in one folder: a group's
# and a target's folder when they have one name, and a picture's pixhdr header.
case(group_and_target_of_one_name
  BUILD
  BODY [[
add_executable(sprites main.cpp)
pixhdr_add_palette(sprites hero.png level.png)
pixhdr_add_picture(sprites hero.png NAME hero PALETTE sprites)
pixhdr_add_picture(sprites level.png NAME sprites_palette)]])
case(name_that_ends_in_pixhdr
  BUILD
  BODY [[
pixhdr_add_picture(app hero.png NAME hero)
pixhdr_add_picture(app level.png NAME hero_pixhdr)]])

get_property(cases GLOBAL PROPERTY cases)
if(LIST)
  list(JOIN cases "\n" names)
  message("${names}")
elseif(NOT CASE IN_LIST cases)
  message(FATAL_ERROR "no case named '${CASE}'")
endif()
