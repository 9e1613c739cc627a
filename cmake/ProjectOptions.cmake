# Warnings and sanitizers for the project's own targets only, so that code built for
# other machines (or by other projects) never inherits them.
function(pixhdr_target_defaults target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion)
  if(PIXHDR_WARNINGS_AS_ERRORS)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
  if(PIXHDR_SANITIZE)
    set(sanitize -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
    target_compile_options(${target} PRIVATE ${sanitize})
    target_link_options(${target} PRIVATE ${sanitize})
    # A sanitized static library needs the sanitizers' runtime wherever it is linked: in a
    # user's program built against the installed kit too.
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "STATIC_LIBRARY")
      target_link_options(${target} INTERFACE ${sanitize})
    endif()
  endif()
endfunction()
