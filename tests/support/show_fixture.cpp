/*
 * Sets up a show on the headless host: the constructor fills the folder and hooks up the output,
 * and install() builds host and session from the options as they stand at that moment.
 */
#include "support/show_fixture.h"

#include "fixtures/fixtures.h"
#include "kit/kit.h"
#include "show/sequence.h"
#include "state/show.h"

namespace testing_support {

std::vector<std::uint8_t> module_bytes(const xm::Module& module) { return xm::write(module); }

ShowRig::ShowRig(const xm::Module& module) {
  dir.write("tonvex.xm", xm::write(module));
  runtime.set_folder(dir.path());
  runtime.out_sink = [this](const std::string& s) { out += s; };
  runtime.err_sink = [this](const std::string& s) { err += s; };
}

ShowRig::ShowRig(const std::vector<int>& marks, int rows_per_mark)
    : ShowRig(fixtures::marks_module(marks, rows_per_mark)) {}

ShowRig::~ShowRig() {
  // The run ends while the host it uses still exists; the machine then drops its pointer, since
  // host_ is destroyed before machine.
  run_.reset();
  machine.set_host(nullptr);
}

void ShowRig::install() {
  if (keep_frames) {
    // Copied before on_frame is replaced, or the wrapper would call itself.
    auto user = options.on_frame;
    options.on_frame = [this, user](const pc::DisplayedFrame& f) {
      frames.push_back(f);
      if (user) user(f);
    };
  }
  host_ = std::make_unique<host::HeadlessHost>(options);
  machine.set_host(host_.get());
  run_.emplace(machine, runtime, options.kit_config);
}

void ShowRig::start() {
  install();
  show::music_start();
}

}  // namespace testing_support
