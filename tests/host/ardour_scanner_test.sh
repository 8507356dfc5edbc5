#!/usr/bin/env bash
# Ardour's plug-in scanner must accept each library as a stereo effect with
# replacing processing.
set -euo pipefail
scanner=/usr/lib/ardour7/ardour-vst-scanner
[ -x "$scanner" ] || { echo "Ardour's scanner is not installed ($scanner)"; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CACHE_HOME="$work/cache" XDG_CONFIG_HOME="$work/config" HOME="$work"
status=0
for library in "$@"; do
  name=$(basename "$library" .so)
  output=$(LD_LIBRARY_PATH=/usr/lib/ardour7 timeout 120 "$scanner" -f -v "$library" 2>&1) || {
    echo "$output"; echo "scanner failed on $library"; status=1; continue; }
  info=$(grep '<VST2Info' <<<"$output" || true)
  for expected in "name=\"$name\"" 'n_inputs="2"' 'n_outputs="2"' 'can_process_replace="1"' \
                  'is_instrument="0"' 'has_editor="0"'; do
    if ! grep -qF "$expected" <<<"$info"; then
      echo "$output"
      echo "$library: the scanner did not report $expected"
      status=1
    fi
  done
  [ $status -eq 0 ] && echo "$library: $info"
done
exit $status
