#!/usr/bin/env bash
# The sound-file reader beside the converters it is measured against, on 10 s of speech at
# 44100 Hz stereo as WAV, FLAC and MP3:
#   (a) the reader: decode, mono mix, resampling to 22050 Hz, 16-bit (soundfile_bench FILE 1);
#   (b) sndfile-convert to a 16-bit WAV: libsndfile's own decode, no mix, no resampling;
#   (c) sox FILE -r 22050 -c 1 -b 16 out.wav: the same conversion as the reader's.
# Each is a whole process, run in turns (a b c, then c b a) ROUNDS times; it prints the median
# wall time of each and the ratios a/b and a/c, then the reader's own time for one read inside
# a running process (what the GUI thread would spend). Not a test: it prints figures.
#
#   bench/soundfile/figures.sh [BUILD_DIR]      (default: build; needs the benchmarks built)
set -euo pipefail

build=${1:-build}
bench="$build/bench/soundfile/soundfile_bench"
rounds=${ROUNDS:-15}
[ -x "$bench" ] || {
  echo "figures.sh: no $bench (build with ORLENVO_BUILD_BENCHMARKS=ON)" >&2
  exit 2
}
for tool in espeak-ng sox flac lame sndfile-convert; do
  command -v "$tool" >/dev/null || {
    echo "figures.sh: $tool is missing (scripts/deps.sh installs it)" >&2
    exit 2
  }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/orlenvo-soundfile-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

espeak-ng -w "$work/speech.wav" \
  "Rirav practises the long vowels of a short phrase, slowly and then quickly, once more."
sox "$work/speech.wav" -r 44100 -c 2 -b 16 "$work/ten.wav" repeat 3 trim 0 10
flac --silent -o "$work/ten.flac" "$work/ten.wav"
lame --quiet "$work/ten.wav" "$work/ten.mp3"

# Wall time of one command, in microseconds; its output is dropped, a failure stops the run.
micros() {
  local start end
  start=$(date +%s%N)
  "$@" >/dev/null 2>"$work/stderr" || {
    echo "figures.sh: failed: $* ($(cat "$work/stderr"))" >&2
    exit 1
  }
  end=$(date +%s%N)
  echo $(((end - start) / 1000))
}
median() { sort -n | awk '{v[NR]=$1} END {print (NR%2 ? v[(NR+1)/2] : (v[NR/2]+v[NR/2+1])/2)}'; }
ms() { awk -v u="$1" 'BEGIN {printf "%.1f", u / 1000}'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN {printf "%.2f", a / b}'; }

echo "# 10 s, 44100 Hz stereo; median process wall time of $rounds rounds, in ms"
printf '%-5s %9s %16s %8s %12s %12s\n' file reader sndfile-convert sox reader/sfc reader/sox
for kind in wav flac mp3; do
  file="$work/ten.$kind"
  reader=() sfc=() sx=()
  run_a() { reader+=("$(micros "$bench" "$file" 1)"); }
  run_b() { sfc+=("$(micros sndfile-convert -pcm16 "$file" "$work/sfc.wav")"); }
  run_c() { sx+=("$(micros sox "$file" -r 22050 -c 1 -b 16 "$work/sox.wav")"); }
  for round in $(seq "$rounds"); do
    if ((round % 2)); then
      run_a; run_b; run_c
    else
      run_c; run_b; run_a
    fi
  done
  a=$(printf '%s\n' "${reader[@]}" | median)
  b=$(printf '%s\n' "${sfc[@]}" | median)
  c=$(printf '%s\n' "${sx[@]}" | median)
  printf '%-5s %9s %16s %8s %12s %12s\n' "$kind" "$(ms "$a")" "$(ms "$b")" "$(ms "$c")" \
    "$(ratio "$a" "$b")" "$(ratio "$a" "$c")"
done

echo "# one read inside a running process (the GUI thread's cost), median of 21"
for kind in wav flac mp3; do
  printf '%-5s %s\n' "$kind" "$("$bench" "$work/ten.$kind" 21)"
done
