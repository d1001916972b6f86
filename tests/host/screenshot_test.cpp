// Screenshots: where they go (the user's pictures folder, as the XDG user-dirs file or the environment
// names it) and what they hold (the recorder's pictures of the frame, at 320 x 200 and as shown).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "host/image.h"
#include "host/png.h"
#include "host/screenshot.h"
#include "support/temp_dir.h"

namespace {

// Each text is read with /home/ann as the home folder, so $HOME/Bilder has to come back as
// /home/ann/Bilder, while an absolute path keeps its own root and loses its trailing slash.
TEST(ScreenshotFolder, UserDirsFileFormsAreRead) {
  const struct {
    const char* text;
    // nullopt means the text names no usable folder, which leaves the caller to fall back to
    // another choice.
    std::optional<std::string> folder;
  } cases[] = {
      {"XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/home/ann/Pictures"},
      {"# comment\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/ann/Bilder"},
      {"XDG_PICTURES_DIR=\"/srv/photos/\"", "/srv/photos"},
      {"  XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/home/ann/B"},  // the last one counts
      {"XDG_PICTURES_DIR=\"$HOME/\"\n", std::nullopt},  // the home folder itself: no pictures folder
      {"XDG_PICTURES_DIR=\"relative/path\"\n", std::nullopt},
      {"XDG_PICTURES_DIR=\"$HOME/unterminated\n", std::nullopt},
      {"#XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(host::pictures_dir_from_user_dirs(c.text, "/home/ann"), c.folder);
  }
}

// The cases go down the order of precedence: the variable beats the file, the file beats the plain
// Pictures folder under home, and a variable set to an empty string counts as not set.
TEST(ScreenshotFolder, EnvironmentThenUserDirsThenPictures) {
  testing_support::TempDir dir;
  std::filesystem::create_directories(dir.file("config"));
  // The stream is a temporary, so it is flushed and closed at the end of this statement, before
  // any lookup reads the file. The config folder has to exist by then, as ofstream makes no
  // folders.
  std::ofstream(dir.file("config/user-dirs.dirs")) << "XDG_PICTURES_DIR=\"$HOME/Fotos\"\n";
  // Neither home nor none is created: the expected paths are worked out from the names alone, and
  // a config folder that is absent stands for a missing user-dirs file.
  const std::string home = dir.file("home"), config = dir.file("config"), nowhere = dir.file("none");
  const struct {
    std::map<std::string, std::string> env;
    std::string folder;
  } cases[] = {
      {{{"HOME", home}, {"XDG_PICTURES_DIR", "/pics"}, {"XDG_CONFIG_HOME", config}}, "/pics/Tonvex"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", config}}, home + "/Fotos/Tonvex"},
      {{{"HOME", home}, {"XDG_CONFIG_HOME", nowhere}}, home + "/Pictures/Tonvex"},
      {{{"HOME", home}, {"XDG_PICTURES_DIR", ""}, {"XDG_CONFIG_HOME", nowhere}}, home + "/Pictures/Tonvex"},
  };
  for (const auto& c : cases) {
    // Keeps the contract of the C getenv, null for a name that is not set. The pointer returned
    // points into c.env, so it holds only while the case does.
    const auto getenv = [&c](const char* name) -> const char* {
      const auto it = c.env.find(name);
      return it == c.env.end() ? nullptr : it->second.c_str();
    };
    EXPECT_EQ(host::screenshot_folder(getenv), c.folder);
  }
}

pc::DisplayedFrame pattern_frame() {
  pc::DisplayedFrame f;
  f.mode = pc::kMode13h;
  // The sum wraps at 256. Neighbours in a row differ by 7, and a pixel differs from the one above
  // it by 193 (320 * 7 + 1 = 2241, less 2048), so a shifted or repeated row shows.
  for (std::size_t i = 0; i < f.vram.size(); ++i) f.vram[i] = static_cast<std::uint8_t>(i * 7 + i / 320);
  // DAC components are 6 bits wide, so the values stay within 0 to 63.
  for (std::size_t i = 0; i < f.dac.size(); ++i) f.dac[i] = static_cast<std::uint8_t>(i % 64);
  return f;
}

std::vector<std::uint8_t> read_rgb(const std::string& path, host::ImageSize& size) {
  std::vector<std::uint8_t> rgb;
  std::string error;
  // EXPECT and not ASSERT, since ASSERT's bare return does not compile in a function that returns
  // a value.
  EXPECT_TRUE(host::read_png(path, rgb, size, error)) << error;
  return rgb;
}

TEST(Screenshot, ThePicturesAreTheRecordersOfTheFrame) {
  testing_support::TempDir dir;
  const pc::DisplayedFrame frame = pattern_frame();
  const std::string folder = dir.file("made/on/demand");
  std::string error;
  // A fixed time, so that the second call below meets the first one's names.
  const std::time_t when = 1'798'000'000;
  const auto files = host::write_screenshot(frame, {960, 720}, folder, when, error);
  ASSERT_EQ(files.size(), 2u) << error;
  // rfind from position 0 can match only at the start, which makes this a prefix test.
  EXPECT_EQ(files[0].rfind(folder + "/tonvex-", 0), 0u);
  EXPECT_NE(files[0].find("-320x200.png"), std::string::npos);
  EXPECT_NE(files[1].find("-960x720.png"), std::string::npos);
  host::ImageSize size;
  const auto rgb = host::frame_to_rgb(frame);
  EXPECT_EQ(read_rgb(files[0], size), rgb);
  EXPECT_EQ(size, (host::ImageSize{320, 200}));
  EXPECT_EQ(read_rgb(files[1], size), host::scale_sharp(rgb, {960, 720}));
  EXPECT_EQ(size, (host::ImageSize{960, 720}));

  // The same second again: new names for both, nothing overwritten.
  const auto again = host::write_screenshot(frame, {960, 720}, folder, when, error);
  ASSERT_EQ(again.size(), 2u) << error;
  // Both size endings, such as -320x200.png, are 12 characters long; cutting them off leaves the
  // shared stem, and the -2 goes between stem and size.
  EXPECT_EQ(again[0], files[0].substr(0, files[0].size() - 12) + "-2-320x200.png");
  EXPECT_EQ(again[1], files[1].substr(0, files[1].size() - 12) + "-2-960x720.png");
  // Two calls with two pictures each: fewer than four files would mean one was overwritten.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder), {}), 4);

  // Shown at the show's own size: one picture.
  EXPECT_EQ(host::write_screenshot(frame, {320, 200}, folder, when + 1, error).size(), 1u);
}

TEST(Screenshot, AFolderThatCannotBeMadeIsSaid) {
  testing_support::TempDir dir;
  // A regular file where a parent folder is needed makes creating file/sub fail.
  std::ofstream(dir.file("file")) << "x";
  std::string error;
  EXPECT_TRUE(host::write_screenshot(pattern_frame(), {960, 720}, dir.file("file/sub"), 0, error).empty());
  EXPECT_NE(error.find(dir.file("file/sub")), std::string::npos) << error;
}

}  // namespace
