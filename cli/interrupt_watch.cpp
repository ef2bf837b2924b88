#include "interrupt_watch.h"

#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include "qv/platform/message_queue.h"

namespace qv::cli {

InterruptWatch::InterruptWatch(WindowHandle window, std::uint32_t message) {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &set, &previousMask_);  // threads made from now on inherit it
  signals_ = signalfd(-1, &set, SFD_CLOEXEC);
  stop_ = eventfd(0, EFD_CLOEXEC);
  interrupted_ = eventfd(0, EFD_CLOEXEC);
  if (!ok()) return;
  thread_ = std::thread([this, window, message] {
    for (;;) {
      pollfd fds[2] = {{signals_, POLLIN, 0}, {stop_, POLLIN, 0}};
      if (poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      if (fds[0].revents == 0) continue;
      signalfd_siginfo info;
      if (read(signals_, &info, sizeof info) != static_cast<ssize_t>(sizeof info)) continue;
      // Marked first, so that whoever handles the message finds the descriptor readable.
      const std::uint64_t one = 1;
      [[maybe_unused]] const ssize_t written = write(interrupted_, &one, sizeof one);
      postMessage(window, message, 0, 0);
    }
  });
}

InterruptWatch::~InterruptWatch() {
  if (thread_.joinable()) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t written = write(stop_, &one, sizeof one);
    thread_.join();
  }
  for (int fd : {signals_, stop_, interrupted_})
    if (fd >= 0) close(fd);
  pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
}

}  // namespace qv::cli
