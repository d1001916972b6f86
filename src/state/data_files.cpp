#include "state/data_files.h"

#include "pc/pc.h"

namespace show {

namespace {

std::string problem_of(const std::string& folder, const DataFile& file) {
  // Looked at without the show's file calls, so that the show still opens each file exactly once.
  const pc::Runtime::FileFacts facts = pc::Runtime::look_at(pc::Runtime::path_in(folder, file.name));
  const std::string named = std::string(file.name) + ": ";
  if (facts.failure.fault != pc::Runtime::OpenFault::none) return named + facts.failure.reason;
  // Appended piece by piece: GCC 12 warns (-Wrestrict, wrongly) about " " + std::string at -O2.
  std::string sizes = " ";
  sizes += std::to_string(facts.size);
  sizes += " of ";
  sizes += std::to_string(file.bytes);
  sizes += " bytes";
  if (facts.size < file.bytes) return named + "too short:" + sizes;
  if (facts.size > file.bytes) return named + "too long:" + sizes;
  return {};
}

}  // namespace

std::string data_file_problem(const std::string& folder) {
  for (const DataFile& file : kDataFiles) {
    if (std::string problem = problem_of(folder, file); !problem.empty()) return problem;
  }
  return {};
}

std::string data_file_problem(const std::string& folder, const std::string& name) {
  for (const DataFile& file : kDataFiles) {
    if (name == file.name) return problem_of(folder, file);
  }
  return {};
}

bool check_data_files() {
  pc::Runtime& rt = pc::runtime();
  const std::string problem = data_file_problem(rt.folder());
  if (problem.empty()) return true;
  rt.err(rt.program() + ": " + problem + "\n");
  return false;
}

}  // namespace show
