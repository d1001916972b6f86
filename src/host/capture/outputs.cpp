/*
 * Finds out, before a recording starts, whether two of its output paths, or an output and one of
 * the show's data files, are the same file. Each path is reduced to an Identity, and identities
 * are compared in place of paths. It has to run before the outputs are created, as opening one for
 * writing could already empty a data file.
 */
#include "host/capture/outputs.h"

#include <sys/stat.h>

#include <filesystem>
#include <system_error>
#include <vector>

#include "state/data_files.h"

namespace host {
namespace {

struct Named {
  std::string what;  // "--log", "the show's data file"
  std::string path;
};

// The device and inode count only when exists is true, the path only when it is false.
struct Identity {
  bool exists = false;
  dev_t device = 0;
  ino_t inode = 0;
  std::string path;  // where it does not exist: its absolute path, links resolved as far as they go
};

Identity identity_of(const std::string& path) {
  Identity id;
  struct stat st {};
  if (::stat(path.c_str(), &st) == 0) {
    id.exists = true;
    id.device = st.st_dev;
    id.inode = st.st_ino;
    return id;
  }
  // A link to where a file will be is that file.
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::path at = fs::absolute(path, ec);
  // Follows links whose target is missing, which stat can't do. The limit of 40 ends a loop of
  // links.
  for (int hops = 0; hops < 40 && fs::is_symlink(fs::symlink_status(at, ec)); ++hops) {
    const fs::path to = fs::read_symlink(at, ec);
    if (ec) break;
    // A relative target counts from the link's own folder: out/a.mkv pointing to b.mkv means
    // out/b.mkv.
    at = to.is_absolute() ? to : at.parent_path() / to;
  }
  const fs::path full = fs::weakly_canonical(at, ec);
  id.path = ec ? at.lexically_normal().string() : full.lexically_normal().string();
  return id;
}

bool same(const Identity& a, const Identity& b) {
  // A file that exists can't be one that doesn't, and the two kinds have no field to compare.
  if (a.exists != b.exists) return false;
  return a.exists ? a.device == b.device && a.inode == b.inode : a.path == b.path;
}

}  // namespace

// data_folder is used as it stands, so it must already name the folder that the show will read
// from.
std::string output_clash(const CaptureOptions& options) {
  std::vector<Named> outputs;
  if (!options.video.empty()) outputs.push_back({"--video", options.video});
  if (!options.audio.empty()) outputs.push_back({"--audio", options.audio});
  if (!options.log.empty()) outputs.push_back({"--log", options.log});
  std::vector<Named> inputs{{"the show's data file", options.data_folder + "/" + show::kModuleFile}};
  for (const show::DataFile& f : show::kDataFiles) inputs.push_back({"the show's data file", options.data_folder + "/" + f.name});

  std::vector<Identity> output_ids;
  for (const Named& o : outputs) output_ids.push_back(identity_of(o.path));
  for (std::size_t i = 0; i < outputs.size(); ++i) {
    for (const Named& in : inputs)
      if (same(output_ids[i], identity_of(in.path)))
        return outputs[i].what + " " + outputs[i].path + " is " + in.what + " " + in.path +
               ": a recording must not write over what the show reads";
    // Comparing only with earlier outputs tests each pair once and names the earlier option first
    // in the message.
    for (std::size_t j = 0; j < i; ++j)
      if (same(output_ids[i], output_ids[j]))
        return outputs[j].what + " " + outputs[j].path + " and " + outputs[i].what + " " + outputs[i].path +
               " are the same file";
  }
  return {};
}

}  // namespace host
