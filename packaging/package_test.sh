#!/usr/bin/env bash
# Packs a build with CPack into a scratch folder and looks into the packages:
# the .deb's name, fields, description, dependencies and files, lintian's
# verdict on it (no error, no warning), the copyright file in Debian's
# machine-readable form, the program unpacked from it answering --version,
# and the same files, the licence among them, in the .tar.gz.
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
grep -qxF libc6 <<<"$names" || fail "Depends '$depends' lacks libc6"
# The C++ runtime is linked into the program.
grep -q 'libstdc++' <<<"$depends" && fail "the C++ runtime is linked in, yet Depends is '$depends'"
grep -q asound <<<"$depends" && fail "ALSA is optional, yet Depends is '$depends'"
[ "$(field Recommends)" = libasound2 ] || fail "Recommends is '$(field Recommends)'"

# The long description: lines of at most 80 characters, no list separator.
description=$(field Description)
[ "$(head -n 1 <<<"$description")" = \
  "convert an Ospreywing flight logbook to the Version 2.6 unlimited format" ] ||
  fail "the summary is '$(head -n 1 <<<"$description")'"
[ "$(wc -l <<<"$description")" -ge 3 ] || fail "no long description: '$description'"
grep -q ';' <<<"$description" && fail "the description holds a ';': '$description'"
awk 'length > 80 { exit 1 }' <<<"$description" || fail "a description line is over 80 characters"

files=(bin/logbook-convert share/man/man1/logbook-convert.1.gz share/doc/logbook-convert/README.md
  share/doc/logbook-convert/changelog.gz share/doc/logbook-convert/copyright
  share/doc/logbook-convert/LICENSE)
contents=$(dpkg-deb --contents "$deb" | awk '{print $6}')
for file in "${files[@]}"; do
  grep -qxF "./usr/$file" <<<"$contents" || fail "the .deb lacks /usr/$file"
done

lintian --fail-on error,warning --display-info "$deb" >"$scratch/lintian.log" 2>&1 ||
  fail "lintian: $(cat "$scratch/lintian.log")"

dpkg-deb --extract "$deb" "$scratch/root"
doc="$scratch/root/usr/share/doc/logbook-convert"
head -n 1 "$doc/copyright" | grep -qxF \
  'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "the copyright file is not in the machine-readable form"
grep -qx 'License: Expat' "$doc/copyright" || fail "the copyright file names no Expat (MIT) licence"
zcat "$doc/changelog.gz" | dpkg-parsechangelog -l - -S Version | grep -qxF "$version" ||
  fail "changelog.gz does not open with version $version"
answer=$("$scratch/root/usr/bin/logbook-convert" --version) || fail "the packed program failed"
[ "$answer" = "logbook-convert $version" ] || fail "the packed program said '$answer'"

listing=$(tar -tzf "$tgz")
for file in "${files[@]}"; do
  grep -qxF "logbook-convert-${version}-Linux/$file" <<<"$listing" || fail "the .tar.gz lacks $file"
done
echo "packed logbook-convert $version: Depends: $depends"
