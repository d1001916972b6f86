// The kit's error exit taken while the kit is running: it shuts down what it set up and leaves with the
// kit's message and status 255.
#include <gtest/gtest.h>

#include "kit/kit.h"
#include "state/show.h"
#include "support/show_fixture.h"

namespace {

using testing_support::ShowRig;

TEST(KitErrorExit, WhilePlayingStopsThePlayerBeforeFreeingItsModule) {
  // The player holds the module's libxmp context until it is ended, so the module may go only after it.
  ShowRig rig({1, 2});
  rig.start();
  show::music_wait_without_abort(1);
  int status = -1;
  try {
    kit::error_exit(kit::err_file_read);
  } catch (const pc::ProgramExit& exit) {
    status = exit.status;
  }
  EXPECT_EQ(status, 255);
  EXPECT_EQ(rig.err, "MIDAS Error: Unable to read file\n");
}

}  // namespace
