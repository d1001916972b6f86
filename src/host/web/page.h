// The page around the web host: what the program asks of the browser, implemented in JavaScript
// (page_calls.js, which hands each call to the page's own script). All calls come on the page's main
// thread, the one the show runs on.
#pragma once

#include <cstddef>
#include <cstdint>

extern "C" {
// The next PC scan code (set 1, make and break codes, 0xE0 before an extended key) the page has queued
// from the keyboard, or -1.
int tonvex_page_key();
// Whether a data file the page fetches while the show runs is settled: 1 when its bytes are in the
// program's data folder, or its fetch failed (it is then not there), 0 while it is still coming.
int tonvex_page_file_ready(const char* name);
// The next cell of the text screen tapped or clicked (row * 80 + column), or -1.
int tonvex_page_tap();
// The setup menu's answers the page's address gives: 0 when it gives none (the menu is asked); otherwise 1,
// with the device (-1 "No Sound", 0 Web Audio, -2 not given), the rate, the bits and the channels (each 0
// when not given).
int tonvex_page_menu_answers(int* device, int* rate, int* bits, int* channels);
// The picture: 320 x 200 RGBA pixels, drawn on the page's canvas; the emulated time (ns) it was latched at.
void tonvex_page_frame(const std::uint8_t* rgba, double emulated_ns);
// The video mode: 0x13 shows the canvas, anything else the text screen.
void tonvex_page_mode(int mode);
// The 80 x 25 text screen: a character (UTF-16) and a colour attribute (VGA text: background in the high
// nibble, foreground in the low one) for each cell, row by row.
void tonvex_page_text(const char16_t* chars, const std::uint8_t* attrs);
// Something a test or the benchmark watches for: a name, a value, the emulated time (ns, as a double) and
// the page clock (ms) when it happened.
void tonvex_page_event(const char* name, int value, double emulated_ns, double page_ms);
// A mark of the music taken by the show: its value, the emulated time it is heard at and the one the show
// took it at (ns, as doubles; the show looks at the music in its own rhythm, once a frame or less often),
// and the page clock (ms) at which the pacer's mapping puts its hearing.
void tonvex_page_mark(int value, double heard_ns, double taken_ns, double page_ms);
// The show's own output line by line is on the text screen; its error lines also go here, to be shown
// plainly beside it.
void tonvex_page_error(const char* text);
// Web Audio: whether the browser has it; open a context at a rate (0 on success, otherwise a reason is
// written); the context's clock as a sample frame count (-1 until its output is in place); the page clock
// (ms) at which a frame of that clock is heard (its context time plus the output's latency); queue samples
// (interleaved float, `frames` frames) to start at a context frame, heard at an emulated time (ns, for the
// page's own check of the marks against its clock); close.
int tonvex_page_audio_available();
int tonvex_page_audio_open(int rate, int channels, char* reason, int reason_size);
double tonvex_page_audio_frame();
double tonvex_page_audio_heard_ms(double frame);
void tonvex_page_audio_push(const float* samples, int frames, double start_frame, double heard_ns);
void tonvex_page_audio_close();
// For the benchmark: the main-thread time the program has used (ms) and the frames it has drawn.
void tonvex_page_stats(double busy_ms, double frames_drawn);
// The show is over with a status; for a run on the emulated clock, the log it wrote (a file in the
// program's file system) is handed over too (null otherwise).
void tonvex_page_finished(int status, const char* log_path);
// The viewer's keys and controls (host/watch.h: a WatchKey's number), the next one the page has queued,
// or -1; the page's volume keys stay the page's, so only pause and the jumps come here.
int tonvex_page_watch_key();
// Where the address asks the show to start (#t=, #scene=): 0 when it does not; otherwise 1, with the
// time in seconds (0: none) and the scene (0: none).
int tonvex_page_start(double* seconds, int* scene);
// The show is paused (1) or goes on (0): the page shows its Paused mark over the picture.
void tonvex_page_paused(int paused);
// Web Audio held (the context suspended, what it has queued kept) or let go.
void tonvex_page_audio_hold(int held);
// The run the page asked for: 1 for the emulated clock alone (the recorder's way), 0 for real time.
int tonvex_page_emulated_clock();
}

namespace host {

// The page clock (performance.now(), ms).
double page_now_ms();
// Gives the page its turn for about ms milliseconds (0: at least one turn of its event loop).
void page_yield(int ms);

}  // namespace host
