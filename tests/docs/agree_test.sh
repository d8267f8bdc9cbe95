#!/bin/bash
# --help, the manual page and the bash, zsh and fish completions made from
# the tables name the same options and commands, each in every one of them.
#   agree_test.sh KVR350 KVR350_RADIOSIM DOCS_DIR
set -u
BIN=$(realpath "$1") SIM=$(realpath "$2") DOCS=$(realpath "$3")
MAN=$DOCS/kvr350.1 BASH_FILE=$DOCS/kvr350.bash-completion ZSH_FILE=$DOCS/_kvr350 FISH_FILE=$DOCS/kvr350.fish
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
command -v fish > /dev/null || { echo "fish not found: install it (make test does)" >&2; exit 1; }

help_options() { "$1" --help | grep -oE -- '^  (-[a-zA-Z], )?--[a-z][a-z0-9-]*' | grep -oE -- '-[-a-zA-Z0-9]+'; }
opts=$(help_options "$BIN") sim_opts=$(help_options "$SIM")
commands=$("$BIN" --help | grep -oE '^  kvr350 [a-z]+' | awk '{print $2}')
[ "$(echo "$opts" | wc -l)" -ge 10 ] || fail "--help lists few options: $opts"
[ "$(echo "$commands" | wc -l)" -ge 5 ] || fail "--help lists few commands: $commands"
man_text=$(sed 's/\\-/-/g' "$MAN") sim_man_text=$(sed 's/\\-/-/g' "$DOCS/kvr350-radiosim.1")
# The heads of the manual page's entries, in a section (of kvr350's page, or the one given).
man_heads() {
  sed -n "/^\.SH $1/,/^\.SH/p" <<< "${2:-$man_text}" | awk 'tp { print } { tp = $0 == ".TP" }'
}
man_options=$(man_heads OPTIONS) man_commands=$(man_heads COMMANDS)
sim_man_options=$(man_heads OPTIONS "$sim_man_text")

# bash: what _kvr350 offers after the words given.
# shellcheck disable=SC1090
. "$BASH_FILE"
bash_offers() {
  COMP_WORDS=("$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=()
  _kvr350
  printf '%s\n' "${COMPREPLY[@]}"
}
fish_offers() { fish -c "source '$FISH_FILE'; complete -C '$1'" | cut -f1; }

# The options of kvr350 in each.
fish_all=$(fish_offers "kvr350 -")
for o in $opts; do
  grep -qE "^\.B[IR]? (.* )?$o( |\"|$)" <<< "$man_options" || fail "manual page lacks $o"
  bash_offers kvr350 "${o:0:2}" | grep -qxe "$o" || fail "bash completion lacks $o"
  grep -qe "'$o[=[]" "$ZSH_FILE" || fail "zsh completion lacks $o"
  grep -qxe "$o" <<< "$fish_all" || fail "fish completion lacks $o"
done
# ... and the manual page none that --help lacks.
for o in $(grep -oE -- ' -[-a-zA-Z0-9]+' <<< "$man_options"); do
  [ "$o" = -- ] || grep -qxe "$o" <<< "$opts" || fail "--help lacks $o of the manual page"
done

# The commands, and the options of each after it.
fish_commands=$(fish_offers "kvr350 ")
for c in $commands; do
  grep -qe "^\.BI $c\b" <<< "$man_commands" || fail "manual page lacks $c"
  # Two letters may begin two commands (read, records): the command is among those offered.
  bash_offers kvr350 --sim "${c:0:2}" | grep -qxe "$c" || fail "bash completion of ${c:0:2} lacks $c"
  grep -qe "'$c:" "$ZSH_FILE" || fail "zsh completion lacks $c"
  grep -qxe "$c" <<< "$fish_commands" || fail "fish completion lacks $c"
  for o in $("$BIN" --help | grep -E "^  kvr350 $c " | grep -oE -- '\[?--?[a-z][a-z-]*' | tr -d '['); do
    bash_offers kvr350 "$c" "${o:0:2}" | grep -qxe "$o" || fail "bash completion lacks $c $o"
    fish_offers "kvr350 $c -" | grep -qxe "$o" || fail "fish completion lacks $c $o"
    grep -qe "^\.BI $c\b.*$o" <<< "$man_commands" || fail "manual page lacks $c $o"
  done
done
# A command takes files, not commands.
bash_offers kvr350 show "" | grep -qxe show && fail "bash offers a command after show"

# kvr350-radiosim's options.
fish_sim=$(fish_offers "kvr350-radiosim -")
for o in $sim_opts; do
  bash_offers kvr350-radiosim "${o:0:2}" | grep -qxe "$o" || fail "bash completion lacks radiosim $o"
  grep -qxe "$o" <<< "$fish_sim" || fail "fish completion lacks radiosim $o"
  grep -qE "^\.B[IR]? (.* )?$o( |\"|$)" <<< "$sim_man_options" || fail "radiosim's page lacks $o"
done
for o in $(grep -oE -- ' -[-a-zA-Z0-9]+' <<< "$sim_man_options"); do
  grep -qxe "$o" <<< "$sim_opts" || fail "radiosim --help lacks $o of its page"
done

# A directory for --home, in either spelling, and never a command.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir "$dir/homes" && touch "$dir/file"
cd "$dir" || exit 1
[ "$(bash_offers kvr350 --home "")" = homes ] || fail "bash: --home DIR offers $(bash_offers kvr350 --home "")"
# bash has "--home=h" as the words "--home" "=" "h".
[ "$(bash_offers kvr350 --home = h)" = homes ] || fail "bash: --home=h offers $(bash_offers kvr350 --home = h)"
[ "$(bash_offers kvr350 --home =)" = homes ] || fail "bash: --home= offers $(bash_offers kvr350 --home =)"
[ "$(fish_offers 'kvr350 --home=')" = --home=homes/ ] || fail "fish: --home= offers $(fish_offers 'kvr350 --home=')"
[ "$(fish_offers 'kvr350 --home ')" = homes/ ] || fail "fish: --home DIR offers $(fish_offers 'kvr350 --home ')"
[ "$(fish_offers 'kvr350 --printer=l')" = "$(printf -- '--printer=lp\n--printer=lp:')" ] ||
  fail "fish: --printer= offers $(fish_offers 'kvr350 --printer=l')"

[ "$failures" = 0 ] || exit 1
echo PASS
