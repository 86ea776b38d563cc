#!/bin/sh
# Builds the Debian package as `make package` does, in a scratch directory,
# and checks it:
# - lintian, when it is installed, reports no error and no warning;
# - every installed file is there, under /usr, the units in the system unit
#   directory; Depends names the C library;
# - the programs are stripped and hardened as dpkg-buildflags asks (PIE,
#   relro, bindnow, stack protector, fortified functions);
# - unpacked into a scratch root (dpkg -x): kelpday --version runs, man
#   formats every page without a warning, no installed text names a
#   /usr/local path, every document over 4 KB is compressed, and the
#   README's prefix rewrite made no two paths of a paragraph one;
# - the units name no user or directory of their own (a drop-in gives
#   them), systemd-analyze verify passes them with such a drop-in and the
#   programs of the scratch root; systemd-analyze security rates both
#   services at 1.5 or below, and an instance of the template starts only
#   in a node's directory;
# - the maintainer scripts enable nothing on installation, and removing
#   the package disables the timers a sysop enabled, each node's too.
#
#   check_package.sh SOURCE_DIR [JOBS]
# Exit status 0 good, 1 a problem (shown), 77 the Debian tools are missing.
set -u
src=$1
jobs=${2:-4}
for tool in cmake cpack dpkg-deb dpkg-shlibdeps dpkg-buildflags file readelf gzip; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$tool is not installed (dpkg-dev, file, binutils): no package check"
    exit 77
  fi
done

out=$(mktemp -d)
# The package is made as a user's own `make package` makes it, whatever make
# runs this test.
unset MAKEFLAGS MFLAGS MAKELEVEL
trap 'rm -rf "$out"' EXIT
if ! make -C "$src" --no-print-directory package PACKAGE_BUILD="$out/build" JOBS="$jobs" \
  >"$out/package.log" 2>&1; then
  cat "$out/package.log"
  exit 1
fi
set -- "$out"/build/*.deb
if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
  echo "make package made no single .deb:"
  ls -l "$out/build"
  exit 1
fi
deb=$1
status=0
fail() {
  echo "$(basename "$deb"): $*"
  status=1
}

if command -v lintian >/dev/null 2>&1; then
  if ! report=$(lintian --fail-on error,warning "$deb" 2>&1); then
    fail "lintian reports errors or warnings:"
    echo "$report" | grep -v '^running with root privileges'
  fi
else
  echo "lintian is not installed: the package is checked without it"
fi

listing=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in bin/kelpday bin/kdypack bin/kdycvt \
  share/man/man1/kelpday.1.gz share/man/man1/kdypack.1.gz share/man/man1/kdycvt.1.gz \
  share/kelpday/KELPDAY.HLP \
  share/bash-completion/completions/kelpday share/bash-completion/completions/kdypack \
  share/bash-completion/completions/kdycvt \
  share/doc/kelpday/README.md.gz share/doc/kelpday/copyright share/doc/kelpday/changelog.gz; do
  echo "$listing" | grep -qx "\./usr/$f" || fail "does not hold /usr/$f"
done
# The units in the system unit directory, where systemd finds them and an
# upgrade replaces them: /lib/systemd/system or /usr/lib/systemd/system.
unit_dir=$(echo "$listing" | sed -n 's|^\.\(.*\)/kelpday\.timer$|\1|p')
case $unit_dir in
  /lib/systemd/system | /usr/lib/systemd/system) ;;
  *) fail "kelpday.timer is not in the system unit directory: '${unit_dir:-not held}'" ;;
esac
for unit in kelpday.service kelpday.timer kelpday@.service kelpday@.timer; do
  echo "$listing" | grep -qx "\.$unit_dir/$unit" || fail "does not hold $unit_dir/$unit"
done

depends=$(dpkg-deb -f "$deb" Depends)
echo "$depends" | grep -q 'libc6' || fail "Depends does not name libc6: '$depends'"

root=$out/root
dpkg-deb -x "$deb" "$root"
for program in kelpday kdypack kdycvt; do
  bin=$root/usr/bin/$program
  what=$(file -b "$bin")
  case $what in
    *"not stripped"*) fail "$program is not stripped: $what" ;;
    *stripped*) ;;
    *) fail "$program: $what" ;;
  esac
  dynamic=$(readelf -d "$bin")
  symbols=$(readelf --dyn-syms -W "$bin")
  echo "$dynamic" | grep -q 'FLAGS_1.*PIE' || fail "$program is not a position-independent executable"
  readelf -l "$bin" | grep -q GNU_RELRO || fail "$program has no relro segment"
  echo "$dynamic" | grep -Eq 'BIND_NOW|FLAGS.* NOW' || fail "$program is not linked with -z now"
  echo "$symbols" | grep -q '__stack_chk_fail' || fail "$program has no stack protector"
  echo "$symbols" | grep -v '__stack_chk_fail' | grep -Eq ' __[a-z_]+_chk' ||
    fail "$program calls no fortified function (_FORTIFY_SOURCE)"
  version=$("$bin" --version 2>&1 | head -n 1)
  [ "$version" = "$program (KELPDAY) 2.20" ] || fail "$program --version says '$version'"
done

for page in "$root"/usr/share/man/man1/*.1.gz; do
  warnings=$(MANWIDTH=80 LC_ALL=C.UTF-8 man --warnings -l "$page" 2>&1 >/dev/null)
  [ -z "$warnings" ] || fail "man -l $(basename "$page"): $warnings"
done
MANWIDTH=200 LC_ALL=C.UTF-8 man -l "$root/usr/share/man/man1/kelpday.1.gz" 2>/dev/null |
  grep -q '5 0 \* \* \* /usr/bin/kelpday -C' || fail "kelpday(1) gives no cron line with /usr/bin/kelpday"

# Paths of installed files: the ones of this package's prefix, never /usr/local.
for f in $(find "$root/usr/share" "$root$unit_dir" -type f | sort); do
  case $f in
    *.gz) text=$(gzip -dc "$f") ;;
    *.HLP) continue ;;
    *) text=$(cat "$f") ;;
  esac
  found=$(echo "$text" | grep -n '/usr/local/')
  [ -z "$found" ] || fail "${f#"$root"} names /usr/local: $found"
done

# Debian's policy: documents of more than 4 KB compressed with gzip -9n,
# the copyright file never.
docs=$root/usr/share/doc/kelpday
for f in "$docs"/*; do
  case $f in
    */copyright | *.gz) ;;
    *) [ "$(wc -c <"$f")" -le 4096 ] || fail "${f#"$root"} is over 4 KB and not compressed" ;;
  esac
done
for f in "$docs"/*.gz; do
  # gzip -9n: no name, no time (bytes 4-7), maximum compression (byte 8).
  header=$(od -An -tu1 -N9 "$f" | tr -s ' ')
  [ "$header" = " 31 139 8 0 0 0 0 0 2" ] || fail "${f#"$root"} is not compressed with gzip -9n: $header"
done

# The README's prefix rewrite names each path once: a paragraph that gave
# two paths (the package's and the default prefix's) must not give one path
# twice after it. Paragraphs are compared with the source's, one by one.
paths_per_paragraph() {
  awk 'BEGIN { n = 1 }
       /^$/ { n++; next }
       { line = $0
         while (match(line, /\/(usr|lib|etc)\/[A-Za-z0-9_.@\/-]*/)) {
           printf "%05d %s\n", n, substr(line, RSTART, RLENGTH)
           line = substr(line, RSTART + RLENGTH)
         } }' "$1" | sort -u | cut -d' ' -f1 | uniq -c | awk '{ print $2, $1 }'
}
gzip -dc "$docs/README.md.gz" >"$out/README.md"
paths_per_paragraph "$src/README.md" >"$out/source.paths"
paths_per_paragraph "$out/README.md" >"$out/installed.paths"
collapsed=$(join -a1 -e0 -o 0,1.2,2.2 "$out/source.paths" "$out/installed.paths" |
  awk '$3 < $2 { print "paragraph " $1 + 0 ": " $2 " paths in the source, " $3 " installed;" }')
[ -z "$collapsed" ] || fail "the README's paths were rewritten into one another: $collapsed"

units=$root$unit_dir
for unit in kelpday.service kelpday@.service; do
  grep -qx "ExecStart=/usr/bin/kelpday --run.*" "$units/$unit" || fail "$unit does not run /usr/bin/kelpday"
  # The BBS's user, group and directories come from the sysop's drop-in.
  own=$(grep -E '^(User|Group|ReadWritePaths|WorkingDirectory)=' "$units/$unit" | grep -v '=%f$')
  [ -z "$own" ] || fail "$unit sets what the drop-in gives: $own"
done
if ! command -v systemd-analyze >/dev/null 2>&1; then
  echo "systemd-analyze is not installed (systemd): the units are not verified"
else
  check=$out/units
  mkdir -p "$check" "$out/srv/node1" "$out/srv/node2" "$out/srv/display" "$out/srv/kdat"
  : >"$out/srv/node1/KELPDAY.CFG"
  : >"$out/srv/node2/kelpday.cfg"
  # The units with the programs of the scratch root, and the drop-ins a
  # sysop makes with systemctl edit (this user, scratch directories); the
  # sysop's own drop-ins, as the README gives them, for the sandbox rating.
  sysop=$out/sysop
  mkdir -p "$check/kelpday.service.d" "$check/kelpday@.service.d" \
    "$sysop/kelpday.service.d" "$sysop/kelpday@.service.d"
  for unit in kelpday.service kelpday.timer kelpday@.service kelpday@.timer; do
    sed -e "s|=/usr/bin/|=$root/usr/bin/|" "$units/$unit" >"$check/$unit"
    cp "$units/$unit" "$sysop/$unit"
  done
  drop_in() { # USER GROUP WORKING_DIRECTORY (or "") READ_WRITE_PATHS
    printf '[Service]\nUser=%s\nGroup=%s\n' "$1" "$2"
    [ -z "$3" ] || printf 'WorkingDirectory=%s\n' "$3"
    printf 'ReadWritePaths=%s\n' "$4"
  }
  drop_in "$(id -un)" "$(id -gn)" "$out/srv/node1" \
    "$out/srv/node1 $out/srv/display $out/srv/kdat" >"$check/kelpday.service.d/local.conf"
  drop_in "$(id -un)" "$(id -gn)" "" "$out/srv/display $out/srv/kdat" \
    >"$check/kelpday@.service.d/local.conf"
  drop_in bbs bbs /srv/bbs/kelpday "/srv/bbs/kelpday /srv/bbs/display /srv/bbs/kdat" \
    >"$sysop/kelpday.service.d/override.conf"
  drop_in bbs bbs "" "/srv/bbs/display /srv/bbs/kdat" >"$sysop/kelpday@.service.d/override.conf"
  instance=$(systemd-escape --path "$out/srv/node1")
  printf '[Unit]\nDescription=probe\n[Service]\nType=oneshot\nExecStart=/bin/true\n' >"$check/probe.service"
  if ! probe=$(systemd-analyze verify "$check/probe.service" 2>&1) || [ -n "$probe" ]; then
    # Not a fault of the units: this host cannot verify any unit.
    echo "systemd-analyze cannot verify units here, the units are not verified: $probe"
  else
    verified=$(cd "$check" && MANPATH=$root/usr/share/man systemd-analyze verify \
      ./kelpday.service ./kelpday.timer "./kelpday@$instance.service" "./kelpday@$instance.timer" 2>&1)
    verify_status=$?
    if [ "$verify_status" -ne 0 ] || [ -n "$verified" ]; then
      fail "systemd-analyze verify (status $verify_status): $verified"
    fi
  fi

  # The sandbox: both services as installed, with the sysop's drop-ins, at
  # an exposure of 1.5 or below (--offline needs no running systemd).
  for unit in kelpday.service kelpday@srv-bbs-node1.service; do
    report=$(cd "$sysop" && systemd-analyze security --offline=yes --threshold=15 "./$unit" 2>&1)
    security_status=$?
    level=$(echo "$report" | sed -n 's/.*Overall exposure level for [^:]*: \([0-9.]*\).*/\1/p')
    if [ "$security_status" -ne 0 ] || [ -z "$level" ]; then
      fail "systemd-analyze security rates $unit ${level:-without a level} (at most 1.5; status $security_status):"
      echo "$report" | grep -v '^✓'
    fi
  done

  # An instance runs only in a directory that holds KELPDAY.CFG, in any case
  # of letters; the root directory is refused where the run would start.
  for case in "node1 succeeded" "node2 succeeded" "display failed"; do
    dir=$out/srv/${case% *}
    expected=${case#* }
    name="kelpday@$(systemd-escape --path "$dir").service"
    said=$(cd "$check" && SYSTEMD_UNIT_PATH=$check systemd-analyze condition --unit="$name" 2>&1)
    echo "$said" | grep -qx "Conditions $expected\." ||
      fail "the conditions of $name have not $expected: $said"
  done
  # Neither service starts in the root directory: the template's instance
  # "-", the plain service without a drop-in's WorkingDirectory.
  for unit in kelpday.service kelpday@.service; do
    exec_condition=$(sed -n 's/^ExecCondition=//p' "$units/$unit" | sed 's/\$\$/$/g')
    [ -n "$exec_condition" ] || fail "$unit has no ExecCondition"
    (cd "$out/srv/node1" && eval "$exec_condition") ||
      fail "the ExecCondition of $unit refuses a node's directory: $exec_condition"
    if (cd / && eval "$exec_condition"); then
      fail "the ExecCondition of $unit lets a run start in /: $exec_condition"
    fi
  done
fi

# The maintainer scripts, run on the scratch root as dpkg runs them there
# (DPKG_ROOT): installing enables nothing; the timers a sysop enabled (the
# plain one and a node's) stay through an upgrade and go with a removal,
# and a purge leaves nothing of deb-systemd-helper's.
control=$out/control
dpkg-deb -e "$deb" "$control"
maintscript() { # SCRIPT ARGUMENT: run as dpkg runs it
  DPKG_ROOT=$root DPKG_MAINTSCRIPT_PACKAGE=kelpday DPKG_MAINTSCRIPT_NAME=$1 sh "$control/$1" "$2" ||
    fail "$1 $2 failed"
}
enabled_links() {
  find "$root/etc/systemd/system" -name 'kelpday*' -type l 2>/dev/null | sed "s|^$root||" | sort
}
if ! command -v systemctl >/dev/null 2>&1; then
  echo "systemctl is not installed (systemd): the maintainer scripts are not tried"
else
  maintscript postinst configure
  [ -z "$(enabled_links)" ] || fail "installing enabled units: $(enabled_links)"
  systemctl --root="$root" --quiet enable kelpday.timer kelpday@srv-bbs-node1.timer 2>&1 ||
    fail "systemctl enable of the installed timers failed"
  sysop_links=$(enabled_links)
  [ "$(echo "$sysop_links" | grep -c .)" -eq 2 ] || fail "enabling made no two links: $sysop_links"
  maintscript prerm upgrade
  [ "$(enabled_links)" = "$sysop_links" ] || fail "an upgrade disabled units: $(enabled_links)"
  maintscript prerm remove
  [ -z "$(enabled_links)" ] || fail "removing the package leaves enabled units: $(enabled_links)"
  maintscript postrm purge
  left=$(find "$root/var/lib/systemd" -name 'kelpday*' 2>/dev/null)
  [ -z "$left" ] || fail "a purge leaves deb-systemd-helper's state: $left"
fi

if [ "$status" -eq 0 ]; then
  echo "$(basename "$deb"): $(echo "$listing" | grep -c '[^/]$') files; Depends: $depends"
fi
exit "$status"
