#!/bin/sh
# scripts/check-layers on small trees: an include down the layers passes;
# one back up, one between the rules and the commit layer, and one from a
# tool into the schedule run each fail and are named; a test file may
# include any room. Last, the source tree itself passes.
set -eu
check=$1/scripts/check-layers
tree=$(mktemp -d)
trap 'rm -rf "$tree"' EXIT
failures=0

# plant ROOM/FILE INCLUDED: a file of ROOM that includes INCLUDED.
plant() {
  mkdir -p "$tree/$(dirname "$1")"
  printf '#include <string>\n#include "%s"\n' "$2" > "$tree/$1"
}
# expect pass|fail WHAT: runs the check over the tree.
expect() {
  if out=$("$check" "$tree" 2>&1); then got=pass; else got=fail; fi
  if [ "$got" != "$1" ]; then
    echo "FAIL: $2: expected $1, got $got"; echo "$out"; failures=$((failures + 1))
  elif [ "$1" = fail ] && ! printf '%s\n' "$out" | grep -q "$3"; then
    echo "FAIL: $2: the report does not name $3"; echo "$out"; failures=$((failures + 1))
  fi
  rm -rf "${tree:?}"/*
}

plant run/a.cc engine/b.h; plant run/c.cc commit/d.h; plant app/e.cc manager/f.h
plant manager/g.cc kit/h.h; plant tools/pack/i.cc common/j.h
expect pass "includes down the layers"

plant common/a.cc steps/b.h
expect fail "common includes steps" "common/a.cc:2: common includes steps"

plant engine/a.cc commit/b.h
expect fail "engine includes commit" "engine/a.cc:2: engine includes commit"

plant tools/convert/a.cc run/b.h
expect fail "a tool includes run" "tools/convert/a.cc:2: tools/convert includes run"

plant kit/a.h manager/b.h
expect fail "kit includes manager" "kit/a.h:2: kit includes manager"

plant platform/a_test.cc manager/b.h; plant cli/c_fixture.h tests/tools/d.h
expect pass "tests include any room"

if ! "$check" "$1"; then
  echo "FAIL: the source tree"; failures=$((failures + 1))
fi
[ "$failures" -eq 0 ]
