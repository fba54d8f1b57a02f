#!/usr/bin/env bash
# Makes the built-in intro: the model phrase spoken by espeak-ng, levelled and padded by sox,
# then encoded as one block.
#   tools/make_intro.sh ENCODER OUTDIR
# writes OUTDIR/intro.lzrw, the block of 16-bit mono 22050 Hz little-endian samples.
set -euo pipefail
encoder=$1
out=$2

phrase="The word is thoroughly. Listen, then say it yourself."
voice=en-gb-x-rp
rate=150
lead=6536        # samples of digital silence before the phrase (0.296 s)
total=96540      # the whole intro, in samples; the phrase must end before 23 * 4096 = 94208
peak_db=-0.841   # peak 29744 of 32767

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

espeak-ng -v "$voice" -s "$rate" -w "$work/spoken.wav" "$phrase"
# Trim espeak's own silence to the first and last non-zero sample, soften the edges against
# clicks, level the peak; no dither, so silence stays digital zero.
sox -D "$work/spoken.wav" -r 22050 -c 1 -b 16 -e signed "$work/trimmed.wav" \
  silence 1 1s 0.004% reverse silence 1 1s 0.004% reverse
sox -D "$work/trimmed.wav" "$work/phrase.wav" fade t 0.01 -0 0.01 gain -n "$peak_db"
phrase_samples=$(soxi -s "$work/phrase.wav")
tail_samples=$((total - lead - phrase_samples))
if [ $((lead + phrase_samples)) -gt 94208 ] || [ "$tail_samples" -lt 2205 ]; then
  echo "the phrase ($phrase_samples samples) is too long for the intro" >&2
  exit 1
fi
sox -D "$work/phrase.wav" -t raw -e signed -b 16 -c 1 -L "$work/intro.pcm" \
  pad "${lead}s" "${tail_samples}s"
"$encoder" "$work/intro.pcm" "$out/intro.lzrw"
echo "intro: \"$phrase\" ($voice, rate $rate): $((total)) samples, phrase in samples" \
  "$lead to $((lead + phrase_samples))"
