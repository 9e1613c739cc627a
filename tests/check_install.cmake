# The installed tree holds the programs, the manual pages and the package files.
include(GNUInstallDirs)
foreach(file
    bin/pixhdr bin/pixhdr-source bin/pixraw
    ${CMAKE_INSTALL_MANDIR}/man1/pixhdr.1 ${CMAKE_INSTALL_MANDIR}/man1/pixraw.1 ${CMAKE_INSTALL_MANDIR}/man1/pixview.1 ${CMAKE_INSTALL_MANDIR}/man3/pixhdr_vga.3
    ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr/pixhdrConfig.cmake
    ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr/pixhdrConfigVersion.cmake
    ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr/pixhdrFunctions.cmake)
  if(NOT EXISTS "${PREFIX}/${file}")
    message(FATAL_ERROR "not installed: ${file}")
  endif()
endforeach()
