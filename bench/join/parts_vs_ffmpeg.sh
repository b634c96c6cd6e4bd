#!/usr/bin/env bash
# One MPEG-TS recording cut into ten parts of PART_MB MiB with `split -b`, joined into MP4 by
# `reelbatch-cli join` with "Video MP4 - Phones and Tablets" (with --as-one where the join
# offers it), against `cat part* | ffmpeg -i - ...` with that scenario's encoders and settings.
# Prints, one line a figure: the cores, the best wall time of ROUNDS runs of each, the highest
# peak memory (max RSS from GNU time, the largest process of the pipe for the peer), the ratios
# join / ffmpeg, and the durations of the recording and of the two MP4 files.
#   bench/join/parts_vs_ffmpeg.sh [build-dir]       PART_MB=100, ROUNDS=1 by default
set -euo pipefail
build=${1:-build}
part_mb=${PART_MB:-100}
rounds=${ROUNDS:-1}
cli=$(realpath "$build/src/cli/reelbatch-cli")
[ -x "$cli" ] || { echo "missing $cli: build reelbatch-cli first" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "GNU time (/usr/bin/time) is needed for the peak memory" >&2; exit 2; }
scenario="Video MP4 - Phones and Tablets"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export REELBATCH_HOME="$work/home"
mkdir -p "$work/parts" "$work/rb" "$work/ff"

# The recording: 1024x576 at 25 fps, MPEG-2 at a constant 20 Mbit/s (stuffed where the test
# picture needs less) and MP2 at 192 kbit/s, stereo 48 kHz, in MPEG-TS: about 20.6 Mbit/s in
# all, so the default 1000 MiB last about 410 s (5 MiB, about 2 s a MiB: 20 s). It is made a
# little longer than ten parts, stopped by size, and cut to whole 188-byte packets below
# 10 x PART_MB MiB, so that `split -b` leaves ten parts, the last a few bytes short.
# Its last picture is cut short, as a recording's end often is, and decoders may say so.
total=$((10 * part_mb * 1048576 / 188 * 188))
seconds=$(( (10 * part_mb * 1048576 * 8 / 20000000 + 1) * 11 / 10 + 2 ))
echo "Making a recording of $((10 * part_mb)) MiB (up to $seconds s) in $work ..." >&2
ffmpeg -v error -f lavfi -i "testsrc2=size=1024x576:rate=25" \
  -f lavfi -i "sine=frequency=440:sample_rate=48000" -t "$seconds" -fs $((total + 1048576)) \
  -c:v mpeg2video -b:v 20M -minrate 20M -maxrate 20M -bufsize 4M -g 12 \
  -c:a mp2 -b:a 192k -ac 2 -f mpegts "$work/recording.ts"
made=$(stat -c %s "$work/recording.ts")
[ "$made" -ge "$total" ] || { echo "the recording has $made bytes, fewer than $total" >&2; exit 1; }
truncate -s "$total" "$work/recording.ts"
rec_d=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$work/recording.ts")
split -b "${part_mb}M" -d --additional-suffix=.ts "$work/recording.ts" "$work/parts/part"
rm "$work/recording.ts"
parts=("$work"/parts/part*)
[ "${#parts[@]}" -eq 10 ] || { echo "split made ${#parts[@]} parts, not 10" >&2; exit 1; }

as_one=()
help=$("$cli" join --help 2>&1 || true)
case "$help" in *--as-one*) as_one=(--as-one) ;; esac

# The scenario's settings as the engine turns them into libav's: MPEG-4 part 2 Simple Profile
# without B-frames at 600 kbit/s (at most 1200, buffer 1200 kbit; level 4 for 480x272 at 25
# fps), the picture fitted to 480x272 shown at 16:9 (pixels 136:135) at 25 fps; AAC-LC at
# 128 kbit/s, 44.1 kHz stereo.
peer_options="-vf fps=25,scale=480:272,setsar=r=136/135:max=65535,format=yuv420p \
  -c:v mpeg4 -profile:v 0 -bf 0 -level 4 -b:v 600k -maxrate 1200k -bufsize 1200k \
  -c:a aac -b:a 128k -ar 44100 -ac 2 -f mp4"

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

for _ in $(seq "$rounds"); do
  rm -rf "$work"/rb/* "$work"/ff/*
  measure rb "$cli" join --scenario "$scenario" "${as_one[@]}" --to "$work/rb" --name joined.mp4 \
    --overwrite yes "${parts[@]}"
  # shellcheck disable=SC2016 # expanded by the inner shell
  measure ff bash -c 'set -o pipefail; cat "$1"/part* | ffmpeg -v error -y -i - $2 "$3"' \
    peer "$work/parts" "$peer_options" "$work/ff/joined.mp4"
done
rb_t=$(cut -d' ' -f1 "$work/rb.times" | smallest); ff_t=$(cut -d' ' -f1 "$work/ff.times" | smallest)
rb_m=$(cut -d' ' -f2 "$work/rb.times" | largest); ff_m=$(cut -d' ' -f2 "$work/ff.times" | largest)
duration() { ffprobe -v error -show_entries format=duration -of csv=p=0 "$1"; }

printf 'cores: %s\n' "$(nproc)"
printf 'parts: 10 of %d MiB, join %s\n' "$part_mb" "${as_one[*]:-without --as-one}"
printf 'wall time, best of %d: reelbatch-cli join %.2f s, cat | ffmpeg %.2f s, ratio %.2f\n' \
  "$rounds" "$rb_t" "$ff_t" "$(ratio "$rb_t" "$ff_t")"
printf 'peak memory, highest of %d: reelbatch-cli join %d KB, cat | ffmpeg %d KB, ratio %.2f\n' \
  "$rounds" "$rb_m" "$ff_m" "$(ratio "$rb_m" "$ff_m")"
printf 'durations: recording %s s, reelbatch %s s, ffmpeg %s s\n' \
  "$rec_d" "$(duration "$work/rb/joined.mp4")" "$(duration "$work/ff/joined.mp4")"
