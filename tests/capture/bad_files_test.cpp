// Every way a data file can be wrong, for each of the eight files, through the real program (the
// recorder, in a folder of fixture data with one file spoiled): the status and the one line it says.
// The scene files are refused by the data check before anything starts (status 1: the file's path and
// what is wrong, then where the data is made); the module is the sound kit's to read, so its faults are
// the kit's errors (status 255), with the texts the kit has always had for a missing file and a file
// that is not XM.
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "fixtures/fixtures.h"
#include "state/data_files.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

enum class Spoil { missing, empty, short_file, long_file, directory, fifo, unreadable, symlink_loop, dev_zero };

struct FileCase {
  Spoil spoil;
  const char* name;
};
const FileCase kSpoils[] = {
    {Spoil::missing, "Missing"},        {Spoil::empty, "Empty"},         {Spoil::short_file, "Short"},
    {Spoil::long_file, "Long"},         {Spoil::directory, "Directory"}, {Spoil::fifo, "Fifo"},
    {Spoil::unreadable, "Unreadable"},  {Spoil::symlink_loop, "SymlinkLoop"}, {Spoil::dev_zero, "DevZero"},
};

void PrintTo(const FileCase& c, std::ostream* os) { *os << c.name; }

struct Expected {
  int status;
  std::string err;
};

// What the program says first for a scene file of `bytes` bytes spoiled so, in `folder` (a line on where
// the data is made follows it).
Expected scene_file_expected(const std::string& folder, const std::string& name, std::size_t bytes, Spoil spoil) {
  const std::string size = std::to_string(bytes);
  auto line = [&](const std::string& what) {
    return Expected{1, "tonvex-capture: " + folder + "/" + name + ": " + what + "\n"};
  };
  switch (spoil) {
    case Spoil::missing: return line("No such file or directory");
    case Spoil::empty: return line("too short: 0 of " + size + " bytes");
    case Spoil::short_file: return line("too short: " + std::to_string(bytes - 1) + " of " + size + " bytes");
    case Spoil::long_file: return line("too long: " + std::to_string(bytes + 1) + " of " + size + " bytes");
    case Spoil::directory: return line("a directory, not a regular file");
    case Spoil::fifo: return line("a FIFO, not a regular file");
    case Spoil::unreadable: return line("Permission denied");
    case Spoil::symlink_loop: return line("Too many levels of symbolic links");
    case Spoil::dev_zero: return line("a device, not a regular file");
  }
  return {};
}

// The kit's words, then the recorder's line naming the module with its folder.
Expected module_expected(const std::string& folder, Spoil spoil) {
  auto kit = [&](const std::string& what) {
    return Expected{255, "MIDAS Error: " + what + "\ntonvex-capture: the module: " + folder + "/tonvex.xm\n"};
  };
  switch (spoil) {
    case Spoil::missing: return kit("File does not exist");
    case Spoil::empty: return kit("Invalid module file");
    case Spoil::short_file: return kit("Invalid module file");
    case Spoil::long_file: return kit("Invalid module file: tonvex.xm is larger than 16 MiB");
    case Spoil::directory: return kit("Unable to read file tonvex.xm: a directory, not a regular file");
    case Spoil::fifo: return kit("Unable to read file tonvex.xm: a FIFO, not a regular file");
    case Spoil::unreadable: return kit("Unable to read file tonvex.xm: Permission denied");
    case Spoil::symlink_loop: return kit("Unable to read file tonvex.xm: Too many levels of symbolic links");
    case Spoil::dev_zero: return kit("Unable to read file tonvex.xm: a device, not a regular file");
  }
  return {};
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

constexpr uid_t kNobody = 65534;

struct ProgramRun {
  int status = -1;
  std::string out, err;
};

// Runs the recorder in `folder`, as the user nobody when as_nobody is set (from a copy beside the folder:
// the build tree may be where nobody cannot reach it).
ProgramRun run_recorder(const std::string& folder, bool as_nobody) {
  std::string program = TONVEX_CAPTURE;
  if (as_nobody) {
    program = folder + "/../tonvex-capture";
    fs::copy_file(TONVEX_CAPTURE, program, fs::copy_options::overwrite_existing);
    fs::permissions(program, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                 fs::perms::others_read | fs::perms::others_exec);
  }
  const std::string out = folder + "/../out", err = folder + "/../err";
  const pid_t pid = fork();
  if (pid == 0) {
    const int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    const int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    if (o < 0 || e < 0) _exit(127);
    if (as_nobody && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0)) _exit(126);
    if (chdir(folder.c_str()) != 0) _exit(126);
    dup2(o, STDOUT_FILENO);
    dup2(e, STDERR_FILENO);
    execl(program.c_str(), program.c_str(), "--no-progress", "--log", "/dev/null", static_cast<char*>(nullptr));
    _exit(as_nobody ? 126 : 127);  // as nobody, the program itself may be out of reach
  }
  ProgramRun run;
  int wstatus = 0;
  if (pid > 0 && waitpid(pid, &wstatus, 0) == pid && WIFEXITED(wstatus)) run.status = WEXITSTATUS(wstatus);
  run.out = slurp(out);
  run.err = slurp(err);
  return run;
}

class BadDataFile : public testing::TestWithParam<std::tuple<int, FileCase>> {};

TEST_P(BadDataFile, IsRefusedWithItsStatusAndLine) {
  const int index = std::get<0>(GetParam());  // 0..6 the scene files, 7 the module
  const Spoil spoil = std::get<1>(GetParam()).spoil;
  const bool module = index == 7;
  const std::string name = module ? show::kModuleFile : show::kDataFiles[index].name;
  const std::size_t bytes = module ? 0 : show::kDataFiles[index].bytes;

  testing_support::TempDir dir;
  const std::string folder = dir.file("data");
  fs::create_directory(folder);
  fixtures::write_fixture_data(folder);
  const std::string path = folder + "/" + name;
  const std::string good = slurp(path);
  fs::remove(path);
  bool as_nobody = false;
  switch (spoil) {
    case Spoil::missing: break;
    case Spoil::empty: std::ofstream(path).flush(); break;
    case Spoil::short_file: std::ofstream(path, std::ios::binary) << good.substr(0, module ? 400 : bytes - 1); break;
    case Spoil::long_file:
      std::ofstream(path, std::ios::binary) << good;
      // A module just past the kit's limit (a sparse file: no 16 MiB written); a scene file one byte long.
      fs::resize_file(path, module ? (16u << 20) + 1 : bytes + 1);
      break;
    case Spoil::directory: fs::create_directory(path); break;
    case Spoil::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
    case Spoil::unreadable:
      std::ofstream(path, std::ios::binary) << good;
      fs::permissions(path, fs::perms::none);
      if (geteuid() == 0) {
        // Root reads any file: the program runs as nobody, in folders that nobody may enter.
        fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                        fs::perms::others_read | fs::perms::others_exec);
        fs::permissions(folder, fs::perms::all);
        as_nobody = true;
      }
      break;
    case Spoil::symlink_loop: fs::create_symlink(name, path); break;
    case Spoil::dev_zero: fs::create_symlink("/dev/zero", path); break;
  }

  const ProgramRun run = run_recorder(folder, as_nobody);
  if (as_nobody && run.status == 126)
    GTEST_SKIP() << "cannot run the program as the user nobody here (no privilege to drop to it, or its "
                    "folders are closed to nobody): the unreadable case needs a user that cannot read the file";
  const Expected expected = module ? module_expected(folder, spoil) : scene_file_expected(folder, name, bytes, spoil);
  EXPECT_EQ(run.status, expected.status);
  if (module) {
    EXPECT_EQ(run.err, expected.err);
  } else {
    // The file's line, then one that says where the show's data is made and kept.
    EXPECT_EQ(run.err.substr(0, expected.err.size()), expected.err);
    const std::string rest = run.err.substr(std::min(run.err.size(), expected.err.size()));
    EXPECT_EQ(rest.rfind("tonvex-capture: `make` makes the show's data", 0), 0u) << rest;
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '\n'), 1) << rest;
  }
  EXPECT_EQ(run.out, "") << "nothing on standard output: no banner after a refused file";
}

std::string case_name(const testing::TestParamInfo<std::tuple<int, FileCase>>& p) {
  const int index = std::get<0>(p.param);
  return std::string(index == 7 ? "Module" : "Scene" + std::to_string(index + 1)) + std::get<1>(p.param).name;
}

INSTANTIATE_TEST_SUITE_P(EightFiles, BadDataFile,
                         testing::Combine(testing::Range(0, 8), testing::ValuesIn(kSpoils)), case_name);

}  // namespace
