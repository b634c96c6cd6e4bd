#!/usr/bin/env bash
# A batch of sound files: 20 files of 30 s converted to MP3 by one `reelbatch-cli convert`
# (items converted at once: Auto, one on every core for a sound format) against the same 20
# `ffmpeg` commands one after the other, and against them run two at a time with `xargs -P 2`;
# same encoder and settings (MP3 at 192 kbps, the shipped "Audio MP3 - 192 kbps" scenario).
# Prints the times and the ratios, best of 3.
#   bench/convert/batch_vs_ffmpeg.sh [build-dir]
set -euo pipefail
build=${1:-build}
cli=$(realpath "$build/src/cli/reelbatch-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export REELBATCH_HOME="$work/home"
mkdir -p "$work/in" "$work/rb" "$work/ff" "$work/fx"
for i in $(seq -w 1 20); do
  ffmpeg -v error -f lavfi -i "sine=frequency=$((200 + 10#$i * 20)):sample_rate=44100:duration=30" \
    -ac 2 -c:a pcm_s16le "$work/in/clip$i.wav"
done
cat > "$work/one.sh" <<'ONE'
#!/bin/sh
# one.sh SOURCE FOLDER: one ffmpeg command, as the loop and xargs run it
exec ffmpeg -v error -y -i "$1" -c:a libmp3lame -b:a 192k "$2/$(basename "${1%.wav}").mp3"
ONE
chmod +x "$work/one.sh"

now() { date +%s.%N; }
best() { echo "if ($1 < $2) $1 else $2" | bc -l; }
best_rb=999999; best_ff=999999; best_fx=999999
for round in 1 2 3; do
  rm -f "$work"/rb/* "$work"/ff/* "$work"/fx/*
  t0=$(now)
  "$cli" convert --scenario "Audio MP3 - 192 kbps" --to "$work/rb" --overwrite yes "$work"/in/*.wav > /dev/null
  t1=$(now)
  for f in "$work"/in/*.wav; do "$work/one.sh" "$f" "$work/ff"; done
  t2=$(now)
  printf '%s\0' "$work"/in/*.wav | xargs -0 -P 2 -I{} "$work/one.sh" {} "$work/fx"
  t3=$(now)
  best_rb=$(best "$(echo "$t1 - $t0" | bc -l)" "$best_rb")
  best_ff=$(best "$(echo "$t2 - $t1" | bc -l)" "$best_ff")
  best_fx=$(best "$(echo "$t3 - $t2" | bc -l)" "$best_fx")
done
printf 'converted: reelbatch %d files, ffmpeg loop %d, xargs -P 2 %d (%d cores)\n' "$(ls "$work"/rb/*.mp3 | wc -l)" \
  "$(ls "$work"/ff/*.mp3 | wc -l)" "$(ls "$work"/fx/*.mp3 | wc -l)" "$(nproc)"
printf 'reelbatch-cli convert: %.2f s   ffmpeg loop: %.2f s   ffmpeg xargs -P 2: %.2f s\n' "$best_rb" "$best_ff" "$best_fx"
printf 'ratio to the loop: %.3f   ratio to xargs -P 2: %.3f   (best of 3)\n' \
  "$(echo "$best_rb / $best_ff" | bc -l)" "$(echo "$best_rb / $best_fx" | bc -l)"
