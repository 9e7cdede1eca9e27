# Installable CMake package and pkg-config file.
include(CMakePackageConfigHelpers)
set(BRENNICK_CMAKE_DIR lib/cmake/Brennick)
install(EXPORT BrennickTargets NAMESPACE Brennick:: DESTINATION ${BRENNICK_CMAKE_DIR})
configure_package_config_file(${CMAKE_CURRENT_LIST_DIR}/BrennickConfig.cmake.in
  ${CMAKE_CURRENT_BINARY_DIR}/BrennickConfig.cmake INSTALL_DESTINATION ${BRENNICK_CMAKE_DIR})
write_basic_package_version_file(${CMAKE_CURRENT_BINARY_DIR}/BrennickConfigVersion.cmake
  COMPATIBILITY SameMajorVersion)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/BrennickConfig.cmake
              ${CMAKE_CURRENT_BINARY_DIR}/BrennickConfigVersion.cmake
        DESTINATION ${BRENNICK_CMAKE_DIR})
# Libraries in link order: dependants first.
set(pc_libs "")
foreach(lib ${BRENNICK_LIBRARIES})
  list(PREPEND pc_libs "-lbrennick_${lib}")
endforeach()
string(REPLACE ";" " " BRENNICK_PC_LIBS "${pc_libs}")
configure_file(${CMAKE_CURRENT_LIST_DIR}/brennick.pc.in ${CMAKE_CURRENT_BINARY_DIR}/brennick.pc @ONLY)
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/brennick.pc DESTINATION lib/pkgconfig)
