# Each page through groff with all warnings: nothing may be reported.
file(GLOB pages "${PAGES_DIR}/*.1" "${PAGES_DIR}/*.3")
foreach(page ${pages})
  execute_process(COMMAND ${GROFF} -ww -z -man "${page}" ERROR_VARIABLE warnings RESULT_VARIABLE failed)
  if(failed OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}: ${warnings}")
  endif()
endforeach()
