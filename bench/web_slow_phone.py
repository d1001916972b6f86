#!/usr/bin/python3
"""What the page played against the recorder's sound:  web_slow_phone.py OUT_FOLDER NATIVE.wav NATIVE.log

OUT_FOLDER holds web_slow_phone.js's tap (mono float from a context frame) and its marks. Every 50 ms of
the tap, the stretch is found in the recorder's sound (the offset that matches it best, searched near the
last one): the offset's steps are sound frames dropped (it grows) or silence put in (it shrinks); a mark
is acted on late by the recording's time at the frame the page took it at, less the time the recorder's
log gives the same mark (the k-th mark of the page is the log's k-th): both on the recording's own clock,
whatever the page's output put before the music."""
import json, sys, wave
import numpy as np

out, native_path, log_path = sys.argv[1], sys.argv[2], sys.argv[3]
native_marks = [json.loads(l)['t'] / 1e9 for l in open(log_path) if '"event":"mark"' in l]
meta = json.load(open(out + '/tap.json'))
tap = np.fromfile(out + '/tap.f32', dtype=np.float32).astype(np.float64)
with wave.open(native_path) as w:
    rate, channels = w.getframerate(), w.getnchannels()
    raw = np.frombuffer(w.readframes(w.getnframes()), dtype=np.int16).astype(np.float64) / 32768
native = raw.reshape(-1, channels).mean(axis=1)
first = meta['first']

WIN, STEP, SEARCH = 1024, rate // 20, 4096
# The first offset, near where the page's first mark puts it (the recorder's log says where that mark is in
# the recording; a tune repeats itself, so a search over all of it could find another bar), then refined.
loud = np.flatnonzero(np.abs(tap) > 1e-3)
start = int(loud[0]) + rate
first_mark = next(m for m in meta['marks'] if m.get('heardFrame') is not None)
guess = int(round(first_mark['heardFrame'] - first - native_marks[meta['marks'].index(first_mark)] * rate))
def best(t, guess, reach):
    """The offset (tap index less recording index) at which the tap's stretch at t matches best, within
    reach of guess; None where the stretch is silent or nothing matches it well."""
    a = tap[t:t + WIN]
    if np.sum(a * a) < 1e-6:
        return None
    lo = max(0, t - guess - reach)
    hi = min(len(native) - WIN, t - guess + reach)
    if hi <= lo:
        return None
    seg = native[lo:hi + WIN]
    c = np.correlate(seg, a, mode='valid')
    norm = np.sqrt(np.convolve(seg * seg, np.ones(WIN), mode='valid')) * np.sqrt(np.sum(a * a)) + 1e-12
    k = int(np.argmax(c / norm))
    if c[k] / norm[k] < 0.9:
        return None
    return t - (lo + k)
offset = guess
for t in range(start, len(tap) - WIN, STEP):  # the first stretch that is found near the guess
    o = best(t, guess, 2 * SEARCH)
    if o is not None:
        offset, start = o, t
        break
offsets = []
for t in range(start, len(tap) - WIN, STEP):
    # Near the last offset; where nothing matches there, a second's reach (a dropout longer than the near
    # search moves the offset further, and the stretches after it would be set against the wrong music).
    o = best(t, offset, SEARCH)
    if o is None:
        o = best(t, offset, rate)
    if o is None:
        continue
    offsets.append((t, o))
    offset = o
steps = np.diff([o for _, o in offsets])
dropped = int(np.sum(steps[steps < 0]) * -1)  # the tap is ahead of the recording by fewer frames: frames skipped
inserted = int(np.sum(steps[steps > 0]))
minutes = (offsets[-1][0] - offsets[0][0]) / rate / 60
print(f'{len(offsets)} stretches matched over {minutes * 60:.1f} s; offset steps: {np.count_nonzero(steps)}; '
      f'{dropped} sound frames dropped, {inserted} frames of silence put in '
      f'({dropped / minutes:.1f} dropped a minute)')
# Marks: at the context frame the page acted on each, the recording's time there.
def native_at(frame):
    t = frame - first
    near = min(offsets, key=lambda p: abs(p[0] - t))
    return (t - near[1]) / rate
frame_ms = 1000 * 800 * 449 / 25175000
# Of that, the show's own: it looks at the music in its own rhythm (once a frame, once in eight frames in
# the flip-book), so it takes a mark some emulated time after the mark is heard, as the recorder does; the
# rest is the page's.
late, own = [], []
for k, m in enumerate(meta['marks']):
    if m.get('heardFrame') is None or k >= len(native_marks):
        continue
    late.append((m['value'], (native_at(m['heardFrame']) - native_marks[k]) * 1000))
    if m.get('taken') is not None:
        own.append((m['value'], (m['taken'] - m['emulated']) / 1e6))
if late:
    print('each mark, ms late:', ' '.join(f'{v:.0f}' for _, v in late))
    worst = max(late, key=lambda v: abs(v[1]))
    print(f'{len(late)} marks: acted on {min(v for _, v in late):.1f} to {max(v for _, v in late):.1f} ms after they were '
          f'heard (worst mark {worst[0]}: {worst[1]:.1f} ms; two frames are {2 * frame_ms:.1f} ms)')
if own and len(own) == len(late):
    page = [(v, l - o) for (v, l), (_, o) in zip(late, own)]
    worst = max(page, key=lambda v: abs(v[1]))
    print(f'  the show\'s own rhythm: {min(o for _, o in own):.1f} to {max(o for _, o in own):.1f} ms of it; the page\'s part '
          f'{min(p for _, p in page):.1f} to {max(p for _, p in page):.1f} ms (worst mark {worst[0]}: {worst[1]:.1f} ms; a frame is '
          f'{frame_ms:.1f} ms), {sum(1 for _, p in page if abs(p) <= frame_ms)} of {len(page)} within a frame')
# Pictures: each drawn picture's emulated time on the recording's clock (the page's marks give the
# difference between the two clocks: the recorder's log time of a mark less the page's), against the
# recording's time of the music heard as it was drawn. Positive: the picture behind the music.
marks = [m for m in meta['marks'] if m.get('heardFrame') is not None]
shift = float(np.median([native_marks[k] - m['emulated'] / 1e9 for k, m in enumerate(meta['marks'])
                         if k < len(native_marks)]))
# The scenes' starts on the recording's clock: the recorder's log opens each scene's file.
scene_starts = [json.loads(l)['t'] / 1e9 for l in open(log_path) if '"file":"tonvex.00' in l]
lags, kept, by_scene = [], [], {}
for picture in meta.get('drawn', []):
    emulated, heard = picture[0], picture[1]
    t = heard - first
    if t < offsets[0][0] or t > offsets[-1][0]:
        continue
    at = emulated / 1e9 + shift
    lag = (native_at(heard) - at) * 1000
    lags.append(lag)
    kept.append(picture)
    by_scene.setdefault(sum(1 for s in scene_starts if s <= at), []).append((at, heard / meta['rate'], lag))
if lags:
    a = np.abs(np.array(lags))
    print(f'{len(lags)} pictures drawn: behind the music by median {np.median(lags):.1f} ms; |lag| p99 '
          f'{np.percentile(a, 99):.1f} ms, max {a.max():.1f} ms (two frames are {2 * frame_ms:.1f} ms)')
    # Where the sound dropped out or frames were dropped (the offset's steps), the picture is allowed half
    # a second to come back to the music: the same figures without those half seconds.
    # From the last stretch matched before the step (the dropout began after it) to half a second after
    # the first one after it.
    faults = [(offsets[i][0], offsets[i + 1][0] + rate // 2) for i in np.flatnonzero(steps)]
    if faults:
        keep = [lag for (emulated, heard, *_), lag in zip(kept, lags)
                if not any(a <= heard - first < b for a, b in faults)]
        k = np.abs(np.array(keep))
        print(f'  without the {len(faults)} dropouts and the half second after each: {len(keep)} pictures, |lag| p99 '
              f'{np.percentile(k, 99):.1f} ms, max {k.max():.1f} ms')
    # Scene by scene: the lag's spread, and the pictures' pace on the context's clock against their
    # emulated times (a slope of 1: one emulated frame period between pictures one period apart).
    for scene, rows in sorted(by_scene.items()):
        v = np.array([r[2] for r in rows])
        slope = np.polyfit([r[0] for r in rows], [r[1] for r in rows], 1)[0] if len(rows) > 2 else float('nan')
        print(f'  scene {scene}: {len(rows)} pictures, lag median {np.median(v):.1f} ms, p1 {np.percentile(v, 1):.1f}, '
              f'p99 {np.percentile(v, 99):.1f}, |max| {np.abs(v).max():.1f} ms; a frame period on the context clock '
              f'{slope * frame_ms:.4f} ms')
print('page report:', meta['report'], 'throttle', meta['throttle'])
