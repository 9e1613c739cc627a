# cmake --install: the programs, their manual pages, and a CMake package named pixhdr
# (config, version file, the header functions) that find_package(pixhdr CONFIG) finds.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(installed_programs pixhdr pixhdr_source)
foreach(program pixraw pixview)
  if(TARGET ${program})
    list(APPEND installed_programs ${program})
  endif()
endforeach()
install(TARGETS ${installed_programs} pixhdr_kit_headers EXPORT pixhdrTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(DIRECTORY kit/include/pixhdr DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})

# The kit on Linux, pixhdr::vga: its library and the static libraries it is made of (the
# emulated PC, its window and terminal), in an export set of their own, which the package
# loads where the build is not for DOS.
if(TARGET pixhdr_vga)
  set_target_properties(pixhdr_vga PROPERTIES EXPORT_NAME vga)
  set_target_properties(vga_hardware PROPERTIES EXPORT_NAME vga_hardware)  # common/vga_hardware.h and the BIOS palette
  install(TARGETS pixhdr_vga linux_window linux_terminal linux_screen emulated_pc pc_services vga_hardware ending_signals
          EXPORT pixhdrVgaTargets ARCHIVE DESTINATION ${CMAKE_INSTALL_LIBDIR}/pixhdr)
  install(EXPORT pixhdrVgaTargets NAMESPACE pixhdr:: DESTINATION ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr)
endif()
install(FILES man/pixhdr.1 man/pixraw.1 man/pixview.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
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

# ---- DOS ----------------------------------------------------------------------------------
# The kit for the user's DOS programs, where this build makes 16-bit code: the toolchain file
# share/pixhdr/dos-toolchain.cmake and what it needs in share/pixhdr/dos (the startup code,
# the linker script and link.sh, the flags, the kit's libraries built with them, string.h and
# the kit's headers). pixhdrConfig.cmake makes pixhdr::vga of them in a DOS build.
if(PIXVIEW_DOS_AVAILABLE)
  set(dos_kit_folder ${CMAKE_INSTALL_DATADIR}/pixhdr/dos)
  install(FILES cmake/dos-toolchain.cmake DESTINATION ${CMAKE_INSTALL_DATADIR}/pixhdr)
  install(FILES ${PIXHDR_DOS_KIT_FILES} kit/dos/flags.cmake DESTINATION ${dos_kit_folder})
  install(PROGRAMS kit/dos/link.sh DESTINATION ${dos_kit_folder})
  install(FILES kit/dos/libc/string.h DESTINATION ${dos_kit_folder}/libc)
  install(FILES kit/include/pixhdr/vga.h kit/include/pixhdr/picture.h DESTINATION ${dos_kit_folder}/include/pixhdr)
endif()
# ---- end of DOS ---------------------------------------------------------------------------
