#!/usr/bin/env bash
# Times the media engine against the ffmpeg command on the same jobs, with the same encoders,
# settings and thread count, and prints the ratios (engine / ffmpeg) of wall time and peak
# memory; then probing 200 small files in one `reelbatch-cli probe` against one ffprobe per
# file. Not a test: the numbers depend on the machine and on what else runs on it.
#
#   bench/run_media_bench.sh [BUILD_DIR] [RUNS]      (defaults: build, 3 runs, median kept)
set -euo pipefail
cd "$(dirname "$0")/.."
BUILD="${1:-build}"
RUNS="${2:-3}"
ENGINE="$BUILD/bench/media/rb-media-convert"
CLI="$BUILD/src/cli/reelbatch-cli"
THREADS="$(nproc)"
for tool in "$ENGINE" "$CLI"; do
  [ -x "$tool" ] || { echo "missing $tool: build first (cmake --build $BUILD)" >&2; exit 2; }
done
WORK="$(mktemp -d)"
trap 'rm -rf "$WORK"' EXIT

echo "Making the sources in $WORK ..."
ffmpeg -v error -y -f lavfi -i "testsrc2=size=1280x720:rate=25:duration=20" \
  -f lavfi -i "sine=frequency=440:sample_rate=44100:duration=20" -ac 2 \
  -c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 128k "$WORK/hd.mp4"
ffmpeg -v error -y -f lavfi -i "sine=frequency=330:sample_rate=44100:duration=60" -ac 2 "$WORK/sound.wav"

# measure NAME CMD...: runs the command, appends "seconds kilobytes" to $WORK/NAME.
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

# job NAME "ENGINE KEYS" "FFMPEG OUTPUT OPTIONS" SOURCE EXTENSION
job() {
  local name="$1" keys="$2" opts="$3" src="$4" ext="$5"
  rm -f "$WORK/$name.engine" "$WORK/$name.ffmpeg"
  for _ in $(seq "$RUNS"); do # alternate, so that both meet the same background load
    # shellcheck disable=SC2086
    measure "$name.engine" "$ENGINE" -q $keys threads="$THREADS" "$src" "$WORK/out-engine.$ext"
    # shellcheck disable=SC2086
    measure "$name.ffmpeg" ffmpeg -v error -y -threads "$THREADS" -i "$src" -threads "$THREADS" \
      -filter_threads "$THREADS" $opts "$WORK/out-ffmpeg.$ext"
  done
  local ew er fw fr
  ew="$(cut -d' ' -f1 "$WORK/$name.engine" | median)"; er="$(cut -d' ' -f2 "$WORK/$name.engine" | median)"
  fw="$(cut -d' ' -f1 "$WORK/$name.ffmpeg" | median)"; fr="$(cut -d' ' -f2 "$WORK/$name.ffmpeg" | median)"
  printf "%-34s engine %6.2f s %7d KB | ffmpeg %6.2f s %7d KB | time x%.3f  memory x%.3f\n" \
    "$name" "$ew" "$er" "$fw" "$fr" "$(echo "$ew / $fw" | bc -l)" "$(echo "$er / $fr" | bc -l)"
}

echo "Jobs ($RUNS runs each, median; $THREADS threads):"
# AVI at 640x480 (the 16:9 picture letterboxed at 640x360, as the engine keeps its shape):
# MPEG-4 part 2 at the engine's default bitrate for the size (0.14 bit a pixel: 1075200 b/s)
# and MP3 at 128 kbps.
job "hd.mp4 -> AVI 640x480 MPEG-4+MP3" "format=1 res=16" \
  "-vf fps=25,scale=640:360,pad=640:480:0:60:black,setsar=1 -c:v mpeg4 -b:v 1075200 -c:a libmp3lame -b:a 128k -f avi" "$WORK/hd.mp4" avi
# MP4 with the defaults: H.264 at libx264's own constant quality, AAC at 128 kbps.
job "hd.mp4 -> MP4 defaults H.264+AAC" "format=7" \
  "-c:v libx264 -pix_fmt yuv420p -c:a aac -b:a 128k -f mp4" "$WORK/hd.mp4" mp4
job "sound.wav (60 s) -> MP3" "format=12" "-c:a libmp3lame -b:a 128k -f mp3" "$WORK/sound.wav" mp3

echo "Probing 200 small files:"
mkdir -p "$WORK/probe"
ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -f lavfi -i "sine=duration=1" \
  -pix_fmt yuv420p "$WORK/probe/a.mp4"
ffmpeg -v error -y -f lavfi -i "testsrc=size=160x120:rate=25:duration=1" -f lavfi -i "sine=duration=1" \
  -c:v mpeg4 -c:a libmp3lame "$WORK/probe/b.avi"
ffmpeg -v error -y -f lavfi -i "sine=duration=1" "$WORK/probe/c.mp3"
ffmpeg -v error -y -f lavfi -i "sine=duration=1" "$WORK/probe/d.wav"
for i in $(seq 1 50); do
  for f in a.mp4 b.avi c.mp3 d.wav; do cp "$WORK/probe/$f" "$WORK/probe/$i-$f"; done
done
rm "$WORK/probe/a.mp4" "$WORK/probe/b.avi" "$WORK/probe/c.mp3" "$WORK/probe/d.wav"
FILES=("$WORK"/probe/*)
echo "${#FILES[@]} files"
cat > "$WORK/ffprobe-each.sh" <<'EOF'
#!/usr/bin/env bash
for f in "$@"; do ffprobe -v error -show_format -show_streams "$f" >/dev/null; done
EOF
chmod +x "$WORK/ffprobe-each.sh"
rm -f "$WORK/probe.cli" "$WORK/probe.ffprobe"
for _ in $(seq "$RUNS"); do
  measure probe.cli "$CLI" probe "${FILES[@]}"
  measure probe.ffprobe "$WORK/ffprobe-each.sh" "${FILES[@]}"
done
cw="$(cut -d' ' -f1 "$WORK/probe.cli" | median)"
fw="$(cut -d' ' -f1 "$WORK/probe.ffprobe" | median)"
printf "%-34s cli %6.2f s | ffprobe per file %6.2f s | time x%.3f\n" "probe 200 files" "$cw" "$fw" \
  "$(echo "$cw / $fw" | bc -l)"
