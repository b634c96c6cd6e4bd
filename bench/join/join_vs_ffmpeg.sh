#!/usr/bin/env bash
# A whole join of five 10-second 640x360 clips by `reelbatch-cli join` into "Video AVI - Audio
# Video Interleave (DIVX)" against one `ffmpeg` command that re-encodes the same clips with the
# concat filter into the same destination format, with that scenario's encoders and settings
# (MPEG-4 part 2 tagged DIVX at 1500 kbit/s in AVI, MP3 at 128 kbit/s, 44.1 kHz stereo).
# Prints, one line a figure: the cores, the best wall time of ROUNDS runs of each, the highest
# peak memory (max RSS from GNU time), the ratios join / ffmpeg, the joined files' durations,
# picture sizes and frame counts, and the average PSNR of each against the five sources joined
# losslessly.
#   bench/join/join_vs_ffmpeg.sh [build-dir]        ROUNDS=3 by default
set -euo pipefail
build=${1:-build}
rounds=${ROUNDS:-3}
cli=$(realpath "$build/src/cli/reelbatch-cli")
[ -x "$cli" ] || { echo "missing $cli: build reelbatch-cli first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 2; }
scenario="Video AVI - Audio Video Interleave (DIVX)"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export REELBATCH_HOME="$work/home"
mkdir -p "$work/in" "$work/rb" "$work/ff"
for i in 1 2 3 4 5; do
  ffmpeg -v error -f lavfi -i "testsrc=size=640x360:rate=25:duration=10" \
    -f lavfi -i "sine=frequency=$((200 + i * 100)):sample_rate=48000:duration=10" \
    -c:v libx264 -preset veryfast -c:a aac -shortest "$work/in/clip$i.mp4"
done
inputs=(); filter=""; vfilter=""
for i in 1 2 3 4 5; do
  inputs+=(-i "$work/in/clip$i.mp4")
  filter+="[$((i-1)):v][$((i-1)):a]"; vfilter+="[$((i-1)):v]"
done
filter+="concat=n=5:v=1:a=1[v][a]"; vfilter+="concat=n=5:v=1:a=0[v]"
# The pictures the outputs are measured against: the five clips one after the other, lossless.
ffmpeg -v error "${inputs[@]}" -filter_complex "$vfilter" -map "[v]" -c:v ffv1 "$work/reference.nut"

# measure NAME CMD...: runs the command, appends "seconds kilobytes" to $work/NAME.times.
measure() {
  local name=$1; shift
  /usr/bin/time -f '%e %M' -o "$work/time.txt" "$@" > /dev/null ||
    { echo "failed: $*" >&2; cat "$work/time.txt" >&2; exit 1; }
  tail -n 1 "$work/time.txt" >> "$work/$name.times"
}
smallest() { sort -g | head -n 1; }
largest() { sort -g | tail -n 1; }
ratio() { echo "scale=4; $1 / $2" | bc -l; }

for _ in $(seq "$rounds"); do # one after the other, so that both meet the same background load
  rm -rf "$work"/rb/* "$work"/ff/*
  measure rb "$cli" join --scenario "$scenario" --to "$work/rb" --name joined.avi \
    --overwrite yes "$work"/in/clip*.mp4
  measure ff ffmpeg -v error -y "${inputs[@]}" -filter_complex "$filter" -map "[v]" -map "[a]" \
    -c:v mpeg4 -vtag DIVX -b:v 1500k -c:a libmp3lame -b:a 128k -ar 44100 -ac 2 "$work/ff/joined.avi"
done
rb_t=$(cut -d' ' -f1 "$work/rb.times" | smallest); ff_t=$(cut -d' ' -f1 "$work/ff.times" | smallest)
rb_m=$(cut -d' ' -f2 "$work/rb.times" | largest); ff_m=$(cut -d' ' -f2 "$work/ff.times" | largest)

duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }
size() { ffprobe -v error -select_streams v:0 -show_entries stream=width,height -of csv=s=x:p=0 "$1"; }
frames() {
  ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 "$1"
}
# psnr OUTPUT: the average PSNR of OUTPUT's pictures against the reference scaled to its size.
psnr() {
  local wh
  wh=$(size "$1" | tr x :)
  ffmpeg -nostats -hide_banner -i "$1" -i "$work/reference.nut" \
    -lavfi "[1:v]scale=${wh}[r];[0:v][r]psnr" -an -f null - 2>&1 |
    sed -n 's/.*PSNR .*average:\([^ ]*\).*/\1/p' | tail -n 1
}
rb_out="$work/rb/joined.avi"; ff_out="$work/ff/joined.avi"
rb_f=$(frames "$rb_out"); ff_f=$(frames "$ff_out"); ref_f=$(frames "$work/reference.nut")
note=""
[ "$rb_f" = "$ff_f" ] && [ "$rb_f" = "$ref_f" ] || note="   frame counts differ"

printf 'cores: %s\n' "$(nproc)"
printf 'wall time, best of %d: reelbatch-cli join %.2f s, ffmpeg concat %.2f s, ratio %.2f\n' \
  "$rounds" "$rb_t" "$ff_t" "$(ratio "$rb_t" "$ff_t")"
printf 'peak memory, highest of %d: reelbatch-cli join %d KB, ffmpeg concat %d KB, ratio %.2f\n' \
  "$rounds" "$rb_m" "$ff_m" "$(ratio "$rb_m" "$ff_m")"
printf 'durations: reelbatch %s s, ffmpeg %s s\n' "$(duration "$rb_out")" "$(duration "$ff_out")"
printf 'picture sizes: reelbatch %s, ffmpeg %s, sources %s\n' \
  "$(size "$rb_out")" "$(size "$ff_out")" "$(size "$work/reference.nut")"
printf 'frames: reelbatch %s, ffmpeg %s, sources %s%s\n' "$rb_f" "$ff_f" "$ref_f" "$note"
printf 'PSNR average against the sources: reelbatch %s dB, ffmpeg %s dB\n' \
  "$(psnr "$rb_out")" "$(psnr "$ff_out")"
