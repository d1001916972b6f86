#include "host/window/x11_wait.h"

#include <SDL2/SDL_syswm.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace host {

X11Wait::~X11Wait() {
  if (wake_fd_ >= 0) ::close(wake_fd_);
}

bool X11Wait::open(SDL_Window* window) {
  SDL_SysWMinfo info;
  SDL_VERSION(&info.version);
  if (!SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return false;
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) return false;
  display_ = info.info.x11.display;
  return true;
}

bool X11Wait::wait() {
  auto* display = static_cast<Display*>(display_);
  XFlush(display);
  // A reply waited on since SDL last looked (the present's round trip) may have brought events in with it:
  // they are in Xlib's queue, and the socket would not say so.
  if (XEventsQueued(display, QueuedAlready) > 0) return true;
  pollfd fds[2] = {{ConnectionNumber(display), POLLIN, 0}, {wake_fd_, POLLIN, 0}};
  if (poll(fds, 2, -1) < 0) return errno == EINTR;
  std::uint64_t count;
  if (fds[1].revents & POLLIN) (void)!read(wake_fd_, &count, sizeof count);
  return (fds[0].revents & ~POLLOUT) != 0;  // input, or the connection broken (SDL's calls meet it)
}

void X11Wait::wait_for_wake() {
  pollfd fd{wake_fd_, POLLIN, 0};
  if (poll(&fd, 1, -1) < 0 && errno != EINTR) return;
  std::uint64_t count;
  if (fd.revents & POLLIN) (void)!read(wake_fd_, &count, sizeof count);
}

void X11Wait::wake(int fd) {
  const std::uint64_t one = 1;
  (void)!write(fd, &one, sizeof one);
}

}  // namespace host
