/*
 * Hands out counted heap blocks, opens regular files for reading and writes text to a sink or a
 * standard stream. An open goes through path_of and open_regular, which checks the descriptor
 * before stdio wraps it; the resulting File then serves read and size until close frees it.
 * Failures are kept for later questions: the last open's in the Runtime, a read's in its File.
 */
#include "pc/runtime.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>

namespace pc {

struct File {
  std::FILE* f;
  std::size_t size;
  // Set by read and not cleared by later reads, so read_error still reports an earlier failure; 0
  // means no error.
  int read_errno = 0;
};

namespace {

// What stands in a file's place when it is not a regular file.
const char* kind_of(mode_t mode) {
  if (S_ISDIR(mode)) return "a directory, not a regular file";
  if (S_ISFIFO(mode)) return "a FIFO, not a regular file";
  if (S_ISCHR(mode) || S_ISBLK(mode)) return "a device, not a regular file";
  if (S_ISSOCK(mode)) return "a socket, not a regular file";
  return "not a regular file";
}

}  // namespace

Runtime::~Runtime() = default;

std::string Runtime::path_in(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder.empty() || folder == ".") return name;
  return folder + "/" + name;
}

std::string Runtime::shown_path(const std::string& name) const {
  // The path is made absolute and tidied as text alone, so the file need not exist: "/a/../b"
  // becomes "/b". If no absolute path can be formed, the plain one is returned.
  std::error_code ec;
  const std::filesystem::path full = std::filesystem::absolute(path_of(name), ec);
  return ec ? path_of(name) : full.lexically_normal().string();
}

void* Runtime::allocate(std::size_t bytes) {
  // calloc may return null for 0 bytes, which would look like exhausted memory, so such a request
  // gets 1 byte; the counters still record 0.
  void* p = std::calloc(bytes ? bytes : 1, 1);
  if (!p) throw std::bad_alloc();
  sizes_[p] = bytes;
  ++blocks_;
  bytes_ += bytes;
  if (bytes_ > peak_bytes_) peak_bytes_ = bytes_;
  return p;
}

void Runtime::release(void* block) {
  if (!block) return;
  auto it = sizes_.find(block);
  if (it != sizes_.end()) {
    bytes_ -= it->second;
    --blocks_;
    sizes_.erase(it);
  }
  std::free(block);
}

namespace {
// Opens path for reading without waiting, and only if it is a regular file: the descriptor (or -1 with
// the failure) and the file's size.
int open_regular(const std::string& path, Runtime::OpenFailure& failure, std::size_t& size) {
  using Fault = Runtime::OpenFault;
  // Clears the previous result, so a successful open leaves the fault at none.
  failure = Runtime::OpenFailure{};
  // Without O_NONBLOCK, opening a FIFO waits for a writer that may never come; with it the open returns
  // and fstat says what the file is before a byte is read.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    const int e = errno;
    // ENOTDIR counts as missing too: with a regular file "a", opening "a/b" fails that way.
    failure = {e == ENOENT || e == ENOTDIR ? Fault::missing : Fault::unreadable, std::strerror(e)};
    return -1;
  }
  struct stat st {};
  if (fstat(fd, &st) != 0) {
    failure = {Fault::unreadable, std::strerror(errno)};
    ::close(fd);
    return -1;
  }
  if (!S_ISREG(st.st_mode)) {
    failure = {Fault::not_a_file, kind_of(st.st_mode)};
    ::close(fd);
    return -1;
  }
  // Non-blocking mode was needed for the open alone; the other status flags are read back and
  // kept.
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size = static_cast<std::size_t>(st.st_size);
  return fd;
}
}  // namespace

const char* ShowEvent::name() const {
  switch (kind) {
    case Kind::open: return "open";
    case Kind::play: return "play";
    case Kind::banner: return "banner";
    case Kind::stopped: return "stopped";
    case Kind::exit: return "exit";
    case Kind::esc: return "esc";
    case Kind::limit: return "limit";
  }
  return "";
}

std::string ShowEvent::text() const {
  if (kind == Kind::open) return std::string(name()) + " " + file;
  if (kind == Kind::exit) return std::string(name()) + " " + std::to_string(status);
  return name();
}

File* Runtime::open(const char* name, const char* mode) {
  // Recorded before the attempt, so files_opened and the event sink also see names that fail to
  // open.
  opened_.emplace_back(name);
  event({ShowEvent::Kind::open, name});
  std::size_t size = 0;
  const int fd = open_regular(path_of(name), open_failure_, size);
  if (fd < 0) return nullptr;
  // The descriptor is read-only, so mode has to be a reading one. On success the stream owns the
  // descriptor, and fclose in close ends both.
  std::FILE* f = fdopen(fd, mode);
  if (!f) {
    open_failure_ = {OpenFault::unreadable, std::strerror(errno)};
    ::close(fd);
    return nullptr;
  }
  return new File{f, size};
}

Runtime::FileFacts Runtime::look_at(const std::string& path) {
  FileFacts facts;
  const int fd = open_regular(path, facts.failure, facts.size);
  if (fd >= 0) ::close(fd);
  return facts;
}

std::size_t Runtime::read(void* buffer, std::size_t size, std::size_t count, File* file) {
  if (!file) return 0;
  errno = 0;
  const std::size_t n = std::fread(buffer, size, count, file->f);
  // A short count can also mean end of file, so ferror tells the two apart. EIO stands in when
  // errno stayed 0, since 0 would read as no error.
  if (n < count && std::ferror(file->f)) file->read_errno = errno ? errno : EIO;
  return n;
}

std::size_t Runtime::size(const File* file) const { return file ? file->size : 0; }

std::string Runtime::read_error(const File* file) const {
  return file && file->read_errno ? std::strerror(file->read_errno) : std::string();
}

void Runtime::close(File* file) {
  if (!file) return;
  std::fclose(file->f);
  delete file;
}

void Runtime::out(const std::string& text) {
  if (out_sink) {
    out_sink(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
  }
}

void Runtime::err(const std::string& text) {
  if (err_sink) {
    err_sink(text);
  } else {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
  }
}

}  // namespace pc
