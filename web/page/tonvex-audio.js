'use strict';
// The sound's last stretch, shared by the AudioWorklet (this file is also its module) and the
// ScriptProcessor fallback: a queue of chunks of interleaved samples, each placed at an exact frame of the
// context's clock. Before a chunk's frame comes, silence; a chunk (or the part of one) whose frame has
// passed is dropped, so every sample that is played is played at the frame the program placed it at, and
// the times it gave its marks stay true.
class TonvexChunkQueue {
  constructor(channels) {
    this.channels = channels;
    this.chunks = [];
    this.fed = 0;       // frames played from chunks
    this.late = 0;      // frames dropped because their time had passed
    this.peak = 0;      // the loudest sample played
    this.started = [];  // [placed frame, frame it began at] of each chunk begun whole
  }
  add(samples, frames, start) {
    this.chunks.push({samples, frames, start, pos: 0});
  }
  // Writes frames [at, at + n) of the context's clock into the output channels.
  render(outs, at, n) {
    let i = 0;
    while (i < n && this.chunks.length) {
      const c = this.chunks[0];
      const frame = at + i;
      const next = c.start + c.pos;
      if (next < frame) {
        const drop = Math.min(frame - next, c.frames - c.pos);
        c.pos += drop;
        this.late += drop;
        if (c.pos >= c.frames) this.chunks.shift();
        continue;
      }
      if (next > frame) {
        const gap = Math.min(n - i, next - frame);
        for (const out of outs) out.fill(0, i, i + gap);
        i += gap;
        continue;
      }
      if (c.pos === 0) this.started.push([c.start, frame]);
      const m = Math.min(n - i, c.frames - c.pos);
      const ch = this.channels;
      for (let k = 0; k < m; ++k) {
        const base = (c.pos + k) * ch;
        for (let o = 0; o < outs.length; ++o) {
          const v = c.samples[base + (o < ch ? o : ch - 1)];
          outs[o][i + k] = v;
          const a = v < 0 ? -v : v;
          if (a > this.peak) this.peak = a;
        }
      }
      i += m;
      c.pos += m;
      this.fed += m;
      if (c.pos >= c.frames) this.chunks.shift();
    }
    if (i < n) for (const out of outs) out.fill(0, i, n);
  }
  // What the page watches: counts, and the chunks begun since the last report.
  report() {
    const r = {fed: this.fed, late: this.late, peak: this.peak, started: this.started};
    this.started = [];
    return r;
  }
}

if (typeof registerProcessor === 'function') {
  class TonvexProcessor extends AudioWorkletProcessor {
    constructor(options) {
      super();
      this.queue = new TonvexChunkQueue(options.processorOptions.channels);
      this.sinceReport = 0;
      this.port.onmessage = (e) => this.queue.add(e.data.samples, e.data.frames, e.data.start);
    }
    process(inputs, outputs) {
      const outs = outputs[0];
      this.queue.render(outs, currentFrame, outs[0].length);
      this.sinceReport += outs[0].length;
      if (this.sinceReport >= sampleRate / 20) {
        this.sinceReport = 0;
        this.port.postMessage(this.queue.report());
      }
      return true;
    }
  }
  registerProcessor('tonvex-output', TonvexProcessor);
} else if (typeof window === 'object') {
  window.TonvexChunkQueue = TonvexChunkQueue;
}
