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
for file in bin/logbook-convert share/man/man1/logbook-convert.1.gz \
  share/doc/logbook-convert/README.md share/doc/logbook-convert/changelog.gz \
  share/doc/logbook-convert/LICENSE share/doc/logbook-convert/copyright; do
  [ -f "$prefix/$file" ] || fail "$file was not installed"
done

answer=$("$prefix/bin/logbook-convert" --version) || fail "the installed program failed"
[ "$answer" = "logbook-convert $version" ] || fail "--version said '$answer'"

# man drops root's rights to read the page: let it read the prefix.
chmod -R a+rX "$prefix"
page=$(MANWIDTH=80 man --warnings --no-hyphenation -l "$prefix/share/man/man1/logbook-convert.1.gz" 2>"$prefix/warnings") ||
  fail "man failed: $(cat "$prefix/warnings")"
[ ! -s "$prefix/warnings" ] || fail "man warned: $(cat "$prefix/warnings")"
for section in NAME SYNOPSIS DESCRIPTION FILES KEYS "EXIT STATUS" ENVIRONMENT EXAMPLES; do
  grep -q "^$section\$" <<<"$page" || fail "the page has no $section section"
done
grep -q "logbook-convert $version" <<<"$page" || fail "the page does not carry version $version"
# Every option that --help lists is told of on the page, read as one line.
flat=$(tr -s ' \n' '  ' <<<"$page")
options=$("$prefix/bin/logbook-convert" --help | grep -oE '^ +(-[a-z], )?--[a-z]+' | grep -oE -- '-+[a-z]+')
[ "$(wc -l <<<"$options")" -ge 4 ] || fail "--help lists too few options: $options"
for option in $options; do
  grep -qE -- "(^|[^-a-z])$option([^-a-z]|\$)" <<<"$flat" || fail "the page does not tell of $option"
done
# The page's own words for what changed lately.
for needed in "window title" "change nothing" "false" "--check"; do
  grep -qF -- "$needed" <<<"$flat" || fail "the page does not tell of $needed"
done
echo "installed and ran logbook-convert $version from $prefix"
