#include "pc/runtime.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace pc {

struct File {
  std::FILE* f;
};

Runtime::~Runtime() = default;

std::string Runtime::path_in(const std::string& folder, const std::string& name) {
  if (!name.empty() && name[0] == '/') return name;
  if (folder.empty() || folder == ".") return name;
  return folder + "/" + name;
}

void* Runtime::allocate(std::size_t bytes) {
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

File* Runtime::open(const char* name, const char* mode) {
  opened_.emplace_back(name);
  event(std::string("open ") + name);
  std::FILE* f = std::fopen(path_of(name).c_str(), mode);
  if (!f) return nullptr;
  return new File{f};
}

std::size_t Runtime::read(void* buffer, std::size_t size, std::size_t count, File* file) {
  if (!file) return 0;
  return std::fread(buffer, size, count, file->f);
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
