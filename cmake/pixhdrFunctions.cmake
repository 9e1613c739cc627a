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
# <picture> is an HSI Raw file or a PNG, told apart by the file's first bytes (by its name
# when it does not exist yet). The tools are the targets pixhdr::pixhdr and pixhdr::pixraw.

function(_pixhdr_is_png picture result)
  set(png FALSE)
  if(EXISTS "${picture}" AND NOT IS_DIRECTORY "${picture}")
    file(READ "${picture}" signature LIMIT 8 HEX)
    if(signature STREQUAL "89504e470d0a1a0a")
      set(png TRUE)
    endif()
  elseif(picture MATCHES "\\.[pP][nN][gG]$")
    set(png TRUE)
  endif()
  set(${result} ${png} PARENT_SCOPE)
endfunction()

function(pixhdr_generate_header picture header)
  get_filename_component(picture "${picture}" ABSOLUTE)
  get_filename_component(header "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(folder "${header}" DIRECTORY)

  set(raw "${picture}")
  _pixhdr_is_png("${picture}" png)
  if(png)
    set(raw "${header}.raw")
    add_custom_command(
      OUTPUT "${raw}"
      COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
      COMMAND $<TARGET_FILE:pixhdr::pixraw> "${picture}" "${raw}"
      DEPENDS "${picture}" pixhdr::pixraw
      COMMENT "Importing ${picture}"
      VERBATIM)
  endif()
  add_custom_command(
    OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND $<TARGET_FILE:pixhdr::pixhdr> "${raw}" "${header}"
    DEPENDS "${raw}" pixhdr::pixhdr
    COMMENT "Converting ${picture}"
    VERBATIM)
endfunction()

function(pixhdr_add_header target picture header)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_headers/${target}")
  pixhdr_generate_header("${picture}" "${folder}/${header}")
  target_sources(${target} PRIVATE "${folder}/${header}")
  target_include_directories(${target} PRIVATE "${folder}")
endfunction()
