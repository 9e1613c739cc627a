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
# <picture> is an HSI Raw file or a PNG, told apart by the file's first bytes each time the
# header is made. A picture that cannot be converted stops the build with one line naming
# it and the reason. The tools are the targets pixhdr::pixhdr and pixhdr::pixraw.

set(_pixhdr_convert "${CMAKE_CURRENT_LIST_DIR}/pixhdr-convert.sh")

function(pixhdr_generate_header picture header)
  get_filename_component(picture "${picture}" ABSOLUTE)
  get_filename_component(header "${header}" ABSOLUTE BASE_DIR "${CMAKE_CURRENT_BINARY_DIR}")
  get_filename_component(folder "${header}" DIRECTORY)

  # PNG or HSI Raw is decided when the header is made, from the picture as it is then.
  set(pixraw "")
  set(tools pixhdr::pixhdr)
  if(TARGET pixhdr::pixraw)
    set(pixraw "$<TARGET_FILE:pixhdr::pixraw>")
    list(APPEND tools pixhdr::pixraw)
  endif()
  add_custom_command(
    OUTPUT "${header}"
    BYPRODUCTS "${header}.raw"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND "${_pixhdr_convert}" $<TARGET_FILE:pixhdr::pixhdr> "${pixraw}" "${picture}" "${header}"
    DEPENDS "${picture}" ${tools} "${_pixhdr_convert}"
    COMMENT "Converting ${picture}"
    VERBATIM)
endfunction()

function(pixhdr_add_header target picture header)
  set(folder "${CMAKE_CURRENT_BINARY_DIR}/pixhdr_headers/${target}")
  pixhdr_generate_header("${picture}" "${folder}/${header}")
  target_sources(${target} PRIVATE "${folder}/${header}")
  target_include_directories(${target} PRIVATE "${folder}")
endfunction()
