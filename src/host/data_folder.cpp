/*
 * Picks the folder to read the show's data from and explains on standard error when it will not
 * do. The choice is lenient, as one file of the show is enough to settle on the current folder,
 * while data_folder_ready relies on show::data_file_problem for the verdict. It needs the same
 * given that find_data_folder had, to tell a named folder from a found one.
 */
#include "host/data_folder.h"

#include <unistd.h>

#include <cstdio>

#include "pc/runtime.h"
#include "state/data_files.h"

#ifndef TONVEX_DATA_DIR
#error "TONVEX_DATA_DIR (where an install keeps the show's data) must be defined by the build"
#endif

namespace host {
namespace {

// Whether the folder holds any of the show's files: then it is the one meant, and what is missing there
// is said about it.
bool holds_data(const std::string& folder) {
  // F_OK asks only whether the file exists, not whether it can be read.
  if (access(pc::Runtime::path_in(folder, show::kModuleFile).c_str(), F_OK) == 0) return true;
  for (const show::DataFile& file : show::kDataFiles)
    if (access(pc::Runtime::path_in(folder, file.name).c_str(), F_OK) == 0) return true;
  return false;
}

std::string current_folder() {
  char buffer[4096];
  return getcwd(buffer, sizeof buffer) ? buffer : ".";
}

}  // namespace

const char* installed_data_folder() { return TONVEX_DATA_DIR; }

std::string find_data_folder(const std::string& given) {
  // A named folder is returned unchecked, with no fallback to the others.
  if (!given.empty()) return given;
  if (holds_data(".")) return ".";
  return installed_data_folder();
}

bool data_folder_ready(const char* program, const std::string& given, const std::string& folder) {
  const std::string problem = show::data_file_problem(folder);
  if (problem.empty()) return true;
  const std::string shown = folder == "." ? current_folder() : folder;
  std::fprintf(stderr, "%s: %s/%s\n", program, shown.c_str(), problem.c_str());
  // With nothing named and a folder other than ".", the search has already passed over the current
  // folder, so the message can say so.
  if (given.empty() && folder != ".")
    std::fprintf(stderr, "%s: the current folder (%s) holds no show data either\n", program,
                 current_folder().c_str());
  std::fprintf(stderr,
               "%s: `make` makes the show's data in build/data of the source tree; an install keeps it in %s; "
               "--data DIR names another folder\n",
               program, installed_data_folder());
  return false;
}

}  // namespace host
