// The window thread's wait on X, without SDL's: SDL wakes a thread waiting in SDL_WaitEvent by sending an
// X event from the waking thread on a second connection, so the show's thread would talk to the X server
// too, and meet the loss of the connection there, where nothing can end the program in order. Here the
// window thread waits on its X connection and on an eventfd that the show's thread writes: only the
// window thread ever talks to X.
#pragma once

#include <SDL2/SDL.h>

namespace host {

class X11Wait {
 public:
  X11Wait() = default;
  ~X11Wait();
  X11Wait(const X11Wait&) = delete;
  X11Wait& operator=(const X11Wait&) = delete;

  // False where the window is not on X (or no eventfd): then SDL_WaitEvent is the wait.
  bool open(SDL_Window* window);
  // The descriptor a wake() writes to; -1 when not open.
  int wake_fd() const { return wake_fd_; }
  // Sends what is buffered and sleeps until the server sends something or wake() is called. True when the
  // connection has brought something in for SDL to take (already read into Xlib's queue, or waiting on the
  // socket); false when only wake() ended the wait, and SDL's events need not be pumped for it.
  bool wait();
  // Sleeps until wake() alone (the connection is not to be touched).
  void wait_for_wake();
  static void wake(int fd);

 private:
  void* display_ = nullptr;
  int wake_fd_ = -1;
};

}  // namespace host
