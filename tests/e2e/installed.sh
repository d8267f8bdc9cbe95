# The installed programs under PREFIX tried as a new user would: from another
# directory, with an empty home, the shipped data found beside the program.
# Sourced after lib.sh by the install and package tests: try_installed PREFIX
try_installed() {
  local prefix=$1 f o
  for f in bin/kvr350 bin/kvr350-radiosim share/kvr350/flines.dta share/kvr350/HELP/mainmenu.hlp \
           share/kvr350/roles.sql \
           share/man/man1/kvr350.1.gz share/man/man1/kvr350-radiosim.1.gz \
           share/bash-completion/completions/kvr350 share/zsh/vendor-completions/_kvr350 \
           share/fish/vendor_completions.d/kvr350.fish share/applications/kvr350.desktop \
           share/doc/kvr350/copyright share/doc/kvr350/changelog.gz; do
    [ -e "$prefix/$f" ] || fail "not installed: $f"
  done
  BIN="$prefix/bin/kvr350"
  local page
  page=$(zcat "$prefix/share/man/man1/kvr350.1.gz" | sed 's/\\-/-/g')
  # Both pages render without a complaint of the formatter.
  for f in kvr350 kvr350-radiosim; do
    o=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/$f.1.gz" 2>&1 > /dev/null)
    [ -z "$o" ] || fail "man $f: $o"
  done

  # Every option of --help, and of each command's own help, is in the manual page and is
  # completed (a command's own after it).
  local opts c o
  opts=$("$BIN" --help | grep -oE -- '^  (-[a-zA-Z], )?--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+' | sort -u)
  [ -n "$opts" ] || fail "--help lists no options"
  # shellcheck disable=SC1090,SC1091
  . "$prefix/share/bash-completion/completions/kvr350"
  offered() {
    COMP_WORDS=(kvr350 "$@"); COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); COMPREPLY=(); _kvr350
    printf '%s\n' "${COMPREPLY[@]}" | grep -qxe "${*: -1}"
  }
  for o in $opts; do
    grep -qe "$o\b" <<< "$page" || fail "manual page lacks $o"
    offered "$o" || fail "completion lacks $o"
  done
  for c in $("$BIN" --help | grep -oE '^  kvr350 [a-z]+' | awk '{print $2}'); do
    for o in $("$BIN" help "$c" | sed -n '/^Options:/,/^$/p' | grep -oE -- '^  (-[a-z], )?--[a-z][a-z0-9-]*' | grep -oE -- '--[a-z0-9-]+'); do
      grep -qe "$o\b" <<< "$page" || fail "manual page lacks $c $o"
      offered "$c" "$o" || fail "completion lacks $c $o"
    done
  done
  local commands
  commands=$("$BIN" --help | grep -oE '^  kvr350 [a-z]+' | awk '{print $2}')
  for c in $commands; do
    grep -q "^\.BI $c\b" <<< "$page" || fail "manual page lacks $c"
    # Its first two letters offer exactly the commands that begin so (re: read, records, report).
    COMP_WORDS=(kvr350 --sim "${c:0:2}"); COMP_CWORD=2; COMPREPLY=(); _kvr350
    [ "$(printf '%s\n' "${COMPREPLY[@]}" | sort | xargs)" = "$(grep "^${c:0:2}" <<< "$commands" | sort | xargs)" ] ||
      fail "completion of ${c:0:2}: ${COMPREPLY[*]}"
  done

  # A command from another directory: the home is made under the empty HOME.
  local elsewhere="$WORK/elsewhere" user="$WORK/new-user"
  mkdir -p "$elsewhere" "$user"
  (cd "$elsewhere" && HOME="$user" "$BIN" --sim read a.cpl > "$WORK/read.out" 2>&1) ||
    fail "installed read: $(cat "$WORK/read.out")"
  [ "$(stat -c %s "$elsewhere/a.cpl")" = 512 ] || fail "read made no 512-byte archive"
  [ "$(ls -A "$elsewhere")" = a.cpl ] || fail "read left more in its directory: $(ls -A "$elsewhere")"
  for d in A B C D E; do
    [ -d "$user/.local/share/kvr350/drives/$d" ] || fail "home made without drives/$d"
  done
  HOME="$user" "$BIN" check "$elsewhere/a.cpl" | grep -q ": ok" || fail "installed check"

  # The full-screen program, from the same directory: no installation file
  # yet, so the setup screen, with the shipped legends and help.
  RUN_HOME='' RUN_DIR="$elsewhere" RUN_ENV="HOME=$user" RUN_ARGS=--sim start
  wait_for "SETUP CONFIGURATION"
  wait_for "Save    Reload"
  tm send-keys -t t F1
  wait_for "Color and Configuration Help"
  tm send-keys -t t F5
  wait_for "on which archive files"
  tm send-keys -t t F10
  wait_for "Keybrd"
  tm send-keys -t t F10
  wait_for "Save    Reload"
  tm send-keys -t t F8
  local n=50
  while [ $n -gt 0 ] && [ ! -s "$user/.local/share/kvr350/INSTALL.DTA" ]; do sleep 0.1; n=$((n - 1)); done
  [ -s "$user/.local/share/kvr350/INSTALL.DTA" ] || fail "setup not saved in the home"
  tm send-keys -t t F10
  wait_for "Press Any Key To Continue"
  tm send-keys -t t Space
  wait_for "MAIN MENU"
  leave
  [ "$(ls -A "$elsewhere")" = a.cpl ] || fail "the program left files where it started: $(ls -A "$elsewhere")"
  terminal_restored
}
