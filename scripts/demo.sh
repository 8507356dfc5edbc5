#!/usr/bin/env bash
# The demo: sets up a fresh Debian 12 machine, builds Tovrask and
# tovrask-render, then splits a real recording (a tabla loop from the Debian
# package sonic-pi-samples) into its deterministic and stochastic parts with
# each method, through the long- and the short-frame library, and draws a
# spectrogram of the input and of every stem with sox.
#
#   bash scripts/demo.sh [OUT_FOLDER]     (default: out/demo)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
out=${1:-"$root/out/demo"}

bash "$root/scripts/setup.sh"
bash "$root/scripts/build.sh" "$root/build"

render="$root/build/bin/tovrask-render"
recording=/usr/share/sonic-pi/samples/loop_tabla.flac
[ -r "$recording" ] || { echo "demo: $recording is missing (Debian package sonic-pi-samples)" >&2; exit 1; }

rm -rf "$out"
mkdir -p "$out"

# One spectrogram: the channels mixed to one, up to 11 kHz where the tabla's
# partials and strokes are, 90 dB of range.
draw() {  # draw SOUND PICTURE TITLE
  sox "$1" -n remix - rate 22050 spectrogram -x 1000 -y 360 -z 90 -t "$3" -o "$2"
}

draw "$recording" "$out/input.png" "loop_tabla.flac (input)"

# Settings for each method at its best. Fixed thresholds (Level Sense off)
# with the multiplier at 10, hard removal, and a Hann window on the input of
# two overlapping frame streams, whose sum gives the original back.
common=(--set "Level Sense=Off" --set "Thresh Mult=1" --set "Ratio=Hard" --set "Overlap=(2) ip")
# Fourier with long frames: fine frequency resolution keeps each partial of
# the drum in one bin, so the partials stand far above the strokes' noise.
fourier=(--set Method=Fourier --set "D Threshold=0.01" --set "S Threshold=0.01")
# Combined with long frames: sinusoidal peaks picked from a finely resolved
# spectrum, the rest split again by a Daubechies-4 wavelet.
combined=(--set Method=Combined --set Wavelet=Daub --set-text "Param 1=4" --set Scale=1
          --set "D Threshold=0.03" --set "S Threshold=0.03")
# Wavelet with short frames: good timing, so the strokes' attacks stay sharp
# in the deterministic part and the decays and noise floor go to the other.
wavelet=(--set Method=Wavelet --set Wavelet=Daub --set-text "Param 1=4" --set Scale=1
         --set "D Threshold=0.01" --set "S Threshold=0.01")

run() {  # run NAME LIBRARY SETTINGS...
  local name=$1 library=$2
  shift 2
  mkdir -p "$out/$name"
  "$render" --stems "${common[@]}" "$@" "$library" "$recording" "$out/$name/" > /dev/null
  for stem in deterministic stochastic original; do
    draw "$out/$name/loop_tabla-$stem.flac" "$out/$name/$stem.png" "$name: $stem"
  done
}

run fourier-4096 "$root/build/vst/Tovrask-4096.so" "${fourier[@]}"
run combined-4096 "$root/build/vst/Tovrask-4096.so" "${combined[@]}"
run wavelet-1024 "$root/build/vst/Tovrask-1024.so" "${wavelet[@]}"

# The README's picture: input, deterministic and stochastic part side by side
# in one spectrogram, split with the best-measured preset.
side=$out/side-by-side
mkdir -p "$side"
"$render" -q --stems --preset combined-tonal-4096 "$root/build/vst/Tovrask-4096.so" \
  "$recording" "$side/" > /dev/null 2>&1
sox -n -r 44100 -c 2 "$side/gap.wav" trim 0 0.25
parts=()
for sound in "$recording" "$side/loop_tabla-deterministic.flac" "$side/loop_tabla-stochastic.flac"; do
  parts+=("$side/part-${#parts[@]}.wav")
  sox "$sound" -r 44100 -c 2 "${parts[-1]}" trim 0 3.5
  parts+=("$side/gap.wav")
done
unset 'parts[${#parts[@]}-1]'
sox "${parts[@]}" "$side/all.wav"
draw "$side/all.wav" "$out/side-by-side.png" \
  "loop_tabla.flac: input | deterministic | stochastic (preset combined-tonal-4096)"

echo
echo "Input, deterministic and stochastic side by side: $out/side-by-side.png"
echo "Input spectrogram:  $out/input.png"
for name in fourier-4096 combined-4096 wavelet-1024; do
  echo "$name:"
  for stem in deterministic stochastic original; do
    echo "  $out/$name/loop_tabla-$stem.flac   $out/$name/$stem.png"
  done
done
echo
echo "Listen with e.g.: play $out/fourier-4096/loop_tabla-stochastic.flac"
