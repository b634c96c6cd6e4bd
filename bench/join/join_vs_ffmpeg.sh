#!/usr/bin/env bash
# A whole join of five 10-second clips (bridging, joining, converting) by `reelbatch-cli join`
# against one `ffmpeg` command that re-encodes the same clips with the concat filter into the
# same destination format (MPEG-4 part 2 in AVI with MP3, as "Video AVI - Audio Video
# Interleave (DIVX)" makes). Prints the ratio, best of 3.
#   bench/join/join_vs_ffmpeg.sh [build-dir]
set -euo pipefail
build=${1:-build}
cli=$(realpath "$build/src/cli/reelbatch-cli")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export REELBATCH_HOME="$work/home"
mkdir -p "$work/in" "$work/rb" "$work/ff"
for i in 1 2 3 4 5; do
  ffmpeg -v error -f lavfi -i "testsrc=size=640x360:rate=25:duration=10" \
    -f lavfi -i "sine=frequency=$((200 + i * 100)):sample_rate=48000:duration=10" \
    -c:v libx264 -preset veryfast -c:a aac -shortest "$work/in/clip$i.mp4"
done
inputs=(); filter=""
for i in 1 2 3 4 5; do inputs+=(-i "$work/in/clip$i.mp4"); filter+="[$((i-1)):v][$((i-1)):a]"; done
filter+="concat=n=5:v=1:a=1[v][a]"

now() { date +%s.%N; }
best_rb=999999; best_ff=999999
for round in 1 2 3; do
  rm -rf "$work"/rb/* "$work"/ff/*
  t0=$(now)
  "$cli" join --scenario "Video AVI - Audio Video Interleave (DIVX)" --to "$work/rb" --name joined.avi \
    --overwrite yes "$work"/in/clip*.mp4 > /dev/null
  t1=$(now)
  ffmpeg -v error -y "${inputs[@]}" -filter_complex "$filter" -map "[v]" -map "[a]" \
    -c:v mpeg4 -vtag DIVX -c:a libmp3lame "$work/ff/joined.avi"
  t2=$(now)
  rb=$(echo "$t1 - $t0" | bc -l); ff=$(echo "$t2 - $t1" | bc -l)
  best_rb=$(echo "if ($rb < $best_rb) $rb else $best_rb" | bc -l)
  best_ff=$(echo "if ($ff < $best_ff) $ff else $best_ff" | bc -l)
done
printf 'durations: reelbatch %s s, ffmpeg %s s\n' \
  "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/rb/joined.avi")" \
  "$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/ff/joined.avi")"
printf 'reelbatch-cli join: %.2f s   ffmpeg concat: %.2f s   ratio: %.2f (best of 3)\n' \
  "$best_rb" "$best_ff" "$(echo "$best_rb / $best_ff" | bc -l)"
