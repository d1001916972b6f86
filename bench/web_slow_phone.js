'use strict';
// The page on a slow phone (a measurement, not a test):
//   node web_slow_phone.js WEB_FOLDER OUT_FOLDER RATE SECONDS [FAULTS]
// The CPU throttled RATE times (Chromium's emulation of a low-end phone; 1: not at all), the show through
// Web Audio at 44100 Hz stereo for SECONDS (0: the whole show), with FAULTS (JSON, the page's
// window.tonvexTestFaults: an underrun, the context's rate off) injected if given. An AudioWorklet of this script's own, fed by the page's
// output node beside the destination, records what the page actually played, with the context frame of
// each block; the page's marks are kept with the frame they were acted on at. A CPU profile of the main
// thread and a trace (main thread and audio thread busy time) are written to OUT_FOLDER. Writes
// OUT_FOLDER/tap.f32 (mono float, from context frame tap.json's first) and tap.json for web-slow-phone's
// comparison with the recorder's sound.
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');
const {serve} = require('../tests/web/serve');

const [web, out, rateText, secondsText, faultsText] = process.argv.slice(2);
// TONVEX_BENCH_PROFILE=0 leaves out the profile and the trace (bench/web-av-sync: a whole show's trace
// is some 150 MB held in the browser).
const profiling = process.env.TONVEX_BENCH_PROFILE !== '0';
const TAP = `
class Tap extends AudioWorkletProcessor {
  constructor() { super(); this.buf = new Float32Array(22050); this.n = 0; this.start = -1; }
  process(inputs) {
    const ch = inputs[0];
    if (ch.length) {
      if (this.start < 0) this.start = currentFrame;
      const a = ch[0], b = ch[1] || ch[0];
      for (let i = 0; i < a.length; ++i) this.buf[this.n++] = (a[i] + b[i]) / 2;
      if (this.n + 128 > this.buf.length) {
        this.port.postMessage({start: this.start, samples: this.buf.slice(0, this.n)});
        this.n = 0; this.start = -1;
      }
    }
    return true;
  }
}
registerProcessor('bench-tap', Tap);`;

(async () => {
  fs.mkdirSync(out, {recursive: true});
  const server = await serve(path.resolve(web));
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args});
  const page = await browser.newPage({viewport: {width: 844, height: 390}});
  if (faultsText) await page.addInitScript((f) => { window.tonvexTestFaults = JSON.parse(f); }, faultsText);
  await page.addInitScript((tap) => {
    window.benchTap = {blocks: []};
    const connect = AudioNode.prototype.connect;
    AudioNode.prototype.connect = function (dest, ...rest) {
      const r = connect.call(this, dest, ...rest);
      if (dest instanceof AudioDestinationNode && !this.benchTapped) {
        this.benchTapped = true;
        const ctx = this.context, node = this;
        ctx.audioWorklet.addModule(URL.createObjectURL(new Blob([tap], {type: 'text/javascript'}))).then(() => {
          const t = new AudioWorkletNode(ctx, 'bench-tap', {numberOfInputs: 1, numberOfOutputs: 1, outputChannelCount: [1]});
          t.port.onmessage = (e) => window.benchTap.blocks.push(e.data);
          const mute = ctx.createGain();
          mute.gain.value = 0;
          connect.call(node, t);
          connect.call(t, mute);
          connect.call(mute, ctx.destination);
        });
      }
      return r;
    };
  }, TAP);
  const cdp = await page.context().newCDPSession(page);
  if (Number(rateText) !== 1) await cdp.send('Emulation.setCPUThrottlingRate', {rate: Number(rateText)});
  await page.goto(server.url + '?sound=web&rate=44100&bits=16&channels=2');
  await page.waitForFunction(() => window.tonvex.state === 'waiting', null, {timeout: 600000});
  if (profiling) {
    await cdp.send('Profiler.enable');
    await cdp.send('Profiler.setSamplingInterval', {interval: 1000});
    await cdp.send('Tracing.start', {categories: 'devtools.timeline,disabled-by-default-devtools.timeline,audio', transferMode: 'ReturnAsStream'});
  }
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.tonvex.events.some((e) => e.name === 'play'), null, {timeout: 600000});
  if (profiling) await cdp.send('Profiler.start');
  const seconds = Number(secondsText);
  const t0 = Date.now();
  await page.waitForFunction((s) => window.tonvex.state === 'finished' ||
    (s > 0 && performance.now() - window.tonvex.events.find((e) => e.name === 'play').at > s * 1000), seconds,
    {timeout: 900000, polling: 500});
  let trace = '';
  if (profiling) {
    const {profile} = await cdp.send('Profiler.stop');
    fs.writeFileSync(path.join(out, 'main.cpuprofile'), JSON.stringify(profile));
    const traced = new Promise((resolve) => cdp.once('Tracing.tracingComplete', resolve));
    await cdp.send('Tracing.end');
    const {stream} = await traced;
    for (;;) {
      const r = await cdp.send('IO.read', {handle: stream});
      trace += r.base64Encoded ? Buffer.from(r.data, 'base64').toString() : r.data;
      if (r.eof) break;
    }
    fs.writeFileSync(path.join(out, 'trace.json'), trace);
  }
  const got = await page.evaluate(() => ({
    drawn: window.tonvex.drawn,
    marks: window.tonvex.events.filter((e) => e.name === 'mark').map((e) => ({value: e.value, emulated: e.emulated, taken: e.taken, heardFrame: e.heardFrame})),
    report: window.tonvex.audio.report && {fed: window.tonvex.audio.report.fed, late: window.tonvex.audio.report.late},
    blocks: window.benchTap.blocks.map((b) => ({start: b.start, samples: Array.from(b.samples, (v) => Math.round(v * 32767))})),
    // The context's rate as the marks saw it (at the show's end the page has closed its context).
    rate: (window.tonvex.events.find((e) => e.name === 'mark' && e.rate) || {rate: 44100}).rate,
  }));
  // The tap's blocks as one mono stream from the first block's frame (gaps, if any, as zeros).
  const first = got.blocks[0].start;
  const last = got.blocks[got.blocks.length - 1];
  const total = last.start + last.samples.length - first;
  const mono = new Float32Array(total);
  for (const b of got.blocks) for (let i = 0; i < b.samples.length; ++i) mono[b.start - first + i] = b.samples[i] / 32767;
  fs.writeFileSync(path.join(out, 'tap.f32'), Buffer.from(mono.buffer));
  fs.writeFileSync(path.join(out, 'tap.json'), JSON.stringify({first, rate: got.rate, marks: got.marks, report: got.report,
    drawn: got.drawn,
    throttle: Number(rateText), wallSeconds: (Date.now() - t0) / 1000}));
  // Busy time of each thread in the trace (complete events at the top of each thread's stack).
  if (profiling) {
    const events = JSON.parse(trace).traceEvents || JSON.parse(trace);
    const names = {};
    for (const e of events) if (e.ph === 'M' && e.name === 'thread_name') names[e.pid + ':' + e.tid] = e.args.name;
    const busy = {};
    for (const e of events) {
      if (e.ph !== 'X' || !e.dur || e.name !== 'RunTask' && e.name !== 'ThreadControllerImpl::RunTask') continue;
      const k = names[e.pid + ':' + e.tid] || (e.pid + ':' + e.tid);
      busy[k] = (busy[k] || 0) + e.dur / 1000;
    }
    console.log('busy ms by thread (tasks):', JSON.stringify(busy));
  }
  console.log('page report:', JSON.stringify(got.report), 'marks:', got.marks.length, 'tap frames:', total);
  await browser.close();
  await server.close();
})();
