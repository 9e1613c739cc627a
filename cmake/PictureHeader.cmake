# pixhdr_picture_header(<raw> <header>): a build rule that converts an HSI Raw picture
# into a picture header with the pixhdr of this build, rerun when either changes.
function(pixhdr_picture_header raw header)
  get_filename_component(folder "${header}" DIRECTORY)
  add_custom_command(
    OUTPUT "${header}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${folder}"
    COMMAND pixhdr "${raw}" "${header}"
    DEPENDS pixhdr "${raw}"
    COMMENT "Converting ${raw}"
    VERBATIM)
endfunction()
