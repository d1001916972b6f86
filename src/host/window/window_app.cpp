#include "host/window/window_app.h"

#include <SDL2/SDL.h>
#include <pthread.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/data_folder.h"
#include "host/pause_mark.h"
#include "host/screenshot.h"
#include "host/sound/sdl_audio_output.h"
#include "host/terminal/signals.h"
#include "host/terminal/terminal.h"
#include "host/window/scancodes.h"
#include "host/window/screen.h"
#include "host/window/video_drivers.h"
#include "host/window/window_host.h"
#include "host/window/window_options.h"
#include "host/window/x11_errors.h"
#include "host/window/x11_wait.h"
#include "kit/catch_up_output.h"
#include "kit/gain.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "show/sequence.h"
#include "state/show.h"

namespace host {
namespace {

// Where the window program writes its timing records (each null: not written).
struct TimingLogs {
  std::FILE* latched = nullptr;
  std::FILE* shown = nullptr;
};

// Opens SDL's video on a real display. Left to itself SDL falls back to an off-screen driver when there
// is no display, and the show would run where nobody can see it; so unless the user names a driver, only
// the drivers of a real screen are tried, in the order video_drivers.h gives.
bool init_video(std::string& reason) {
  if (std::getenv("SDL_VIDEODRIVER")) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    reason = SDL_GetError();
    return false;
  }
  std::string left_out;
  const std::vector<const char*> drivers = video_driver_order(video_environment(), left_out);
  reason = left_out;
  for (const char* driver : drivers) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    reason = SDL_GetError();
    if (!left_out.empty()) reason += "; " + left_out;
  }
  return false;
}

// Said after the reason: the show needs a display, and the recorder is the way to see it without one.
void print_no_window_hint() {
  std::fprintf(stderr,
               "tonvex: the show needs a display; without one, `make record` (tonvex-capture) records it to a "
               "video file to watch later\n");
}

void press(Shared& shared, PcScanCode code, bool down) {
  if (!code.code) return;
  if (code.extended) shared.press_key(pc::scan::kExtendedPrefix);
  shared.press_key(down ? code.code : pc::scan::released(code.code));
}

// The listener's volume: the level the keys step, the gain the sound device applies.
struct Listening {
  kit::Volume volume;
  kit::Gain gain;
  explicit Listening(double percent) : volume{percent}, gain(percent / 100.0) {}
  void take(WatchKey key) {
    if (key == WatchKey::mute) volume.muted = !volume.muted;
    if (key == WatchKey::louder || key == WatchKey::quieter) volume.step(key == WatchKey::louder);
    gain.set(volume.gain());
    if (volume.muted) {
      std::fprintf(stderr, "tonvex: sound off\n");
    } else {
      std::fprintf(stderr, "tonvex: volume %.0f%%\n", volume.percent);
    }
  }
};

// The window thread's view of what it has shown.
struct WindowState {
  std::uint64_t shown_seq = 0;
  bool visible = false;
  bool repaint = false;  // a window event asks for the picture again
  bool paused_shown = false;  // the pause mark is on screen
  // What is on screen (its mode, memory and palette), without the pause mark.
  std::unique_ptr<pc::DisplayedFrame> last = std::make_unique<pc::DisplayedFrame>();
  // For bench/window-show: each frame as the window system has it (the present's round trip returned), in
  // the latched frames' form, its lateness against the same clock the pacer holds the show to; or null.
  std::FILE* shown_log = nullptr;
  const Timebase* timebase = nullptr;
};

// The log's line for a frame the window system now has.
void log_shown(const WindowState& state) {
  const auto wall = std::chrono::steady_clock::now();
  const pc::DisplayedFrame& last = *state.last;
  const pc::Nanos lateness = state.timebase->emulated_at(wall) - last.time;
  std::fprintf(
      state.shown_log, "%lld %lld %lld %lld %d\n", static_cast<long long>(last.number), static_cast<long long>(last.time),
      static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall.time_since_epoch()).count()),
      static_cast<long long>(lateness), last.mode);
}

// The frame on screen now, as PNG pictures in the user's pictures folder; said on standard error (standard
// output is the show's).
void take_screenshot(const Screen& screen, const WindowState& state) {
  if (!state.visible || state.shown_seq == 0) return;  // nothing shown yet
  const Rect shown = screen.picture();
  std::string error;
  const std::vector<std::string> files = write_screenshot(*state.last, {shown.w, shown.h},
                                                          screenshot_folder(std::getenv), std::time(nullptr), error);
  if (files.empty()) {
    std::fprintf(stderr, "tonvex: no screenshot: %s\n", error.c_str());
    return;
  }
  std::string list;
  for (const std::string& f : files) list += (list.empty() ? "" : ", ") + f;
  std::fprintf(stderr, "tonvex: screenshot: %s\n", list.c_str());
}

// A close is the show's to take, as signals are: the show's thread turns it into ESC (window_host.h).
void handle_event(const SDL_Event& e, Shared& shared, Screen& screen, WindowState& state, Listening& listening) {
  switch (e.type) {
    case SDL_QUIT:
      shared.close_requests.fetch_add(1);
      shared.watch_changed.notify_all();
      break;
    case SDL_WINDOWEVENT:
      if (e.window.event == SDL_WINDOWEVENT_CLOSE) {
        shared.close_requests.fetch_add(1);
        shared.watch_changed.notify_all();
      }
      if (screen.window_changed(e.window)) state.repaint = true;
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
      const WindowKey key = window_key(e.key.keysym);
      const std::optional<WatchKey> watch = watch_key(e.key.keysym);
      if (watch) {
        if (e.type != SDL_KEYDOWN || (e.key.repeat && *watch == WatchKey::pause)) break;
        if (*watch == WatchKey::louder || *watch == WatchKey::quieter || *watch == WatchKey::mute) {
          listening.take(*watch);
        } else {
          shared.push_watch_key(*watch);
        }
        break;
      }
      if (key == WindowKey::none) {
        press(shared, pc_scan_code(e.key.keysym.scancode), e.type == SDL_KEYDOWN);
        break;
      }
      if (e.type != SDL_KEYDOWN || e.key.repeat) break;
      if (key == WindowKey::fullscreen) screen.toggle_fullscreen();
      if (key == WindowKey::screenshot) take_screenshot(screen, state);
      break;
    }
    default:
      break;
  }
}

// Shows the window while the show is in mode 13h, and draws the latest frame if it differs from what is
// on screen: a still picture is not drawn again, so an idle show costs next to nothing.
void present_if_changed(Shared& shared, Screen& screen, WindowState& state) {
  const bool want_visible = shared.mode.load() == pc::kMode13h;
  if (want_visible != state.visible) {
    screen.show(want_visible);
    state.visible = want_visible;
  }
  shared.frame_event_pending.store(false);
  if (!state.visible) return;
  const bool paused = shared.paused.load();
  {
    // Each frame handed over differs from the one before it (the show's thread hands over no repeat).
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.frame_seq == state.shown_seq && !state.repaint && paused == state.paused_shown) return;
    state.repaint = false;
    if (shared.frame_seq != state.shown_seq) {
      std::swap(state.last, shared.frame);  // the show's thread writes its next frame in the one shown before
      state.shown_seq = shared.frame_seq;
    }
  }
  screen.present(paused ? with_pause_mark(*state.last) : *state.last);
  if (state.shown_log && !paused) log_shown(state);
  state.paused_shown = paused;
}

// The kit's configuration on this terminal, with the command line's answers to the setup menu. The sound
// device plays at the listener's volume, and only once a run has caught up with its seek (watch.h).
kit::Config show_kit_config(const WindowOptions& options, WindowMachineHost& host, kit::Gain& gain) {
  kit::Config config = terminal_kit_config(host.timebase());
  std::string error;
  // The device's name was checked before the window opened; a device gone since then is the kit's
  // "No Sound" rather than a second message.
  if (!answer_menu_from_options(options, config, error)) config.chosen_device = -1;
  Timebase& timebase = host.timebase();
  config.open_device = [&timebase, &host, &gain](const kit::Settings& settings, std::string& reason) {
    std::unique_ptr<kit::Output> device = open_sdl_audio(settings, timebase, reason, &gain);
    if (!device) return device;
    return std::unique_ptr<kit::Output>(std::make_unique<kit::CatchUpOutput>(std::move(device), host.catching_up()));
  };
  return config;
}

// What the window's thread needs to end the program in order when the display goes away under the show:
// the handler runs on that thread, deep in an X call that must not come back (x11_errors.h).
// Once the show's thread is over (show_thread null), only its status is left to give.
struct Running {
  Shared* shared = nullptr;
  X11Wait* wait = nullptr;
  std::thread* show_thread = nullptr;
  const int* status = nullptr;
  int final_status = 1;
};
Running g_running;

[[noreturn]] void end_after_display_lost() {
  std::fprintf(stderr, "tonvex: the display has gone (the connection to the X server was lost): ending the show\n");
  if (g_running.show_thread) {
    note_display_lost();  // the show's thread ends the show at its next service, in order
    while (!g_running.shared->done.load()) g_running.wait->wait_for_wake();
    g_running.show_thread->join();
    g_running.final_status = *g_running.status;
  }
  flush_terminal_input();
  restore_terminal();
  // Nothing touches the window system again: SDL's and Xlib's objects go with the process.
  std::fflush(nullptr);
  std::exit(g_running.final_status);
}

// The show's runs, one after another on the show's thread: the first from the start (or the command
// line's --start/--scene), each jump a fresh run to its seek. Returns the program's exit status.
int run_show(Shared& shared, const WindowOptions& options, WindowMachineHost& machine_host, kit::Config config) {
  Seek seek = options.start;
  for (;;) {
    pc::Machine machine;
    pc::Runtime runtime;
    runtime.set_folder(options.data_folder);
    // A run ended for a jump says nothing more: its shut-down and banner are not the show's.
    runtime.out_sink = [&](const std::string& text) {
      if (machine_host.next_run()) return;
      std::fwrite(text.data(), 1, text.size(), stdout);
      std::fflush(stdout);
    };
    runtime.err_sink = [&](const std::string& text) {
      if (machine_host.next_run()) return;
      std::fwrite(text.data(), 1, text.size(), stderr);
      std::fflush(stderr);
    };
    runtime.event_sink = [&](const pc::ShowEvent& e) { machine_host.event(e); };
    machine.set_host(&machine_host);
    machine_host.begin_run(seek);
    {
      std::lock_guard<std::mutex> lock(shared.machine_mutex);
      shared.machine = &machine;
    }
    int status;
    kit::Settings chosen;
    {
      show::ShowRun run(machine, runtime, config);
      status = show::run_program();
      chosen = kit::settings();
    }
    {
      std::lock_guard<std::mutex> lock(shared.machine_mutex);
      shared.machine = nullptr;
    }
    machine.set_host(nullptr);
    if (!machine_host.next_run()) return status;
    seek = *machine_host.next_run();
    answer_for_next_run(config, chosen);
  }
}

// The show on its own thread while this one runs the window; returns the program's exit status.
int run_show_in_window(Screen& screen, const WindowOptions& options, const TimingLogs& logs) {
  Shared shared;
  shared.wake_event = SDL_RegisterEvents(1);
  // On X the window thread waits on its connection itself, and the show's thread wakes it without X.
  X11Wait x11_wait;
  if (x11_wait.open(screen.window())) shared.wake_fd = x11_wait.wake_fd();
  WindowMachineHost machine_host(shared, logs.latched);
  Listening listening(options.volume);
  kit::Config config = show_kit_config(options, machine_host, listening.gain);

  int status = 1;
  std::thread show_thread([&] {
    pthread_setname_np(pthread_self(), "tonvex-show");  // as top and perf list the threads
    status = run_show(shared, options, machine_host, config);
    SDL_TLSCleanup();  // the kit opened the sound device from this thread: free what SDL kept for it
    shared.done.store(true);
    shared.wake();
  });
  if (shared.wake_fd >= 0) {
    g_running = {&shared, &x11_wait, &show_thread, &status, 1};
    end_in_order_when_connection_lost(screen.window(), end_after_display_lost);
  }

  // No timeout: the thread sleeps until the show hands over a changed frame or a mode, or the window system
  // sends an event. (Signals are the show thread's to take: window_host.h.)
  WindowState state;
  state.shown_log = logs.shown;
  state.timebase = &machine_host.timebase();
  // On X, SDL's events are pumped (each pump asks the connection for events several times over) when the
  // connection has brought something in, when SDL has queued events of its own, and at least once a second
  // while frames come; a wake for a new frame alone costs X nothing but the present.
  bool pump = true;
  Uint64 pumped = 0;
  while (!shared.done.load()) {
    SDL_Event e;
    if (shared.wake_fd >= 0) {
      if (pump || SDL_GetTicks64() - pumped >= 1000) {
        while (SDL_PollEvent(&e)) handle_event(e, shared, screen, state, listening);
        pumped = SDL_GetTicks64();
      }
      present_if_changed(shared, screen, state);
      // Whatever the calls since brought in (a window event SDL queued, events read with the present's
      // reply) is taken before the wait, or it would wait on it.
      if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) {
        pump = true;
        continue;
      }
      pump = !shared.done.load() && x11_wait.wait();
      continue;
    }
    if (SDL_WaitEvent(&e)) {
      do handle_event(e, shared, screen, state, listening);
      while (SDL_PollEvent(&e));
    }
    present_if_changed(shared, screen, state);
  }
  show_thread.join();
  g_running.show_thread = nullptr;
  g_running.final_status = status;
  return status;
}

int open_window_and_run(const WindowOptions& options, const TimingLogs& logs) {
  Screen screen;
  std::string reason;
  if (!screen.open(reason)) {
    std::fprintf(stderr, "tonvex: cannot open a window: %s\n", reason.c_str());
    print_no_window_hint();
    return 1;
  }
  if (!(options.window_size == ImageSize{Screen::kStartWidth, Screen::kStartHeight}))
    screen.set_size(options.window_size.width, options.window_size.height);
  if (options.fullscreen) screen.toggle_fullscreen();
  return run_show_in_window(screen, options, logs);
}

// --list-sound: the devices as --sound names them, from SDL's audio alone.
int list_sound_devices() {
  std::fputs(sound_choices(sdl_audio_devices()).c_str(), stdout);
  SDL_Quit();
  return 0;
}

// A device named with --sound is looked for before anything starts: a name that is not there is a
// mistake on the command line.
bool sound_device_exists(const WindowOptions& options) {
  kit::Config config;
  config.devices = sdl_audio_devices();
  std::string error;
  if (answer_menu_from_options(options, config, error)) return true;
  std::fprintf(stderr, "tonvex: --sound: %s\n", error.c_str());
  SDL_Quit();
  return false;
}

}  // namespace

int window_main(int argc, char** argv) {
  // Before anything else: a signal from the first instant on is a way out, never the default action. A
  // write to a closed pipe or socket (the window system's, standard output's) is an error where it is
  // made, not the end of the program.
  install_way_out_signals();
  std::signal(SIGPIPE, SIG_IGN);
  WindowOptions options;
  const CommandLine line = read_window_options(std::vector<std::string>(argv + 1, argv + argc), options, std::getenv);
  if (line.outcome != CommandLine::run) return answer_command_line(line, kWindowHelp, window_option_table(options));
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  if (options.list_sound) return list_sound_devices();
  const std::string given = options.data_folder;
  options.data_folder = find_data_folder(given);
  if (!data_folder_ready(kWindowHelp.program, given, options.data_folder)) return 1;
  if (!sound_device_exists(options)) return 2;
  save_terminal();
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  ignore_events_sent_to_closed_windows();
  std::string video_error;
  if (!init_video(video_error)) {
    std::fprintf(stderr, "tonvex: cannot open a window: %s\n", video_error.c_str());
    print_no_window_hint();
    return 1;
  }
  // For the pacing benchmarks (bench/cpu-idle, bench/window-show): each latched frame's times, and each
  // shown frame's.
  TimingLogs logs;
  if (const char* path = std::getenv("TONVEX_TIMING_LOG")) logs.latched = std::fopen(path, "w");
  if (const char* path = std::getenv("TONVEX_SHOWN_LOG")) logs.shown = std::fopen(path, "w");
  quiet_terminal();
  const int status = open_window_and_run(options, logs);
  for (std::FILE* log : {logs.latched, logs.shown})
    if (log) std::fclose(log);
  SDL_Quit();
  // Keys typed during the show were the show's: none of them reaches the shell.
  flush_terminal_input();
  restore_terminal();
  return status;
}

}  // namespace host
