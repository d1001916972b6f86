'use strict';
// Main-thread time per displayed frame and per drawn frame of the page over the whole show, from play to
// its end (bench/web-frame-time).
const path = require('path');
const {chromium} = require('playwright-core');
const {serve} = require('../tests/web/serve');

const [web, out, runsText] = process.argv.slice(2);
const FPS = 25175000 / (800 * 449);

async function run(index, url) {
  const args = process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [];
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args});
  const page = await browser.newPage({viewport: {width: 960, height: 760}});
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Performance.enable');
  await page.goto(url);
  await page.waitForFunction(() => (window.tonvex.text || '').includes('Select Sound Card'));
  if (index === 0) await page.screenshot({path: path.join(out, 'menu.png')});
  for (let i = 0; i < 3; ++i) await page.keyboard.press('Enter');  // Web Audio, 44100 Hz, 16-bit stereo
  await page.waitForFunction(() => window.tonvex.events.some((e) => e.name === 'play'), null, {polling: 10});
  const metric = async (name) => (await cdp.send('Performance.getMetrics')).metrics.find((m) => m.name === name).value;
  const start = await page.evaluate(() => ({stats: {...tonvex.stats}, at: performance.now()}));
  const task0 = await metric('TaskDuration');
  if (index === 0) {
    await page.waitForTimeout(20000);
    await page.screenshot({path: path.join(out, 'show.png')});
  }
  // The show's end: the program's last turn is over once the page says it finished.
  await page.waitForFunction(() => window.tonvex.state === 'finished', null, {polling: 100, timeout: 600000});
  const end = await page.evaluate(() => ({stats: {...tonvex.stats}, at: tonvex.finishedAt}));
  const task1 = await metric('TaskDuration');
  await browser.close();
  const wall = end.at - start.at;
  const drawn = end.stats.frames - start.stats.frames;
  const latched = wall / 1000 * FPS;
  return {busy: (end.stats.busyMs - start.stats.busyMs) / latched, tasks: (task1 - task0) * 1000 / latched,
          perDrawn: (end.stats.busyMs - start.stats.busyMs) / drawn, drawn, latched};
}

(async () => {
  const server = await serve(path.resolve(web));
  const results = [];
  for (let i = 0; i < Number(runsText); ++i) {
    const r = await run(i, server.url);
    console.log(`run ${i + 1}: ${r.latched.toFixed(0)} frames displayed (${r.drawn} of them changed and drawn): ` +
                `program ${r.busy.toFixed(3)} ms a frame (${r.perDrawn.toFixed(3)} ms a drawn frame), ` +
                `all main-thread tasks ${r.tasks.toFixed(3)} ms a frame`);
    results.push(r);
  }
  server.close();
  const summary = (key) => {
    const v = results.map((r) => r[key]).sort((a, b) => a - b);
    return `min ${v[0].toFixed(3)} ms, median ${v[Math.floor(v.length / 2)].toFixed(3)} ms`;
  };
  console.log(`main-thread time over the whole show (${(results[0].latched / FPS).toFixed(0)} s), ${results.length} runs:`);
  console.log(`  the program per displayed frame: ${summary('busy')}; per drawn frame: ${summary('perDrawn')}`);
  console.log(`  all main-thread tasks per displayed frame: ${summary('tasks')} (one frame period is ${(1000 / FPS).toFixed(2)} ms)`);
  console.log(`screenshots: ${path.join(out, 'menu.png')}, ${path.join(out, 'show.png')}`);
})();
