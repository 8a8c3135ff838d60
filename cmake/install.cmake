# Installing pixo as a user meets it: the programs of bin/ side by side
# (their install rules sit with each target), the default pixo.def beside
# pixo, the manual pages, and a Debian package of the same.

# The built tree works as the installed one: bin/ holds the default
# pixo.def too, so <build>/bin/pixo runs as it is.
configure_file(${PROJECT_SOURCE_DIR}/data/pixo.def ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/pixo.def
               COPYONLY)

# pixo.def is the user's configuration once it is there: a later install
# never writes over it.
install(
  CODE "
  set(pixo_def \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pixo.def\")
  if(EXISTS \"\${pixo_def}\")
    message(STATUS \"Kept: \${pixo_def}\")
  else()
    file(INSTALL DESTINATION \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\"
         TYPE FILE FILES \"${PROJECT_SOURCE_DIR}/data/pixo.def\")
  endif()")

install(FILES ${PROJECT_SOURCE_DIR}/docs/pixo.1 ${PROJECT_SOURCE_DIR}/docs/pixopath.1
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${PROJECT_SOURCE_DIR}/docs/pixo.def.5 DESTINATION ${CMAKE_INSTALL_MANDIR}/man5)

# cpack -G DEB: the package pixo, its dependencies taken from the shared
# libraries the programs link (dpkg-shlibdeps, from dpkg-dev).
set(CPACK_PACKAGE_NAME pixo)
set(CPACK_PACKAGE_VENDOR "pixo developers")
set(CPACK_PACKAGE_CONTACT "pixo developers <pixo@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY
    "sorts MAG, PI and FAR images and their LZH and ZIP archives by author")
set(CPACK_PACKAGE_DESCRIPTION
    "pixo reads the author recorded in each image header and files the image, or the archive that holds it, into that author's directory, never overwriting anything; in filer mode it shows each file and acts on one key. With the archivers LHA.EXE and PKUNZIP.EXE, the terminal viewer PIXOVIEW.EXE and the path tool pixopath.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg keeps a pixo.def that the user changed when the package is upgraded.
file(WRITE ${CMAKE_BINARY_DIR}/cpack/conffiles "${CPACK_PACKAGING_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/pixo.def\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/cpack/conffiles)
set(CPACK_GENERATOR DEB)
include(CPack)
