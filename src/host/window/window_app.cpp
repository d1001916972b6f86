#include "host/window/window_app.h"

#include <SDL2/SDL.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#include <mutex>
#include <thread>

#include "host/image.h"
#include "host/pacer.h"
#include "host/terminal/terminal.h"
#include "host/window/scancodes.h"
#include "kit/kit.h"
#include "pc/pc.h"
#include "show/sequence.h"
#include "state/show.h"

namespace host {
namespace {

constexpr std::uint8_t kEsc = 0x01;
constexpr std::uint8_t kBreak = 0x80;
constexpr std::uint8_t kExtendedPrefix = 0xE0;

std::atomic<int> g_signals{0};

extern "C" void on_signal(int sig) {
  const int n = g_signals.fetch_add(1) + 1;
  if (sig == SIGINT && n >= 2) {
    restore_terminal_from_signal();
    _exit(130);
  }
}

void install_signal_handlers() {
  struct sigaction sa {};
  sa.sa_handler = on_signal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGINT, &sa, nullptr);
  sigaction(SIGTERM, &sa, nullptr);
}

// What the show's thread hands the window: the latest latched frame and the mode.
struct Shared {
  std::mutex mutex;
  pc::DisplayedFrame frame;
  std::uint64_t frame_seq = 0;
  std::atomic<bool> frame_event_pending{false};
  std::atomic<int> mode{pc::kModeText};
  std::atomic<bool> done{false};
  Uint32 wake_event = 0;
  void wake() {
    SDL_Event e{};
    e.type = wake_event;
    SDL_PushEvent(&e);
  }
};

class WindowMachineHost : public pc::MachineHost {
 public:
  explicit WindowMachineHost(Shared& shared) : shared_(shared) {
    // For the pacing benchmark (bench/cpu-idle): each latched frame's emulated and wall-clock time.
    if (const char* path = std::getenv("TONVEX_TIMING_LOG")) timing_log_ = std::fopen(path, "w");
  }
  ~WindowMachineHost() override {
    if (timing_log_) std::fclose(timing_log_);
  }

  void frame_latched(const pc::DisplayedFrame& frame) override {
    if (timing_log_) {
      const auto wall = std::chrono::steady_clock::now().time_since_epoch();
      std::fprintf(timing_log_, "%lld %lld %lld\n", static_cast<long long>(frame.number),
                   static_cast<long long>(frame.time),
                   static_cast<long long>(std::chrono::duration_cast<std::chrono::nanoseconds>(wall).count()));
    }
    {
      std::lock_guard<std::mutex> lock(shared_.mutex);
      shared_.frame = frame;
      ++shared_.frame_seq;
    }
    if (!shared_.frame_event_pending.exchange(true)) shared_.wake();
  }

  void mode_set(std::uint8_t mode) override {
    shared_.mode.store(mode);
    shared_.wake();
  }

  void service(pc::Machine& m) override {
    const pc::Nanos sleep = pacer_.ahead_by(m.now(), std::chrono::steady_clock::now());
    if (sleep > 0) std::this_thread::sleep_for(std::chrono::nanoseconds(sleep));
  }
  // The clock the show is held to; the audio device stamps its callbacks with the same one.
  Timebase& timebase() { return pacer_.timebase(); }

 private:
  Shared& shared_;
  Pacer pacer_;
  std::FILE* timing_log_ = nullptr;
};

class Screen {
 public:
  bool open(std::string& reason) {
    window_ = SDL_CreateWindow("Tonvex", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, 960, 720,
                               SDL_WINDOW_HIDDEN | SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) {
      reason = SDL_GetError();
      return false;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE);
    if (!renderer_) {
      reason = SDL_GetError();
      return false;
    }
    source_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, 320, 200);
    if (!source_) {
      reason = SDL_GetError();
      return false;
    }
    SDL_SetTextureScaleMode(source_, SDL_ScaleModeNearest);
    return true;
  }

  ~Screen() {
    if (scaled_) SDL_DestroyTexture(scaled_);
    if (source_) SDL_DestroyTexture(source_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
  }

  void show(bool visible) {
    if (visible) {
      SDL_ShowWindow(window_);
      SDL_RaiseWindow(window_);
    } else {
      SDL_HideWindow(window_);
    }
  }

  void toggle_fullscreen() {
    const bool full = SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
  }

  // The frame at 4:3 (320 x 240 logical), letterboxed: first a whole-multiple nearest-neighbour scale, so
  // every pixel is the same size, then a smooth scale to the window, so they stay sharp and even.
  void present(const pc::DisplayedFrame& frame) {
    void* pixels;
    int pitch;
    if (SDL_LockTexture(source_, nullptr, &pixels, &pitch) == 0) {
      // The recorder's colours, so that the window and a recording show the same picture.
      const RgbPalette p = rgb_palette(frame.dac.data());
      Uint32 colours[256];
      for (int i = 0; i < 256; ++i)
        colours[i] = 0xFF000000u | Uint32{p[i][0]} << 16 | Uint32{p[i][1]} << 8 | Uint32{p[i][2]};
      for (int y = 0; y < 200; ++y) {
        Uint32* row = reinterpret_cast<Uint32*>(static_cast<std::uint8_t*>(pixels) + y * pitch);
        for (int x = 0; x < 320; ++x) row[x] = colours[frame.vram[y * 320 + x]];
      }
      SDL_UnlockTexture(source_);
    }
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    SDL_Rect dest{0, 0, w, h};
    if (w * 3 > h * 4) {
      dest.w = h * 4 / 3;
      dest.x = (w - dest.w) / 2;
    } else {
      dest.h = w * 3 / 4;
      dest.y = (h - dest.h) / 2;
    }
    const int kx = sharp_factor(dest.w, pc::kScreenWidth), ky = sharp_factor(dest.h, pc::kScreenHeight);
    if (!scaled_ || kx != kx_ || ky != ky_) {
      if (scaled_) SDL_DestroyTexture(scaled_);
      scaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, 320 * kx, 200 * ky);
      if (scaled_) SDL_SetTextureScaleMode(scaled_, SDL_ScaleModeLinear);
      kx_ = kx;
      ky_ = ky;
    }
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    if (scaled_ && SDL_SetRenderTarget(renderer_, scaled_) == 0) {
      SDL_RenderCopy(renderer_, source_, nullptr, nullptr);
      SDL_SetRenderTarget(renderer_, nullptr);
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, scaled_, nullptr, &dest);
    } else {
      SDL_RenderClear(renderer_);
      SDL_RenderCopy(renderer_, source_, nullptr, &dest);
    }
    SDL_RenderPresent(renderer_);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Texture* source_ = nullptr;
  SDL_Texture* scaled_ = nullptr;
  int kx_ = 0, ky_ = 0;
};

// Opens SDL's video on a real display. Left to itself SDL falls back to an off-screen driver when there
// is no display, and the show would run where nobody can see it; so unless the user names a driver, only
// the drivers of a real screen are tried.
bool init_video(std::string& reason) {
  if (std::getenv("SDL_VIDEODRIVER")) {
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    reason = SDL_GetError();
    return false;
  }
  std::vector<const char*> drivers;
  if (std::getenv("WAYLAND_DISPLAY")) drivers.push_back("wayland");
  if (std::getenv("DISPLAY")) drivers.push_back("x11");
  if (drivers.empty()) {
    reason = "no display (neither DISPLAY nor WAYLAND_DISPLAY is set)";
    return false;
  }
  for (const char* driver : drivers) {
    SDL_SetHint(SDL_HINT_VIDEODRIVER, driver);
    if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_EVENTS) == 0) return true;
    reason = SDL_GetError();
  }
  return false;
}

// Said after the reason: the show needs a display, and the recorder is the way to see it without one.
void print_no_window_hint() {
  std::fprintf(stderr,
               "tonvex: the show needs a display; without one, `make record` (tonvex-capture) records it to a "
               "video file to watch later\n");
}

void press(pc::Machine& m, PcScanCode code, bool down) {
  if (!code.code) return;
  if (code.extended) m.press_key(kExtendedPrefix);
  m.press_key(static_cast<std::uint8_t>(down ? code.code : code.code | kBreak));
}

void press_esc(pc::Machine& m) {
  m.press_key(kEsc);
  m.press_key(kEsc | kBreak);
}

}  // namespace

int window_main(int argc, char** argv) {
  (void)argv;
  if (argc > 1) {
    std::fprintf(stderr, "usage: tonvex\n");
    return 2;
  }
  save_terminal();
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
  std::string video_error;
  if (!init_video(video_error)) {
    std::fprintf(stderr, "tonvex: cannot open a window: %s\n", video_error.c_str());
    print_no_window_hint();
    return 1;
  }
  int status = 1;
  {
    Screen screen;
    std::string reason;
    if (!screen.open(reason)) {
      std::fprintf(stderr, "tonvex: cannot open a window: %s\n", reason.c_str());
      print_no_window_hint();
      SDL_Quit();
      return 1;
    }
    install_signal_handlers();

    Shared shared;
    shared.wake_event = SDL_RegisterEvents(1);
    pc::Machine machine;
    pc::Runtime runtime;
    WindowMachineHost machine_host(shared);
    machine.set_host(&machine_host);
    kit::Config config = terminal_kit_config(machine_host.timebase());

    std::thread show_thread([&] {
      pc::Session session(machine, runtime);
      kit::reset(config);
      show::reset_sequencer_state();
      status = show::run_program();
      kit::reset();
      SDL_TLSCleanup();  // the kit opened the sound device from this thread: free what SDL kept for it
      shared.done.store(true);
      shared.wake();
    });

    int signals_seen = 0;
    std::uint64_t shown_seq = 0;
    bool visible = false;
    bool presented = false;
    int repaint = 0;  // a window event asks for the picture again
    pc::DisplayedFrame last;
    while (!shared.done.load()) {
      SDL_Event e;
      if (SDL_WaitEventTimeout(&e, 20)) {
        do {
          switch (e.type) {
            case SDL_QUIT:
              press_esc(machine);
              break;
            case SDL_WINDOWEVENT:
              if (e.window.event == SDL_WINDOWEVENT_CLOSE) press_esc(machine);
              if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED || e.window.event == SDL_WINDOWEVENT_EXPOSED) {
                presented = false;
                ++repaint;
              }
              break;
            case SDL_KEYDOWN:
            case SDL_KEYUP: {
              const SDL_Scancode sc = e.key.keysym.scancode;
              const bool alt_enter = sc == SDL_SCANCODE_RETURN && (e.key.keysym.mod & KMOD_ALT);
              if (alt_enter || sc == SDL_SCANCODE_F11) {
                if (e.type == SDL_KEYDOWN && !e.key.repeat) screen.toggle_fullscreen();
                break;  // the window's own keys: the show never sees them
              }
              press(machine, pc_scan_code(sc), e.type == SDL_KEYDOWN);
              break;
            }
            default:
              break;
          }
        } while (SDL_PollEvent(&e));
      }
      for (const int n = g_signals.load(); signals_seen < n; ++signals_seen) press_esc(machine);

      const bool want_visible = shared.mode.load() == pc::kMode13h;
      if (want_visible != visible) {
        screen.show(want_visible);
        visible = want_visible;
        presented = false;
      }
      shared.frame_event_pending.store(false);
      if (visible) {
        pc::DisplayedFrame frame;
        bool fresh = false;
        {
          std::lock_guard<std::mutex> lock(shared.mutex);
          if (shared.frame_seq != shown_seq || repaint) {
            repaint = 0;
            frame = shared.frame;
            shown_seq = shared.frame_seq;
            fresh = true;
          }
        }
        // A still picture is not drawn again: an idle show costs next to nothing.
        if (fresh && (!presented || frame.vram != last.vram || frame.dac != last.dac)) {
          screen.present(frame);
          last.vram = frame.vram;
          last.dac = frame.dac;
          presented = true;
        }
      }
    }
    show_thread.join();
    machine.set_host(nullptr);
  }
  SDL_Quit();
  // Keys typed during the show were the show's: none of them reaches the shell.
  flush_terminal_input();
  return status;
}

}  // namespace host
