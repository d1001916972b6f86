#include "host/web/web_host.h"

#include <emscripten.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/capture/log.h"
#include "host/headless.h"
#include "host/image.h"
#include "host/pacer.h"
#include "host/web/page.h"
#include "host/web/text_screen.h"
#include "host/web/web_audio_output.h"
#include "host/web/web_menu_screen.h"
#include "host/watch.h"
#include "host/way_out.h"
#include "kit/catch_up_output.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "show/sequence.h"
#include "state/data_files.h"
#include "state/show.h"

namespace host {
namespace {

// Where the page puts the data files before the program starts.
constexpr const char* kDataFolder = "/data";
constexpr const char* kLogPath = "/tonvex.log";
// Running behind, the show still gives the page a turn this often, so that it never stops answering.
constexpr double kLongestTurnMs = 50;

double g_busy_ms = 0;          // main-thread time spent in the program, for the benchmark
double g_resumed_ms = -1;      // when the program last got the thread back
std::int64_t g_frames_drawn = 0;

std::chrono::steady_clock::time_point wall_now() {
  return std::chrono::steady_clock::time_point(
      std::chrono::nanoseconds(static_cast<std::int64_t>(page_now_ms() * 1e6)));
}

// The canvas: a latched frame in RGBA, drawn only when the picture changed since it was drawn last.
class Canvas {
 public:
  // Every latched frame, drawn or not: its mark says whether the picture changed.
  void latched(const pc::DisplayedFrame& frame) {
    if (!frame.repeats()) changed_ = true;
  }
  // A frame not drawn: the next one's mark compares with it, not with what is on the canvas.
  void skipped() { changed_ = true; }
  // Whether draw would draw: the picture changed since it was drawn last.
  bool changed() const { return changed_; }
  void draw(const pc::DisplayedFrame& frame) {
    if (!changed_) return;
    const RgbPalette p = rgb_palette(frame.dac.data());
    for (std::size_t i = 0; i < pc::kFrameBytes; ++i) {
      const auto& c = p[frame.vram[i]];
      rgba_[4 * i] = c[0];
      rgba_[4 * i + 1] = c[1];
      rgba_[4 * i + 2] = c[2];
      rgba_[4 * i + 3] = 255;
    }
    tonvex_page_frame(rgba_.data(), static_cast<double>(frame.time));
    changed_ = false;
    ++g_frames_drawn;
  }

 private:
  bool changed_ = true;
  std::array<std::uint8_t, pc::kFrameBytes * 4> rgba_{};
};

class WebMachineHost : public pc::MachineHost {
 public:
  explicit WebMachineHost(Canvas& canvas) : canvas_(canvas) {}

  void frame_latched(const pc::DisplayedFrame& frame) override {
    // Frames of a run not watched are not drawn: the first one watched is drawn whatever its mark says.
    if (catching_up_ || next_run_) {
      canvas_.skipped();
      return;
    }
    canvas_.latched(frame);
    if (frame.mode != pc::kMode13h || !canvas_.changed()) return;
    // A long write to video memory passes latches with no service point between them: a picture that
    // changed waits here for its own time, as the window's latch does (host/pacer.h), so that it is never
    // shown before its music is heard.
    if (const int ms = pacer_.page_latch_ms(frame.time, wall_now())) page_yield(ms);
    canvas_.draw(frame);
  }
  void mode_set(std::uint8_t mode) override {
    if (catching_up_ || next_run_) return;
    tonvex_page_mode(mode);
    tonvex_page_event("mode", mode, static_cast<double>(pc::machine().now()), page_now_ms());
  }
  void service(pc::Machine& m) override {
    for (int key; (key = tonvex_page_key()) >= 0;) m.press_key(static_cast<std::uint8_t>(key));
    take_watch_keys(m);
    if (catching_up_) {
      // On the way to a seek: no pacing, only a turn for the page now and then.
      if (!seek_.reached(m.now(), scene_)) {
        if (page_now_ms() - g_resumed_ms > kLongestTurnMs) page_yield(0);
        return;
      }
      end_catch_up(m);
    }
    if (WebAudioOutput* audio = WebAudioOutput::current()) audio->top_up();
    // A show that is behind still yields now and then.
    if (const int ms = pacer_.page_service_ms(m.now(), wall_now())) {
      page_yield(ms);
    } else if (page_now_ms() - g_resumed_ms > kLongestTurnMs) {
      page_yield(0);
    }
  }
  Timebase& timebase() { return pacer_.timebase(); }
  // The page clock at which the pacer's mapping puts an emulated time.
  double page_ms_of(pc::Nanos t) {
    const double now = page_now_ms();
    return now - static_cast<double>(timebase().emulated_at(wall_now()) - t) / 1e6;
  }

  // A run of the show on a fresh machine: unwatched up to seek (if any), then in real time (host/watch.h).
  void begin_run(const Seek& seek) {
    seek_ = seek;
    scene_ = 0;
    next_run_.reset();
    catching_up_ = seek.any();
  }
  void event(const pc::ShowEvent& e) {
    if (const int scene = scene_opened(e)) scene_ = scene;
  }
  // While a run goes to its seek the sound is "No Sound"'s (kit/catch_up_output.h).
  const std::atomic<bool>& catching_up() const { return catching_up_; }
  const std::optional<Seek>& next_run() const { return next_run_; }

 private:
  void end_catch_up(pc::Machine& m) {
    catching_up_ = false;
    pacer_.anchor(m.now(), wall_now());
    tonvex_page_mode(m.mode());
    tonvex_page_event("watched", scene_, static_cast<double>(m.now()), page_now_ms());
  }
  void take_watch_keys(pc::Machine& m) {
    for (int k; (k = tonvex_page_watch_key()) >= 0;) take(m, static_cast<WatchKey>(k));
  }
  void take(pc::Machine& m, WatchKey key) {
    if (key == WatchKey::pause) {
      if (!catching_up_ && !next_run_) hold_paused(m);
      return;
    }
    const std::optional<Seek> to = jump_for(key, m.now(), scene_, catching_up_, seek_);
    if (!to || next_run_ || m.stops_held()) return;
    next_run_ = to;
    m.request_stop(kEndedByHost);
  }
  // Paused: the sound held, the page given its turns until the viewer goes on; then the clock takes up
  // from where it stood before the sound is let go. A jump while paused goes on and jumps.
  void hold_paused(pc::Machine& m) {
    kit::hold_output(true);
    tonvex_page_paused(1);
    tonvex_page_event("paused", 1, static_cast<double>(m.now()), page_now_ms());
    // A key of the show's own goes on too (Esc ends a paused show as ever).
    int key;
    while ((key = tonvex_page_watch_key()) < 0 && !m.keys_pending()) {
      page_yield(50);
      for (int code; (code = tonvex_page_key()) >= 0;) m.press_key(static_cast<std::uint8_t>(code));
    }
    pacer_.anchor(m.now(), wall_now());
    tonvex_page_paused(0);
    tonvex_page_event("paused", 0, static_cast<double>(m.now()), page_now_ms());
    kit::hold_output(false);
    if (key >= 0 && static_cast<WatchKey>(key) != WatchKey::pause) take(m, static_cast<WatchKey>(key));
  }

  Canvas& canvas_;
  Pacer pacer_;
  Seek seek_;
  std::atomic<bool> catching_up_{false};
  int scene_ = 0;
  std::optional<Seek> next_run_;
};

// An address that answers the menu: no menu, its answers in place, the rest at the menu's defaults; a
// device it names must open.
void answer_menu_from_page(kit::Config& config) {
  int device = -2, rate = 0, bits = 0, channels = 0;
  if (!tonvex_page_menu_answers(&device, &rate, &bits, &channels)) return;
  config.menu_screen = nullptr;
  if (rate) config.defaults.rate = rate;
  if (bits) config.defaults.sixteen_bit = bits == 16;
  if (channels) config.defaults.stereo = channels == 2;
  if (device != -2) {
    config.chosen_device = device;
    config.fallback_to_silence = false;
  }
}

// The page fetches the later scenes' files while the show plays, with files of their sizes in their place
// meanwhile, so that the check before the show finds them. A file the show is about to open is waited for
// (the page has its turns); one that came wrong is refused in the check's words and taken away, so that
// the show's own open fails on it.
void wait_for_file(pc::Runtime& runtime, const std::string& name) {
  while (!tonvex_page_file_ready(name.c_str())) page_yield(10);
  const std::string problem = show::data_file_problem(kDataFolder, name);
  if (problem.empty()) return;
  runtime.err(runtime.program() + ": " + problem + "\n");
  std::remove(pc::Runtime::path_in(kDataFolder, name).c_str());
}

// The show's runs in real time: the first from the start (or where the address says), each jump a fresh
// run to its seek (host/watch.h).
int run_real_time(TextScreen& text, Canvas& canvas) {
  WebMachineHost machine_host(canvas);
  kit::Config config;
  if (tonvex_page_audio_available()) config.devices = {"Web Audio"};
  Timebase& timebase = machine_host.timebase();
  config.open_device = [&timebase, &machine_host](const kit::Settings& settings, std::string& reason) {
    std::unique_ptr<kit::Output> device = open_web_audio(settings, timebase, reason);
    if (!device) return device;
    return std::unique_ptr<kit::Output>(
        std::make_unique<kit::CatchUpOutput>(std::move(device), machine_host.catching_up()));
  };
  config.menu_screen = std::make_shared<WebMenuScreen>(
      text, [] { return tonvex_page_key(); }, [] { return tonvex_page_tap(); }, [] { page_yield(10); });
  answer_menu_from_page(config);
  config.mark_sink = [&](std::int32_t value, pc::Nanos heard) {
    if (machine_host.catching_up() || machine_host.next_run()) return;
    tonvex_page_mark(value, static_cast<double>(heard), static_cast<double>(pc::machine().now()),
                     machine_host.page_ms_of(heard));
  };

  Seek seek;
  double seconds = 0;
  int scene = 0;
  if (tonvex_page_start(&seconds, &scene)) seek = Seek{static_cast<pc::Nanos>(seconds * 1e9), scene};
  for (;;) {
    pc::Machine machine;
    pc::Runtime runtime;
    runtime.set_folder(kDataFolder);
    machine.set_host(&machine_host);
    machine_host.begin_run(seek);
    // A run ended for a jump says nothing more: its shut-down and banner are not the show's.
    runtime.out_sink = [&](const std::string& s) {
      if (machine_host.next_run()) return;
      text.write(s);
      text.show();
    };
    runtime.err_sink = [&](const std::string& s) {
      if (machine_host.next_run()) return;
      text.write(s);
      text.show();
      tonvex_page_error(s.c_str());
    };
    runtime.event_sink = [&](const pc::ShowEvent& e) {
      if (e.kind == pc::ShowEvent::Kind::open) wait_for_file(runtime, e.file);
      machine_host.event(e);
      // The music's time counts from play: whatever the clock did before it (the menu held it still, the
      // module took its time to load), from here on the show is held to the page clock from this instant,
      // as a sound output holds it from its start.
      if (e.kind == pc::ShowEvent::Kind::play) machine_host.timebase().anchor(machine.now(), wall_now());
      if (machine_host.next_run()) return;
      tonvex_page_event(e.text().c_str(), 0, static_cast<double>(machine.now()), page_now_ms());
    };
    int status;
    kit::Settings chosen;
    {
      show::ShowRun run(machine, runtime, config);
      status = show::run_program();
      chosen = kit::settings();
    }
    machine.set_host(nullptr);
    if (!machine_host.next_run()) return status;
    seek = *machine_host.next_run();
    answer_for_next_run(config, chosen);
  }
}

// The recorder's run, in the page: the same show on the emulated clock alone, its log the one
// tonvex-capture --log writes. The page still draws now and then and has its turn, so it stays alive.
int run_emulated(TextScreen& text, Canvas& canvas) {
  CaptureLog log;
  std::string error;
  if (!log.open(kLogPath, error)) {
    tonvex_page_error(error.c_str());
    return 1;
  }
  HeadlessOptions run;
  run.folder = kDataFolder;
  run.kit_config.mark_sink = [&](std::int32_t value, pc::Nanos heard) { log.mark(value, heard); };
  run.on_mode = [&](std::uint8_t mode) {
    log.mode(mode, pc::machine().now());
    tonvex_page_mode(mode);
  };
  run.on_event = [&](const pc::ShowEvent& e) { log.event(e, pc::machine().now()); };
  run.on_frame = [&](const pc::DisplayedFrame& frame) {
    log.frame(frame, kit::last_sync_value());
    canvas.latched(frame);
    if (page_now_ms() - g_resumed_ms > kLongestTurnMs) {
      if (frame.mode == pc::kMode13h) canvas.draw(frame);
      page_yield(0);
    }
  };
  const HeadlessResult result = run_headless(run);
  text.write(result.out);
  text.write(result.err);
  text.show();
  if (!result.err.empty()) tonvex_page_error(result.err.c_str());
  if (!log.close(error)) {
    tonvex_page_error(error.c_str());
    return 1;
  }
  return result.status;
}

}  // namespace

double page_now_ms() { return emscripten_get_now(); }

void page_yield(int ms) {
  const double now = page_now_ms();
  if (g_resumed_ms >= 0) g_busy_ms += now - g_resumed_ms;
  tonvex_page_stats(g_busy_ms, static_cast<double>(g_frames_drawn));
  emscripten_sleep(static_cast<unsigned>(ms < 0 ? 0 : ms));
  g_resumed_ms = page_now_ms();
}

int web_main() {
  g_resumed_ms = page_now_ms();
  TextScreen text;
  Canvas canvas;
  const bool emulated = tonvex_page_emulated_clock() != 0;
  const int status = emulated ? run_emulated(text, canvas) : run_real_time(text, canvas);
  tonvex_page_finished(status, emulated ? kLogPath : nullptr);
  return status;
}

}  // namespace host
