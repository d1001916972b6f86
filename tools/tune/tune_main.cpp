// tonvex-tune OUT.xm: composes the tune, checks that the show can follow its marks and that it mixes
// cleanly, prints what it measured, and writes the module only when both checks pass (exit status 1
// otherwise, so a build that depends on the file fails).
#include <cstdio>
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tune/compose.h"
#include "tune/schedule.h"
#include "tune/sound_check.h"

namespace {

// The libxmp mix as a 16-bit stereo WAV file, for listening.
void write_wav(const char* path, const std::vector<std::int16_t>& pcm) {
  std::FILE* f = std::fopen(path, "wb");
  if (!f) throw std::runtime_error(std::string("cannot write ") + path);
  // fwrite needs an address, so the lambdas take their values by copy, and their parameter types
  // fix the field widths at four and two bytes.
  auto u32 = [&](std::uint32_t v) { std::fwrite(&v, 4, 1, f); };
  auto u16 = [&](std::uint16_t v) { std::fwrite(&v, 2, 1, f); };
  const auto bytes = static_cast<std::uint32_t>(pcm.size() * 2);
  // The RIFF size leaves out the first 8 bytes of the file: 4 for WAVE, 24 for the format chunk
  // and 8 for the data header make 36. One second of mix is 176,400 bytes of samples, so the field
  // holds 176,436.
  std::fwrite("RIFF", 1, 4, f), u32(36 + bytes), std::fwrite("WAVEfmt ", 1, 8, f);
  // Chunk length, PCM, two channels, frames a second, bytes a second, bytes a frame, bits a
  // sample. The rate repeats kRate in sound_check.cpp and has to change with it, or the file plays
  // at the wrong speed.
  u32(16), u16(1), u16(2), u32(44100), u32(44100 * 4), u16(4), u16(16);
  std::fwrite("data", 1, 4, f), u32(bytes);
  std::fwrite(pcm.data(), 2, pcm.size(), f);
  std::fclose(f);
}

}  // namespace

int main(int argc, char** argv) {
  // Wrong arguments exit with 2, which sets them apart from the 1 of a failed check or an
  // exception.
  if (argc != 2 && !(argc == 4 && std::string(argv[2]) == "--wav")) {
    std::fprintf(stderr, "usage: tonvex-tune OUT.xm [--wav MIX.wav]\n");
    return 2;
  }
  try {
    const xm::Module module = tune::compose();
    const tune::Schedule schedule = tune::check_schedule(module);
    std::vector<std::int16_t> pcm;
    const tune::SoundReport sound = tune::check_sound(module, &pcm);
    // Written before the verdict, so a mix that fails the checks can still be listened to. If the
    // WAV can't be opened, the exception ends the run before the module is written.
    if (argc == 4) write_wav(argv[3], pcm);
    std::printf("tune: %.1f s a pass, the show ends at %.1f s\n", schedule.song_seconds, schedule.show_end_seconds);
    // Each section starts a pattern; its time is when the walk first reaches that pattern.
    const tune::Timeline timeline = tune::walk(module);
    for (const tune::Section& sec : tune::sections()) {
      // Stays -1 when no order begins at the section's bar.
      double seconds = -1;
      int bar = 0;
      for (std::size_t k = 0; k < module.orders.size() && k < timeline.order_seconds.size(); ++k) {
        // Compared before the order's own bars are added, so bar is where order k begins: patterns
        // of 64, 32 and 32 rows begin at bars 0, 4 and 6.
        if (bar == sec.bar) seconds = timeline.order_seconds[k];
        bar += module.patterns[module.orders[k]].rows / 16;
      }
      std::printf("  %6.2f s  bar %3d  %s\n", seconds, sec.bar, sec.name);
    }
    for (const tune::WaitReport& w : schedule.waits) {
      std::printf("  mark %2d at %6.2f s (scene waiting by %6.2f s, held %5.2f s)", w.value, w.mark_seconds,
                  w.ready_seconds, w.held_seconds);
      if (w.screen != tune::Screen::shown)
        std::printf(", %s %.2f s before it (at most %.2f)",
                    w.screen == tune::Screen::black      ? "black"
                    : w.screen == tune::Screen::dark_red ? "dark red"
                                                         : "frozen",
                    w.hold_seconds, w.hold_limit);
      std::printf("\n");
    }
    std::printf("black in all: %.2f s (at most %.0f)\n", schedule.black_seconds, tune::kBlackTotal);
    std::printf("sound: %.1f s mixed, peak %.2f dBFS, RMS %.1f dBFS, loudness %.1f LUFS\n", sound.seconds,
                sound.peak_dbfs, sound.rms_dbfs, sound.loudness_lufs);
    std::printf("  left/right correlation %.3f, loudness range %.1f LU\n", sound.correlation, sound.loudness_range_lu);
    // A silent stop is reported as -200, and a difference from that placeholder would mean
    // nothing.
    if (sound.stop_lufs <= -199.0)
      std::printf("  at the stop (%.2f s): silent\n", sound.stop_seconds);
    else
      std::printf("  at the stop (%.2f s): %.1f LUFS, %.1f LU below the tune\n", sound.stop_seconds, sound.stop_lufs,
                  sound.loudness_lufs - sound.stop_lufs);
    std::printf("  colour: centroid %.0f Hz, %.1f%% of the energy above 2 kHz, %.2f%% above 8 kHz\n", sound.centroid_hz,
                100 * sound.above_2k, 100 * sound.above_8k);
    std::printf("  the music falls silent at %.2f s; before it, 50 ms drops of at most %.1f dB, the last 100 ms %.1f dB "
                "under the mean\n",
                sound.silence_seconds, sound.ring_step_db, sound.ring_tail_db);
    std::printf("busiest %.0f s: %d notes from %.2f s\n", tune::kBusyWindow, schedule.busiest_notes,
                schedule.busiest_seconds);
    std::printf("under the flip-book rows and images drift %.1f ms apart\n", schedule.flipbook_drift_seconds * 1000);
    for (const tune::SoundReport::Break& b : sound.breaks)
      std::printf("  frozen picture %.2f to %.2f s (mark %d): %.1f dB quieter than the two seconds before\n", b.from,
                  b.to, b.value, b.drop_db);
    // Both lists are printed in full before giving up, so one run shows all the findings.
    bool ok = true;
    for (const std::string& f : schedule.findings) std::fprintf(stderr, "tonvex-tune: schedule: %s\n", f.c_str()), ok = false;
    for (const std::string& f : sound.findings) std::fprintf(stderr, "tonvex-tune: sound: %s\n", f.c_str()), ok = false;
    if (!ok) return 1;
    // Reached only when neither check has findings, so a run that fails one leaves OUT.xm
    // untouched.
    xm::write_file(module, argv[1]);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tonvex-tune: %s\n", e.what());
    return 1;
  }
  return 0;
}
