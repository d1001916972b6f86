'use strict';
// The page around the program: loads the data files and the program, draws what it hands over (the
// canvas, the 80 x 25 text screen), turns the keyboard into PC scan codes, and runs the sound in Web
// Audio. A tap or a click is as good as a key: it starts the sound, and it answers the setup menu by the
// line it lands on. The address may answer the menu itself (tonvex-options.js reads it); then one tap or
// key starts the show. Test switch: ?clock=emulated runs the show on its emulated clock alone and keeps the
// recorder's log (window.tonvex.log).
(function () {
  // Faults a test or a benchmark injects into the sound, to see the picture follow the music through them
  // (never a user's option: only a script run before this one sets window.tonvexTestFaults):
  //   {rate: FACTOR}     the context opened at the rate asked times FACTOR, so that its clock runs that
  //                      much fast (1.001: 0.1%) or slow against the music's;
  //   {stall: [AT, FOR]} once the program has queued AT ms of music, the output is not there for it until
  //                      the context has played FOR ms past the end of the queue: an underrun of FOR ms
  //                      and the program's lead in placing its next chunk afresh.
  const faults = window.tonvexTestFaults || {};
  const FIRST = ['tonvex.xm', 'tonvex.001'];  // what the show opens before its first picture
  // The show's files as src/state/data_files.h names them (tests/house/data_names.py checks).
  const DATA_FILES = ['tonvex.xm', 'tonvex.001', 'tonvex.002', 'tonvex.003', 'tonvex.004', 'tonvex.005',
                      'tonvex.006', 'tonvex.007'];
  const options = window.TonvexOptions.parse(location.search, location.hash);
  const $ = (id) => document.getElementById(id);
  const stage = $('stage'), canvas = $('screen'), textbox = $('textbox'), textEl = $('text');
  const message = $('message'), again = $('again'), fullscreen = $('fullscreen');

  // What tests and the benchmark read.
  const tonvex = window.tonvex = {state: 'loading', events: [], errors: [], log: null, status: null,
                                  stats: {busyMs: 0, frames: 0}, audio: null, options, runs: 0};

  function say(text, isError) {
    message.textContent = text;
    message.className = isError ? 'error' : '';
  }
  function fail(text) {
    tonvex.state = 'failed';
    tonvex.errors.push(text);
    say(text, true);
  }

  // ---- the keyboard: KeyboardEvent.code to PC scan codes (set 1); the keys src/pc/scan_codes.h names
  // must give its codes here (tests/house/scan_codes.py checks) ----
  const SCAN = {Escape: 0x01, Backspace: 0x0E, Tab: 0x0F, Enter: 0x1C, ControlLeft: 0x1D, ShiftLeft: 0x2A,
    ShiftRight: 0x36, AltLeft: 0x38, Space: 0x39, CapsLock: 0x3A, Minus: 0x0C, Equal: 0x0D, BracketLeft: 0x1A,
    BracketRight: 0x1B, Semicolon: 0x27, Quote: 0x28, Backquote: 0x29, Backslash: 0x2B, Comma: 0x33,
    Period: 0x34, Slash: 0x35, NumpadMultiply: 0x37, NumpadSubtract: 0x4A, NumpadAdd: 0x4E,
    NumpadDecimal: 0x53, Numpad7: 0x47, Numpad8: 0x48, Numpad9: 0x49, Numpad4: 0x4B, Numpad5: 0x4C,
    Numpad6: 0x4D, Numpad1: 0x4F, Numpad2: 0x50, Numpad3: 0x51, Numpad0: 0x52, NumLock: 0x45, ScrollLock: 0x46};
  '1234567890'.split('').forEach((d, i) => { SCAN['Digit' + d] = 0x02 + i; });
  'QWERTYUIOP'.split('').forEach((c, i) => { SCAN['Key' + c] = 0x10 + i; });
  'ASDFGHJKL'.split('').forEach((c, i) => { SCAN['Key' + c] = 0x1E + i; });
  'ZXCVBNM'.split('').forEach((c, i) => { SCAN['Key' + c] = 0x2C + i; });
  for (let f = 1; f <= 10; ++f) SCAN['F' + f] = 0x3A + f;
  SCAN.F12 = 0x58;
  const EXTENDED = {ArrowUp: 0x48, ArrowDown: 0x50, ArrowLeft: 0x4B, ArrowRight: 0x4D, Home: 0x47, End: 0x4F,
    PageUp: 0x49, PageDown: 0x51, Insert: 0x52, Delete: 0x53, NumpadEnter: 0x1C, ControlRight: 0x1D,
    AltRight: 0x38, NumpadDivide: 0x35};
  const keys = [];
  // The viewer's keys (host/watch.h's WatchKey numbers): pause, the jumps; the volume is the page's own.
  const WATCH = {Space: 0, KeyP: 0, Pause: 0, PageDown: 1, PageUp: 2, ArrowRight: 3, ArrowLeft: 4};
  const VOLUME_KEYS = {Equal: 'louder', NumpadAdd: 'louder', Minus: 'quieter', NumpadSubtract: 'quieter', KeyM: 'mute'};
  const watch = [];
  // The browser's own keys stay the browser's: reload, developer tools, anything with Ctrl or Meta.
  // Tab moves between the page's buttons, and Enter or Space on a button is the button's.
  function browsers(e) {
    if (e.code === 'Tab') return true;
    if (e.target && e.target.tagName === 'BUTTON' && ['Enter', 'NumpadEnter', 'Space'].includes(e.code)) return true;
    return e.ctrlKey || e.metaKey || e.code === 'F5' || e.code === 'F12';
  }
  function onKey(e, down) {
    if (down && (e.code === 'F11' || (e.code === 'Enter' && e.altKey))) {
      e.preventDefault();
      if (!e.repeat) toggleFullscreen();
      return;
    }
    if (browsers(e)) return;
    if (tonvex.state === 'waiting') {
      e.preventDefault();
      if (down && !e.repeat) gesture(false);
      return;
    }
    if (tonvex.state !== 'running') return;
    e.preventDefault();  // while the show runs every other key is the show's, or the viewer's
    if (WATCH[e.code] !== undefined) {
      if (down && !(e.repeat && WATCH[e.code] === 0)) watch.push(WATCH[e.code]);
      return;
    }
    if (VOLUME_KEYS[e.code]) {
      if (down) volume.take(VOLUME_KEYS[e.code]);
      return;
    }
    if (down && e.code === 'Enter' || down && e.code === 'NumpadEnter') audio.gesture();
    let code = SCAN[e.code], extended = false;
    if (code === undefined && EXTENDED[e.code] !== undefined) {
      code = EXTENDED[e.code];
      extended = true;
    }
    if (code === undefined) return;
    if (extended) keys.push(0xE0);
    keys.push(down ? code : code | 0x80);
  }
  document.addEventListener('keydown', (e) => onKey(e, true));
  document.addEventListener('keyup', (e) => onKey(e, false));

  function toggleFullscreen() {
    if (document.fullscreenElement) document.exitFullscreen().catch(() => {});
    else if (stage.requestFullscreen) stage.requestFullscreen().catch((err) => say('Full screen was refused: ' + err.message, true));
  }
  // A click that comes from a pointer leaves no focus behind, so that the keys go on to the show.
  fullscreen.addEventListener('click', (e) => { if (e.detail) fullscreen.blur(); toggleFullscreen(); });
  again.addEventListener('click', (e) => { if (e.detail) again.blur(); playAgain(); });
  // The on-screen controls, for touch as for a pointer: the same as the keys.
  const controls = $('controls'), pausedMark = $('paused'), pauseButton = $('pause'), muteButton = $('mute');
  for (const b of controls.querySelectorAll('button')) {
    b.addEventListener('click', (e) => {
      if (e.detail) b.blur();
      if (tonvex.state !== 'running') return;
      if (b.dataset.watch !== undefined) watch.push(Number(b.dataset.watch));
      else volume.take(b.dataset.volume);
    });
  }

  // ---- the volume: a level after the mix (a gain that slides, so no clicks), kept for the next visit ----
  const volume = {
    percent: 100, muted: false,
    load() {
      try {
        const v = JSON.parse(localStorage.getItem('tonvex-volume') || 'null');
        if (v && typeof v.percent === 'number' && v.percent >= 0 && v.percent <= 200) this.percent = v.percent;
        if (v && typeof v.muted === 'boolean') this.muted = v.muted;
      } catch (err) { /* a page without storage starts at the full level */ }
    },
    gain() { return this.muted ? 0 : this.percent / 100; },
    take(what) {
      const step = Math.pow(10, 3 / 20);
      if (what === 'mute') this.muted = !this.muted;
      if (what === 'louder') this.percent = this.percent < 1 ? 1 : Math.min(200, this.percent * step);
      if (what === 'quieter') this.percent = this.percent / step < 0.999 ? 0 : this.percent / step;
      try { localStorage.setItem('tonvex-volume', JSON.stringify({percent: this.percent, muted: this.muted})); } catch (err) { /* kept for this visit only */ }
      this.apply();
      say(this.muted ? 'Sound off' : 'Volume ' + Math.round(this.percent) + '%');
    },
    apply() {
      muteButton.setAttribute('aria-label', this.muted ? 'Sound on' : 'Sound off');
      muteButton.textContent = this.muted ? 'Unmute' : 'Mute';
      tonvex.volume = {percent: this.percent, muted: this.muted};
      if (audio.gain) audio.gain.gain.setTargetAtTime(this.gain(), audio.ctx.currentTime, 0.003);
    },
  };

  // ---- taps and clicks ----
  // The first tap on a phone also offers the whole screen, turned to landscape where the phone lets a page
  // turn it.
  let offeredScreen = false;
  function offerScreen(e) {
    const touch = e.pointerType ? e.pointerType === 'touch' : matchMedia('(pointer: coarse)').matches;
    if (offeredScreen || !touch) return;
    offeredScreen = true;
    if (document.fullscreenElement || !stage.requestFullscreen) return;
    stage.requestFullscreen({navigationUI: 'hide'}).then(() => {
      if (screen.orientation && screen.orientation.lock) return screen.orientation.lock('landscape');
      return null;
    }).catch(() => {});
  }
  const taps = [];
  // On click, which a browser counts as a gesture for sound and the whole screen (a touch's pointerdown it
  // does not).
  document.addEventListener('click', (e) => {
    if (e.target.closest && e.target.closest('#bar')) return;  // the buttons are their own
    offerScreen(e);
    if (tonvex.state === 'waiting') {
      gesture(true);
      return;
    }
    audio.gesture();
    if (tonvex.state !== 'running' || textbox.hidden) return;
    // The cell of the 80 x 25 text screen under the pointer: the text is scaled to fill its box.
    const box = textbox.getBoundingClientRect();
    const column = Math.floor((e.clientX - box.left) / box.width * 80);
    const row = Math.floor((e.clientY - box.top) / box.height * 25);
    if (column >= 0 && column < 80 && row >= 0 && row < 25) taps.push(row * 80 + column);
  });

  // ---- the text screen ----
  const VGA = ['#000000', '#0000aa', '#00aa00', '#00aaaa', '#aa0000', '#aa00aa', '#aa5500', '#aaaaaa',
               '#555555', '#5555ff', '#55ff55', '#55ffff', '#ff5555', '#ff55ff', '#ffff55', '#ffffff'];
  function escapeHtml(s) {
    return s.replace(/[&<>]/g, (c) => (c === '&' ? '&amp;' : c === '<' ? '&lt;' : '&gt;'));
  }
  let lastText = '';
  function drawText(chars, attrs) {
    const rows = [];
    const plain = [];
    for (let r = 0; r < 25; ++r) {
      let html = '', run = '', runAttr = -1, line = '';
      for (let c = 0; c < 80; ++c) {
        const i = r * 80 + c;
        const ch = String.fromCharCode(chars[i]);
        line += ch;
        if (attrs[i] !== runAttr) {
          if (run) html += span(runAttr, run);
          run = '';
          runAttr = attrs[i];
        }
        run += ch;
      }
      html += span(runAttr, run);
      rows.push(html);
      plain.push(line.replace(/\s+$/, ''));
    }
    tonvex.text = plain.join('\n');
    const html = rows.join('\n');
    if (html !== lastText) textEl.innerHTML = lastText = html;
    fitText();
  }
  function span(attr, text) {
    return '<span style="color:' + VGA[attr & 15] + ';background:' + VGA[(attr >> 4) & 7] + '">' +
           escapeHtml(text) + '</span>';
  }
  function fitText() {
    const w = textEl.scrollWidth, h = textEl.scrollHeight;
    if (!w || !h) return;
    textEl.style.transform = 'scale(' + textbox.clientWidth / w + ',' + textbox.clientHeight / h + ')';
  }
  window.addEventListener('resize', fitText);
  document.addEventListener('fullscreenchange', fitText);

  // ---- the canvas ----
  const context2d = canvas.getContext('2d');
  const image = context2d.createImageData(320, 200);
  // Each picture drawn, for the benchmark that sets it against the music: its emulated time, the frame
  // of the context's clock heard as it was drawn, and when (the page clock); the last 20000.
  tonvex.drawn = [];
  function drawFrame(rgba, emulated) {
    image.data.set(rgba);
    context2d.putImageData(image, 0, 0);
    if (audio.ready) {
      tonvex.drawn.push([emulated, audio.heardNow(), performance.now()]);
      if (tonvex.drawn.length > 20000) tonvex.drawn.splice(0, 10000);
    }
  }
  function setMode(mode) {
    const graphics = mode === 0x13;
    canvas.hidden = !graphics;
    textbox.hidden = graphics;
    if (!graphics) fitText();
  }

  // ---- sound ----
  const audio = {
    ctx: null, node: null, queue: null, processor: null, ready: false, channels: 2, chunks: [], report: null,
    available() { return typeof (window.AudioContext || window.webkitAudioContext) === 'function'; },
    primed: null,
    // A context made in the gesture that starts the show, for the browsers that let sound start only there;
    // open takes it if the rate is the one asked for.
    prime(rate) {
      const Context = window.AudioContext || window.webkitAudioContext;
      try {
        this.primed = new Context({sampleRate: this.contextRate(rate), latencyHint: 'interactive'});
      } catch (err) {
        this.primed = null;
      }
    },
    contextRate(rate) { return faults.rate ? Math.round(rate * faults.rate) : rate; },
    open(rate, channels) {
      if (this.ctx) this.close();  // what a run before left playing
      const Context = window.AudioContext || window.webkitAudioContext;
      const primed = this.primed;
      this.primed = null;
      rate = this.contextRate(rate);
      this.queued = 0;
      this.stall = faults.stall ? {at: faults.stall[0] / 1000 * rate, armed: false, until: -1} : null;
      if (primed && primed.sampleRate === rate) {
        this.ctx = primed;
      } else {
        if (primed) primed.close().catch(() => {});
        try {
          this.ctx = new Context({sampleRate: rate, latencyHint: 'interactive'});
        } catch (err) {
          return 'Web Audio cannot play at ' + rate + ' Hz here (' + err.message + ')';
        }
      }
      this.channels = channels;
      tonvex.audio = this;
      const ctx = this.ctx;
      // The listener's volume, after everything the program mixed.
      this.gain = ctx.createGain();
      this.gain.gain.value = volume.gain();
      this.gain.connect(ctx.destination);
      if (ctx.audioWorklet && typeof AudioWorkletNode === 'function') {
        this.kind = 'worklet';
        ctx.audioWorklet.addModule('tonvex-audio.js').then(() => {
          if (this.ctx !== ctx) return;
          this.node = new AudioWorkletNode(ctx, 'tonvex-output', {numberOfInputs: 0, numberOfOutputs: 1,
            outputChannelCount: [2], processorOptions: {channels}});
          this.node.port.onmessage = (e) => this.noteReport(e.data);
          this.node.connect(this.gain);
          this.ready = true;
        }).catch((err) => fail('The sound cannot start: ' + err.message));
      } else {
        // No worklet (an older browser, or a page not served from a secure origin): the deprecated
        // ScriptProcessor plays the same queue on the page's thread.
        this.kind = 'script-processor';
        this.queue = new window.TonvexChunkQueue(channels);
        this.processor = ctx.createScriptProcessor(2048, 0, 2);
        this.processor.onaudioprocess = (e) => {
          const out = e.outputBuffer;
          const outs = [out.getChannelData(0), out.getChannelData(1)];
          const at = Math.round(e.playbackTime * ctx.sampleRate);
          this.queue.render(outs, at, out.length);
          // Its buffers are rendered ahead of the context's clock: the next frame it takes is the one
          // the program must place its chunks after.
          this.nextFrame = at + out.length;
          this.ready = true;
          this.noteReport(this.queue.report());
        };
        this.processor.connect(this.gain);
      }
      if (ctx.state !== 'running') {
        ctx.resume().catch(() => {});
        ctx.onstatechange = () => { if (ctx.state === 'running') say(''); };
        if (ctx.state === 'suspended') say('The browser holds the sound back: tap or click the page, or press Enter, to start it.');
      }
      return '';
    },
    noteReport(r) {
      const started = this.report ? this.report.started.concat(r.started) : r.started;
      this.report = {fed: r.fed, late: r.late, peak: r.peak, started: started.slice(-400)};
    },
    gesture() {
      if (this.ctx && this.ctx.state === 'suspended' && !this.held) this.ctx.resume().catch(() => {});
    },
    // Paused: the context stands still with what it holds, and goes on from there. Suspending and
    // resuming take their time: each, once done, looks again at what is wanted now.
    hold(held) {
      this.held = held;
      const ctx = this.ctx;
      const settle = () => {
        if (!ctx || this.ctx !== ctx || ctx.state === 'closed') return;
        if (this.held && ctx.state === 'running') ctx.suspend().then(settle, () => {});
        else if (!this.held && ctx.state === 'suspended') ctx.resume().then(settle, () => {});
      };
      settle();
    },
    // The context's clock in frames; -1 until the output is in place.
    frame() {
      if (!this.ready) return -1;
      const now = Math.floor(this.ctx.currentTime * this.ctx.sampleRate);
      const frame = this.processor ? Math.max(now, this.nextFrame) : now;
      const stall = this.stall;
      if (stall && stall.armed) {  // an injected underrun
        if (stall.until < 0) stall.until = this.queueEnd + faults.stall[1] / 1000 * this.ctx.sampleRate;
        if (frame < stall.until) return -1;
        this.stall = null;
      }
      return frame;
    },
    // When a frame of the context's clock is heard, on the page clock. The output's own timestamp (the
    // frame at the speaker, and when) is the finer reading: currentTime moves in steps of a whole device
    // buffer. Without it, the context's time plus the output's latency.
    heardMs(frame) {
      const ctx = this.ctx;
      const at = frame / ctx.sampleRate;
      const ts = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : null;
      if (ts && ts.contextTime > 0 && ts.performanceTime > 0) return ts.performanceTime + (at - ts.contextTime) * 1000;
      return performance.now() + (at - ctx.currentTime + (ctx.outputLatency || ctx.baseLatency || 0)) * 1000;
    },
    // The frame being heard now, on the context's clock.
    heardNow() {
      const ctx = this.ctx;
      const ts = ctx.getOutputTimestamp ? ctx.getOutputTimestamp() : null;
      if (ts && ts.contextTime > 0 && ts.performanceTime > 0)
        return (ts.contextTime + (performance.now() - ts.performanceTime) / 1000) * ctx.sampleRate;
      return (ctx.currentTime - (ctx.outputLatency || ctx.baseLatency || 0)) * ctx.sampleRate;
    },
    push(samples, frames, start, heard) {
      this.queued += frames;
      this.queueEnd = start + frames;
      if (this.stall && this.queued >= this.stall.at) this.stall.armed = true;
      this.chunks.push([start, frames, heard]);
      if (this.chunks.length > 20000) this.chunks.splice(0, 10000);
      if (this.node) this.node.port.postMessage({samples, frames, start}, [samples.buffer]);
      else if (this.queue) this.queue.add(samples, frames, start);
    },
    // Closes a context: the one playing now, unless one played before is named.
    close(which = this.ctx) {
      if (!which) return;
      if (which !== this.ctx) {
        which.close().catch(() => {});
        return;
      }
      const ctx = this.ctx;
      this.ctx = null;
      this.ready = false;
      if (this.node) this.node.disconnect();
      if (this.processor) this.processor.disconnect();
      this.node = this.processor = null;
      ctx.close().catch(() => {});
    },
  };
  // Leaving the page ends the sound with it.
  window.addEventListener('pagehide', () => { audio.close(); if (audio.primed) audio.primed.close().catch(() => {}); });
  volume.load();
  volume.apply();

  // ---- what the program calls (page_calls.js) ----
  const page = {
    emulatedClock: options.values.clock === 'emulated',
    audio,
    key: () => (keys.length ? keys.shift() : -1),
    watchKey: () => (watch.length ? watch.shift() : -1),
    start() {
      const v = options.values;
      if (v.t === undefined && v.scene === undefined) return null;
      return {seconds: v.t || 0, scene: v.scene || 0};
    },
    paused(p) {
      pausedMark.hidden = !p;
      pauseButton.setAttribute('aria-label', p ? 'Go on' : 'Pause');
      pauseButton.textContent = p ? 'Play' : 'Pause';
    },
    tap: () => (taps.length ? taps.shift() : -1),
    menuAnswers() {
      const v = options.values;
      if (!window.TonvexOptions.answersMenu(v)) return null;
      return {device: v.sound === 'web' ? 0 : v.sound === 'none' ? -1 : -2,
              rate: v.rate || 0, bits: v.bits || 0, channels: v.channels || 0};
    },
    frame: drawFrame,
    mode(m) {
      setMode(m);
      if (m === 0x13) controls.hidden = false;
    },
    text: drawText,
    event(name, value, emulated, pageMs) {
      const e = {name, value, emulated, pageMs, at: performance.now()};
      if (name === 'mark' && audio.ready) {
        e.heardFrame = audio.heardNow();
        e.rate = audio.ctx.sampleRate;
      }
      tonvex.events.push(e);
    },
    // A mark also says when the show took it (its emulated time), beside when it is heard.
    mark(value, heard, taken, pageMs) {
      page.event('mark', value, heard, pageMs);
      tonvex.events[tonvex.events.length - 1].taken = taken;
    },
    error(text) {
      tonvex.errors.push(text);
      say(text.trim(), true);
    },
    stats(busyMs, frames) {
      tonvex.stats.busyMs = busyMs;
      tonvex.stats.frames = frames;
    },
    finished(status, log) {
      tonvex.status = status;
      tonvex.log = log;
      tonvex.state = 'finished';
      tonvex.finishedAt = performance.now();
      // What is queued (the music's last tenth of a second and its ramp to silence) plays out first.
      const ctx = audio.ctx;
      setTimeout(() => audio.close(ctx), 400);
      setMode(0x03);
      controls.hidden = true;
      pausedMark.hidden = true;
      again.hidden = false;
      if (document.activeElement === document.body || !document.activeElement) again.focus({preventScroll: true});
      if (status === 0 && !tonvex.errors.length) say('');
    },
  };

  // ---- loading ----
  // The progress bar: the bytes that have come of all the files' (their sizes are in tonvex-files.js,
  // made with the build; without it the bar only counts).
  const sizes = new Map(((window.TONVEX_FILES && window.TONVEX_FILES.program) || []));
  const loading = {total: [...sizes.values()].reduce((a, b) => a + b, 0), received: 0};
  const bar = $('progress'), bytes = $('bytes');
  const megabytes = (n) => (n / 1e6).toFixed(n < 1e7 ? 2 : 1);
  function showProgress() {
    if (loading.total) {
      bar.max = loading.total;
      bar.value = Math.min(loading.received, loading.total);
      bytes.textContent = 'Loading ' + megabytes(loading.received) + ' of ' + megabytes(loading.total) + ' MB';
    } else {
      bytes.textContent = 'Loading ' + megabytes(loading.received) + ' MB';
    }
    tonvex.loading = {received: loading.received, total: loading.total, at: performance.now()};
  }
  showProgress();

  // What a lost connection did, in words: the browser's own ("Failed to fetch", "network error") say
  // neither which file nor what happened.
  function lost(name, got, expected) {
    const where = got === 0 ? 'before any of it came' :
      'after ' + got + (expected ? ' of its ' + expected : '') + ' bytes';
    return new Error('Cannot load ' + name + ': the connection to the server was lost ' + where +
                     ' (reload the page to try again)');
  }
  async function load(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (err) {
      throw lost(name, 0, 0);
    }
    if (!response.ok) throw new Error('Cannot load ' + name + ': HTTP ' + response.status + (response.statusText ? ' ' + response.statusText : ''));
    const expected = Number(response.headers.get('Content-Length')) || 0;
    const encoded = response.headers.get('Content-Encoding');
    if (!response.body || !response.body.getReader) {
      let whole;
      try {
        whole = new Uint8Array(await response.arrayBuffer());
      } catch (err) {
        throw lost(name, 0, expected);
      }
      loading.received += whole.length;
      showProgress();
      return whole;
    }
    const reader = response.body.getReader();
    const parts = [];
    let length = 0;
    for (;;) {
      let step;
      try {
        step = await reader.read();
      } catch (err) {
        throw lost(name, length, encoded ? 0 : expected);
      }
      const {done, value} = step;
      if (done) break;
      parts.push(value);
      length += value.length;
      loading.received += value.length;
      showProgress();
    }
    const whole = new Uint8Array(length);
    let at = 0;
    for (const part of parts) {
      whole.set(part, at);
      at += part.length;
    }
    return whole;
  }
  // A script loaded as the data are, so that the progress bar counts it too.
  async function loadScript(src) {
    const bytes = await load(src);
    const url = URL.createObjectURL(new Blob([bytes], {type: 'text/javascript'}));
    await new Promise((resolve, reject) => {
      const s = document.createElement('script');
      s.src = url;
      s.onload = resolve;
      s.onerror = () => reject(new Error('Cannot run ' + src));
      document.head.appendChild(s);
    });
    URL.revokeObjectURL(url);
    return bytes;
  }

  // One line in the middle of the text screen, the rest of it blank.
  function showLine(text) {
    const chars = new Uint16Array(2000).fill(32), attrs = new Uint8Array(2000).fill(0x07);
    const at = 12 * 80 + Math.max(0, (80 - text.length) >> 1);
    for (let i = 0; i < text.length && i < 80; ++i) chars[at + i] = text.charCodeAt(i);
    drawText(chars, attrs);
  }

  // What was loaded, kept for "Play again": the program, and each data file's bytes as they come (a
  // later file is null until it has come, false if it could not be loaded).
  let loaded = null;
  let notes = [];
  let program = null;  // the run's program, whose data folder a later file goes into when it comes
  // A file the show is about to open has come (or will not come).
  page.fileReady = (name) => !loaded || loaded.files[DATA_FILES.indexOf(name)] !== null;
  async function run() {
    if (loaded.files.includes(false)) return;  // said already
    tonvex.state = 'starting';
    tonvex.status = tonvex.log = null;
    tonvex.events = [];
    keys.length = taps.length = 0;
    ++tonvex.runs;
    try {
      program = null;
      const made = await createTonvex({
        page, wasmBinary: loaded.wasm,
        print: (t) => console.log(t),
        printErr: (t) => console.warn(t),
      });
      made.FS.mkdir('/data');
      // A file still coming has one of its size in its place, so that the check before the show passes;
      // the show waits for it before it opens it.
      DATA_FILES.forEach((name, i) => {
        const bytes = loaded.files[i];
        if (bytes) made.FS.writeFile('/data/' + name, bytes);
        else if (bytes === null) made.FS.writeFile('/data/' + name, new Uint8Array(sizes.get(name)));
      });
      program = made;
      tonvex.state = 'running';
      say(notes.join(' '), notes.length > 0);
      program.callMain([]);
    } catch (err) {
      // A program that does not compile came damaged (or is not this page's): Emscripten's own text is for
      // its developers.
      const broken = (typeof WebAssembly === 'object' && err instanceof WebAssembly.CompileError) ||
        /CompileError|magic word|expected magic/.test(String(err && err.message));
      fail(broken ? 'tonvex.wasm, the show\'s program, came damaged or is not the one this page was made with: ' +
                    'reload the page, and if it stays so, copy build/web to the server again.' : err.message);
    }
  }
  // The tap or key that lets the sound start, when the address has answered the menu.
  // It may come while the files are still loading: the show then starts when they are in.
  function gesture(byTap) {
    if (tonvex.state !== 'waiting' || tonvex.startedBy) return;
    const v = options.values;
    if (v.sound !== 'none' && audio.available()) audio.prime(v.rate || 44100);
    tonvex.startedBy = byTap ? 'tap' : 'key';
    if (loaded) run();
    else showLine('Tonvex starts when it has loaded');
  }
  function playAgain() {
    if (tonvex.state !== 'finished' || !loaded) return;
    again.hidden = true;
    tonvex.errors = [];
    if (window.TonvexOptions.answersMenu(options.values) && options.values.sound !== 'none' && audio.available())
      audio.prime(options.values.rate || 44100);
    run();
  }

  // Kept for the next visit: the service worker keeps the page, and the program and its data go into its
  // cache from here, as loaded (over the network once). tonvex.kept says when they are there.
  async function keep(names, bytes) {
    const version = window.TONVEX_FILES && window.TONVEX_FILES.version;
    if (!version || !('serviceWorker' in navigator) || !window.caches || page.emulatedClock) return;
    try {
      await navigator.serviceWorker.register('tonvex-sw.js');
      const cache = await caches.open('tonvex-' + version);
      for (let i = 0; i < names.length; ++i) {
        if (await cache.match(names[i])) continue;
        await cache.put(names[i], new Response(bytes[i], {headers: {'Content-Type': 'application/octet-stream'}}));
      }
      await navigator.serviceWorker.ready;
      tonvex.kept = true;
    } catch (err) {
      console.warn('Tonvex is not kept for playing offline: ' + err.message);
    }
  }

  async function start() {
    if (options.errors.length) {
      fail(options.errors.join(' '));
      return;
    }
    if (location.protocol === 'file:') {
      fail('This page was opened as a file, and a browser lets a page load its program only from a web server: ' +
           'serve this folder with one (for example `python3 -m http.server` in it) and open its address ' +
           '(http://localhost:8000/).');
      return;
    }
    if (typeof WebAssembly !== 'object' || typeof WebAssembly.instantiate !== 'function') {
      fail('This browser cannot run WebAssembly, and Tonvex is a WebAssembly program: open it in a current browser.');
      return;
    }
    const answered = window.TonvexOptions.answersMenu(options.values) && !page.emulatedClock;
    if (!audio.available()) {
      if (options.values.sound === 'web') {
        fail('This browser has no Web Audio, and the address asks for sound=web: open it with sound=none to play without sound.');
        return;
      }
      notes.push('This browser has no Web Audio: the show can only play without sound.');
    }
    if (answered) {
      tonvex.state = 'waiting';
      showLine('Tap or press any key to play');
    }
    // What the show needs to begin comes first: the program, the module and the first scene's picture;
    // the later scenes' files while it plays (all at once where their sizes are not known, and for the
    // run on the emulated clock, which does not wait).
    const later = sizes.size && !page.emulatedClock ? DATA_FILES.filter((n) => !FIRST.includes(n)) : [];
    const now = DATA_FILES.filter((n) => !later.includes(n));
    let script;
    try {
      const [wasm, js, ...files] = await Promise.all([load('tonvex.wasm'), loadScript('tonvex.js'), ...now.map(load)]);
      script = js;
      loaded = {wasm, files: DATA_FILES.map((n) => (now.includes(n) ? files[now.indexOf(n)] : null))};
    } catch (err) {
      $('loading').hidden = true;
      fail(err.message);
      return;
    }
    $('loading').hidden = true;
    Promise.all(later.map(async (name) => {
      const i = DATA_FILES.indexOf(name);
      try {
        loaded.files[i] = await load(name);
        if (program) program.FS.writeFile('/data/' + name, loaded.files[i]);
      } catch (err) {
        // Said at once; a show under way stops at the file, on its own words for a missing one.
        loaded.files[i] = false;
        if (!program) {
          fail(err.message);
          return;
        }
        try { program.FS.unlink('/data/' + name); } catch (e) { /* not there */ }
        tonvex.errors.push(err.message);
        say(err.message, true);
      }
    })).then(() => {
      if (loaded.files.every((f) => f)) keep(['tonvex.wasm', 'tonvex.js', ...DATA_FILES], [loaded.wasm, script, ...loaded.files]);
    });
    if (!answered || tonvex.startedBy) run();
  }
  start();
})();
