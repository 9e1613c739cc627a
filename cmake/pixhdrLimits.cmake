# The limits that the CMake functions check when they are called, read from the headers that
# define them for the programs, so that each is written once: the largest side of a picture
# (HSI Raw's 16-bit signed words) and the most colours of a palette (the DAC's registers).
# The installed package carries the values in pixhdrConfig.cmake.
function(_pixhdr_read_constant header name result)
  file(STRINGS "${header}" lines REGEX "constexpr int ${name} = [0-9]+;")
  if(NOT lines MATCHES "${name} = ([0-9]+)")
    message(FATAL_ERROR "${header} does not define ${name}")
  endif()
  set(${result} "${CMAKE_MATCH_1}" PARENT_SCOPE)
endfunction()

_pixhdr_read_constant("${CMAKE_CURRENT_LIST_DIR}/../common/hsi_raw.h" raw_largest_side _pixhdr_largest_side)
_pixhdr_read_constant("${CMAKE_CURRENT_LIST_DIR}/../common/vga_hardware.h" dac_registers _pixhdr_most_colors)
