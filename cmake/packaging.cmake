# The Debian package that `make package` (cpack in a build tree) makes of
# what `cmake --install` installs: the three programs, stripped, their
# manual pages, the help file, the sample systemd units, the bash completion,
# README and licence. Depends comes from the programs' shared libraries
# (dpkg-shlibdeps, in dpkg-dev; CPack also needs file).
#
# The package installs under the build's CMAKE_INSTALL_PREFIX, which the
# programs and the systemd unit have compiled in: configure a package build
# with -DCMAKE_INSTALL_PREFIX=/usr, as `make package` does.
set(KELPDAY_PACKAGE_CONTACT "KELPDAY developers <kelpday@localhost>"
    CACHE STRING "Maintainer field of the Debian package")

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelpday)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KELPDAY_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps the display files of a Spitfire BBS on their schedule")
# The long description, below the summary line; CPack indents it.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KELPDAY rotates, moves, copies and deletes the text screens (.BBS and
.CLR display files) of a Spitfire BBS on a schedule: kelpday is the
full-screen manager and, with --run, the schedule run for cron or the
systemd timer; kdypack packs the schedule file; kdycvt converts the
schedule of the previous release. The files are byte-compatible with
those of the DOS programs.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Print goes to lp unless KELPDAY_PRINTER says otherwise.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)

# A test builds the package from this tree and checks what it holds.
if(BUILD_TESTING)
  add_test(NAME debian_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check_package.sh
            ${CMAKE_BINARY_DIR} ${CMAKE_INSTALL_PREFIX})
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 LABELS package)
endif()
