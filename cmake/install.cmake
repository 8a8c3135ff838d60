# Installing pixo as a user meets it: the programs together in
# <prefix>/lib/pixo (their install rules sit with each target), every one
# of them linked into <prefix>/bin, the default pixo.def in
# <sysconfdir>/pixo with a link to it beside the programs, the manual pages,
# and a Debian package of the same that lintian passes.

# The built tree works as the installed one: bin/ holds the default
# pixo.def too, so <build>/bin/pixo runs as it is.
configure_file(${PROJECT_SOURCE_DIR}/data/pixo.def ${CMAKE_RUNTIME_OUTPUT_DIRECTORY}/pixo.def
               COPYONLY)

install(
  CODE "set(PIXO_DEFAULT_DEF \"${PROJECT_SOURCE_DIR}/data/pixo.def\")
  set(PIXO_PROGRAM_DIR \"${PIXO_PROGRAM_DIR}\")
  set(PIXO_BINDIR \"${CMAKE_INSTALL_BINDIR}\")
  set(PIXO_MANDIR \"${CMAKE_INSTALL_MANDIR}\")
  set(PIXO_SYSCONFDIR \"${CMAKE_INSTALL_SYSCONFDIR}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_layout.cmake)

# Manual pages and the package's changelog compressed as Debian wants them:
# gzip -9n, no name or time inside, so that builds are reproducible.
find_program(PIXO_GZIP gzip REQUIRED)
set(PIXO_COMPRESSED)
function(pixo_gzip source output)
  add_custom_command(
    OUTPUT ${output}
    COMMAND ${PIXO_GZIP} -9n -c ${source} > ${output}
    DEPENDS ${source}
    VERBATIM)
  set(PIXO_COMPRESSED ${PIXO_COMPRESSED} ${output} PARENT_SCOPE)
endfunction()
set(PIXO_DOC_BUILD ${CMAKE_BINARY_DIR}/doc)
file(MAKE_DIRECTORY ${PIXO_DOC_BUILD})
# Every page of docs/ by its section: pixo.1 and pixo.def.5, and one page
# for each companion program.
set(PIXO_MAN_PAGES pixo.1 pixopath.1 PIXOVIEW.EXE.1 LHA.EXE.1 PKUNZIP.EXE.1 pixo.def.5)
foreach(page ${PIXO_MAN_PAGES})
  pixo_gzip(${PROJECT_SOURCE_DIR}/docs/${page} ${PIXO_DOC_BUILD}/${page}.gz)
  string(REGEX MATCH "[0-9]$" section ${page})
  install(FILES ${PIXO_DOC_BUILD}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()
pixo_gzip(${PROJECT_SOURCE_DIR}/packaging/changelog ${PIXO_DOC_BUILD}/changelog.gz)
add_custom_target(pixo_docs ALL DEPENDS ${PIXO_COMPRESSED})

install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright ${PIXO_DOC_BUILD}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# cpack -G DEB: the package pixo, its dependencies taken from the shared
# libraries the programs link (dpkg-shlibdeps, from dpkg-dev), the programs
# stripped, /etc/pixo/pixo.def a conffile (dpkg keeps a changed one when the
# package is upgraded).
set(CPACK_PACKAGE_NAME pixo)
set(CPACK_PACKAGE_VENDOR "pixo maintainers")
set(CPACK_PACKAGE_CONTACT "pixo maintainers <maintainers@users.noreply.c-seed-b1fde2c4.example>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "sorts MAG, PI and FAR images and their archives by author")
# The synopsis comes from the summary; this is the long description.
set(CPACK_PACKAGE_DESCRIPTION
    "pixo reads the author recorded in each image header and files the image,
or the LZH or ZIP archive that holds it, into that author's directory,
never overwriting anything; in filer mode it shows each file and acts on
one key. It comes with the archivers LHA.EXE and PKUNZIP.EXE, the terminal
viewer PIXOVIEW.EXE and the path tool pixopath.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
file(WRITE ${CMAKE_BINARY_DIR}/cpack/conffiles "/etc/pixo/pixo.def\n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/cpack/conffiles)
set(CPACK_GENERATOR DEB)
include(CPack)
