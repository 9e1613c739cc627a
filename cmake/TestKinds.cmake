# The kinds of test, by name, as CTest labels: the test presets pick each workflow's tests
# by them (CMakePresets.json), so that a check that finds nothing new when it runs again
# runs in one workflow only. A test of no kind (the unit tests, the tool tests, the fuzz
# corpora) runs in every workflow whose build has the unit tests. A test's kind is the first
# rule its name matches; a test that needs the installed package is of the kind "project"
# whatever its name.
#   lint     clang-tidy, cppcheck, the manual pages' lint and the clang build (its warnings):
#            the same findings in any build
#   bench    the benchmarks' smoke runs
#   dos      the DOS programs, which the same 16-bit g++ builds in every build: DOSBox, the
#            emulated CPU, the programs that do not fit
#   screen   pixview in a window (Xvfb) and in a terminal (tmux)
#   studio   pixstudio's server as a client sees it, and its page in a browser: its own code
#            is under the sanitizers in its unit tests
#   samples  the documents' code samples, built against the installed package by g++ and,
#            the C++ ones, again by clang++, whose warnings differ in a user's own build
#   project  whole projects configured and built: against the installed package (and the
#            example games played in a window), or this one with a picture of its own
# Each kind's COST makes CTest start the longer kinds first, also on a fresh clone that has
# no timings of its own yet, so that the longest tests do not start last.
set(PIXHDR_TEST_KINDS
  "lint 60 ^(lint|manual_pages_lint|clang_build)$"
  "bench 30 _bench_runs$"
  "dos 20 ^(pixview_dos|dos_kit|example_(game|moving)[.]dos)[._]"
  "screen 5 ^(pixview_window|pixview_terminal)[.]"
  "studio 10 ^pixstudio_(server|browser)[.]"
  "samples 30 ^document_samples[.]"
  "project 30 ^(install|example_(game|moving))[.]|^pixview_picture_options_")

# Labels the tests that add_test added in the calling folder: call it deferred, at the
# folder's end (cmake_language(DEFER CALL pixhdr_label_tests)), so that it sees them all.
# The tests that gtest_discover_tests finds when the tests run are of no kind.
function(pixhdr_label_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  foreach(test IN LISTS tests)
    set(kind "")
    foreach(rule IN LISTS PIXHDR_TEST_KINDS)
      string(REGEX MATCH "^([a-z]+) ([0-9]+) (.*)$" rule "${rule}")
      set(rule_kind ${CMAKE_MATCH_1})
      set(rule_cost ${CMAKE_MATCH_2})
      if(test MATCHES "${CMAKE_MATCH_3}")
        set(kind ${rule_kind})
        set(cost ${rule_cost})
        break()
      endif()
    endforeach()
    get_test_property(${test} FIXTURES_REQUIRED fixtures)
    if(NOT kind AND fixtures MATCHES "(^|;)installed(;|$)")
      set(kind project)
      set(cost 30)
    endif()
    if(kind)
      set_tests_properties(${test} PROPERTIES LABELS ${kind} COST ${cost})
    endif()
  endforeach()
endfunction()

# The tests' own sources (tests/*_test.cpp) compiled without optimisation in every build,
# and in the sanitizer build without UndefinedBehaviorSanitizer's checks, the code under test
# (the libraries and programs they link or run) keeping the build's flags: the tests' checks
# need neither, and GoogleTest's macros took the optimiser four times as long as the rest of
# the compiler, and those checks a third more. AddressSanitizer stays, which the tests that
# limit memory ask about (__SANITIZE_ADDRESS__). Called deferred, as pixhdr_label_tests is.
function(pixhdr_plain_test_sources)
  set(options -O0)
  if(PIXHDR_SANITIZE)
    list(APPEND options -fno-sanitize=undefined)
  endif()
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "_test[.]cpp$")
    if(sources)
      set_property(SOURCE ${sources} TARGET_DIRECTORY ${target} APPEND PROPERTY COMPILE_OPTIONS ${options})
    endif()
  endforeach()
endfunction()

# The unit tests' programs are the targets with a tests/*_test.cpp source (the GoogleTest
# programs, the tool tests among them). With PIXHDR_UNIT_TESTS OFF, for a build whose tests
# are the other kinds, they are left out of the build (EXCLUDE_FROM_ALL), and their tests,
# which gtest_discover_tests lists from the built program, out of CTest: so that they are
# neither built nor missed. Called deferred, as pixhdr_label_tests is.
function(pixhdr_unit_test_programs)
  if(PIXHDR_UNIT_TESTS)
    return()
  endif()
  get_property(targets DIRECTORY PROPERTY BUILDSYSTEM_TARGETS)
  get_property(includes DIRECTORY PROPERTY TEST_INCLUDE_FILES)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    list(FILTER sources INCLUDE REGEX "_test[.]cpp$")
    if(sources)
      set_target_properties(${target} PROPERTIES EXCLUDE_FROM_ALL TRUE)
      # gtest_discover_tests names its file <binary folder>/<target>[<n>]_include.cmake.
      list(FILTER includes EXCLUDE REGEX "/${target}\\[[0-9]+\\]_include[.]cmake$")
    endif()
  endforeach()
  set_property(DIRECTORY PROPERTY TEST_INCLUDE_FILES "${includes}")
endfunction()
