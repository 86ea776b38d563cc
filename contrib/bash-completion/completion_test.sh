#!/bin/bash
# The bash completion of the three programs, run as bash runs it: the words
# of a command line in COMP_WORDS, the completion function called, COMPREPLY
# compared with what it should offer.
#
#   completion_test.sh contrib/bash-completion/kelpday
set -u
script=$1
# shellcheck source=/dev/null
source "$script" || exit 1

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir sdir1 sdir2
touch sfile
today=$(date +%Y-%m-%d)

failures=0
# expect "offered words" program word... (the last word is the one completed)
expect() {
  local want=$1
  shift
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  "_$1"
  local got
  got=$(printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' ')
  got=${got% }
  if [[ $got != "$want" ]]; then
    echo "FAIL: ${COMP_WORDS[*]}: offered '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

expect "--run" kelpday --ru
expect "--date --days --directory= --dry-run" kelpday --d
expect "--catch-up" kelpday --ca
expect "--import" kelpday --ex --i
expect "--verbose --version" kelpday -C /tmp --ver
expect "sdir1 sdir2" kelpday -C s
expect "sdir1 sdir2" kelpday --directory = sd
expect "" kelpday --wait = ""
expect "" kelpday -w ""
expect "" kelpday --days ""
expect "$today" kelpday --date ""
expect "$today" kelpday --agenda --from ""
expect "sfile" kelpday --import sf
expect "sfile" kelpday --export sf
expect "--json" kelpday --export --js
expect "--history" kelpday --hi
expect "--plain --preview" kelpday --p
expect "$today" kelpday --history --until ""
expect "" kelpday --preview ""
expect "--raw" kelpday --preview WELCOME --ra
expect "--directory= --help --verbose --version --wait=" kdypack --
expect "sdir1 sdir2" kdypack -C s
expect "sdir1 sdir2" kdypack --directory = sd
expect "sdir1 sdir2" kdycvt -C s
expect "sdir1 sdir2" kdycvt --directory = s
expect "--directory=" kdycvt --d
expect "" kdypack --wait ""
expect "--force" kdycvt --f
expect "-ln -ly" kdycvt -l
expect "-ssdir1/ -ssdir2/" kdycvt -ss
expect "" kdycvt -sq
expect "" kdycvt --wait = 5

# Where "=" does not break words, --option=value is one word.
COMP_WORDBREAKS=${COMP_WORDBREAKS//=/}
expect "--directory=sdir1 --directory=sdir2" kelpday --directory=sd
expect "" kdypack --wait=1
expect "--directory=sdir1 --directory=sdir2" kdycvt --directory=sd

if ((failures > 0)); then
  exit 1
fi
echo "bash completion: all cases offer what they should"
