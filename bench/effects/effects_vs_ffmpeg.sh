#!/usr/bin/env bash
# Times converting an effects script through the engine against the ffmpeg command with the
# equivalent filter chain, same encoders, settings and thread count, and prints the ratio
# (engine / ffmpeg) of wall time and peak memory. Not a test: the numbers depend on the
# machine and on what else runs on it.
#
#   bench/effects/effects_vs_ffmpeg.sh [BUILD_DIR] [RUNS]      (defaults: build, 3 runs, median kept)
set -euo pipefail
cd "$(dirname "$0")/../.."
BUILD="${1:-build}"
RUNS="${2:-3}"
ENGINE="$BUILD/bench/media/rb-media-convert"
THREADS="$(nproc)"
[ -x "$ENGINE" ] || { echo "missing $ENGINE: build first (cmake --build $BUILD)" >&2; exit 2; }
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

echo "Making the source in $WORK ..."
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=20" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" -ac 2 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 128k "$WORK/hd.mp4"
# The script as the effects window writes it: turned upright, cropped, faded in over 25 frames.
printf '#The files:\r\nFile1 = Directshowsource("%s")\r\nvideoclip = File1\r\n\r\n#The effects:\r\nvideoclip = TurnLeft (videoclip)\r\nvideoclip = Crop (videoclip, 40, 100, 640, 1080)\r\nvideoclip = FadeIn (videoclip, 25, color=0, fps=24.0)\r\n\r\n#Return the results:\r\nreturn videoclip\r\n' \
  "$WORK/hd.mp4" > "$WORK/effects.avs"

measure() {
  local name="$1"; shift
  /usr/bin/time -v -o "$WORK/time.txt" "$@" >/dev/null 2>&1 || { echo "failed: $*" >&2; cat "$WORK/time.txt" >&2; exit 1; }
  local wall rss
  wall="$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$WORK/time.txt" |
    awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')"
  rss="$(awk -F': ' '/Maximum resident set size/ {print $2}' "$WORK/time.txt")"
  echo "$wall $rss" >> "$WORK/$name"
}
median() { sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

# The same picture and sound: the fade adds one black frame (40 ms) before the clip, and the
# sound waits that long and fades in with it.
VF="fps=25,transpose=cclock,crop=640:1080:40:100:exact=1,tpad=start=1:color=black,fade=t=in:nb_frames=26"
AF="adelay=40:all=1,afade=t=in:d=1.04"
for _ in $(seq "$RUNS"); do # alternate, so that both meet the same background load
  measure engine "$ENGINE" -q format=7 threads="$THREADS" "$WORK/effects.avs" "$WORK/out-engine.mp4"
  measure ffmpeg ffmpeg -v error -y -threads "$THREADS" -i "$WORK/hd.mp4" -threads "$THREADS" \
    -filter_threads "$THREADS" -vf "$VF" -af "$AF" -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 128k -f mp4 \
    "$WORK/out-ffmpeg.mp4"
done
ew="$(cut -d' ' -f1 "$WORK/engine" | median)"; er="$(cut -d' ' -f2 "$WORK/engine" | median)"
fw="$(cut -d' ' -f1 "$WORK/ffmpeg" | median)"; fr="$(cut -d' ' -f2 "$WORK/ffmpeg" | median)"
printf "%-40s engine %6.2f s %7d KB | ffmpeg %6.2f s %7d KB | time x%.3f  memory x%.3f\n" \
  "effects.avs (TurnLeft, Crop, FadeIn) -> MP4" "$ew" "$er" "$fw" "$fr" "$(echo "$ew / $fw" | bc -l)" \
  "$(echo "$er / $fr" | bc -l)"
for f in engine ffmpeg; do
  echo "  $f: $(ffprobe -v error -select_streams v -show_entries stream=width,height,nb_frames -of csv=p=0 "$WORK/out-$f.mp4")"
done
