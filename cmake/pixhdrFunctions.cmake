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
# <picture> is an HSI Raw file or a PNG, told apart by the file's first bytes each time the
# header is made. A picture that cannot be converted stops the build with one line naming
# it and the reason. The tools are the targets pixhdr::pixhdr and pixhdr::pixraw.
#
#   pixhdr_add_picture(<target> <picture> NAME <name> [COLORS <n>] [NO_DITHER]
#                      [BACKGROUND <rrggbb>] [TRANSPARENT] [PALETTE <file>|vga|<group>])
#     For programs with several pictures: compiles the picture's data into <target> under
#     names of its own, <name>_PALDATA and <name>_PICDATA (const unsigned char), and writes
#     <name>.h, which C and C++ sources include: it declares the two arrays and has the
#     macros <NAME>_COLORS, <NAME>_WIDTH, <NAME>_HEIGHT, <NAME>_HORDPI, <NAME>_VERDPI and
#     <NAME>_GAMMA (<NAME> is <name> in capitals). A PNG is converted as pixraw does with
#     the options given (--colors, --no-dither, --background, --transparent, --palette); an
#     HSI Raw file is taken as it is. With PALETTE <group>, the picture takes its pixels from
#     the group's shared palette (pixhdr_add_palette, called first).
#
#   pixhdr_add_palette(<group> <png>... [COLORS <n>] [NO_DITHER] [BACKGROUND <rrggbb>]
#                      [TRANSPARENT])
#     One palette computed from all the PNGs of the group, as pixraw does for several
#     pictures named in one run. A target that adds one of the pictures with PALETTE
#     <group> also gets <group>_PALDATA and <group>.h (with <GROUP>_COLORS), so that the
#     program loads the palette once for all of them. Changing any picture of the group
#     makes all of them again.

set(_pixhdr_convert "${CMAKE_CURRENT_LIST_DIR}/pixhdr-convert.sh")
set(_pixhdr_picture "${CMAKE_CURRENT_LIST_DIR}/pixhdr-picture.sh")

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

# The rule that makes <header> from <picture>, a PNG converted by pixraw with the options
# that follow (and depending on the palette file they name) or an HSI Raw file as it is.
# PNG or HSI Raw is decided when the header is made, from the picture as it is then.
function(_pixhdr_convert_rule picture header)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "" "OPTIONS;DEPENDS")
  get_filename_component(folder "${header}" DIRECTORY)
  _pixhdr_make_folder("${folder}" make_folder)
  set(pixraw "")
  set(tools pixhdr::pixhdr)
  if(TARGET pixhdr::pixraw)
    set(pixraw "$<TARGET_FILE:pixhdr::pixraw>")
    list(APPEND tools pixhdr::pixraw)
  endif()
  add_custom_command(
    OUTPUT "${header}"
    BYPRODUCTS "${header}.raw"
    ${make_folder}
    COMMAND "${_pixhdr_convert}" $<TARGET_FILE:pixhdr::pixhdr> "${pixraw}" "${picture}" "${header}" ${arg_OPTIONS}
    DEPENDS "${picture}" ${arg_DEPENDS} ${tools} "${_pixhdr_convert}"
    COMMENT "Converting ${picture}"
    VERBATIM)
endfunction()

function(pixhdr_generate_header picture header)
  get_filename_component(picture "${picture}" ABSOLUTE)
  get_filename_component(header "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  _pixhdr_convert_rule("${picture}" "${header}")
endfunction()

function(pixhdr_add_header target picture header)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_headers/${target}")
  pixhdr_generate_header("${picture}" "${folder}/${header}")
  target_sources(${target} PRIVATE "${folder}/${header}")
  target_include_directories(${target} PRIVATE "${folder}")
endfunction()

# pixraw's options for COLORS, NO_DITHER, BACKGROUND, TRANSPARENT and PALETTE, and the
# palette file they name (none for vga), which the rule depends on.
function(_pixhdr_pixraw_options result palette_result prefix)
  set(options "")
  set(palette_file "")
  if(DEFINED ${prefix}_COLORS)
    list(APPEND options --colors ${${prefix}_COLORS})
  endif()
  if(${prefix}_NO_DITHER)
    list(APPEND options --no-dither)
  endif()
  if(DEFINED ${prefix}_BACKGROUND)
    list(APPEND options --background ${${prefix}_BACKGROUND})
  endif()
  if(${prefix}_TRANSPARENT)
    list(APPEND options --transparent)
  endif()
  if(DEFINED ${prefix}_PALETTE)
    set(palette "${${prefix}_PALETTE}")
    if(NOT palette STREQUAL "vga")
      get_filename_component(palette "${palette}" ABSOLUTE)
      set(palette_file "${palette}")
    endif()
    list(APPEND options --palette "${palette}")
  endif()
  set(${result} "${options}" PARENT_SCOPE)
  set(${palette_result} "${palette_file}" PARENT_SCOPE)
endfunction()

function(_pixhdr_check_name kind name)
  if(NOT name MATCHES "^[A-Za-z_][A-Za-z0-9_]*$")
    message(FATAL_ERROR "${kind} '${name}' is not a C name: use letters, digits and _")
  endif()
endfunction()

# The named sources of a picture: <name>.c (or .cpp where C is not enabled) and <name>.h.
function(_pixhdr_named_sources header name folder only group source_result)
  get_property(languages GLOBAL PROPERTY ENABLED_LANGUAGES)
  set(extension cpp)
  if("C" IN_LIST languages)
    set(extension c)
  endif()
  set(source "${folder}/${name}.${extension}")
  add_custom_command(
    OUTPUT "${source}"
    BYPRODUCTS "${folder}/${name}.h"
    COMMAND "${_pixhdr_picture}" "${header}" ${name} "${source}" "${folder}/${name}.h" ${only} ${group}
    DEPENDS "${header}" "${_pixhdr_picture}"
    COMMENT "Naming the picture ${name}"
    VERBATIM)
  set(${source_result} "${source}" PARENT_SCOPE)
endfunction()

function(pixhdr_add_palette group)
  cmake_parse_arguments(PARSE_ARGV 1 arg "NO_DITHER;TRANSPARENT" "COLORS;BACKGROUND" "")
  _pixhdr_check_name("pixhdr_add_palette: the group" "${group}")
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_pictures/${group}")
  set(pictures "")
  set(raws "")
  set(files "")
  foreach(picture IN LISTS arg_UNPARSED_ARGUMENTS)
    get_filename_component(picture "${picture}" ABSOLUTE)
    list(LENGTH raws index)
    get_filename_component(stem "${picture}" NAME_WE)
    set(raw "${folder}/${index}_${stem}.raw")
    list(APPEND pictures "${picture}")
    list(APPEND raws "${raw}")
    list(APPEND files "${picture}" "${raw}")
  endforeach()
  if(NOT pictures)
    message(FATAL_ERROR "pixhdr_add_palette(${group}): no pictures")
  endif()
  _pixhdr_pixraw_options(options palette_file arg)
  file(MAKE_DIRECTORY "${folder}")
  add_custom_command(
    OUTPUT ${raws}
    COMMAND $<TARGET_FILE:pixhdr::pixraw> ${options} -- ${files}
    DEPENDS ${pictures} pixhdr::pixraw
    COMMENT "Reducing the pictures of ${group} to one palette"
    VERBATIM)
  list(GET raws 0 first)
  add_custom_command(
    OUTPUT "${folder}/${group}_palette.h"
    COMMAND $<TARGET_FILE:pixhdr::pixhdr> "${first}" "${folder}/${group}_palette.h"
    DEPENDS "${first}" pixhdr::pixhdr
    VERBATIM)
  _pixhdr_named_sources("${folder}/${group}_palette.h" ${group} "${folder}" palette "" source)
  set_property(GLOBAL PROPERTY PIXHDR_GROUP_${group}_PICTURES "${pictures}")
  set_property(GLOBAL PROPERTY PIXHDR_GROUP_${group}_RAWS "${raws}")
  set_property(GLOBAL PROPERTY PIXHDR_GROUP_${group}_SOURCE "${source}")
  set_property(GLOBAL PROPERTY PIXHDR_GROUP_${group}_FOLDER "${folder}")
endfunction()

function(pixhdr_add_picture target picture)
  cmake_parse_arguments(PARSE_ARGV 2 arg "NO_DITHER;TRANSPARENT" "NAME;COLORS;BACKGROUND;PALETTE" "")
  if(NOT arg_NAME)
    message(FATAL_ERROR "pixhdr_add_picture(${target} ${picture}): NAME <name> is needed")
  endif()
  _pixhdr_check_name("pixhdr_add_picture: the name" "${arg_NAME}")
  get_filename_component(picture "${picture}" ABSOLUTE)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_pictures/${target}")
  set(header "${folder}/${arg_NAME}_pixhdr.h")

  get_property(group_pictures GLOBAL PROPERTY PIXHDR_GROUP_${arg_PALETTE}_PICTURES)
  if(DEFINED arg_PALETTE AND group_pictures)
    if(DEFINED arg_COLORS OR arg_NO_DITHER OR DEFINED arg_BACKGROUND OR arg_TRANSPARENT)
      message(FATAL_ERROR "pixhdr_add_picture(${target} ${picture}): the options of a picture in the "
                          "palette group ${arg_PALETTE} go with pixhdr_add_palette")
    endif()
    list(FIND group_pictures "${picture}" at)
    if(at LESS 0)
      message(FATAL_ERROR "pixhdr_add_picture(${target} ${picture}): the picture is not in the palette "
                          "group ${arg_PALETTE}")
    endif()
    get_property(raws GLOBAL PROPERTY PIXHDR_GROUP_${arg_PALETTE}_RAWS)
    list(GET raws ${at} raw)
    file(MAKE_DIRECTORY "${folder}")
    add_custom_command(
      OUTPUT "${header}"
      COMMAND $<TARGET_FILE:pixhdr::pixhdr> "${raw}" "${header}"
      DEPENDS "${raw}" pixhdr::pixhdr
      COMMENT "Converting ${picture}"
      VERBATIM)
    # The group's palette, once for each target.
    get_property(palettes TARGET ${target} PROPERTY PIXHDR_PALETTES)
    if(NOT arg_PALETTE IN_LIST palettes)
      get_property(group_source GLOBAL PROPERTY PIXHDR_GROUP_${arg_PALETTE}_SOURCE)
      get_property(group_folder GLOBAL PROPERTY PIXHDR_GROUP_${arg_PALETTE}_FOLDER)
      target_sources(${target} PRIVATE "${group_source}")
      target_include_directories(${target} PRIVATE "${group_folder}")
      set_property(TARGET ${target} APPEND PROPERTY PIXHDR_PALETTES ${arg_PALETTE})
    endif()
  else()
    _pixhdr_pixraw_options(options palette_file arg)
    _pixhdr_convert_rule("${picture}" "${header}" OPTIONS ${options} DEPENDS ${palette_file})
  endif()
  set(only "")
  set(group "")
  if(DEFINED arg_PALETTE AND group_pictures)
    set(only member)
    set(group ${arg_PALETTE})
  endif()
  _pixhdr_named_sources("${header}" ${arg_NAME} "${folder}" "${only}" "${group}" source)
  target_sources(${target} PRIVATE "${source}")
  target_include_directories(${target} PRIVATE "${folder}")
  # <pixhdr/picture.h>, for the picture's struct pixhdr_picture.
  target_link_libraries(${target} PRIVATE pixhdr::picture)
endfunction()
