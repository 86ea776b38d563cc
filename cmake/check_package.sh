#!/bin/sh
# Builds the Debian package of a build tree with cpack, in a scratch
# directory, and checks it: every installed file under the prefix, a
# Depends line naming the C library, stripped programs, the systemd unit
# naming the installed kelpday.
#
#   check_package.sh BUILD_DIR PREFIX
# Exit status 0 good, 1 a problem (shown), 77 the Debian tools are missing.
set -u
build=$1
prefix=$2
for tool in cpack dpkg-deb dpkg-shlibdeps file; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (dpkg-dev, file): no package check"
    exit 77
  fi
done

out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
if ! cpack --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1; then
  cat "$out/cpack.log"
  exit 1
fi
set -- "$out"/*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "cpack made no single .deb:"
  ls -l "$out"
  exit 1
fi
deb=$1
status=0
fail() {
  echo "$deb: $*"
  status=1
}

p=${prefix#/}
listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in bin/kelpday bin/kdypack bin/kdycvt \
  share/man/man1/kelpday.1 share/man/man1/kdypack.1 share/man/man1/kdycvt.1 \
  share/kelpday/KELPDAY.HLP \
  share/kelpday/systemd/kelpday.service share/kelpday/systemd/kelpday.timer \
  share/bash-completion/completions/kelpday share/bash-completion/completions/kdypack \
  share/bash-completion/completions/kdycvt \
  share/doc/kelpday/README.md share/doc/kelpday/LICENSE; do
  echo "$listing" | grep -qx "\./$p/$f" || fail "does not hold /$p/$f"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libc6' || fail "Depends does not name libc6: '$depends'"

dpkg-deb -x "$deb" "$out/root"
for program in kelpday kdypack kdycvt; do
  what=$(file -b "$out/root/$p/bin/$program")
  case $what in
    *"not stripped"*) fail "$program is not stripped: $what" ;;
    *stripped*) ;;
    *) fail "$program: $what" ;;
  esac
done
grep -qx "ExecStart=$prefix/bin/kelpday --run.*" "$out/root/$p/share/kelpday/systemd/kelpday.service" ||
  fail "kelpday.service does not run $prefix/bin/kelpday"

if [ "$status" -eq 0 ]; then
  echo "$(basename "$deb"): $(echo "$listing" | grep -c '[^/]$') files; Depends: $depends"
fi
exit "$status"
