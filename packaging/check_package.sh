#!/usr/bin/env bash
# Builds the Debian package, validates its desktop entry and AppStream metainfo, installs it
# with apt-get, starts the program through its menu entry's command, and removes it again.
# Usage: packaging/check_package.sh    (after the default preset is built; needs root)
set -euo pipefail
cd "$(dirname "$0")/.."
build=build/default
stage="$(mktemp -d)"
installed=""
cleanup() {
  rm -rf "$stage"
  [ -n "$installed" ] && DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq corvane >/dev/null || true
}
trap cleanup EXIT

DESTDIR="$stage" cmake --install "$build" --prefix /usr >/dev/null
desktop-file-validate "$stage/usr/share/applications/org.example.Corvane.desktop"
appstreamcli validate --no-net "$stage/usr/share/metainfo/org.example.Corvane.metainfo.xml"
test -f "$stage/usr/share/icons/hicolor/32x32/apps/org.example.Corvane.png"
test -f "$stage/usr/share/mime/packages/org.example.Corvane.xml"
for page in Corvane corvane-calc corvane-record corvane-sim; do test -f "$stage/usr/share/man/man1/$page.1.gz"; done
test -f "$stage/usr/share/doc/corvane/copyright"

(cd "$build" && cpack >/dev/null)
deb="$(ls "$build"/corvane_*.deb)"
dpkg-deb --field "$deb" Depends
# Lintian finds nothing it calls an error (warnings and notes are shown, not fatal).
lintian --fail-on error "$deb" || { lintian "$deb"; exit 1; }
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "./$deb" >/dev/null
installed=yes
# The file type is known once the package is in: a setup file is a Corvane setup.
grep -q "application/x-corvane-setup" /usr/share/mime/globs2
corvane-calc /usr/share/corvane/examples/worked-example.corvane >/dev/null
# The simulated receiver and the headless recorder, installed, measure each other.
sim_out="$(mktemp)"
corvane-sim --port 0 --rate 1024000 >"$sim_out" &
sim=$!
for _ in $(seq 50); do [ -s "$sim_out" ] && break; sleep 0.1; done
port="$(head -n1 "$sim_out" | sed 's/.*://')"
corvane-record --rtl-tcp "127.0.0.1:$port" --rate 1.024 --duration 1 --tau 0.1 --out "$stage/recorded" 2>/dev/null
test "$(grep -c '^2' "$stage"/recorded/*-power.csv)" -eq 10
kill -INT "$sim"
wait "$sim"
rm -f "$sim_out"
command="$(sed -n 's/^Exec=//p' /usr/share/applications/org.example.Corvane.desktop | awk '{print $1}')"
tests/e2e/run_e2e.sh smoke_test.py "$(command -v "$command")"
