# The DOS build: the kit's DOS room (kit/dos) and PIXVIEW.EXE, built by a build of this
# project of its own, in dos/build of the build folder, configured with the project's
# cmake/dos-toolchain.cmake exactly as a user's DOS project is; what it installs is the
# package's DOS kit (share/pixhdr/dos). Included by viewer/, whose header PIXVIEW.EXE shows.
#
#   PIXVIEW_DOS  AUTO: where the host's compiler makes 16-bit code; a picture too large
#                      for PIXVIEW.EXE leaves it out with one line, and the build goes on
#                ON:   that compiler required, and PIXVIEW.EXE too
#                OFF:  no DOS build
#
#   pixview_dos_program(<target> <picture header> <output .EXE> [REQUIRED] [EXCLUDE_FROM_ALL]
#                       [HEADER_TARGET <target that makes the header>])
#     One more viewer for the DOS build to make, from a header that this build makes. Not
#     REQUIRED (and PIXVIEW_DOS not ON), a picture too large for it is named in one line and
#     the program left out. EXCLUDE_FROM_ALL gives it a target <target> here that builds it.
#
# Where there is a DOS build, the target pixhdr_dos_kit builds all of it.

set(PIXVIEW_DOS AUTO CACHE STRING
    "Build PIXVIEW.EXE: AUTO where the compiler and the picture allow it, ON to require it, OFF to skip it")
set_property(CACHE PIXVIEW_DOS PROPERTY STRINGS AUTO ON OFF)
string(TOUPPER "${PIXVIEW_DOS}" dos_setting)
if(NOT dos_setting MATCHES "^(AUTO|ON|OFF)$")
  message(FATAL_ERROR "PIXVIEW_DOS is '${PIXVIEW_DOS}': use AUTO, ON or OFF")
endif()
if(dos_setting STREQUAL "OFF")
  return()
endif()

# The compiler is tried with exactly the flags the DOS build compiles with (g++'s
# -malign-data=abi, for one, is unknown to clang), on a file that uses what the kit's code
# uses: 16-bit code and inline assembly.
include(${PROJECT_SOURCE_DIR}/kit/dos/flags.cmake)
pixhdr_dos_include_flags(dos_includes "${CMAKE_CXX_COMPILER}" "${PROJECT_SOURCE_DIR}/kit/dos/libc")
set(dos_flags ${PIXHDR_DOS_FLAGS} ${PIXHDR_DOS_CXX_FLAGS} ${dos_includes})
set(probe "${PROJECT_BINARY_DIR}/dos/probe.cpp")
file(WRITE "${probe}" "unsigned char b[300];\nvoid f() { asm volatile(\"int $0x21\" : : \"a\"(b[1])); }\n")
execute_process(
  COMMAND ${CMAKE_CXX_COMPILER} ${dos_flags} -c "${probe}" -o "${probe}.o"
  RESULT_VARIABLE probe_failed OUTPUT_QUIET ERROR_QUIET)
if(probe_failed)
  if(dos_setting STREQUAL "ON")
    message(FATAL_ERROR "PIXVIEW_DOS is ON, but ${CMAKE_CXX_COMPILER} cannot build the DOS program's 16-bit code "
                        "(${dos_flags})")
  endif()
  message(STATUS "${CMAKE_CXX_COMPILER} cannot build the DOS program's 16-bit code: PIXVIEW.EXE is not built")
  return()
endif()

set(dos_build "${PROJECT_BINARY_DIR}/dos/build")
set(dos_settings "${PROJECT_BINARY_DIR}/dos/settings.cmake")
# The C compiler beside the C++ one (g++ -> gcc), which assembles the startup code.
string(REGEX REPLACE "g\\+\\+([^/]*)$" "gcc\\1" dos_c_compiler "${CMAKE_CXX_COMPILER}")
add_custom_command(
  OUTPUT "${dos_build}/CMakeCache.txt"
  COMMAND ${CMAKE_COMMAND} -S "${PROJECT_SOURCE_DIR}" -B "${dos_build}" -G "${CMAKE_GENERATOR}"
          "-DCMAKE_TOOLCHAIN_FILE=${PROJECT_SOURCE_DIR}/cmake/dos-toolchain.cmake"
          "-DCMAKE_CXX_COMPILER=${CMAKE_CXX_COMPILER}" "-DCMAKE_C_COMPILER=${dos_c_compiler}"
          "-DPIXHDR_DOS_SETTINGS=${dos_settings}" -DCMAKE_MESSAGE_LOG_LEVEL=NOTICE  # its warnings alone
  COMMENT "Configuring the DOS build"
  VERBATIM)
add_custom_target(pixhdr_dos_configure DEPENDS "${dos_build}/CMakeCache.txt")
# Its own build decides what is out of date, so it is always asked; under make, by the
# same make, which shares its jobs with it.
function(_pixhdr_dos_make result)
  if(CMAKE_GENERATOR MATCHES "Makefiles")
    set(${result} "$(MAKE)" PARENT_SCOPE)
  else()
    set(${result} ${CMAKE_COMMAND} --build . --target PARENT_SCOPE)
  endif()
endfunction()
_pixhdr_dos_make(dos_make)
add_custom_target(pixhdr_dos_kit ALL
  COMMAND ${dos_make} all
  WORKING_DIRECTORY "${dos_build}"
  COMMENT "Building the DOS kit and programs"
  VERBATIM)
add_dependencies(pixhdr_dos_kit pixhdr_dos_configure)
# The kit's font is written by a tool of this build (kit/font), and compiled by the DOS build.
add_dependencies(pixhdr_dos_configure pixhdr_font_source)

# What the DOS build is told: written once the project's directories have all been read
# (the tests add programs), and replaced only when it changes, which has the DOS build
# configure itself again.
set_property(GLOBAL PROPERTY PIXHDR_DOS_PROGRAMS "")
function(pixview_dos_program target header program)
  cmake_parse_arguments(PARSE_ARGV 3 arg "REQUIRED;EXCLUDE_FROM_ALL" "HEADER_TARGET" "")
  if(NOT arg_HEADER_TARGET)
    set(arg_HEADER_TARGET ${target}_header)
    add_custom_target(${arg_HEADER_TARGET} DEPENDS "${header}")
  endif()
  add_dependencies(pixhdr_dos_configure ${arg_HEADER_TARGET})
  set(required OFF)
  string(TOUPPER "${PIXVIEW_DOS}" setting)
  if(arg_REQUIRED OR setting STREQUAL "ON")
    set(required ON)
  endif()
  set_property(GLOBAL APPEND PROPERTY PIXHDR_DOS_PROGRAMS ${target})
  set_property(GLOBAL APPEND_STRING PROPERTY PIXHDR_DOS_PROGRAM_SETTINGS
    "set(${target}_HEADER [==[${header}]==])\nset(${target}_PROGRAM [==[${program}]==])\n"
    "set(${target}_REQUIRED ${required})\nset(${target}_EXCLUDE_FROM_ALL ${arg_EXCLUDE_FROM_ALL})\n")
  if(arg_EXCLUDE_FROM_ALL)
    _pixhdr_dos_make(dos_make)
    set(dos_build "${PROJECT_BINARY_DIR}/dos/build")
    add_custom_target(${target}
      COMMAND ${dos_make} ${target}
      WORKING_DIRECTORY "${dos_build}"
      COMMENT "Building the DOS program ${program}"
      VERBATIM)
    add_dependencies(${target} pixhdr_dos_kit)
  endif()
endfunction()

set_property(GLOBAL PROPERTY PIXHDR_DOS_SETTINGS "${dos_settings}")
function(_pixhdr_dos_write_settings)
  get_property(file GLOBAL PROPERTY PIXHDR_DOS_SETTINGS)
  get_property(programs GLOBAL PROPERTY PIXHDR_DOS_PROGRAMS)
  get_property(settings GLOBAL PROPERTY PIXHDR_DOS_PROGRAM_SETTINGS)
  string(REPLACE ";" " " programs "${programs}")
  set(text "# What the project's build gives its DOS build (cmake/DosBuild.cmake).\n"
           "set(PIXHDR_WARNINGS_AS_ERRORS ${PIXHDR_WARNINGS_AS_ERRORS})\n"
           "set(CMAKE_INSTALL_DATADIR [==[${CMAKE_INSTALL_DATADIR}]==])\n"
           "set(PIXHDR_KIT_FONT_SOURCE [==[${PIXHDR_KIT_FONT_SOURCE}]==])\n"
           "set(PIXVIEW_DOS_PROGRAMS ${programs})\n${settings}")
  string(CONCAT text ${text})
  set(old "")
  if(EXISTS "${file}")
    file(READ "${file}" old)
  endif()
  if(NOT old STREQUAL text)
    file(WRITE "${file}" "${text}")
  endif()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL _pixhdr_dos_write_settings)

# The DOS kit goes into the package as the DOS build installs it.
install(CODE "execute_process(COMMAND \"${CMAKE_COMMAND}\" --install \"${dos_build}\" --prefix \"\${CMAKE_INSTALL_PREFIX}\"
                              RESULT_VARIABLE failed)
              if(failed)
                message(FATAL_ERROR \"the DOS build was not installed\")
              endif()")
