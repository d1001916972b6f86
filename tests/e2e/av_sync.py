#!/usr/bin/python3
"""Picture against sound, both as they came out, on one clock (CLOCK_MONOTONIC).

  av_sync.py tap RAW STAMPS          reads raw sound from standard input (parec's), writes it to RAW and,
                                     for each piece as it arrives, "BYTES_SO_FAR NANOSECONDS" to STAMPS.
  av_sync.py measure WAV RAW STAMPS TIMING [--from S] [--bounds MEDIAN,P90] [--marks LOG] [--sink-latency MS]
                                     WAV: the recorder's sound of the same show (sample k is emulated time
                                     k / rate); RAW, STAMPS: what the tap heard; TIMING: the window's frame
                                     times (TONVEX_TIMING_LOG); MS: the sink's own latency (see below).
                                     Prints, for every frame shown from S seconds
                                     of the music on, A/V = the frame's emulated time less the emulated time
                                     of the music coming out as it was handed over (positive: the picture
                                     leads), as its median, 99th percentile and worst, in milliseconds;
                                     with --bounds, fails (status 1) where |median| or the 90th
                                     percentile of |A/V| is over the bounds (ms); with --marks (the
                                     recorder's --log of the same show), how long after each mark was
                                     heard the first frame at or after it was handed over.

A sink's monitor is handed the sound as the sink takes it from its streams, which is ahead of its playing
it by the sink's own latency: PulseAudio's null sink takes sound up to its latency ahead of its clock, and
a card's sink fills the card's buffer that far ahead. So the sound comes out that much later than the
monitor has it, and the monitor's times are moved on by MS.

The recording is placed on the music by cross-correlating each 46 ms piece of it with the recorder's
sound, near where the previous piece was found (the first, near the music the window's frames were at);
pieces that match nothing well (silence) are left out.
"""
import sys
import time
import wave

FRAME_MS = 1000.0 * 800 * 449 / 25_175_000


def tap(raw_path, stamps_path):
    import os
    fd = sys.stdin.fileno()
    total = 0
    with open(raw_path, 'wb') as raw, open(stamps_path, 'w') as stamps:
        while True:
            data = os.read(fd, 65536)
            now = time.clock_gettime_ns(time.CLOCK_MONOTONIC)
            if not data:
                break
            raw.write(data)
            total += len(data)
            stamps.write(f'{total} {now}\n')
            stamps.flush()


def measure(args):
    import numpy as np
    wav_path, raw_path, stamps_path, timing_path = args[:4]
    start_s = 1.0
    if '--from' in args:
        start_s = float(args[args.index('--from') + 1])
    w = wave.open(wav_path)
    rate = w.getframerate()
    ch = w.getnchannels()
    ref = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).reshape(-1, ch).astype(np.float64).mean(1)
    rec = np.frombuffer(open(raw_path, 'rb').read(), dtype=np.int16)
    rec = rec[: len(rec) // 2 * 2].reshape(-1, 2).astype(np.float64).mean(1)
    # Sample n of the recording came out at base + n / rate on the sink's clock, which runs a little off
    # the system's: in each second the piece that arrived soonest after its samples gives that second's
    # base, and a line through those follows the sink's clock.
    stamps = np.loadtxt(stamps_path, dtype=np.float64, ndmin=2)
    samples = stamps[:, 0] / 4
    delay = stamps[:, 1] - samples / rate * 1e9
    second = (samples // rate).astype(np.int64)
    xs, ys = [], []
    for sec in np.unique(second):
        pick = np.where(second == sec)[0]
        j = pick[np.argmin(delay[pick])]
        xs.append(samples[j])
        ys.append(delay[j])
    slope, base = np.polyfit(xs, ys, 1) if len(xs) > 1 else (0.0, ys[0])
    if '--sink-latency' in args:
        base += float(args[args.index('--sink-latency') + 1]) * 1e6

    def wall_of(n):
        return base + slope * n + n / rate * 1e9

    frames = np.loadtxt(timing_path, dtype=np.float64, ndmin=2)
    emu, wall, mode = frames[:, 1], frames[:, 2], frames[:, 4]
    win = 2048
    search = int(0.25 * rate)
    # The first piece is looked for within half a second of the music the window's frames were at as it
    # came out: the tune repeats itself, and a piece alike elsewhere in it would place the whole recording
    # seconds off.
    first_reach = int(0.5 * rate)
    lag = None  # ref index minus recording index
    walls, musics = [], []
    n_pieces = len(rec) // win
    for i in range(n_pieces):
        piece = rec[i * win:(i + 1) * win]
        energy = np.sqrt((piece ** 2).mean())
        if energy < 30:
            continue
        if lag is None:
            near = int(np.interp(wall_of(i * win), wall, emu) / 1e9 * rate)
            lo, hi = max(0, near - first_reach), min(len(ref), near + first_reach + win)
        else:
            lo, hi = max(0, i * win + lag - search), min(len(ref), i * win + lag + search + win)
        seg = ref[lo:hi]
        if len(seg) < win:
            continue
        n = 1 << int(np.ceil(np.log2(len(seg) + win)))
        corr = np.fft.irfft(np.fft.rfft(seg, n) * np.conj(np.fft.rfft(piece, n)), n)[: len(seg) - win + 1]
        c = np.concatenate(([0.0], np.cumsum(seg ** 2)))
        power = c[win:] - c[:-win]
        score = corr / np.sqrt(np.maximum(power * (piece ** 2).sum(), 1e-9))
        k = int(np.argmax(score))
        if score[k] < 0.9:
            continue
        lag = lo + k - i * win
        centre = i * win + win / 2
        walls.append(wall_of(centre))
        musics.append((centre + lag) / rate * 1e9)
    if len(walls) < 10:
        print(f'av_sync: the recording matched the recorder\'s sound in only {len(walls)} pieces')
        return 2
    walls = np.array(walls)
    musics = np.array(musics)
    first_music = musics.min()
    keep = (mode == 0x13) & (wall >= walls[0]) & (wall <= walls[-1]) & (emu >= first_music + start_s * 1e9)
    heard = np.interp(wall[keep], walls, musics)
    av = (emu[keep] - heard) / 1e6
    if len(av) == 0:
        print('av_sync: no frame of mode 13h while the music was heard')
        return 2
    a = np.abs(av)
    # A dropout (the device played silence, then went on where it was) shows as a step in the wall time
    # the music came out at: the frames from its start to half a second after it, while the picture is let
    # come back to the music, are told apart (during the silence no music came out to be in time with).
    steps = np.where(np.abs(np.diff(walls - musics)) > 5e6)[0]
    settled = np.ones(len(av), dtype=bool)
    for i in steps:
        settled &= ~((wall[keep] >= walls[i]) & (wall[keep] <= walls[i + 1] + 0.5e9))
    dropout_line = ''
    if len(steps) and settled.any():
        s_av = av[settled]
        dropout_line = (f'  outside {len(steps)} dropout(s) and the half second after: |p99| '
                        f'{np.percentile(np.abs(s_av), 99):.1f}  worst {s_av[np.argmax(np.abs(s_av))]:+.1f}')
    marks_line = ''
    if '--marks' in args:
        # Each mark is taken by the first frame at or after its time (its tick is stamped where it stands
        # in the music, as the recorder has it); late: that frame's hand-over less the moment the music
        # at the mark came out.
        import json
        late, added = [], []
        for line in open(args[args.index('--marks') + 1]):
            e = json.loads(line)
            if e.get('event') != 'mark' or e['t'] < first_music + start_s * 1e9 or e['t'] > musics[-1]:
                continue
            after = np.where((emu >= e['t']) & (mode == 0x13))[0]
            if len(after) == 0:
                continue
            heard_wall = np.interp(e['t'], musics, walls)
            late.append((wall[after[0]] - heard_wall) / 1e6)
            # Of that, what the window adds: the frame's hand-over less the moment its own time in the
            # music came out (the rest is where the mark falls in the frame, as the recorder has it too).
            added.append((wall[after[0]] - np.interp(emu[after[0]], musics, walls)) / 1e6)
        if late:
            late = np.array(late)
            added = np.array(added)
            within = int(np.sum(np.abs(late) <= FRAME_MS))
            within_added = int(np.sum(np.abs(added) <= FRAME_MS))
            marks_line = (f'  marks {len(late)}: taken {late.min():+.1f} to {late.max():+.1f} ms after heard, '
                          f'{within} within a frame; the window adds {added.min():+.1f} to {added.max():+.1f} '
                          f'ms, {within_added} within a frame')
    if '--bounds' in args:
        median_max, p90_max = (float(x) for x in args[args.index('--bounds') + 1].split(','))
        if abs(np.median(av)) > median_max or np.percentile(a, 90) > p90_max:
            print(f'av_sync: A/V median {np.median(av):+.1f} ms, |p90| {np.percentile(a, 90):.1f} ms: over '
                  f'{median_max:g} / {p90_max:g}')
            return 1
    print(f'frames {len(av)}  A/V ms: median {np.median(av):+.1f}  |p99| {np.percentile(a, 99):.1f}  '
          f'worst {av[np.argmax(a)]:+.1f}  (one frame is {FRAME_MS:.1f})  pieces matched {len(walls)}  '
          f'sink clock {-slope * rate / 1e9 * 1e6:+.0f} ppm fast' + dropout_line + marks_line)
    return 0


if __name__ == '__main__':
    if sys.argv[1] == 'tap':
        tap(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == 'measure':
        sys.exit(measure(sys.argv[2:]))
