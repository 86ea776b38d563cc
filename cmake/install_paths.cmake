# Copies a text file for installation with the paths of installed files
# taken from the install prefix: the sources write them for the default
# prefix (/usr/local/bin/kelpday, /usr/local/share/kelpday/KELPDAY.HLP, the
# units in /usr/local/lib/systemd/system), and
# a build for another prefix (a package's /usr) installs pages that name the
# files where that build puts them. The default prefix itself, written
# without a directory after it, stays as it stands. With GZIP set, the copy
# is compressed as Debian installs manual pages (gzip -9n, no name or time
# in the header).
#
#   cmake -DIN=page.1 -DOUT=page.1 -DBINDIR=/usr/bin -DDATADIR=/usr/share
#         -DUNITDIR=/lib/systemd/system [-DGZIP=ON] -P install_paths.cmake
file(READ "${IN}" text)
string(REPLACE "/usr/local/bin/" "${BINDIR}/" text "${text}")
string(REPLACE "/usr/local/share/" "${DATADIR}/" text "${text}")
string(REPLACE "/usr/local/lib/systemd/system" "${UNITDIR}" text "${text}")
file(WRITE "${OUT}" "${text}")
if(GZIP)
  execute_process(COMMAND gzip -9n -f "${OUT}" RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "gzip ${OUT} failed")
  endif()
endif()
