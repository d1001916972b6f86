// The program's calls to its page (page.h): each hands over to the page's script (Module.page, given to
// createTonvex by tonvex-page.js), reading the program's memory where a call passes a buffer.
mergeInto(LibraryManager.library, {
  tonvex_page_key: function () {
    return Module.page.key();
  },
  tonvex_page_file_ready: function (name) {
    return Module.page.fileReady(UTF8ToString(name)) ? 1 : 0;
  },
  tonvex_page_tap: function () {
    return Module.page.tap();
  },
  tonvex_page_menu_answers: function (device, rate, bits, channels) {
    var a = Module.page.menuAnswers();
    if (!a) return 0;
    HEAP32[device >> 2] = a.device;
    HEAP32[rate >> 2] = a.rate;
    HEAP32[bits >> 2] = a.bits;
    HEAP32[channels >> 2] = a.channels;
    return 1;
  },
  tonvex_page_frame: function (rgba, emulated) {
    Module.page.frame(HEAPU8.subarray(rgba, rgba + 320 * 200 * 4), emulated);
  },
  tonvex_page_mode: function (mode) {
    Module.page.mode(mode);
  },
  tonvex_page_text: function (chars, attrs) {
    Module.page.text(HEAPU16.subarray(chars >> 1, (chars >> 1) + 2000), HEAPU8.subarray(attrs, attrs + 2000));
  },
  tonvex_page_event: function (name, value, emulated, pageMs) {
    Module.page.event(UTF8ToString(name), value, emulated, pageMs);
  },
  tonvex_page_mark: function (value, heard, taken, pageMs) {
    Module.page.mark(value, heard, taken, pageMs);
  },
  tonvex_page_error: function (text) {
    Module.page.error(UTF8ToString(text));
  },
  tonvex_page_audio_available: function () {
    return Module.page.audio.available() ? 1 : 0;
  },
  tonvex_page_audio_open: function (rate, channels, reason, size) {
    var why = Module.page.audio.open(rate, channels);
    if (why === '') return 0;
    stringToUTF8(why, reason, size);
    return 1;
  },
  tonvex_page_audio_frame: function () {
    return Module.page.audio.frame();
  },
  tonvex_page_audio_heard_ms: function (frame) {
    return Module.page.audio.heardMs(frame);
  },
  tonvex_page_audio_push: function (samples, frames, start, heard) {
    var n = frames * Module.page.audio.channels;
    Module.page.audio.push(HEAPF32.slice(samples >> 2, (samples >> 2) + n), frames, start, heard);
  },
  tonvex_page_audio_close: function () {
    Module.page.audio.close();
  },
  tonvex_page_stats: function (busyMs, frames) {
    Module.page.stats(busyMs, frames);
  },
  tonvex_page_finished: function (status, logPath) {
    Module.page.finished(status, logPath ? FS.readFile(UTF8ToString(logPath), {encoding: 'utf8'}) : null);
  },
  tonvex_page_watch_key: function () {
    return Module.page.watchKey();
  },
  tonvex_page_start: function (seconds, scene) {
    var s = Module.page.start();
    if (!s) return 0;
    HEAPF64[seconds >> 3] = s.seconds;
    HEAP32[scene >> 2] = s.scene;
    return 1;
  },
  tonvex_page_paused: function (paused) {
    Module.page.paused(paused !== 0);
  },
  tonvex_page_audio_hold: function (held) {
    Module.page.audio.hold(held !== 0);
  },
  tonvex_page_emulated_clock: function () {
    return Module.page.emulatedClock ? 1 : 0;
  },
});
