#!/usr/bin/env bash
# `cmake --install` into a temporary prefix: the tool, both libraries in
# lib/lxvst, the manual page and the bash completion land in place, and the
# installed tool finds the installed libraries by name with no search path set.
set -euo pipefail
build=$1
prefix=$(mktemp -d /tmp/tovrask-install-XXXXXX)
trap 'rm -rf "$prefix"' EXIT

cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/tovrask-render lib/lxvst/Tovrask-4096.so lib/lxvst/Tovrask-1024.so \
            share/man/man1/tovrask-render.1 share/bash-completion/completions/tovrask-render; do
  [ -f "$prefix/$file" ] || { echo "not installed: $file"; exit 1; }
done

tool=$prefix/bin/tovrask-render
clean=(env -u LXVST_PATH -u VST_PATH HOME="$prefix/home")
"${clean[@]}" "$tool" --list Tovrask-4096 | sed -n 1p | grep "effect Qlm4, 2 in, 2 out" >/dev/null
"${clean[@]}" "$tool" --list --json Tovrask-1024 | grep '"id": "Qlmz"' >/dev/null

cd "$prefix"
sox -n -r 44100 -c 2 -b 16 in.wav synth 0.5 sine 440 sine 660
"${clean[@]}" "$tool" -q --stems --preset combined-tonal-1024 Tovrask-1024 in.wav stems/ >/dev/null
[ -f stems/in-deterministic.wav ] && [ -f stems/in-stochastic.wav ]

# The manual page is well-formed roff, and the completion defines itself.
head -1 share/man/man1/tovrask-render.1 | grep '^\.TH TOVRASK-RENDER 1' >/dev/null
if command -v groff >/dev/null; then
  groff -man -Tutf8 -ww share/man/man1/tovrask-render.1 >/dev/null
fi
bash -c "source share/bash-completion/completions/tovrask-render && complete -p tovrask-render" \
  | grep _tovrask_render >/dev/null
PATH=$prefix/bin:$PATH bash -c "source share/bash-completion/completions/tovrask-render
  COMP_WORDS=(tovrask-render --preset comb); COMP_CWORD=2; _tovrask_render
  printf '%s\n' \"\${COMPREPLY[@]}\"" | grep '^combined-tonal-4096$' >/dev/null
echo "installed and ran from $prefix"
