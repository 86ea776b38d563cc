#!/bin/sh
# Checks one manual page: it carries a date in .TH, and man and groff format
# it without a single warning (any output on standard error fails).
#
#   check_man_page.sh man/kelpday.1
# Exit status 0 clean, 1 a problem (shown), 77 neither man nor groff here.
set -u
page=$1
status=0

# .TH NAME SECTION "YYYY-MM-DD" ...
if ! sed -n '/^\.TH /{p;q;}' "$page" | grep -Eq '^\.TH [^ ]+ [0-9]+ "[0-9]{4}-[0-9]{2}-[0-9]{2}"'; then
  echo "$page: the .TH line has no date (YYYY-MM-DD)"
  status=1
fi

checked=0
if command -v man >/dev/null 2>&1; then
  checked=1
  out=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  if [ -n "$out" ]; then
    echo "$page: man --warnings:"
    echo "$out"
    status=1
  fi
fi
if command -v groff >/dev/null 2>&1; then
  checked=1
  out=$(groff -ww -z -man "$page" 2>&1)
  if [ -n "$out" ]; then
    echo "$page: groff -ww:"
    echo "$out"
    status=1
  fi
fi
if [ "$checked" -eq 0 ]; then
  echo "$page: neither man nor groff is installed"
  exit 77
fi
exit "$status"
