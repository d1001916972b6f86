// A run recorded from a moment on (--from) is the whole show's run from that moment on: its log is the
// whole show's log from the first line at or after that moment, byte for byte, wherever the moment falls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "host/capture/capture.h"
#include "host/capture/log.h"
#include "host/capture/log_reader.h"
#include "support/temp_dir.h"
#include "support/whole_show_log.h"

namespace {

std::vector<std::string> log_of(std::optional<pc::Nanos> from) {
  testing_support::TempDir dir;
  host::CaptureOptions o = testing_support::show_log_options(TONVEX_SHOW_DATA, dir.file("log.jsonl"));
  o.from = from;
  const host::CaptureOutcome out = host::capture_show(o);
  EXPECT_TRUE(out.written);
  EXPECT_EQ(out.show.status, 0);
  return testing_support::lines_of(o.log);
}

const std::vector<std::string>& whole_log() {
  static const std::vector<std::string> lines = [] {
    std::vector<std::string> all = testing_support::lines_of(testing_support::whole_show_log(TONVEX_SHOW_DATA));
    EXPECT_FALSE(all.empty()) << "the whole show's log is empty";
    return all;
  }();
  return lines;
}

pc::Nanos t_of(const std::string& line) { return host::parse_log_line(line).value().number("t"); }

// The moments: found in the whole show's log, so they stay where they are meant to be if the show moves.
struct Moment {
  std::string what;
  pc::Nanos t;
};
std::vector<Moment> moments() {
  const auto& lines = whole_log();
  std::vector<Moment> m;
  std::vector<pc::Nanos> opened;
  pc::Nanos banner = 0;
  int marks = 0;
  std::optional<host::LogLine> before;
  int dac_changes = 0;  // frames in a row whose palette changed while the picture stood: a fade
  bool have_fade = false;
  for (const std::string& text : lines) {
    const host::LogLine l = host::parse_log_line(text).value();
    if (l.is_event("open") && l.text("file") != "tonvex.xm") opened.push_back(l.number("t"));
    if (l.is_event("banner")) banner = l.number("t");
    // The 1st, 10th and 30th marks, on the very nanosecond each is heard.
    if (l.is_event("mark") && (++marks == 1 || marks == 10 || marks == 30))
      m.push_back({"mark " + std::to_string(marks), l.number("t")});
    if (l.is_frame()) {
      const bool fading = before && before->text("vram") == l.text("vram") && before->text("dac") != l.text("dac");
      dac_changes = fading ? dac_changes + 1 : 0;
      if (dac_changes == 8 && !have_fade && opened.size() >= 2) {
        m.push_back({"fade", l.number("t") - 3 * pc::kMilli});
        have_fade = true;
      }
      before = l;
    }
  }
  opened.push_back(banner);
  for (std::size_t k = 0; k + 1 < opened.size(); ++k)
    m.push_back({"inside scene " + std::to_string(k + 1), (opened[k] + opened[k + 1]) / 2 + 1234567});
  m.push_back({"a frame's latch", t_of(lines[lines.size() / 2])});
  return m;
}

// One case a moment, so that the clips run side by side.
class ClipOfTheShow : public testing::TestWithParam<const char*> {};

TEST_P(ClipOfTheShow, TheLogFromAMomentOnIsTheWholeShowsFromThatMoment) {
  const auto& whole = whole_log();
  const std::vector<Moment> table = moments();
  const auto moment = std::find_if(table.begin(), table.end(), [](const Moment& m) { return m.what == GetParam(); });
  ASSERT_NE(moment, table.end()) << "no " << GetParam() << " found in the whole show";
  SCOPED_TRACE(moment->what + " at " + std::to_string(moment->t));
  std::size_t first = 0;
  while (first < whole.size() && t_of(whole[first]) < moment->t) ++first;
  ASSERT_LT(first, whole.size());
  const std::vector<std::string> clip = log_of(moment->t);
  EXPECT_EQ(clip, std::vector<std::string>(whole.begin() + static_cast<std::ptrdiff_t>(first), whole.end()));
}

const char* const kMoments[] = {"mark 1",         "mark 10",        "mark 30",        "fade",
                                "inside scene 1", "inside scene 2", "inside scene 3", "inside scene 4",
                                "inside scene 5", "inside scene 6", "inside scene 7", "a frame's latch"};

INSTANTIATE_TEST_SUITE_P(Moments, ClipOfTheShow, testing::ValuesIn(kMoments),
                         [](const testing::TestParamInfo<const char*>& p) {
                           std::string name;
                           for (const char* c = p.param; *c; ++c)
                             if (std::isalnum(static_cast<unsigned char>(*c))) name += *c;
                           return name;
                         });

}  // namespace
