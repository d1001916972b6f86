// The files a recording writes, checked before anything is: none may be one of the show's data files
// (the recording would destroy what it reads) or the same file as another output (two sinks would write
// over each other). The same file is the same device and inode, whatever the path (a link, "..", a hard
// link); a file not there yet is the same as another by its path.
#pragma once

#include <string>

#include "host/capture/options.h"

namespace host {

// The first clash as one line naming both files (with their options), or empty.
std::string output_clash(const CaptureOptions& options);

}  // namespace host
