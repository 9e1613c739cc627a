# The game project built in a scratch copy; then one picture of its palette group changes,
# and the build must make the whole group again: the changed level's colours, and the
# hero's data on the new palette.
#   cmake -DPREFIX=<installed pixhdr> -DSOURCE=<tests/game> -DSCRATCH=<folder> -DTITLE=<raw>
#         -DHERO=<png> -DGENERATOR=<generator> -DCOMPILER=<c++> -P game_rebuilds.cmake

function(run)
  execute_process(COMMAND ${ARGN} RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE err)
  if(failed)
    message(FATAL_ERROR "${ARGN} failed:\n${out}${err}")
  endif()
endfunction()

file(REMOVE_RECURSE "${SCRATCH}")
file(COPY "${SOURCE}/" DESTINATION "${SCRATCH}/source")
run(${CMAKE_COMMAND} -S "${SCRATCH}/source" -B "${SCRATCH}/build" -G "${GENERATOR}"
    -DCMAKE_PREFIX_PATH=${PREFIX} -DCMAKE_CXX_COMPILER=${COMPILER} -DTITLE=${TITLE} -DHERO=${HERO})
run(${CMAKE_COMMAND} --build "${SCRATCH}/build")
run("${SCRATCH}/build/game")

file(GLOB hero_data "${SCRATCH}/build/pixhdr_pictures/game/hero.c")
file(TIMESTAMP "${hero_data}" before "%s")
execute_process(COMMAND ${CMAKE_COMMAND} -E sleep 1.1)
file(COPY_FILE "${SCRATCH}/source/level_changed.png" "${SCRATCH}/source/level.png")
run(${CMAKE_COMMAND} --build "${SCRATCH}/build")
run("${SCRATCH}/build/game" changed)
file(TIMESTAMP "${hero_data}" after "%s")
if(NOT after GREATER before)
  message(FATAL_ERROR "the hero, in the same palette group, was not made again")
endif()
file(REMOVE_RECURSE "${SCRATCH}")
