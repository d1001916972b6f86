'use strict';
// The browser edition in a real headless Chromium (Debian's), driven with playwright-core.
//   node page_test.js WEB_FOLDER NATIVE_LOG [TEST...]
// NATIVE_LOG is `tonvex-capture --log` of the same data. Prints one line a test and "N passed, N failed".
const fs = require('fs');
const path = require('path');
const {chromium} = require('playwright-core');
const {serve} = require('./serve');

const web = path.resolve(process.argv[2]);
const nativeLog = process.argv[3];
const only = process.argv.slice(4);
// Screenshots of what a person sees, beside the web folder, to look at.
const shots = path.join(path.dirname(web), 'web-shots');
const FRAME_MS = 1000 / (25175000 / (800 * 449));  // one frame period of the emulated VGA, 14.27 ms
const MENU_TITLE = 'MIDAS Sound System v0.50a configuration';

function check(cond, what) {
  if (!cond) throw new Error(what);
}

async function launch(extra = []) {
  const args = [...extra];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');  // root: no sandbox possible
  return chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args});
}

// A page that collects its console's errors and its uncaught exceptions.
async function open(browser, url) {
  const page = await browser.newPage({viewport: {width: 960, height: 760}});
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('exception: ' + e.message));
  await page.goto(url);
  return {page, problems};
}

const state = (page) => page.evaluate(() => window.tonvex.state);
const textScreen = (page) => page.evaluate(() => window.tonvex.text || '');
// The menu entry drawn highlighted (black on cyan), trimmed.
const chosen = (page) => page.evaluate(() => {
  for (const s of document.querySelectorAll('#text span'))
    if (s.style.background === 'rgb(0, 170, 170)' && s.textContent.trim()) return s.textContent.trim();
  return null;
});
// Waits for the highlighted entry to be `entry`; fails with what it is instead.
async function expectChosen(page, entry, what) {
  try {
    await waitFor(page, (e) => {
      for (const s of document.querySelectorAll('#text span'))
        if (s.style.background === 'rgb(0, 170, 170)' && s.textContent.trim()) return s.textContent.trim() === e;
      return false;
    }, entry, 5000);
  } catch (err) {
    throw new Error(what + ' (the highlighted entry is ' + JSON.stringify(await chosen(page)) + ')');
  }
}
const events = (page, name) => page.evaluate((n) => window.tonvex.events.filter((e) => e.name === n), name);
// A web server of the test's own that breaks on purpose: under /reset/ the connection is cut halfway
// through tonvex.005 (its whole length announced), under /badwasm/ tonvex.wasm is not WebAssembly; every
// other file is the folder's. Resolves to {url, close}.
function brokenSite(folder) {
  const http = require('http');
  const types = {'.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css', '.wasm': 'application/wasm'};
  const server = http.createServer((req, res) => {
    const [, prefix, name] = req.url.split('?')[0].match(/^\/([a-z]+)\/(.*)$/) || [];
    const file = path.join(folder, name || 'index.html');
    if (!name && prefix) { res.writeHead(200, {'Content-Type': 'text/html'}); res.end(fs.readFileSync(path.join(folder, 'index.html'))); return; }
    if (!fs.existsSync(file) || !fs.statSync(file).isFile()) { res.writeHead(404); res.end(); return; }
    const bytes = fs.readFileSync(file);
    if (prefix === 'badwasm' && name === 'tonvex.wasm') {
      res.writeHead(200, {'Content-Type': 'application/wasm', 'Content-Length': bytes.length});
      res.end(Buffer.alloc(bytes.length, 0x5a));
      return;
    }
    res.writeHead(200, {'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Content-Length': bytes.length,
                        'Cache-Control': 'no-store'});
    if (prefix === 'reset' && name === 'tonvex.005') {
      // Cut once the browser has had time to read what came (a reset drops what it has not read yet).
      res.write(bytes.subarray(0, bytes.length >> 1), () => setTimeout(() => res.socket.destroy(), 300));
      return;
    }
    res.end(bytes);
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    url: 'http://127.0.0.1:' + server.address().port + '/',
    close: () => new Promise((done) => { server.closeAllConnections(); server.close(done); }),
  })));
}

async function waitFor(page, fn, arg, timeout) {
  await page.waitForFunction(fn, arg, {timeout, polling: 50});
}
async function waitText(page, text, timeout = 20000) {
  await waitFor(page, (t) => (window.tonvex.text || '').includes(t), text, timeout);
}
async function waitEvent(page, name, value, timeout) {
  await waitFor(page, ([n, v]) => window.tonvex.events.some((e) => e.name === n && (v === null || e.value === v)),
                [name, value], timeout);
  return (await events(page, name)).find((e) => value === null || e.value === value);
}
// A phone: touch only, its screen's size, held in portrait.
async function openPhone(browser, url) {
  const page = await browser.newPage({viewport: {width: 390, height: 664}, deviceScaleFactor: 3, isMobile: true,
                                      hasTouch: true});
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('exception: ' + e.message));
  await page.goto(url);
  return {page, problems};
}
// Taps the middle of a text on the text screen, found by its row and column in the page's 80 x 25 cells.
async function tapText(page, text) {
  const at = await page.evaluate((t) => {
    const rows = (window.tonvex.text || '').split('\n');
    const row = rows.findIndex((r) => r.includes(t));
    if (row < 0) return null;
    const box = document.getElementById('textbox').getBoundingClientRect();
    const column = rows[row].indexOf(t) + t.length / 2;
    return {x: box.left + column / 80 * box.width, y: box.top + (row + 0.5) / 25 * box.height};
  }, text);
  check(at, '"' + text + '" is not on the text screen');
  await page.touchscreen.tap(at.x, at.y);
}

// The show's end: the banner on the text screen, the status.
async function waitBanner(page) {
  try {
    await waitFor(page, () => window.tonvex.state === 'finished', null, 30000);
  } catch (err) {
    throw new Error('the show did not end: the page is ' + await state(page) + ', its text screen:\n' + await textScreen(page));
  }
  const text = await textScreen(page);
  check(text.includes("Demo called 'Tonvex'"), 'the banner is not on the text screen at the end:\n' + text);
  check(await page.evaluate(() => document.getElementById('screen').hidden), 'the canvas still covers the text screen');
  check(await page.evaluate(() => window.tonvex.status) === 0, 'the show ended with a status other than 0');
}

// Plays the show through Web Audio up to the first mark and checks the sound and the mark's time; kind is
// the output the page must use ('worklet', or 'script-processor' with the worklet taken away).
async function playSound(browser, url, kind, lowFi = false) {
  const page = await browser.newPage({viewport: {width: 960, height: 760}});
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('exception: ' + e.message));
  if (kind !== 'worklet') await page.addInitScript(() => { delete window.AudioWorkletNode; });
  await page.goto(url);
  await waitText(page, 'Select Sound Card');
  await page.keyboard.press('Enter');  // Web Audio
  await waitText(page, 'Mixing rate');
  if (lowFi) {
    await page.keyboard.press('ArrowUp');
    await page.keyboard.press('ArrowUp');
    await expectChosen(page, '22050 Hz', 'Up twice from 44100 Hz is not 22050 Hz');
  }
  await page.keyboard.press('Enter');
  await waitText(page, 'Output mode');
  if (lowFi) {
    await page.keyboard.press('Home');
    await expectChosen(page, '8-bit mono', 'Home is not the first output mode');
  }
  // Every turn of the page's event loop, from here on: on a busy machine the page, and the show on it, can
  // be held up for seconds, and no bound on the show's own lateness holds then.
  await page.evaluate(() => {
    const watch = window.tonvexTurns = {last: performance.now(), gaps: []};
    const turn = () => {
      const now = performance.now();
      watch.gaps.push([watch.last, now]);
      watch.last = now;
      setTimeout(turn, 1);
    };
    setTimeout(turn, 1);
  });
  await page.keyboard.press('Enter');
  const play = await waitEvent(page, 'play', null, 20000);
  const mark = await waitEvent(page, 'mark', 1, 60000);
  const audio = await page.evaluate(() => ({kind: tonvex.audio.kind, state: tonvex.audio.ctx && tonvex.audio.ctx.state,
    chunks: tonvex.audio.chunks, report: tonvex.audio.report}));
  check(audio.kind === kind, 'the sound goes through ' + audio.kind + ', not ' + kind);
  check(audio.state === 'running', 'the audio context is ' + audio.state);
  check(mark.rate === (lowFi ? 22050 : 44100), 'the context runs at ' + mark.rate + ' Hz, not the rate chosen');
  // From play to the mark the output has played the music all along (less the queue's first lead and
  // the latency of its reports).
  const since = (mark.emulated - play.emulated) / 1e9;
  check(audio.report && audio.report.fed > (since - 0.2) * mark.rate,
        `the output played ${audio.report && audio.report.fed} frames in the ${since.toFixed(2)} s from play to mark 1`);
  check(audio.report.peak > 0.01, 'the output played only silence');
  // The chunk that holds the mark's tick, and the context time its tick is heard at.
  const chunk = audio.chunks.find(([start, frames, heard]) =>
    heard <= mark.emulated && mark.emulated < heard + frames / mark.rate * 1e9 + 1);
  check(chunk, 'no chunk holds the mark heard at ' + mark.emulated);
  const [start, , heard] = chunk;
  const begun = audio.report.started.find(([placed]) => placed === start);
  check(begun && begun[1] === start, 'the chunk with the mark was not played at the frame it was placed at');
  // The tick's first frame on the context's clock, and how long before the show took the mark the
  // output had played it.
  const tickFrame = start + (mark.emulated - heard) / 1e9 * mark.rate;
  const after = (mark.heardFrame - tickFrame) / mark.rate * 1000;
  // Between the moment it was heard and the moment the show took it, the time the page had no turn at all
  // (the machine's, not the show's): the longest gap between two turns, as far as it falls in between.
  const held = await page.evaluate(([from, to]) => window.tonvexTurns.gaps.reduce(
      (most, [a, b]) => Math.max(most, Math.min(b, to) - Math.max(a, from)), 0), [mark.at - after, mark.at]);
  check(after > -2 && after - held < FRAME_MS + 2,
        `mark 1 was taken ${after.toFixed(1)} ms after the context's clock reached its heard time ` +
        `(the page was held up for ${held.toFixed(1)} ms of it)`);
  await page.keyboard.press('Escape');
  await waitBanner(page);
  check(problems.length === 0, problems.join('\n'));
  await page.close();
  return `mark 1 taken ${after.toFixed(1)} ms after it was heard on the context's clock (page held up ${held.toFixed(1)} ms); ${audio.report.fed} frames fed, ${audio.report.late} late`;
}

// Picture and music together through a fault injected into the page's sound (window.tonvexTestFaults):
// plays the show through Web Audio up to mark 5 (16.8 s in) and sets each picture drawn, and each mark,
// against the music the output was playing then, read from where the program placed each chunk of it on
// the context's clock (the output plays every sample at the frame it was placed at, or not at all). A
// picture's lag is the music's time heard as it was drawn less the picture's own; it may be late only by
// what the page was held up for (its event loop's turns are watched), never early. Returns what it saw.
async function playThrough(browser, url, faults) {
  const page = await browser.newPage({viewport: {width: 960, height: 760}});
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
  page.on('pageerror', (e) => problems.push('exception: ' + e.message));
  await page.addInitScript((f) => { window.tonvexTestFaults = f; }, faults);
  await page.goto(url + '?sound=web&rate=44100&bits=16&channels=2');
  await waitFor(page, () => window.tonvex.state === 'waiting', null, 60000);
  await page.evaluate(() => {
    const watch = window.tonvexTurns = {last: performance.now(), gaps: []};
    const turn = () => {
      const now = performance.now();
      if (now - watch.last > 4) watch.gaps.push([watch.last, now]);
      watch.last = now;
      setTimeout(turn, 1);
    };
    setTimeout(turn, 1);
  });
  await page.keyboard.press('Enter');
  const play = await waitEvent(page, 'play', null, 20000);
  await waitEvent(page, 'mark', 5, 120000);
  const got = await page.evaluate(() => ({
    rate: tonvex.audio.ctx.sampleRate, chunks: tonvex.audio.chunks, drawn: tonvex.drawn, gaps: window.tonvexTurns.gaps,
    marks: tonvex.events.filter((e) => e.name === 'mark')}));
  await page.keyboard.press('Escape');
  await waitBanner(page);
  check(problems.length === 0, problems.join('\n'));
  await page.close();
  // The music's emulated time heard at a context frame: in the chunk placed over it (null in a gap). A
  // chunk holds a context frame for each of the music's frames, whatever the context's own rate.
  const music = 44100;
  const chunkAt = (frame) => got.chunks.find(([start, frames]) => start <= frame && frame < start + frames);
  const heardAt = (frame) => {
    const c = chunkAt(frame);
    return c ? c[2] + (frame - c[0]) / music * 1e9 : null;
  };
  // How long the page had no turn (gaps of its event loop longer than a few ms) between two page times.
  const held = (from, to) => got.gaps.reduce((sum, [a, b]) => sum + Math.max(0, Math.min(b, to) - Math.max(a, from)), 0);
  // The underrun: where the placed chunks leave a gap of silence.
  let gap = null;
  for (let i = 1; i < got.chunks.length; ++i) {
    const [start, frames] = got.chunks[i - 1];
    const silent = (got.chunks[i][0] - start - frames) / got.rate * 1000;
    if (silent > 1 && (!gap || silent > gap.ms)) gap = {ms: silent, endFrame: got.chunks[i][0], endEmulated: got.chunks[i][2]};
  }
  // Pictures from half a second after play (and after the underrun, if any), while the music plays.
  const settled = Math.max(play.emulated + 0.5e9, gap ? gap.endEmulated + 0.5e9 : 0);
  const lags = [];
  for (const [emulated, frame, at] of got.drawn) {
    const heard = heardAt(frame);
    if (emulated < settled || heard === null) continue;
    const lag = (heard - emulated) / 1e6;
    lags.push(lag);
    check(lag > -(FRAME_MS + 3), `a picture of ${(emulated / 1e9).toFixed(3)} s was drawn ${(-lag).toFixed(1)} ms before its music was heard`);
    const by = held(at - lag - FRAME_MS, at);
    check(lag - by < 2 * FRAME_MS + 3,
          `a picture of ${(emulated / 1e9).toFixed(3)} s was drawn ${lag.toFixed(1)} ms after its music was heard (the page held up ${by.toFixed(1)} ms of it)`);
  }
  check(lags.length > 60, `only ${lags.length} pictures drawn while the music played`);
  let markWorst = 0;
  // Each mark: acted on when the output reached its tick, but for the show's own rhythm (it looks at the
  // music once a frame here: the emulated time from the mark's tick to its taking) within a frame and what
  // the page was held up for.
  for (const m of got.marks) {
    const c = got.chunks.find(([, frames, heard]) => heard <= m.emulated && m.emulated < heard + frames / music * 1e9 + 1);
    check(c, `no chunk holds mark ${m.value}, heard at ${m.emulated}`);
    const after = (m.heardFrame - (c[0] + (m.emulated - c[2]) / 1e9 * music)) / got.rate * 1000;
    const own = (m.taken - m.emulated) / 1e6;
    const by = held(m.at - after - FRAME_MS, m.at);
    check(own >= 0, `the show took mark ${m.value} ${(-own).toFixed(1)} ms before its tick was heard`);
    markWorst = Math.max(markWorst, after - own);
    check(after - own > -3 && after - own - by < FRAME_MS + 3,
          `mark ${m.value} was acted on ${after.toFixed(1)} ms after it was heard, ${own.toFixed(1)} ms of it the show's own ` +
          `(the page held up ${by.toFixed(1)} ms of it)`);
  }
  lags.sort((a, b) => a - b);
  return {rate: got.rate, gap, marks: got.marks.length, markWorst, median: lags[lags.length >> 1], p99: lags[Math.floor(lags.length * 0.99)],
          worst: Math.max(-lags[0], lags[lags.length - 1])};
}

// The show played through with faults (playThrough's), at the context's rate it should then run at.
async function avsync(browser, url, what, faults, rate) {
  const r = await playThrough(browser, url, faults);
  check(r.rate === rate, `with ${what} the context runs at ${r.rate} Hz`);
  if (faults.stall) check(r.gap && r.gap.ms >= 100, `no underrun of 100 ms: the longest silence placed is ${r.gap && r.gap.ms.toFixed(1)} ms`);
  return `${what}: A/V median ${r.median.toFixed(1)} ms, p99 ${r.p99.toFixed(1)}, worst ${r.worst.toFixed(1)}` +
         (r.gap ? ` (silence of ${r.gap.ms.toFixed(0)} ms)` : '') +
         `, ${r.marks} marks taken at most ${r.markWorst.toFixed(1)} ms later than the show's own rhythm`;
}

const tests = {
  // The address options, read in one place: a table of addresses and what each gives or why it is refused.
  async options() {
    const {parse, answersMenu} = require(path.join(web, 'tonvex-options.js'));
    const cases = [
      ['', '', {}, null],
      ['?sound=web', '', {sound: 'web'}, null],
      ['?sound=none&rate=22050&bits=8&channels=1', '', {sound: 'none', rate: 22050, bits: 8, channels: 1}, null],
      ['', '#rate=8000', {rate: 8000}, null],
      ['?clock=emulated', '', {clock: 'emulated'}, null],
      ['?sound=loud', '', {}, /sound=loud, but sound is web or none/],
      ['?rate=96000', '', {}, /rate is a mixing rate from 8000 to 48000/],
      ['?rate=+8000', '', {}, /rate is a mixing rate/],
      ['?bits=24', '', {}, /bits is 8 or 16/],
      ['?channels=3', '', {}, /channels is 1 \(mono\) or 2/],
      ['?volume=3', '', {}, /"volume", which Tonvex does not know \(it knows sound, rate, bits, channels/],
      ['?sound=web', '#sound=none', {sound: 'web'}, /gives "sound" twice/],
    ];
    for (const [search, hash, values, error] of cases) {
      const got = parse(search, hash);
      const what = JSON.stringify(search + hash);
      for (const [k, v] of Object.entries(values)) check(got.values[k] === v, what + ' gives ' + k + '=' + got.values[k]);
      if (error) check(got.errors.length === 1 && error.test(got.errors[0]), what + ' is refused with ' + JSON.stringify(got.errors));
      else check(got.errors.length === 0, what + ' is refused: ' + got.errors.join(' '));
    }
    check(!answersMenu(parse('?clock=emulated', '').values) && answersMenu(parse('?bits=8', '').values),
          'the test switch counts as a menu answer, or bits= does not');
  },

  // A phone, touch alone: the first tap offers the whole screen, taps answer the menu line by line, the
  // show plays with its sound; "Play again" is a tap too.
  async phone(browser, url) {
    const {page, problems} = await openPhone(browser, url);
    await waitText(page, 'Select Sound Card');
    // The picture's box ends where the button bar begins.
    const gap = await page.evaluate(() => document.getElementById('bar').getBoundingClientRect().top -
                                          document.getElementById('stage').getBoundingClientRect().bottom);
    check(Math.abs(gap) < 0.5, `a ${gap} px strip between the picture and the button bar`);
    await page.screenshot({path: path.join(shots, 'phone-menu.png')});
    await tapText(page, 'Web Audio');
    await waitFor(page, () => document.fullscreenElement && document.fullscreenElement.id === 'stage', null, 5000);
    await waitText(page, 'Mixing rate');
    await tapText(page, '22050 Hz');
    await waitText(page, 'Output mode');
    await tapText(page, '8-bit stereo');
    await waitEvent(page, 'play', null, 20000);
    await waitEvent(page, 'mark', 1, 60000);
    const audio = await page.evaluate(() => ({state: tonvex.audio.ctx.state, rate: tonvex.audio.ctx.sampleRate,
                                              channels: tonvex.audio.channels, peak: tonvex.audio.report && tonvex.audio.report.peak}));
    check(audio.state === 'running' && audio.rate === 22050 && audio.channels === 2 && audio.peak > 0.01,
          'the taps did not start 22050 Hz stereo sound: ' + JSON.stringify(audio));
    await page.screenshot({path: path.join(shots, 'phone-show.png')});
    await page.keyboard.press('Escape');
    await waitBanner(page);
    await page.evaluate(() => document.exitFullscreen());
    await page.tap('#again');
    await waitText(page, 'Select Sound Card');
    check(problems.length === 0, problems.join('\n'));
    await page.close();
  },

  // A link that answers the menu: one screen that waits for a tap or a key, then the show with those
  // answers and no menu; "Play again" plays again at once. Tab reaches the page's buttons meanwhile.
  async link(browser, url) {
    const {page, problems} = await open(browser, url + '?sound=web&rate=32000&bits=16&channels=1');
    await waitText(page, 'Tap or press any key to play');
    check(await state(page) === 'waiting', 'the page does not wait for a gesture');
    await page.keyboard.press('KeyX');
    await waitEvent(page, 'play', null, 20000);
    await waitEvent(page, 'mark', 1, 60000);
    const audio = await page.evaluate(() => ({state: tonvex.audio.ctx.state, rate: tonvex.audio.ctx.sampleRate,
                                              channels: tonvex.audio.channels}));
    check(audio.state === 'running' && audio.rate === 32000 && audio.channels === 1,
          'the link did not give 32000 Hz mono sound: ' + JSON.stringify(audio));
    await page.keyboard.press('Tab');
    check(await page.evaluate(() => document.activeElement.id) === 'fullscreen', 'Tab does not reach the Full screen button');
    check(await state(page) === 'running', 'Tab ended the show');
    await page.keyboard.press('Escape');
    await waitBanner(page);
    await page.click('#again');
    await waitEvent(page, 'play', null, 20000);
    const menuSeen = await page.evaluate(() => window.tonvex.events.some((e) => e.name === 'mode' && e.value !== 0x13 && e.value !== 3));
    check(!menuSeen && !(await textScreen(page)).includes(MENU_TITLE), 'the menu came up for a link that answers it');
    check(await page.evaluate(() => window.tonvex.runs) === 2, 'Play again did not start a second run');
    await page.keyboard.press('Escape');
    await waitBanner(page);
    check(problems.length === 0, problems.join('\n'));
    await page.close();

    const wrong = await browser.newPage();
    await wrong.goto(url + '?sound=loud');
    await waitFor(wrong, () => window.tonvex.state === 'failed', null, 10000);
    const message = await wrong.evaluate(() => document.getElementById('message').textContent);
    check(/sound=loud, but sound is web or none/.test(message), 'no plain message for a wrong option: ' + message);
    await wrong.close();
    return message;
  },

  // The music's clock leads: through an underrun of the page's output and a context whose clock runs
  // 0.1% fast or slow, every picture is drawn with its music and every mark acted on as it is heard (one
  // test each, as they take real time).
  avsyncUnderrun: (browser, url) => avsync(browser, url, 'an underrun of 100 ms at 3 s', {stall: [3000, 100]}, 44100),
  avsyncFast: (browser, url) => avsync(browser, url, 'the context 0.1% fast', {rate: 1.001}, 44144),
  avsyncSlow: (browser, url) => avsync(browser, url, 'the context 0.1% slow', {rate: 0.999}, 44056),

  // The page loads cleanly; the menu answers arrows, Enter and Esc; ESC ends the show.
  async menu(browser, url) {
    const {page, problems} = await open(browser, url);
    await waitText(page, 'Select Sound Card');
    check(await page.title() === 'Tonvex', 'the page title is not "Tonvex"');
    const text = await textScreen(page);
    check(text.includes(MENU_TITLE), 'no menu title');
    check(text.includes('Web Audio') && text.includes('No Sound'), 'the sound cards are not "Web Audio" and "No Sound":\n' + text);
    await expectChosen(page, 'Web Audio', 'the first entry is not preselected');
    await page.keyboard.press('ArrowDown');
    await expectChosen(page, 'No Sound', 'Down did not move to "No Sound"');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowUp');
    await expectChosen(page, 'Web Audio', 'Down past the last entry and Up did not come back to "Web Audio"');
    await page.keyboard.press('Enter');
    await waitText(page, 'Mixing rate');
    await expectChosen(page, '44100 Hz', 'the mixing rate is not preselected at 44100 Hz');
    await page.keyboard.press('Escape');  // the menu ends here, Web Audio at its defaults
    await waitEvent(page, 'mode', 0x13, 20000);
    check(await page.evaluate(() => !document.getElementById('screen').hidden), 'the canvas is not shown in mode 13h');
    await waitEvent(page, 'play', null, 20000);
    // F11 and Alt+Enter are the page's: full screen and back, and the show does not see them.
    await page.keyboard.press('F11');
    await waitFor(page, () => document.fullscreenElement && document.fullscreenElement.id === 'stage', null, 5000);
    await page.keyboard.press('Alt+Enter');
    await waitFor(page, () => !document.fullscreenElement, null, 5000);
    // Other keys are the show's: the page does nothing with them, and only ESC ends the show.
    const scrolled = await page.evaluate(() => {
      const e = new KeyboardEvent('keydown', {code: 'Space', key: ' ', bubbles: true, cancelable: true});
      document.dispatchEvent(e);
      return !e.defaultPrevented;
    });
    check(!scrolled, 'Space was left to the browser during the show');
    await page.keyboard.press('KeyA');
    await page.keyboard.press('Space');
    check(await state(page) === 'running', 'a key other than ESC ended the show');
    await page.keyboard.press('Escape');
    await waitBanner(page);
    check(problems.length === 0, problems.join('\n'));
    await page.close();
  },

  // On its emulated clock alone the page gives the recorder's log, byte for byte: every frame's video
  // memory and DAC hashes and every mark's time, for the whole show.
  async emulated(browser, url) {
    const {page, problems} = await open(browser, url + '?clock=emulated');
    await waitFor(page, () => window.tonvex.state === 'finished' || window.tonvex.state === 'failed', null, 300000);
    const log = await page.evaluate(() => window.tonvex.log);
    const expected = fs.readFileSync(nativeLog, 'utf8');
    check(log !== null, 'no log from the page: ' + (await page.evaluate(() => window.tonvex.errors.join('; '))));
    const got = log.split('\n'), want = expected.split('\n');
    for (let i = 0; i < Math.max(got.length, want.length); ++i)
      check(got[i] === want[i], `line ${i + 1} differs:\n  page:   ${got[i]}\n  native: ${want[i]}`);
    const frames = want.filter((l) => l.startsWith('{"frame"')).length;
    check(frames > 10000, 'the native log has only ' + frames + ' frames');
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    return `${frames} frames and ${want.filter((l) => l.includes('"mark"')).length} marks the same`;
  },

  // The viewer's controls: #scene=3 in the address starts the show at scene 3's start (run there unwatched);
  // Space pauses it, with the page's own Paused mark over the picture, the emulated clock standing still
  // until Space goes on; the on-screen next-scene control jumps to scene 4's start; the volume set with -
  // is kept for the next visit; Esc still ends the show.
  async watch(browser, url) {
    // A screen that takes touch as well as keys: the controls are tapped.
    const page = await browser.newPage({viewport: {width: 960, height: 760}, hasTouch: true});
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error') problems.push('console: ' + m.text()); });
    page.on('pageerror', (e) => problems.push('exception: ' + e.message));
    await page.goto(url + '?sound=none#scene=3');
    await waitFor(page, () => window.tonvex.state === 'waiting', null, 60000);
    await page.keyboard.press('Enter');
    await waitEvent(page, 'watched', 3, 60000);
    const opened = (await events(page, 'open tonvex.003')).length;
    check(opened === 1, 'scene 3 opened ' + opened + ' times before it was watched');
    check(await page.evaluate(() => !document.getElementById('controls').hidden), 'no on-screen controls');
    await page.keyboard.press('Space');
    const paused = await waitEvent(page, 'paused', 1, 10000);
    check(await page.evaluate(() => !document.getElementById('paused').hidden), 'no Paused mark on the page');
    check(await page.evaluate(() => document.getElementById('paused').parentElement.id === 'stage'),
          'the Paused mark is not the page\'s, over the picture');
    await page.screenshot({path: path.join(shots, 'paused.png')});
    await page.keyboard.press('Space');
    const resumed = await waitEvent(page, 'paused', 0, 10000);
    check(resumed.emulated === paused.emulated, `the show's clock moved while paused: ${paused.emulated} to ${resumed.emulated}`);
    check(await page.evaluate(() => document.getElementById('paused').hidden), 'the Paused mark stayed');
    await page.tap('#controls button[data-watch="1"]');
    await waitEvent(page, 'watched', 4, 60000);
    await page.keyboard.press('Minus');
    const level = await page.evaluate(() => window.tonvex.volume.percent);
    check(Math.abs(level - 70.79) < 0.01, 'the volume after - is ' + level);
    await page.keyboard.press('Escape');
    await waitBanner(page);
    await page.reload();
    const kept = await page.evaluate(() => window.tonvex.volume.percent);
    check(Math.abs(kept - 70.79) < 0.01, 'the volume was not kept for the next visit: ' + kept);
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    return 'started at scene 3, paused at ' + (paused.emulated / 1e9).toFixed(3) + ' s and went on from there, jumped to scene 4';
  },

  // In real time the show keeps to the page clock: mark 9 is taken within one frame period of its time
  // (from the start of play); then ESC ends the show with the banner.
  async realtime(browser, url) {
    const {page, problems} = await open(browser, url);
    await waitText(page, 'Select Sound Card');
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');  // No Sound
    const play = await waitEvent(page, 'play', null, 20000);
    const mark = await waitEvent(page, 'mark', 9, 120000);
    const onPage = mark.at - play.at, emulated = (mark.emulated - play.emulated) / 1e6;
    check(Math.abs(onPage - emulated) < FRAME_MS,
          `mark 9 came ${onPage.toFixed(1)} ms after play on the page clock, ${emulated.toFixed(1)} ms in the show`);
    const esc = Date.now();
    await page.keyboard.press('Escape');
    await waitBanner(page);
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    return `mark 9 at ${onPage.toFixed(1)} ms on the page, ${emulated.toFixed(1)} ms in the show; banner ${Date.now() - esc} ms after ESC`;
  },

  // With Chromium's fake audio output the worklet plays the kit's sound, and the first mark takes effect
  // when the context's clock says its tick is heard (within the frame the show polls in, and a
  // millisecond of the page's timers either way). Enter in the menu is the gesture that starts the sound.
  async sound(browser, url) {
    return playSound(browser, url, 'worklet');
  },

  // Where there is no AudioWorklet the page's ScriptProcessor plays the same queue, as exactly; here at
  // 22050 Hz, 8-bit mono, the menu's other end.
  async fallback(browser, url) {
    return playSound(browser, url, 'script-processor', true);
  },

  // A browser without WebAssembly, or without Web Audio, is told so in plain words; without Web Audio the
  // menu offers "No Sound" alone and the show still plays.
  async plain(browser, url) {
    const noWasm = await browser.newPage();
    await noWasm.addInitScript(() => { delete window.WebAssembly; });
    await noWasm.goto(url);
    await waitFor(noWasm, () => window.tonvex.state === 'failed', null, 10000);
    const wasmMessage = await noWasm.evaluate(() => document.getElementById('message').textContent);
    check(/cannot run WebAssembly/.test(wasmMessage), 'no plain message without WebAssembly: ' + wasmMessage);
    await noWasm.close();

    const noAudio = await browser.newPage();
    await noAudio.addInitScript(() => { delete window.AudioContext; delete window.webkitAudioContext; });
    await noAudio.goto(url);
    await waitText(noAudio, 'Select Sound Card');
    const text = await textScreen(noAudio);
    check(!text.includes('Web Audio') && text.includes('No Sound'), 'the menu offers a card without Web Audio:\n' + text);
    const audioMessage = await noAudio.evaluate(() => document.getElementById('message').textContent);
    check(/no Web Audio/.test(audioMessage), 'no plain message without Web Audio: ' + audioMessage);
    await noAudio.keyboard.press('Enter');
    await waitEvent(noAudio, 'play', null, 20000);
    await noAudio.keyboard.press('Escape');
    await waitBanner(noAudio);
    await noAudio.close();
    return wasmMessage + ' / ' + audioMessage;
  },

  // After one visit the page is kept: with its web server gone, it opens again and plays.
  async offline(browser) {
    const own = await serve(web);
    const context = await browser.newContext();
    const first = await context.newPage();
    await first.goto(own.url + '?sound=none');
    await waitFor(first, () => window.tonvex.kept === true, null, 30000);
    await first.close();
    await own.close();
    const page = await context.newPage();
    const problems = [];
    page.on('pageerror', (e) => problems.push('exception: ' + e.message));
    await page.goto(own.url + '?sound=none');
    await waitText(page, 'Tap or press any key to play');
    await page.keyboard.press('Space');
    await waitEvent(page, 'mode', 0x13, 30000);
    await waitFor(page, () => window.tonvex.stats.frames > 0, null, 30000);
    await page.keyboard.press('Escape');
    await waitBanner(page);
    check(problems.length === 0, problems.join('\n'));
    await context.close();
  },

  // What a link to the page shows where it is shared, and what installing it takes: the description, the
  // link-preview tags and their picture, the manifest and its icons (Chromium's own installability check).
  async shared(browser, url) {
    const {page, problems} = await open(browser, url);
    await waitText(page, 'Select Sound Card');
    const meta = await page.evaluate(() => {
      const get = (sel) => { const e = document.querySelector(sel); return e ? e.getAttribute('content') || e.getAttribute('href') : null; };
      return {description: get('meta[name="description"]'), ogTitle: get('meta[property="og:title"]'),
              ogDescription: get('meta[property="og:description"]'), ogImage: get('meta[property="og:image"]'),
              card: get('meta[name="twitter:card"]'), twitterImage: get('meta[name="twitter:image"]'),
              manifest: get('link[rel="manifest"]'), icon: get('link[rel="icon"]')};
    });
    for (const [k, v] of Object.entries(meta)) check(v && v.length > 0 && !v.includes('@'), 'no ' + k + ' in the page: ' + JSON.stringify(meta));
    check(meta.card === 'summary_large_image' && meta.twitterImage === meta.ogImage, 'the card does not show the preview: ' + JSON.stringify(meta));
    // Each picture the page names loads at the size it is said to have.
    const size = (src) => page.evaluate((s) => new Promise((resolve) => {
      const i = new Image();
      i.onload = () => resolve(i.naturalWidth + 'x' + i.naturalHeight);
      i.onerror = () => resolve('not loadable');
      i.src = s;
    }), src);
    check(await size(meta.ogImage) === '1280x960', 'the preview picture is ' + await size(meta.ogImage));
    const manifest = await page.evaluate(async (m) => (await fetch(m)).json(), meta.manifest);
    check(manifest.name === 'Tonvex' && manifest.start_url && manifest.display, 'the manifest lacks a name, start or display: ' + JSON.stringify(manifest));
    for (const icon of manifest.icons) check(await size(icon.src) === icon.sizes, `the icon ${icon.src} is ${await size(icon.src)}, not ${icon.sizes}`);
    check(manifest.icons.some((i) => i.src === meta.icon), "the page's icon is not the manifest's");
    const cdp = await page.context().newCDPSession(page);
    // (A test's browser context is a private one, which no page installs from: that one is the context's.)
    const installabilityErrors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors
      .filter((e) => e.errorId !== 'in-incognito');
    check(installabilityErrors.length === 0, 'Chromium would not install it: ' + JSON.stringify(installabilityErrors));
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    // Opened as a file, the page says how to serve it.
    const file = await browser.newPage();
    await file.goto('file://' + path.join(web, 'index.html'));
    await waitFor(file, () => window.tonvex.state === 'failed', null, 10000);
    const message = await file.evaluate(() => document.getElementById('message').textContent);
    check(/opened as a file.*web server/.test(message), 'no plain words for a page opened as a file: ' + message);
    await file.close();
  },

  // On a slow mobile link (400 kbit/s, 400 ms round trip, Chromium's emulation) the page shows its progress
  // in bytes, and then the show's first picture. The figures: bench/web-slow-start.
  async slow(browser, url) {
    const {page, problems} = await open(browser, 'about:blank');
    const cdp = await page.context().newCDPSession(page);
    await cdp.send('Network.enable');
    await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 400,
      downloadThroughput: 400 * 1000 / 8, uploadThroughput: 400 * 1000 / 8});
    await page.goto(url + '?sound=none', {waitUntil: 'commit'});
    await waitFor(page, () => window.tonvex && window.tonvex.loading && window.tonvex.loading.received > 0, null, 60000);
    const bar = await page.evaluate(() => ({text: document.getElementById('bytes').textContent,
                                            shown: !document.getElementById('loading').hidden}));
    check(bar.shown && /Loading [0-9.]+ of [0-9.]+ MB/.test(bar.text), 'no progress in bytes: ' + JSON.stringify(bar));
    await waitFor(page, () => window.tonvex.state === 'waiting', null, 60000);
    await page.keyboard.press('Space');
    await waitFor(page, () => window.tonvex.stats.frames > 0, null, 300000);
    const first = await page.evaluate(() => window.tonvex.events.find((e) => e.name === 'mode' && e.value === 0x13).at);
    // The goal is 15 s (bench/web-slow-start measures it); the bound here leaves room for a busy machine.
    check(first < 120000, `the first picture came ${(first / 1000).toFixed(1)} s after opening`);
    check(problems.length === 0, problems.join('\n'));
    await page.close();
    return `first picture ${(first / 1000).toFixed(1)} s after opening`;
  },

  // A data file that cannot be loaded is named in the page with its HTTP status (the later scenes' files
  // come while the show plays: the show would stop when it reaches it).
  async missing(browser, url, missingUrl) {
    const {page} = await open(browser, missingUrl);
    await waitFor(page, () => window.tonvex.errors.some((e) => e.includes('tonvex.005')), null, 20000);
    const errors = await page.evaluate(() => window.tonvex.errors);
    check(errors.some((e) => e.includes('tonvex.005') && e.includes('404')), 'no message names the file and status: ' + errors.join(' / '));
    await page.close();
    return errors.join(' / ');
  },

  // A connection lost halfway through a file names the file and says what happened, not the browser's
  // "Failed to fetch"; a damaged program is said in plain words, not Emscripten's developer text.
  async brokenServer(browser) {
    const own = await brokenSite(web);
    const said = [];
    try {
      for (const [where, file, words] of [['reset/', 'tonvex.005', 'the connection to the server was lost'],
                                          ['badwasm/', 'tonvex.wasm', 'came damaged or is not the one this page was made with']]) {
        const {page} = await open(browser, own.url + where + '?sound=none');
        await waitFor(page, () => window.tonvex.errors.length > 0 || window.tonvex.state === 'waiting', null, 30000);
        if (await state(page) === 'waiting') await page.keyboard.press('Enter');
        await waitFor(page, () => window.tonvex.errors.length > 0, null, 30000);
        const errors = await page.evaluate(() => window.tonvex.errors);
        check(errors.some((e) => e.includes(file) && e.includes(words)), where + ': no plain message names ' + file + ': ' + errors.join(' / '));
        check(!errors.some((e) => /Failed to fetch|network error|Aborted\(/.test(e)), where + ': the browser\'s or Emscripten\'s words: ' + errors.join(' / '));
        said.push(errors.join(' / '));
        await page.close();
      }
    } finally {
      await own.close();
    }
    return said.join(' | ');
  },

  // A scene file of the wrong size is refused in the data check's words: the first scene's before the
  // show starts, a later one (loaded while the show plays) when the show comes to it, 16 s in.
  async short(browser, url, missingUrl, shortUrl) {
    const said = [];
    for (const [n, timeout] of [['001', 20000], ['002', 60000]]) {
      const {page} = await open(browser, shortUrl(n) + '?sound=none');
      await waitText(page, 'Tap or press any key to play');
      await page.keyboard.press('Space');
      await waitFor(page, () => window.tonvex.state === 'finished', null, timeout);
      const status = await page.evaluate(() => window.tonvex.status);
      const errors = (await page.evaluate(() => window.tonvex.errors)).join(' / ');
      check(errors.includes(`tonvex: tonvex.${n}: too short: 1000 of 128000 bytes`) && status !== 0,
            `tonvex.${n} of 1000 bytes: status ${status}, said ${errors}`);
      const pictures = (await events(page, 'mode')).some((e) => e.value === 0x13);
      check(pictures === (n === '002'), `tonvex.${n} was refused ${pictures ? 'after' : 'before'} the show's first picture`);
      said.push(errors);
      await page.close();
    }
    return said.join(' // ');
  },
};

// The tests run a few at a time, each in a browser of its own (a browser and its page keep about three
// cores busy), the longest first: the ones that wait on real time (the show's marks, a slow link) set how
// long the whole run takes.
const LONGEST_FIRST = ['realtime', 'avsyncUnderrun', 'avsyncFast', 'avsyncSlow', 'short', 'slow'];
const os = require('os');
const AT_ONCE = Math.max(1, Math.min(6, Math.floor((os.availableParallelism ? os.availableParallelism() : os.cpus().length) / 3)));

(async () => {
  fs.mkdirSync(shots, {recursive: true});
  const server = await serve(web);
  let passed = 0, failed = 0;
  const rank = (name) => (LONGEST_FIRST.includes(name) ? LONGEST_FIRST.indexOf(name) : LONGEST_FIRST.length);
  const order = Object.keys(tests).filter((name) => !only.length || only.includes(name));
  const queue = [...order].sort((a, b) => rank(a) - rank(b) || order.indexOf(a) - order.indexOf(b));
  const worker = async () => {
    for (let name = queue.shift(); name; name = queue.shift()) {
      const browser = await launch();
      const t0 = Date.now();
      try {
        const note = await tests[name](browser, server.url, server.missingUrl, server.shortUrl);
        console.log(`ok   web_${name} (${((Date.now() - t0) / 1000).toFixed(1)} s)${note ? ': ' + note : ''}`);
        ++passed;
      } catch (err) {
        console.log(`FAIL web_${name}: ${err.message}`);
        ++failed;
      }
      await browser.close();
    }
  };
  await Promise.all(Array.from({length: Math.min(AT_ONCE, order.length)}, worker));
  await server.close();
  console.log(`web: ${passed} passed, ${failed} failed`);
  process.exit(failed ? 1 : 0);
})();
