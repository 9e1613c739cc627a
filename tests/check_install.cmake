# The installed tree holds the programs, the manual pages and the package files.
include(GNUInstallDirs)
foreach(file
    bin/pixhdr bin/pixhdr-source bin/pixraw
    ${CMAKE_INSTALL_MANDIR}/man1/pixhdr.1 ${CMAKE_INSTALL_MANDIR}/man1/pixraw.1 ${CMAKE_INSTALL_MANDIR}/man1/pixview.1 ${CMAKE_INSTALL_MANDIR}/man1/pixstudio.1 ${CMAKE_INSTALL_MANDIR}/man3/pixhdr_vga.3
    ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr/pixhdrConfig.cmake
    ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr/pixhdrConfigVersion.cmake
    ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr/pixhdrFunctions.cmake)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()

# On Linux the kit is one library, pixhdr::vga, the one target of its export set (with SDL2,
# Xlib and threads as its link dependencies), not the rooms it is made of.
if(KIT)
  file(STRINGS "${PREFIX}/${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr/pixhdrVgaTargets.cmake" targets REGEX "^add_library\\(")
  if(NOT targets STREQUAL "add_library(pixhdr::vga STATIC IMPORTED)")
    message(FATAL_ERROR "the kit's export set holds: ${targets}")
  endif()
endif()
