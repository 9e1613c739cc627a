# Sprite sheets that their frames do not tile, or that hold fewer frames than COUNT, known
# only once the sheet is converted: the build of each stops with its one line, naming the
# sheet, its size and the frame's, and nothing else but the build tool's own lines; and
# again on the next build, as nothing was left behind that passes for the frames.
#   cmake -DPREFIX=<installed pixhdr> -DSCRATCH=<folder> -DHERO=<stripes.png, 8 x 4>
#         -DLEVEL=<level.png, 6 x 5> -DGENERATOR=<generator> -DCOMPILER=<c++>
#         -P sheet_refused_at_build.cmake

# target; its call's options; the line, @SOURCE@ standing for the project's folder.
set(cases
  "across|hero.png NAME hero FRAMES 3x4|pixhdr: cannot cut @SOURCE@/hero.png into frames of 3 x 4: it is 8 x 4 pixels, not a whole number of frames across"
  "down|hero.png NAME hero FRAMES 4x3|pixhdr: cannot cut @SOURCE@/hero.png into frames of 4 x 3: it is 8 x 4 pixels, not a whole number of frames down"
  "both|level.png NAME level FRAMES 4x4|pixhdr: cannot cut @SOURCE@/level.png into frames of 4 x 4: it is 6 x 5 pixels, not a whole number of frames across and down"
  "count|level.png NAME level FRAMES 2x5 COUNT 4|pixhdr: cannot cut 4 frames of 2 x 5 from @SOURCE@/level.png: it is 6 x 5 pixels, which hold 3")

set(source "${SCRATCH}/source")
file(REMOVE_RECURSE "${SCRATCH}")
file(MAKE_DIRECTORY "${source}")
file(COPY_FILE "${HERO}" "${source}/hero.png")
file(COPY_FILE "${LEVEL}" "${source}/level.png")
file(WRITE "${source}/main.cpp" "int main() { return 0; }\n")
set(project "cmake_minimum_required(VERSION 3.25)\nproject(refused LANGUAGES CXX)\nfind_package(pixhdr CONFIG REQUIRED)\n")
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 target)
  list(GET case 1 call)
  string(APPEND project "add_executable(${target} main.cpp)\npixhdr_add_picture(${target} ${call})\n")
endforeach()
file(WRITE "${source}/CMakeLists.txt" "${project}")

execute_process(COMMAND ${CMAKE_COMMAND} -S "${source}" -B "${SCRATCH}/build" -G "${GENERATOR}"
                        -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${COMPILER}
                RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(failed)
  message(FATAL_ERROR "the configure failed:\n${out}${err}")
endif()

foreach(case IN LISTS cases)
  string(REPLACE "|" ";" case "${case}")
  list(GET case 0 target)
  list(GET case 2 expected)
  string(REPLACE "@SOURCE@" "${source}" expected "${expected}")
  foreach(build first second)
    execute_process(COMMAND ${CMAKE_COMMAND} --build "${SCRATCH}/build" --target ${target}
                    RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
    # What is left once the build tool's own lines are gone: make's and Ninja's progress
    # and failures, and the command that Ninja shows after FAILED.
    string(REGEX REPLACE "\n$" "" lines "${out}${err}")
    string(REPLACE "\n" ";" lines "${lines}")
    list(FILTER lines EXCLUDE REGEX "^(\\[ *[0-9]+%\\] |\\[[0-9]+/[0-9]+\\] |g?make(\\[[0-9]+\\])?: |FAILED: |cd |ninja: )")
    if(NOT failed OR NOT lines STREQUAL expected)
      message(FATAL_ERROR "${target}, the ${build} build: expected it to stop with the one line\n"
                          "${expected}\ngot:\n${out}${err}")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE "${SCRATCH}")
