#!/usr/bin/env bash
# The recording made to be shared: a clip of the show's busiest scene (the tunnel) recorded as make record
# does (the default quality, share) stays within the whole show's budget (100 MB, about 4 Mbit/s on
# average for a show of three minutes; this scene and a clip's first picture above it), and each of its
# pictures stays close to the same clip's at --quality small (within 2.5 dB of PSNR against the show's own
# picture: a blurred or blocky default would be far below). The whole show's figures: bench/recording-size.
# Arguments: the tonvex binary (the show's data is in data/ beside it).
tonvex=$1
capture=$(dirname "$tonvex")/tonvex-capture
data=$(dirname "$tonvex")/data
source "$(dirname "$0")/lib.bash"
[[ -f "$data/tonvex.xm" ]] || fail "no show data in $data"
command -v ffmpeg >/dev/null || fail "ffmpeg is not installed (scripts/install-deps --test)"

# The tunnel's middle, from the show's log: halfway between the opening of its picture file and the next.
"$capture" --data "$data" --log "$scratch/log.jsonl" --no-progress >/dev/null
mapfile -t opened < <(grep '"event":"open"' "$scratch/log.jsonl" | grep -v '"file":"tonvex.xm"' |
  sed -E 's/.*"t":([0-9]+).*/\1/')
middle=$(( (opened[2] + opened[3]) / 2 ))
from="${middle}ns" until="$((middle + 3000000000))ns"
one="$((middle + 1000000000))ns" two="$((middle + 2000000000))ns"

# The two recordings side by side (each is a failing run's one line and status 1).
record_to_limit "$capture" --data "$data" --from "$from" --until "$until" --video "$scratch/default.mp4" \
  --png "$scratch/ref" --scale 1280x960 --frames "$from,$one,$two" --no-progress &
default=$!
record_to_limit "$capture" --data "$data" --from "$from" --until "$until" --video "$scratch/small.mp4" \
  --quality small --no-progress &
small=$!
wait "$default" || { kill "$small" 2>/dev/null; exit 1; }
wait "$small" || exit 1
mapfile -t frames < <(ls "$scratch/ref" | sed -E 's/frame-0*([0-9]+)\.png/\1/' | sort -n)
[[ ${#frames[@]} -eq 3 ]] || fail "the reference pictures: ${frames[*]}"

# The PSNR (RGB, dB) of the video's picture of frame n against the recorder's own.
psnr() {
  local video=$1 n=$2
  ffmpeg -v error -y -i "$video" -vf "fps=125875/1796,select=eq(n\,$((n - frames[0])))" -frames:v 1 "$scratch/at.png"
  ffmpeg -v info -i "$scratch/at.png" -i "$(printf '%s/ref/frame-%06d.png' "$scratch" "$n")" \
    -lavfi "[0:v]format=gbrp[a];[1:v]format=gbrp[b];[a][b]psnr" -f null - 2>&1 |
    sed -nE 's/.*PSNR.* average:([0-9.]+).*/\1/p'
}
for n in "${frames[@]:1}"; do
  mine=$(psnr "$scratch/default.mp4" "$n") small=$(psnr "$scratch/small.mp4" "$n")
  [[ -n "$mine" && -n "$small" ]] || fail "frame $n: no PSNR ($mine, $small)"
  awk -v a="$mine" -v b="$small" 'BEGIN { exit !(a >= b - 2.5) }' ||
    fail "frame $n: the default recording is far less sharp than --quality small: $mine dB against $small dB"
  echo "ok: frame $n: the default recording $mine dB, --quality small $small dB"
done

bytes=$(stat -c %s "$scratch/default.mp4")
rate=$(awk -v b="$bytes" 'BEGIN { printf "%.2f", b * 8 / 3 / 1e6 }')
# 12.1 Mbit/s today (a clip opens on a picture coded whole, and the tunnel is the busiest scene: the whole
# show averages 4.5); the quick, larger "fast" takes about twice that.
awk -v r="$rate" 'BEGIN { exit !(r <= 15.0) }' || fail "the default recording takes $rate Mbit/s in the tunnel"
echo "ok: the tunnel recorded at the default quality takes $rate Mbit/s ($bytes bytes for 3 s)"
