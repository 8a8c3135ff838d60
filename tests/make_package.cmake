# The Debian package of a build tree for the package tests: cmake -P with
# CPACK (the cpack program), BUILD_DIR and PACKAGE_DIR (made afresh, and
# holding nothing but the .deb afterwards). Without dpkg-deb or
# dpkg-shlibdeps (dpkg-dev) no package can be made: PACKAGE_DIR stays
# empty and the package tests skip.
file(REMOVE_RECURSE "${PACKAGE_DIR}")
file(MAKE_DIRECTORY "${PACKAGE_DIR}")
find_program(DPKG_DEB dpkg-deb)
find_program(DPKG_SHLIBDEPS dpkg-shlibdeps)
if(NOT DPKG_DEB OR NOT DPKG_SHLIBDEPS)
  message(STATUS "dpkg-deb or dpkg-shlibdeps is missing: no package is made")
  return()
endif()
execute_process(
  COMMAND "${CPACK}" -G DEB -B "${PACKAGE_DIR}" --config "${BUILD_DIR}/CPackConfig.cmake"
  WORKING_DIRECTORY "${BUILD_DIR}"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cpack could not make the package (status ${status})")
endif()
# The staging tree is a second copy of every program; only the .deb is read.
file(REMOVE_RECURSE "${PACKAGE_DIR}/_CPack_Packages")
