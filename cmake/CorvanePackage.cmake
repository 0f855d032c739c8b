# The Debian package, made by CPack from a release build (the preset
# "package": make package). Its binaries are stripped, its library
# dependencies worked out by dpkg-shlibdeps; the fonts the window draws with
# are dependencies of their own, as no library names them.

option(CORVANE_DEBIAN_FILES "Install the files a Debian package carries in its doc folder" OFF)
set(corvane_maintainer "The Corvane developers <corvane@example.org>")

if(CORVANE_DEBIAN_FILES)
  # copyright: the licence, as Debian wants it in the package's doc folder.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE corvane_license)
  file(WRITE ${PROJECT_BINARY_DIR}/debian/copyright
       "Corvane ${PROJECT_VERSION}\n\nIt is released under the MIT licence (Expat):\n\n"
       "${corvane_license}")
  # changelog.gz: one entry for this version; its date is the build's
  # SOURCE_DATE_EPOCH when one is given.
  string(TIMESTAMP corvane_date "%a, %d %b %Y %H:%M:%S +0000" UTC)
  file(WRITE ${PROJECT_BINARY_DIR}/debian/changelog
       "corvane (${PROJECT_VERSION}) unstable; urgency=medium\n\n"
       "  * Corvane ${PROJECT_VERSION}.\n\n"
       " -- ${corvane_maintainer}  ${corvane_date}\n")
  add_custom_command(OUTPUT ${PROJECT_BINARY_DIR}/debian/changelog.gz
    COMMAND ${GZIP_PROGRAM} -9nc ${PROJECT_BINARY_DIR}/debian/changelog > ${PROJECT_BINARY_DIR}/debian/changelog.gz
    DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog VERBATIM)
  add_custom_target(debian_changelog ALL DEPENDS ${PROJECT_BINARY_DIR}/debian/changelog.gz)
  add_dependencies(programs debian_changelog)
  install(FILES ${PROJECT_BINARY_DIR}/debian/copyright
                ${PROJECT_BINARY_DIR}/debian/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME corvane)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The Corvane developers")
set(CPACK_PACKAGE_CONTACT ${corvane_maintainer})
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "path and environment manager for a simulated Windows 3.1 PC")
# The long description; CPack puts the summary above it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Corvane shares one DOS master environment between DOS, Windows and every
task of a Windows 3.1 PC in 386 Enhanced mode, and lets the user edit PATH
and any other variable while Windows runs: a command language with undo,
directory checks, path list files and scripts, a SET mode for NAME=value
assignments and .env files, a DDE server and a launch bridge for DOS
sessions.
.
The PC it manages is simulated and kept in a folder: a shared memory image
and drive folders. The package holds the program with its window, console
and batch front ends, the DOS session tool corvane-dos, the DDE client
corvane-dde and the machine tool corvane-machine.")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER ${corvane_maintainer})
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-dejavu-extra, fonts-urw-base35")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "dosbox, xdg-utils")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})
include(CPack)
