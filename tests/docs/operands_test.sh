#!/bin/bash
# What the completions offer after a command: the serial numbers of the shop's records after
# history and jobs cancel|retry, the verbs after jobs, files after jobs add, nothing after
# radios; zsh keeps the colons of its descriptions.
#   operands_test.sh KVR350 KVR350_RADIOSIM DOCS_DIR
set -u
BIN=$(realpath "$1") SIM=$(realpath "$2") DOCS=$(realpath "$3")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
cd "$WORK" || exit 1
export HOME="$WORK/user"
unset KVR350_HOME KVR350_DB XDG_DATA_HOME
mkdir -p "$HOME" "$WORK/h"

# Two radios' jobs in a home's records: the factory codeplug as the plan, each its own ID.
timeout 5 "$SIM" --quiet --state factory.cpl --link "$WORK/port" > /dev/null 2>&1
"$BIN" export factory.cpl -o plan.yaml || fail "export"
printf '%s\n' serial,systems.1.general.individ_id,systems.2.general.individ_id,systems.3.general.individ_id \
  473CFR0000A001,012,130,00A 473CFR0000B002,013,131,00B > roster.csv
"$BIN" --home "$WORK/h" jobs add plan.yaml --roster roster.csv > /dev/null || fail "jobs add"
serials="473CFR0000A001 473CFR0000B002"

# shellcheck disable=SC1091
. "$DOCS/kvr350.bash-completion"
bash_offers() {
  COMP_WORDS=("$BIN" --home "$WORK/h" "$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
  _kvr350
  printf '%s\n' "${COMPREPLY[@]}" | sort | xargs
}
fish_offers() {
  fish -c "source '$DOCS/kvr350.fish'; complete -C '$BIN --home $WORK/h $1'" | cut -f1 | sort | xargs
}
for words in "history:" "jobs cancel:" "jobs --json retry:" "jobs:add cancel retry" "radios:" \
  "jobs add:plan.yaml" "history 473CFR0000B:473CFR0000B002"; do
  typed=${words%%:*} want=${words#*:}
  [ "$want" = "" ] && [[ $typed != radios ]] && want=$serials
  read -ra w <<< "$typed"
  last=""
  [ "${typed##* }" = 473CFR0000B ] && { last=473CFR0000B; unset 'w[${#w[@]}-1]'; }
  [ "$typed" = "jobs add" ] && last=pl
  got=$(bash_offers "${w[@]}" "$last")
  [ "$got" = "$want" ] || fail "bash after '$typed': '$got', not '$want'"
  got=$(fish_offers "${w[*]} $last")
  [ "$got" = "$want" ] || fail "fish after '$typed': '$got', not '$want'"
done

# zsh: the serials function after history and the jobs verbs, and a description's colon kept.
ZSH_FILE=$DOCS/_kvr350
grep -q "_kvr350_serials" <<< "$(sed -n '/^        history)/,/;;/p' "$ZSH_FILE")" \
  || fail "zsh completes no serial number after history"
grep -qF "'1:action:(add cancel retry)'" "$ZSH_FILE" || fail "zsh lacks the jobs verbs"
grep -qF "[its codeplug: a 512-byte archive file]" "$ZSH_FILE" || fail "zsh lost a colon"
zsh -n "$ZSH_FILE" || fail "zsh cannot read its completion"

[ $failures = 0 ] && echo "the completions offer what comes next"
exit $((failures > 0))
