# The Debian package that `make package` (cpack in a build tree) makes of
# what `cmake --install` installs: the three programs, stripped, their
# manual pages, the help file, the systemd units (installed disabled, with
# maintainer scripts that stop and disable them when the package is
# removed), the bash completion, README, copyright and changelog. Depends comes from the programs' shared
# libraries (dpkg-shlibdeps, in dpkg-dev; CPack also needs file).
#
# The package installs under the build's CMAKE_INSTALL_PREFIX, which the
# programs and the systemd unit have compiled in: configure a package build
# with -DCMAKE_INSTALL_PREFIX=/usr, as `make package` does (with the flags of
# dpkg-buildflags and the maintainer of MAINTAINER).
set(KELPDAY_PACKAGE_CONTACT "KELPDAY developers <kelpday@users.noreply.github.com>"
    CACHE STRING "Maintainer field of the Debian package, also in its changelog")

# The changelog, in Debian's format, from the project's change list
# (CHANGES.md): each "## VERSION (YYYY-MM-DD)" heading an entry, each "- "
# item a "  * " line. Compressed as Debian wants it.
file(STRINGS ${PROJECT_SOURCE_DIR}/CHANGES.md change_lines)
set(changelog "")
set(release_years)
set(entry_end "")
foreach(line IN LISTS change_lines)
  if(line MATCHES "^## ([^ ]+) \\(([0-9][0-9][0-9][0-9])-([0-9][0-9])-([0-9][0-9])\\)$")
    set(version ${CMAKE_MATCH_1})
    set(y ${CMAKE_MATCH_2})
    list(APPEND release_years ${y})
    math(EXPR m "${CMAKE_MATCH_3}")
    math(EXPR d "${CMAKE_MATCH_4}")
    # The day of the week (Sakamoto's method), for the date line.
    set(month_offsets 0 3 2 5 0 3 5 1 4 6 2 4)
    math(EXPR i "${m} - 1")
    list(GET month_offsets ${i} offset)
    set(yy ${y})
    if(m LESS 3)
      math(EXPR yy "${y} - 1")
    endif()
    math(EXPR wd "(${yy} + ${yy} / 4 - ${yy} / 100 + ${yy} / 400 + ${offset} + ${d}) % 7")
    set(weekdays Sun Mon Tue Wed Thu Fri Sat)
    set(months Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec)
    list(GET weekdays ${wd} weekday)
    list(GET months ${i} month)
    string(APPEND changelog "${entry_end}kelpday (${version}) unstable; urgency=medium\n\n")
    set(entry_end "\n -- ${KELPDAY_PACKAGE_CONTACT}  ${weekday}, ${d} ${month} ${y} 12:00:00 +0000\n\n")
  elseif(line MATCHES "^- (.*)$" AND NOT entry_end STREQUAL "")
    string(APPEND changelog "  * ${CMAKE_MATCH_1}\n")
  elseif(line MATCHES "^  (.+)$" AND NOT entry_end STREQUAL "")
    string(APPEND changelog "    ${CMAKE_MATCH_1}\n")
  endif()
endforeach()
string(REGEX REPLACE "\n\n$" "\n" changelog "${changelog}${entry_end}")
file(WRITE ${CMAKE_BINARY_DIR}/doc/changelog "${changelog}")
execute_process(COMMAND gzip -9n -f ${CMAKE_BINARY_DIR}/doc/changelog RESULT_VARIABLE gzip_failed)
if(gzip_failed)
  message(FATAL_ERROR "gzip of the changelog failed")
endif()
list(SORT release_years)
list(REMOVE_DUPLICATES release_years)
list(GET release_years 0 copyright_years)
list(GET release_years -1 last_year)
if(NOT last_year STREQUAL copyright_years)
  string(APPEND copyright_years "-${last_year}")
endif()

# /usr/share/doc/kelpday/copyright, in Debian's machine-readable format,
# with the licence of LICENSE and the years of the releases.
file(STRINGS ${PROJECT_SOURCE_DIR}/LICENSE license_lines)
set(license_text "")
foreach(line IN LISTS license_lines)
  if(line STREQUAL "")
    string(APPEND license_text " .\n")
  else()
    string(APPEND license_text " ${line}\n")
  endif()
endforeach()
file(WRITE ${CMAKE_BINARY_DIR}/doc/copyright
"Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: KELPDAY

Files: *
Copyright: ${copyright_years} The KELPDAY developers
License: Expat
${license_text}")

set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
             ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/CHANGES.md)

# The README with the paths of this prefix, compressed as Debian wants a
# document of more than 4 KB.
add_custom_command(OUTPUT ${CMAKE_BINARY_DIR}/doc/README.md.gz
  COMMAND ${CMAKE_COMMAND} -DIN=${PROJECT_SOURCE_DIR}/README.md -DOUT=${CMAKE_BINARY_DIR}/doc/README.md
          -DBINDIR=${CMAKE_INSTALL_FULL_BINDIR} -DDATADIR=${CMAKE_INSTALL_FULL_DATADIR}
          -DUNITDIR=${KELPDAY_SYSTEMD_UNIT_DIR} -DGZIP=ON
          -P ${PROJECT_SOURCE_DIR}/cmake/install_paths.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/install_paths.cmake)
add_custom_target(readme_copy ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/README.md.gz)
install(FILES ${CMAKE_BINARY_DIR}/doc/README.md.gz ${CMAKE_BINARY_DIR}/doc/copyright
              ${CMAKE_BINARY_DIR}/doc/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME kelpday)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${KELPDAY_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "keeps the display files of a Spitfire BBS on their schedule")
# The long description, below the summary line; CPack indents it.
# No line may start with a dot: Debian reserves " ." for an empty line.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "KELPDAY rotates, moves, copies and deletes the text screens (the
display files, plain .BBS and colour .CLR) of a Spitfire BBS on a
schedule: kelpday is the full-screen manager and, with --run, the
schedule run for cron or the systemd timer; kdypack packs the schedule
file; kdycvt converts the schedule of the previous release. The files
are byte-compatible with those of the DOS programs.")
set(CPACK_DEBIAN_PACKAGE_SECTION misc)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# Print goes to lp unless KELPDAY_PRINTER says otherwise.
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/cmake/deb/postinst
    ${PROJECT_SOURCE_DIR}/cmake/deb/prerm ${PROJECT_SOURCE_DIR}/cmake/deb/postrm)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGING_INSTALL_PREFIX ${CMAKE_INSTALL_PREFIX})

set(CPACK_SOURCE_GENERATOR TGZ)
set(CPACK_SOURCE_IGNORE_FILES "/\\\\.git/" "/build[^/]*/")

include(CPack)

# A test builds the package as `make package` does, in a scratch directory,
# and checks it (lintian, hardening, an unpacked root, the units).
if(BUILD_TESTING)
  add_test(NAME debian_package
    COMMAND sh ${PROJECT_SOURCE_DIR}/cmake/check_package.sh ${PROJECT_SOURCE_DIR} 4)
  set_tests_properties(debian_package PROPERTIES SKIP_RETURN_CODE 77 LABELS package TIMEOUT 1200)
endif()
