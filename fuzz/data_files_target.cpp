// The data-file target: the check before the show, then the seven loaders, on scene files made of the
// input.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/fixtures.h"
#include "fuzz/harness.h"
#include "fuzz/rig.h"
#include "gfx/tables.h"
#include "show/loaders.h"
#include "show/sequence.h"
#include "state/data_files.h"
#include "state/images.h"
#include "state/show.h"

namespace fuzz {
namespace {

namespace fs = std::filesystem;

// What stands in a scene file's place. Only exact and cut_at_load pass the check.
enum Kind : std::uint8_t { exact, short_file, long_file, missing, directory, fifo, symlink_loop, device, cut_at_load, kinds };

struct Plan {
  Kind kind;
  std::size_t amount;  // how much shorter or longer
};

std::vector<Plan> plans_of(const std::uint8_t* data, std::size_t size) {
  std::vector<Plan> plans;
  for (std::size_t i = 0; i < 7; ++i) {
    auto at = [&](std::size_t k) -> std::size_t { return 3 * i + k < size ? data[3 * i + k] : 0; };
    plans.push_back({static_cast<Kind>(at(0) % kinds), at(1) | at(2) << 8});
  }
  return plans;
}

constexpr std::size_t kLargest = 1'024'000 + 4096 + 1;  // scene 5's file, as long as a plan makes it

// The pictures' bytes: the fill over and over (copied in doubling runs: a byte loop would be most of a
// run's time under the fuzzer's instrumentation).
std::vector<std::uint8_t> picture_bytes(const std::uint8_t* fill, std::size_t n) {
  std::vector<std::uint8_t> bytes(kLargest, 0);
  if (n == 0) return bytes;
  std::size_t have = std::min(n, kLargest);
  std::memcpy(bytes.data(), fill, have);
  while (have < kLargest) {
    const std::size_t more = std::min(have, kLargest - have);
    std::memcpy(bytes.data() + have, bytes.data(), more);
    have += more;
  }
  return bytes;
}

void make_file(const std::string& path, const Plan& plan, std::size_t layout, const std::vector<std::uint8_t>& pictures) {
  auto contents = [&](std::size_t n) { write_file(path, pictures.data(), n); };
  switch (plan.kind) {
    case exact: case cut_at_load: contents(layout); break;
    case short_file: contents(layout - 1 - plan.amount % layout); break;
    case long_file: contents(layout + 1 + plan.amount % 4096); break;
    case missing: break;
    case directory: fs::create_directory(path); break;
    case fifo: if (mkfifo(path.c_str(), 0600) != 0) broken("the scratch folder takes a FIFO"); break;
    case symlink_loop: fs::create_symlink(fs::path(path).filename(), path); break;
    case device: fs::create_symlink("/dev/zero", path); break;
    case kinds: break;
  }
}

const std::vector<std::uint8_t>& module_with_mark_1_first() {
  static const std::vector<std::uint8_t> bytes = xm::write(fixtures::marks_module({1, 2, 3}, 1));
  return bytes;
}

}  // namespace

int data_files(const std::uint8_t* data, std::size_t size) {
  static const bool tables = (gfx::build_lookup_tables(), true);
  (void)tables;
  const std::vector<Plan> plans = plans_of(data, size);
  const std::size_t header = std::min<std::size_t>(size, 21);
  const std::vector<std::uint8_t> pictures = picture_bytes(data + header, size - header);
  const std::string folder = scratch_folder();
  for (const auto& entry : fs::directory_iterator(folder)) fs::remove_all(entry.path());
  write_file(folder + "/" + show::kModuleFile, module_with_mark_1_first().data(), module_with_mark_1_first().size());
  int first_wrong = -1;
  for (int i = 0; i < 7; ++i) {
    make_file(folder + "/" + show::kDataFiles[i].name, plans[i], show::kDataFiles[i].bytes, pictures);
    if (first_wrong < 0 && plans[i].kind != exact && plans[i].kind != cut_at_load) first_wrong = i;
  }

  Rig rig;
  const bool passed = show::check_data_files();
  if (passed != (first_wrong < 0)) broken("the check refuses exactly the wrong files");
  if (!passed) {
    const std::string named = std::string("tonvex: ") + show::kDataFiles[first_wrong].name + ": ";
    if (rig.err.rfind(named, 0) != 0 || rig.err.back() != '\n') broken("the check names the first wrong file");
    return 0;
  }

  // A file cut short after the check: at its loader's open, as if someone truncated it meanwhile.
  rig.runtime.event_sink = [&](const pc::ShowEvent& event) {
    for (int i = 0; i < 7; ++i)
      if (event == pc::ShowEvent{pc::ShowEvent::Kind::open, show::kDataFiles[i].name} && plans[i].kind == cut_at_load) {
        const std::size_t layout = show::kDataFiles[i].bytes;
        fs::resize_file(folder + "/" + show::kDataFiles[i].name, layout - 1 - plans[i].amount % layout);
      }
  };
  show::music_start();
  show::abort_requested.store(1);  // each scene returns at its first test
  void (*const loaders[7])() = {show::scene1_loader, show::scene2_loader, show::scene3_loader, show::scene4_loader,
                                show::scene5_loader, show::scene6_loader, show::scene7_loader};
  for (int i = 0; i < 7; ++i) {
    bool failed = false;
    try {
      loaders[i]();
    } catch (const show::LoadFailure& failure) {
      failed = true;
      const std::string named = "tonvex: " + rig.runtime.shown_path(show::kDataFiles[i].name) + ": cut short";
      if (failure.message.rfind(named, 0) != 0) broken("a loader's failure names its file and what happened");
      show::release_remaining_images();
    }
    if (failed != (plans[i].kind == cut_at_load)) broken("a loader fails exactly when its file reads short");
    if (rig.runtime.blocks_outstanding() != 0) broken("nothing of a scene's images is left after its loader");
  }
  show::restore_keyboard_handler();
  show::music_stop();
  return 0;
}

}  // namespace fuzz
