# cmake --install: the programs, their manual pages, and a CMake package named pixhdr
# (config, version file, the header functions) that find_package(pixhdr CONFIG) finds.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(installed_programs pixhdr pixhdr_source)
foreach(program pixraw pixview pixstudio)
  if(TARGET ${program})
    list(APPEND installed_programs ${program})
  endif()
endforeach()
install(TARGETS ${installed_programs} pixhdr_kit_headers EXPORT pixhdrTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY kit/include/pixhdr DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The kit on Linux, pixhdr::vga: one static library, in an export set of its own, which the
# package loads where the build is not for DOS (its config finds SDL2, Xlib and the threads
# library, which it links).
if(TARGET pixhdr_vga)
  set_target_properties(pixhdr_vga PROPERTIES EXPORT_NAME vga)
  install(TARGETS pixhdr_vga EXPORT pixhdrVgaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/pixhdr)
  install(EXPORT pixhdrVgaTargets NAMESPACE pixhdr:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr)
endif()
install(FILES man/pixhdr.1 man/pixraw.1 man/pixview.1 man/pixstudio.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES man/pixhdr_vga.3 DESTINATION ${CMAKE_INSTALL_MANDIR}/man3)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr)
install(EXPORT pixhdrTargets NAMESPACE pixhdr:: DESTINATION ${package_folder})
configure_package_config_file(cmake/pixhdrConfig.cmake.in "${PROJECT_BINARY_DIR}/pixhdrConfig.cmake"
  INSTALL_DESTINATION ${package_folder})
# ARCH_INDEPENDENT: a DOS build (dos-toolchain.cmake, 4-byte pointers) finds it too.
write_basic_package_version_file("${PROJECT_BINARY_DIR}/pixhdrConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion ARCH_INDEPENDENT)
install(FILES "${PROJECT_BINARY_DIR}/pixhdrConfig.cmake" "${PROJECT_BINARY_DIR}/pixhdrConfigVersion.cmake"
  cmake/pixhdrFunctions.cmake DESTINATION ${package_folder})

# The kit for the user's DOS programs (share/pixhdr/dos-toolchain.cmake and share/pixhdr/dos)
# is what the DOS build installs: cmake/DosBuild.cmake, kit/dos/CMakeLists.txt.
