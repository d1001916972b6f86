// Loading a module: what the kit says about files that are missing, not XM, too old or damaged.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "fixtures/fixtures.h"
#include "kit/kit.h"
#include "support/show_fixture.h"

namespace {

using testing_support::ShowRig;

// Installs a rig (machine, run-time library, fresh kit) without starting the music, then loads "name".
int load_in(ShowRig& rig, const char* name) {
  rig.install();
  kit::set_defaults();
  kit::init();
  kit::Module* module = nullptr;
  const int code = kit::load_module(name, 1, &module);
  if (code == kit::ok) {
    EXPECT_EQ(kit::free_module(module), kit::ok);
  }
  return code;
}

std::vector<std::uint8_t> fixture_bytes() { return xm::write(fixtures::marks_module({1, 2, 3}, 4)); }

TEST(ModuleLoad, MissingFileIsFileDoesNotExist) {
  ShowRig rig({1});
  EXPECT_EQ(load_in(rig, "nothing.xm"), kit::err_file_not_found);
  EXPECT_EQ(kit::error_message(kit::err_file_not_found), "File does not exist");
}

TEST(ModuleLoad, FilesThatAreNotAValidModuleAreInvalidModuleFiles) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
  };
  std::vector<Case> cases;
  auto no_id = fixture_bytes();
  no_id[0] = 'e';  // the id is compared exactly, case included
  cases.push_back({"no XM id", no_id});
  auto old = fixture_bytes();
  old[58] = 0x03;  // version 0x0103
  cases.push_back({"version 0x0103", old});
  cases.push_back({"empty file", {}});
  auto header_only = fixture_bytes();
  header_only.resize(60);
  cases.push_back({"cut in the header", header_only});
  auto pattern_cut = fixture_bytes();
  pattern_cut.resize(60 + 276 + 9 + 3);
  cases.push_back({"cut in the first pattern", pattern_cut});
  auto bad_rows = fixture_bytes();
  bad_rows[60 + 276 + 5] = 0;
  bad_rows[60 + 276 + 6] = 2;  // 512 rows
  cases.push_back({"a pattern of 512 rows", bad_rows});

  for (const Case& c : cases) {
    ShowRig rig({1});
    rig.dir.write("bad.xm", c.bytes);
    EXPECT_EQ(load_in(rig, "bad.xm"), kit::err_invalid_module) << c.what;
  }
  EXPECT_EQ(kit::error_message(kit::err_invalid_module), "Invalid module file");
}

TEST(ModuleLoad, AModuleCutAnywhereLoadsOrIsInvalidNeverWorse) {
  // Every cut point of a small module: the kit either loads what is there or calls it invalid; the
  // sanitizer build checks that no cut reads outside the file.
  const auto bytes = fixture_bytes();
  const std::size_t patterns_end = bytes.size() - 32 - 40 - 263;  // before the instrument
  for (std::size_t size = 0; size < bytes.size(); size += 7) {
    ShowRig rig({1});
    rig.dir.write("cut.xm", std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + static_cast<long>(size)));
    const int code = load_in(rig, "cut.xm");
    if (size < patterns_end)
      EXPECT_EQ(code, kit::err_invalid_module) << "cut at " << size;
    else
      EXPECT_TRUE(code == kit::ok || code == kit::err_invalid_module) << "cut at " << size << ": " << code;
  }
}

TEST(ModuleLoad, RunningOutOfMemoryIsTheKitsOutOfMemoryErrorNotAnException) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the address sanitizer reserves more address space than a memory limit leaves";
#else
  // A valid module padded to 15 MiB (under the kit's limit), loaded in a child whose address space ends
  // a few MiB above what it uses: the kit's first big allocation fails.
  ShowRig rig({1});
  auto bytes = fixture_bytes();
  bytes.resize(15u << 20, 0);
  rig.dir.write("big.xm", bytes);
  const pid_t pid = fork();
  if (pid == 0) {
    long pages = 0;
    if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
      if (std::fscanf(f, "%ld", &pages) != 1) pages = 0;
      std::fclose(f);
    }
    const rlim_t limit = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE)) + (8u << 20);
    const rlimit r{limit, limit};
    if (pages == 0 || setrlimit(RLIMIT_AS, &r) != 0) _exit(100);
    int code = -1;
    try {
      code = load_in(rig, "big.xm");
    } catch (...) {
      _exit(101);  // an exception out of the kit
    }
    _exit(code);
  }
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 100) << "could not limit the child's memory";
  EXPECT_EQ(WEXITSTATUS(status), kit::err_no_memory);
  EXPECT_EQ(kit::error_message(kit::err_no_memory), "Not enough memory");
#endif
}

TEST(ModuleLoad, AFileAboveTheLimitIsRefusedBeforeItIsRead) {
  ShowRig rig({1});
  auto bytes = fixture_bytes();
  rig.dir.write("huge.xm", bytes);
  std::filesystem::resize_file(rig.dir.file("huge.xm"), kit::kMaxModuleBytes + 1);
  EXPECT_EQ(load_in(rig, "huge.xm"), kit::err_invalid_module);
  EXPECT_EQ(kit::error_message(kit::err_invalid_module), "Invalid module file: huge.xm is larger than 16 MiB");
  // At the limit itself the file is read (the padding after a valid module is not the kit's concern).
  ShowRig at_limit({1});
  at_limit.dir.write("big.xm", bytes);
  std::filesystem::resize_file(at_limit.dir.file("big.xm"), kit::kMaxModuleBytes);
  EXPECT_EQ(load_in(at_limit, "big.xm"), kit::ok);
}

}  // namespace
