#!/usr/bin/env bash
# The batch adds nothing measurable to the engine: 20 short clips converted by one
# `reelbatch-cli convert` against 20 `ffmpeg` commands in a shell loop, same encoder and
# settings (MP3 at 192 kbps, the shipped "Audio MP3 - 192 kbps" scenario). Prints the ratio.
#   bench/convert/batch_vs_ffmpeg.sh [build-dir]
set -euo pipefail
build=${1:-build}
cli=$(realpath "$build/src/cli/reelbatch-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export REELBATCH_HOME="$work/home"
mkdir -p "$work/in" "$work/rb" "$work/ff"
for i in $(seq -w 1 20); do
  ffmpeg -v error -f lavfi -i "sine=frequency=$((200 + 10#$i * 20)):sample_rate=44100:duration=20" \
    -ac 2 -c:a pcm_s16le "$work/in/clip$i.wav"
done

now() { date +%s.%N; }
best_rb=999999; best_ff=999999
for round in 1 2 3; do
  rm -f "$work"/rb/* "$work"/ff/*
  t0=$(now)
  "$cli" convert --scenario "Audio MP3 - 192 kbps" --to "$work/rb" --overwrite yes "$work"/in/*.wav > /dev/null
  t1=$(now)
  for f in "$work"/in/*.wav; do
    ffmpeg -v error -y -i "$f" -c:a libmp3lame -b:a 192k "$work/ff/$(basename "${f%.wav}").mp3"
  done
  t2=$(now)
  rb=$(echo "$t1 - $t0" | bc -l); ff=$(echo "$t2 - $t1" | bc -l)
  best_rb=$(echo "if ($rb < $best_rb) $rb else $best_rb" | bc -l)
  best_ff=$(echo "if ($ff < $best_ff) $ff else $best_ff" | bc -l)
done
count=$(ls "$work"/rb/*.mp3 | wc -l)
printf 'converted: reelbatch %d files, ffmpeg %d files\n' "$count" "$(ls "$work"/ff/*.mp3 | wc -l)"
printf 'reelbatch-cli convert: %.2f s   ffmpeg loop: %.2f s   ratio: %.3f (best of 3)\n' \
  "$best_rb" "$best_ff" "$(echo "$best_rb / $best_ff" | bc -l)"
