#!/usr/bin/env bash
# Packs a build with CPack into a scratch folder and looks into the packages:
# the .deb's name, fields, dependencies and files, the program unpacked from it
# answering --version, and the same files in the .tar.gz.
# Usage: package_test.sh BUILD_FOLDER VERSION
set -euo pipefail
build=$1 version=$2
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package test: $*" >&2; exit 1; }

cpack --config "$build/CPackConfig.cmake" -B "$scratch" >"$scratch/cpack.log" 2>&1 ||
  fail "cpack failed: $(cat "$scratch/cpack.log")"
deb="$scratch/logbook-convert_${version}_amd64.deb"
tgz="$scratch/logbook-convert-${version}-Linux.tar.gz"
[ -f "$deb" ] || fail "no $(basename "$deb"): $(ls "$scratch")"
[ -f "$tgz" ] || fail "no $(basename "$tgz"): $(ls "$scratch")"

field() { dpkg-deb --field "$deb" "$1"; }
[ "$(field Package)" = logbook-convert ] || fail "Package is '$(field Package)'"
[ "$(field Version)" = "$version" ] || fail "Version is '$(field Version)'"
[ "$(field Architecture)" = amd64 ] || fail "Architecture is '$(field Architecture)'"
depends=$(field Depends)
names=$(sed 's/ *([^)]*)//g; s/, */\n/g' <<<"$depends")
for needed in libc6 libstdc++6; do
  grep -qxF "$needed" <<<"$names" || fail "Depends '$depends' lacks $needed"
done
grep -q asound <<<"$depends" && fail "ALSA is optional, yet Depends is '$depends'"
[ "$(field Recommends)" = libasound2 ] || fail "Recommends is '$(field Recommends)'"

contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in ./usr/bin/logbook-convert ./usr/share/man/man1/logbook-convert.1 \
  ./usr/share/doc/logbook-convert/README.md ./usr/share/doc/logbook-convert/CHANGELOG.md; do
  grep -qxF "$file" <<<"$contents" || fail "the .deb lacks $file"
done

dpkg-deb --extract "$deb" "$scratch/root"
answer=$("$scratch/root/usr/bin/logbook-convert" --version) || fail "the packed program failed"
[ "$answer" = "logbook-convert $version" ] || fail "the packed program said '$answer'"

listing=$(tar -tzf "$tgz")
for file in bin/logbook-convert share/man/man1/logbook-convert.1 \
  share/doc/logbook-convert/README.md share/doc/logbook-convert/CHANGELOG.md; do
  grep -qxF "logbook-convert-${version}-Linux/$file" <<<"$listing" || fail "the .tar.gz lacks $file"
done
echo "packed logbook-convert $version: Depends: $depends"
