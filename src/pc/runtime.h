// The platform's standard run-time library as the show sees it: heap blocks, files opened for reading,
// formatted output. One Runtime goes with one machine; hosts decide where files come from and where output
// goes, and tests read back what was opened, allocated and printed.
#pragma once

#include <cstddef>
#include <cstdio>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace pc {

struct File;

// What a show run tells its host as it happens: a file opened for the show, the music started, the banner
// shown, the show ended from outside (stopped), the program's exit; and a headless host's own, ESC pressed
// on its schedule and its time limit reached.
struct ShowEvent {
  enum class Kind { open, play, banner, stopped, exit, esc, limit };
  Kind kind;
  std::string file = {};  // open: the name the show opened
  int status = 0;    // exit: the program's exit status
  // Its name ("open", "exit", ...): the log's and the page's word for it.
  const char* name() const;
  // The name and its argument, as the page has them ("open tonvex.001", "exit 0", "play").
  std::string text() const;
  bool operator==(const ShowEvent&) const = default;
};

class Runtime {
 public:
  Runtime() = default;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;
  ~Runtime();

  // Folder that relative file names are opened in ("." is the current directory, as on the real machine).
  void set_folder(std::string folder) { folder_ = std::move(folder); }
  const std::string& folder() const { return folder_; }
  std::string path_of(const std::string& name) const { return path_in(folder_, name); }
  // A file name as a message shows it: with its folder, from the root ("tonvex.005" in the current folder
  // is "/home/me/show/tonvex.005").
  std::string shown_path(const std::string& name) const;
  // The name the program's own messages start with ("tonvex", "tonvex-capture").
  void set_program(std::string program) { program_ = std::move(program); }
  const std::string& program() const { return program_; }
  // A file name as opened in a folder: absolute names as they are, relative ones inside the folder.
  static std::string path_in(const std::string& folder, const std::string& name);

  // ---- heap: zero-filled blocks, counted so that a leak shows ----
  void* allocate(std::size_t bytes);
  void release(void* block);
  std::size_t blocks_outstanding() const { return blocks_; }
  std::size_t bytes_outstanding() const { return bytes_; }
  std::size_t peak_bytes() const { return peak_bytes_; }

  // ---- files ----
  // Opens a regular file for reading; nullptr if it cannot be opened. It never waits: a FIFO, a device or
  // a directory in the file's place is refused as not a regular file instead of blocking or reading forever.
  File* open(const char* name, const char* mode);
  // Why the last open failed.
  enum class OpenFault { none, missing, unreadable, not_a_file };
  struct OpenFailure {
    OpenFault fault = OpenFault::none;
    std::string reason;  // the system's text ("Permission denied"), or what the file is instead
  };
  const OpenFailure& last_open_failure() const { return open_failure_; }
  // What opening the file at path would find, without opening it for the show (nothing is recorded): a
  // check before the show starts.
  struct FileFacts {
    OpenFailure failure;
    std::size_t size = 0;
  };
  static FileFacts look_at(const std::string& path);
  // Reads up to count records of size bytes; returns the number of whole records read.
  std::size_t read(void* buffer, std::size_t size, std::size_t count, File* file);
  // The file's size when it was opened.
  std::size_t size(const File* file) const;
  // Why a read came up short: the system's text for a read error, or empty at the end of the file.
  std::string read_error(const File* file) const;
  void close(File* file);
  const std::vector<std::string>& files_opened() const { return opened_; }

  // ---- output ----
  // Sinks default to the process's standard output and error.
  std::function<void(const std::string&)> out_sink;
  std::function<void(const std::string&)> err_sink;
  void out(const std::string& text);
  void err(const std::string& text);

  // Something happened that a host may want to know of (a recorder's log, the page, the window's scene).
  std::function<void(const ShowEvent& event)> event_sink;
  void event(const ShowEvent& e) {
    if (event_sink) event_sink(e);
  }

 private:
  std::string folder_ = ".";
  std::string program_ = "tonvex";
  std::size_t blocks_ = 0;
  std::size_t bytes_ = 0;
  std::size_t peak_bytes_ = 0;
  std::vector<std::string> opened_;
  OpenFailure open_failure_;
  std::unordered_map<void*, std::size_t> sizes_;
};

}  // namespace pc
