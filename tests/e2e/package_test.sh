#!/bin/bash
# The Debian package: lintian finds no error and no warning, it holds what a
# distribution ships (compressed manual pages, copyright, changelog, the
# three completions, a valid desktop entry), its dependencies and copyright
# cover the libraries linked in, and its contents unpacked into a scratch
# root are tried there, the completions in the shells themselves; its postinst
# makes the benches' user once.
. "$(dirname "$0")/lib.sh"
. "$(dirname "$0")/installed.sh"
BUILD=$(dirname "$BIN")
for tool in lintian desktop-file-validate zsh fish; do
  command -v $tool > /dev/null || fail "$tool not found: install it (make test does)"
done
cpack -G DEB --config "$BUILD/CPackConfig.cmake" -B "$WORK/pkg" > "$WORK/cpack.out" 2>&1 ||
  fail "cpack: $(cat "$WORK/cpack.out")"
deb=$(ls "$WORK"/pkg/kvr350_*.deb 2>/dev/null | head -1)
[ -n "$deb" ] || fail "no package: $(cat "$WORK/cpack.out")"

lintian "$deb" > "$WORK/lintian.out" 2>&1
grep -E '^[EW]: ' "$WORK/lintian.out" && fail "lintian: $(cat "$WORK/lintian.out")"
grep -q '^running\|^I: \|^N: \|^P: \|^X: ' "$WORK/lintian.out" || [ ! -s "$WORK/lintian.out" ] ||
  fail "lintian did not run: $(cat "$WORK/lintian.out")"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for f in bin/kvr350 bin/kvr350-radiosim share/man/man1/kvr350.1.gz share/man/man1/kvr350-radiosim.1.gz \
         share/doc/kvr350/copyright share/doc/kvr350/changelog.gz \
         share/bash-completion/completions/kvr350 share/zsh/vendor-completions/_kvr350 \
         share/fish/vendor_completions.d/kvr350.fish share/applications/kvr350.desktop \
         lib/systemd/system/kvr350-bench@.service share/doc/kvr350/examples/kvr350.conf; do
  grep -qx "\./usr/$f" <<< "$contents" || fail "the package lacks /usr/$f: $contents"
done
grep -q '\.1$' <<< "$contents" && fail "an uncompressed manual page: $contents"
dpkg-deb -x "$deb" "$WORK/root"
usr="$WORK/root/usr"
zsh -n "$usr/share/zsh/vendor-completions/_kvr350" || fail "zsh cannot read its completion"
fish -n "$usr/share/fish/vendor_completions.d/kvr350.fish" || fail "fish cannot read its completion"
desktop-file-validate "$usr/share/applications/kvr350.desktop" || fail "desktop entry not valid"
grep -qx "Terminal=true" "$usr/share/applications/kvr350.desktop" || fail "desktop entry not in a terminal"

# Every library the programs link directly is in Depends (by its package) and
# in the copyright file (by its name); the C and C++ runtimes need no mention
# there, and what those libraries load in turn is their packages' own concern.
deps=$(dpkg-deb -f "$deb" Depends)
dep_names=$(sed 's/ *([^)]*)//g; s/ *[,|] */\n/g' <<< "$deps")
for program in "$usr/bin/kvr350" "$usr/bin/kvr350-radiosim"; do
  needed=$(objdump -p "$program" | awk '$1 == "NEEDED" {print $2}')
  for lib in $(ldd "$program" | awk -v needed="$needed" \
      'BEGIN {split(needed, n, "\n"); for (i in n) want[n[i]] = 1}
       $2 == "=>" && $3 ~ /^\// && ($1 in want) {print $3}'); do
    pkg=$(dpkg -S "$(readlink -f "$lib")" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$pkg" ] || pkg=$(dpkg -S "$lib" 2>/dev/null | head -1 | cut -d: -f1)
    [ -n "$pkg" ] || fail "no package has $lib"
    grep -qxF -- "$pkg" <<< "$dep_names" || fail "Depends lacks $pkg ($lib): $deps"
    stem=$(basename "$lib" | sed 's/\.so.*//')
    case $stem in
      libc | libm | libstdc++ | libgcc_s | libasan | libubsan | libpthread | libdl | librt) ;;
      *) grep -qw -- "$stem" "$usr/share/doc/kvr350/copyright" || fail "copyright does not name $stem" ;;
    esac
  done
done
grep -qx "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  "$usr/share/doc/kvr350/copyright" || fail "copyright not machine-readable"

# The maintainer scripts make the benches' user once, in the serial ports' group, with the
# system's own tools (here stand-ins that note how they were called).
dpkg-deb -e "$deb" "$WORK/control"
mkdir -p "$WORK/tools"
for tool in adduser systemctl; do
  printf '#!/bin/sh\necho "%s $*" >> "$WORK/calls"\n' "$tool" > "$WORK/tools/$tool"
done
# getent: the user is there once $WORK/user-made is; the group dialout always.
printf '#!/bin/sh\ncase "$1 $2" in "group dialout") exit 0 ;; "passwd kvr350") [ -e "$WORK/user-made" ] ;; *) exit 2 ;; esac\n' \
  > "$WORK/tools/getent"
chmod +x "$WORK/tools/"*
for run in first again; do
  : > "$WORK/calls"
  WORK="$WORK" PATH="$WORK/tools:$PATH" sh "$WORK/control/postinst" configure ||
    fail "postinst ($run): status $?"
  made=$(grep -c '^adduser --system --group .* kvr350$' "$WORK/calls")
  [ "$made" = "$([ $run = first ] && echo 1 || echo 0)" ] || fail "postinst ($run): $(cat "$WORK/calls")"
  grep -qx 'adduser --quiet kvr350 dialout' "$WORK/calls" || fail "postinst ($run): $(cat "$WORK/calls")"
  touch "$WORK/user-made"
done
for script in postinst prerm postrm; do
  [ -x "$WORK/control/$script" ] || fail "the package's $script is not executable"
  sh -n "$WORK/control/$script" || fail "$script: not a shell script"
done

# A value's word after "=" is completed as a directory in bash and zsh, typed
# at the shell (fish: tests/docs): --home=s<Tab> gives the one directory, not
# the command show nor the file show.txt.
shells="$WORK/shells"
mkdir -p "$shells/skins" "$WORK/zdot"
touch "$shells/show.txt"
printf '%s\n' "PS1='\$ '" ". '$usr/share/bash-completion/completions/kvr350'" > "$WORK/bashrc"
printf '%s\n' "fpath=('$usr/share/zsh/vendor-completions' \$fpath)" \
  "autoload -Uz compinit && compinit -u -D" "PS1='%% '" > "$WORK/zdot/.zshrc"
tm new-session -d -s b -x 80 -y 10 "cd '$shells' && exec bash --noprofile --rcfile '$WORK/bashrc' -i"
tm new-session -d -s z -x 80 -y 10 "cd '$shells' && ZDOTDIR='$WORK/zdot' exec zsh -d -i"
# Each session named exactly ("=b:"), never a window of another whose name begins alike.
for s in b z; do
  n=300
  until tm capture-pane -p -t "=$s:" | grep -qE '^[$%] ?$'; do
    n=$((n - 1)); [ $n -gt 0 ] || fail "no prompt of $s: $(tm capture-pane -p -t "=$s:")"; sleep 0.1
  done
  # A shell still setting up its line editor may drop what is typed: typed
  # again on an empty line.
  tries=10
  until tm capture-pane -p -t "=$s:" | grep -qF 'kvr350 --home='; do
    tries=$((tries - 1)); [ $tries -gt 0 ] || fail "$s takes no typing: $(tm capture-pane -p -t "=$s:")"
    tm send-keys -t "=$s:" C-u "kvr350 --home=s" Tab
    sleep 1
  done
  n=100
  until tm capture-pane -p -t "=$s:" | grep -qF 'kvr350 --home=skins/'; do
    n=$((n - 1)); [ $n -gt 0 ] || fail "--home=s<Tab> in $s: $(tm capture-pane -p -t "=$s:")"; sleep 0.1
  done
done

try_installed "$usr"
echo PASS
