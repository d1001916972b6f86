#!/usr/bin/env bash
# The show through a sound server, as desktops play it: PulseAudio started here (its own runtime folder,
# a null sink, no system daemon), the show on it through SDL's pulseaudio driver under Xvfb, the sink's
# monitor recorded beside the window's frame times on one clock. The picture keeps with the sound that
# came out, and comes back to it after the device's callback stalls for 100 ms (an underrun); and so it does
# through SDL's alsa driver on ALSA's default, PulseAudio's plugin while a server runs (where the hardware
# buffer the driver keeps full is three buffers, not one). The bounds
# are generous (a busy machine underruns too); bench/av-sync gives the distributions.
# cases: pulseaudio underrun alsa
# Arguments: the tonvex binary (tonvex-capture and the show's data, data/, are beside it).
tonvex=$1
dir=$(dirname "$tonvex")
capture=$dir/tonvex-capture
data=$dir/data
here=$(cd "$(dirname "$0")" && pwd)
source "$here/lib.bash"
for tool in pulseaudio pactl parec; do
  command -v "$tool" >/dev/null || { echo "skip: $tool is not installed (scripts/install-deps --test installs it)"; exit 77; }
done
/usr/bin/python3 -c 'import numpy' 2>/dev/null ||
  { echo "skip: Debian's python3-numpy is not installed (scripts/install-deps --test installs it)"; exit 77; }
compgen -G "/usr/lib/*/alsa-lib/libasound_module_pcm_pulse.so" >/dev/null ||
  { echo "skip: ALSA's plugin for PulseAudio is not installed (scripts/install-deps --test installs it)"; exit 77; }
[[ -f "$data/tonvex.xm" ]] || fail "no show data in $data"

source "$here/pulse.bash"
start_pulse
start_xvfb
cd "$data"
seconds=14
# The recorder's sound of the same stretch, to place the recording on the music, and its marks.
record_to_limit "$capture" --until $((seconds + 4))s --audio "$scratch/ref.wav" --log "$scratch/ref.log" --no-progress

for run in "pulseaudio|through PulseAudio|TONVEX_TEST_NONE=1" \
  "underrun|through PulseAudio, the callback stalled 100 ms at 4 s|TONVEX_TEST_AUDIO_STALL=4000:100" \
  "alsa|through ALSA's plugin for PulseAudio|SDL_AUDIODRIVER=alsa"; do
  IFS='|' read -r name what settings <<<"$run"
  case_wanted "$name" || continue
  play_and_measure "$what" "$settings" -- --from 1 --bounds 30,50 --marks "$scratch/ref.log"
  echo "ok: $what: $measured"
done
