'use strict';
// The page on a slow mobile link (a measurement, not a test):  node web_slow_start.js WEB_FOLDER RUNS
// Chromium's network emulation at 400 kbit/s down and up with 400 ms round trips (DevTools' "Slow 3G"),
// the page served by nginx as the tests serve it; the address answers the menu (?sound=none) and a key is
// pressed as soon as the page asks for one. For each run: when the progress bar first shows bytes, when
// the show's first picture is drawn (both from opening), and the bytes that came over the network.
const path = require('path');
const {chromium} = require('playwright-core');
const {serve} = require('../tests/web/serve');

async function run(browser, url) {
  const page = await browser.newPage();
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('Network.enable');
  await cdp.send('Network.emulateNetworkConditions', {offline: false, latency: 400,
    downloadThroughput: 400 * 1000 / 8, uploadThroughput: 400 * 1000 / 8});
  let transferred = 0;
  cdp.on('Network.loadingFinished', (e) => { transferred += e.encodedDataLength; });
  await page.goto(url + '?sound=none', {waitUntil: 'commit'});
  await page.waitForFunction(() => window.tonvex && window.tonvex.loading && window.tonvex.loading.received > 0,
                             null, {timeout: 120000, polling: 20});
  const bytesAt = await page.evaluate(() => window.tonvex.loading.at);
  await page.waitForFunction(() => window.tonvex.state === 'waiting' || window.tonvex.stats.frames > 0, null, {timeout: 120000});
  await page.keyboard.press('Space');
  await page.waitForFunction(() => window.tonvex.stats.frames > 0, null, {timeout: 300000, polling: 20});
  const pictureAt = await page.evaluate(() => window.tonvex.events.find((e) => e.name === 'mode' && e.value === 0x13).at);
  await page.waitForFunction(() => window.tonvex.kept === true, null, {timeout: 300000});  // everything has come
  await page.close();
  return {bytesAt, pictureAt, transferred};
}

(async () => {
  const web = path.resolve(process.argv[2]);
  const runs = Number(process.argv[3] || 3);
  const server = await serve(web);
  const args = ['--disable-background-networking', '--disable-component-update', '--disable-sync', '--no-first-run'];
  if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
  const browser = await chromium.launch({executablePath: process.env.CHROMIUM || '/usr/bin/chromium', args});
  const results = [];
  for (let i = 0; i < runs; ++i) {
    const r = await run(browser, server.url);
    results.push(r);
    console.log(`run ${i + 1}: bytes shown at ${(r.bytesAt / 1000).toFixed(2)} s, first picture at ${(r.pictureAt / 1000).toFixed(2)} s, ${r.transferred} bytes over the network`);
  }
  const sorted = (k) => results.map((r) => r[k]).sort((a, b) => a - b);
  const median = (v) => v[Math.floor(v.length / 2)];
  for (const [k, what] of [['bytesAt', 'progress in bytes'], ['pictureAt', 'first picture']])
    console.log(`${what}: min ${(sorted(k)[0] / 1000).toFixed(2)} s, median ${(median(sorted(k)) / 1000).toFixed(2)} s (${runs} runs, Slow 3G, nginx${server.brotli ? ' with brotli' : ''})`);
  await browser.close();
  await server.close();
})();
