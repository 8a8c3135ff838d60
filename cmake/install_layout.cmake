# Runs at install time, after the programs are in <prefix>/lib/pixo: the
# default pixo.def in <sysconfdir>/pixo (never over one that is there), the
# link to it beside the programs, the links of bin/ and of the manual pages.
# Set by the caller: PIXO_DEFAULT_DEF (the file to install),
# PIXO_PROGRAM_DIR, PIXO_BINDIR, PIXO_MANDIR and PIXO_SYSCONFDIR (relative
# to the prefix unless absolute).
set(destdir "$ENV{DESTDIR}")
set(prefix "${CMAKE_INSTALL_PREFIX}")

# Configuration by the GNU rule that GNUInstallDirs follows: /etc for the
# prefixes / and /usr, /etc/opt/... for /opt/..., else below the prefix.
# Decided here, since a package is installed under another prefix than
# the build was configured for.
if(IS_ABSOLUTE "${PIXO_SYSCONFDIR}")
  set(sysconf "${PIXO_SYSCONFDIR}")
elseif(prefix STREQUAL "/" OR prefix STREQUAL "/usr")
  set(sysconf "/etc")
elseif(prefix MATCHES "^/opt/")
  set(sysconf "/etc${prefix}")
else()
  set(sysconf "${prefix}/${PIXO_SYSCONFDIR}")
endif()

set(def "${sysconf}/pixo/pixo.def")
if(EXISTS "${destdir}${def}")
  message(STATUS "Kept: ${destdir}${def}")
else()
  file(INSTALL DESTINATION "${sysconf}/pixo" TYPE FILE FILES "${PIXO_DEFAULT_DEF}")
endif()

# A link within one tree is relative, so that the tree can move; one that
# leaves it is absolute.
function(pixo_link target_path link_path)
  get_filename_component(link_dir "${link_path}" DIRECTORY)
  string(FIND "${target_path}/" "${prefix}/" at)
  if(at EQUAL 0)
    file(RELATIVE_PATH target "${link_dir}" "${target_path}")
  else()
    set(target "${target_path}")
  endif()
  file(MAKE_DIRECTORY "${destdir}${link_dir}")
  if(IS_SYMLINK "${destdir}${link_path}" OR EXISTS "${destdir}${link_path}")
    file(REMOVE "${destdir}${link_path}")
  endif()
  message(STATUS "Installing: ${destdir}${link_path} -> ${target}")
  file(CREATE_LINK "${target}" "${destdir}${link_path}" SYMBOLIC)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destdir}${link_path}")
  set(CMAKE_INSTALL_MANIFEST_FILES "${CMAKE_INSTALL_MANIFEST_FILES}" PARENT_SCOPE)
endfunction()

# pixo reads the pixo.def beside itself. A file there of the user's own
# (the layout before this one kept it there) stays as it is.
set(beside "${prefix}/${PIXO_PROGRAM_DIR}/pixo.def")
if(EXISTS "${destdir}${beside}" AND NOT IS_SYMLINK "${destdir}${beside}")
  message(STATUS "Kept: ${destdir}${beside}")
else()
  pixo_link("${def}" "${beside}")
endif()

# Every program is a command: pixo and pixopath by their names, the
# archivers by the DOS names that pixo.def, scripts and users type for
# them, and the viewer as pixoview and by its DOS name PIXOVIEW.EXE, as the
# viewer lines of pixo.def and the README's examples type it.
foreach(command pixo pixopath pixoview=PIXOVIEW.EXE PIXOVIEW.EXE LHA.EXE PKUNZIP.EXE)
  string(REPLACE "=" ";" names "${command}")
  list(GET names 0 name)
  list(GET names -1 program)
  pixo_link("${prefix}/${PIXO_PROGRAM_DIR}/${program}" "${prefix}/${PIXO_BINDIR}/${name}")
endforeach()
# The viewer's manual page under the command's name too.
set(man1 "${prefix}/${PIXO_MANDIR}/man1")
pixo_link("${man1}/PIXOVIEW.EXE.1.gz" "${man1}/pixoview.1.gz")

# An install of the earlier layout kept pixo.def in bin/: pixo no longer
# reads it there, and it is not removed.
if(EXISTS "${destdir}${prefix}/${PIXO_BINDIR}/pixo.def")
  message(STATUS "Left as it was: ${destdir}${prefix}/${PIXO_BINDIR}/pixo.def "
                 "(pixo reads ${def}, or your own ~/.config/pixo/pixo.def)")
endif()
