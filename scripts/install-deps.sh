#!/bin/sh
# Installs what the program needs on a fresh Debian machine (as root).
#   install-deps.sh run      building and running the program
#   install-deps.sh package  the above and what a Debian package is built with
#   install-deps.sh test     all of the above and the test tools, the package's
#                            checkers among them (default)
# Does nothing when everything is already there.
set -e
run_pkgs="cmake ninja-build g++ libncurses-dev libyaml-cpp-dev nlohmann-json3-dev libsqlite3-dev libpq-dev libcsv-dev libssl-dev libinih-dev pkg-config"
package_pkgs="dpkg-dev"
test_pkgs="libgtest-dev libgmock-dev libbenchmark-dev tmux clang libclang-rt-dev clang-format zsh fish postgresql libxml2-utils chromium tidy time"
case "${1:-test}" in
  run) pkgs="$run_pkgs" ;;
  package) pkgs="$run_pkgs $package_pkgs" ;;
  test) pkgs="$run_pkgs $package_pkgs $test_pkgs lintian desktop-file-utils" ;;
  *) echo "usage: $0 [run|package|test]" >&2; exit 2 ;;
esac
missing=""
for p in $pkgs; do
  dpkg -s "$p" >/dev/null 2>&1 || missing="$missing $p"
done
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != 0 ]; then
  echo "missing packages:$missing (run as root or install them with apt-get)" >&2
  exit 1
fi
echo "installing:$missing"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq $missing >/dev/null
