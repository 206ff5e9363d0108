/*
 * Moves NUL-terminated protocol messages between the shell and Chromium. Send writes from any
 * thread under a lock. A reader thread started by Start polls the reply pipe, cuts messages at
 * each NUL, passes their bytes through the optional spool and hands each message to the message
 * callback. Close wakes that thread through an eventfd, joins it and closes the descriptors.
 */
#include "shell/framework/chromium/pipe_transport.h"

#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "shell/core/logging.h"

namespace quorl_authoring_tool_shell::framework::chromium {

PipeTransport::PipeTransport(int command_fd, int reply_fd, std::unique_ptr<PausedBodySpool> spool)
    : command_fd_(command_fd), reply_fd_(reply_fd), spool_(std::move(spool)) {
  // A write to a pipe whose reader died must fail, not end the shell.
  signal(SIGPIPE, SIG_IGN);
}

PipeTransport::~PipeTransport() { Close(); }

bool PipeTransport::Start(MessageCallback on_message, ClosedCallback on_closed) {
  // A second Start, or one after Close, is refused.
  if (reader_.joinable() || reply_fd_ < 0) return false;
  on_message_ = std::move(on_message);
  on_closed_ = std::move(on_closed);
  // The eventfd lets Close wake the reader thread out of its blocking poll.
  wake_fd_ = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (wake_fd_ < 0) return false;
  reader_ = std::thread([this] { ReadLoop(); });
  return true;
}

bool PipeTransport::Send(std::string_view message) {
  // The lock keeps messages from concurrent senders from interleaving; the loop below repeats
  // partial writes until each part is out.
  std::lock_guard<std::mutex> lock(write_mutex_);
  if (command_fd_ < 0) return false;
  // The terminator travels in the same write sequence as the message.
  const char* parts[2] = {message.data(), "\0"};
  size_t sizes[2] = {message.size(), 1};
  for (int i = 0; i < 2; ++i) {
    const char* p = parts[i];
    size_t left = sizes[i];
    while (left > 0) {
      ssize_t n = write(command_fd_, p, left);
      if (n < 0) {
        if (errno == EINTR) continue;
        QLOG(ERROR) << "Protocol pipe write failed: " << strerror(errno);
        return false;
      }
      p += n;
      left -= static_cast<size_t>(n);
    }
  }
  return true;
}

void PipeTransport::Close() {
  if (wake_fd_ >= 0) {
    uint64_t one = 1;
    (void)!write(wake_fd_, &one, sizeof one);
  }
  if (reader_.joinable() && reader_.get_id() != std::this_thread::get_id()) reader_.join();
  {
    // Closing under the write lock lets a Send in progress finish first.
    std::lock_guard<std::mutex> lock(write_mutex_);
    if (command_fd_ >= 0) close(command_fd_);
    command_fd_ = -1;
  }
  if (reply_fd_ >= 0) close(reply_fd_);
  reply_fd_ = -1;
  if (wake_fd_ >= 0) close(wake_fd_);
  wake_fd_ = -1;
}

void PipeTransport::ReadLoop() {
  std::string pending;
  std::vector<char> buffer(1 << 18);
  auto append = [&](const char* data, size_t size) {
    if (spool_)
      spool_->Feed(data, size, &pending);
    else
      pending.append(data, size);
  };
  for (;;) {
    struct pollfd fds[2] = {{reply_fd_, POLLIN, 0}, {wake_fd_, POLLIN, 0}};
    int r = poll(fds, 2, -1);
    if (r < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (fds[1].revents) return;  // Close(): no closed callback, the owner knows
    // Hang-up and error also lead to read, which then reports end of file or failure and ends the
    // loop.
    if (!(fds[0].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    ssize_t n = read(reply_fd_, buffer.data(), buffer.size());
    if (n < 0) {
      if (errno == EINTR || errno == EAGAIN) continue;
      break;
    }
    if (n == 0) break;
    size_t start = 0;
    // One read can hold several messages and the start of the next. Each NUL completes one
    // message, and the tail stays in pending for the following read.
    for (size_t i = 0; i < static_cast<size_t>(n); ++i) {
      if (buffer[i] != '\0') continue;
      append(buffer.data() + start, i - start);
      // Finish resets the spool before the next message's bytes reach it.
      if (spool_) spool_->Finish(&pending);
      on_message_(std::move(pending));
      pending.clear();
      start = i + 1;
    }
    append(buffer.data() + start, static_cast<size_t>(n) - start);
  }
  if (on_closed_) on_closed_();
}

}  // namespace quorl_authoring_tool_shell::framework::chromium
