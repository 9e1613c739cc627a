# cmake --install: the programs, their manual pages, and a CMake package named pixhdr
# (config, version file, the header functions) that find_package(pixhdr CONFIG) finds.
include(GNUInstallDirs)
include(CMakePackageConfigHelpers)

set(installed_programs pixhdr)
foreach(program pixraw pixview)
  if(TARGET ${program})
    list(APPEND installed_programs ${program})
  endif()
endforeach()
install(TARGETS ${installed_programs} EXPORT pixhdrTargets RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES man/pixhdr.1 man/pixraw.1 man/pixview.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(package_folder ${CMAKE_INSTALL_LIBDIR}/cmake/pixhdr)
install(EXPORT pixhdrTargets NAMESPACE pixhdr:: DESTINATION ${package_folder})
configure_package_config_file(cmake/pixhdrConfig.cmake.in "${PROJECT_BINARY_DIR}/pixhdrConfig.cmake"
  INSTALL_DESTINATION ${package_folder})
write_basic_package_version_file("${PROJECT_BINARY_DIR}/pixhdrConfigVersion.cmake"
  COMPATIBILITY SameMajorVersion)
install(FILES "${PROJECT_BINARY_DIR}/pixhdrConfig.cmake" "${PROJECT_BINARY_DIR}/pixhdrConfigVersion.cmake"
  cmake/pixhdrFunctions.cmake DESTINATION ${package_folder})
install(PROGRAMS cmake/pixhdr-convert.sh cmake/pixhdr-picture.sh DESTINATION ${package_folder})
