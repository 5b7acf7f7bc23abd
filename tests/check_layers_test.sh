#!/usr/bin/env bash
# scripts/check-layers against includes planted in a copy of the layers:
# each must fail the check with its own line named, and the copy without them
# must pass.
set -euo pipefail
source_root=$1
copy=$(mktemp -d)
trap 'rm -rf "$copy"' EXIT
cp -r "$source_root"/{core,platform,console,datafiles,converter} "$source_root"/layers.txt "$copy"/
"$source_root"/scripts/check-layers "$copy"

plant() {  # file, include
  printf '#include "%s"\n' "$2" >>"$copy/$1"
}
plant platform/posix/clock.cpp ../../console/screen/screen.h
plant console/screen/text.cpp ../keyboard/keys.h
plant platform/posix/files.cpp platform/windows/wide_text.h
plant console/screen/screen.cpp platform/posix/alsa_speaker.h
plant datafiles/label_file.cpp console/terminal/renderer.h
plant converter/main.cpp ./converter.h
plant core/failure.cpp platform/files.h
plant console/terminal/renderer.cpp platform/os_parts.h
plant datafiles/logbook_file.cpp console/screen/screen.h
plant console/screen/screen.cpp datafiles/logbook_file.h

if findings=$("$source_root"/scripts/check-layers "$copy" 2>&1); then
  echo "the planted includes passed the check" >&2
  exit 1
fi
status=0
for expected in 'platform/posix/clock.cpp:.*"../../console/screen/screen.h" climbs' \
  'console/screen/text.cpp:.*"../keyboard/keys.h" climbs' \
  'platform/posix/files.cpp:.*platform/posix may not include "platform/windows/wide_text.h"' \
  'console/screen/screen.cpp:.*console/screen may not include "platform/posix/alsa_speaker.h"' \
  'datafiles/label_file.cpp:.*datafiles may not include "console/terminal/renderer.h"' \
  'converter/main.cpp:.*"./converter.h" climbs' \
  'core/failure.cpp:.*core may not include "platform/files.h"' \
  'console/terminal/renderer.cpp:.*console/terminal may not include "platform/os_parts.h"' \
  'datafiles/logbook_file.cpp:.*datafiles may not include "console/screen/screen.h"' \
  'console/screen/screen.cpp:.*console/screen may not include "datafiles/logbook_file.h"'; do
  if ! grep -q "$expected" <<<"$findings"; then
    echo "not found: $expected" >&2
    status=1
  fi
done
[[ $(wc -l <<<"$findings") -eq 10 ]] || { echo "unexpected findings: $findings" >&2; status=1; }
exit $status
