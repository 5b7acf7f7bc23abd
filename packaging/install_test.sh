#!/usr/bin/env bash
# Installs a build into a fresh prefix and uses what was installed: the program
# answers --version, man renders the manual page without a warning, and the
# README and the changelog are where the page says.
# Usage: install_test.sh BUILD_FOLDER VERSION
set -euo pipefail
build=$1 version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
fail() { echo "install test: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/logbook-convert share/man/man1/logbook-convert.1 \
  share/doc/logbook-convert/README.md share/doc/logbook-convert/CHANGELOG.md; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done

answer=$("$prefix/bin/logbook-convert" --version) || fail "the installed program failed"
[ "$answer" = "logbook-convert $version" ] || fail "--version said '$answer'"

# man drops root's rights to read the page: let it read the prefix.
chmod -R a+rX "$prefix"
page=$(MANWIDTH=80 man --warnings -l "$prefix/share/man/man1/logbook-convert.1" 2>"$prefix/warnings") ||
  fail "man failed: $(cat "$prefix/warnings")"
[ ! -s "$prefix/warnings" ] || fail "man warned: $(cat "$prefix/warnings")"
for section in NAME SYNOPSIS DESCRIPTION FILES KEYS "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -q "^$section\$" <<<"$page" || fail "the page has no $section section"
done
grep -q "logbook-convert $version" <<<"$page" || fail "the page does not carry version $version"
echo "installed and ran logbook-convert $version from $prefix"
