// The protocol pipe: NUL-separated JSON messages over two file descriptors.
#ifndef QUORL_SHELL_FRAMEWORK_CHROMIUM_PIPE_TRANSPORT_H_
#define QUORL_SHELL_FRAMEWORK_CHROMIUM_PIPE_TRANSPORT_H_

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "shell/framework/chromium/paused_body_spool.h"

namespace quorl_authoring_tool_shell::framework::chromium {

class PipeTransport {
 public:
  // Called on the reader thread, once per message, in arrival order.
  using MessageCallback = std::function<void(std::string message)>;
  // Called on the reader thread once, when Chromium closes its end.
  using ClosedCallback = std::function<void()>;

  // Takes ownership of both descriptors. With |spool|, long request bodies
  // in incoming messages go to files as they arrive.
  PipeTransport(int command_fd, int reply_fd, std::unique_ptr<PausedBodySpool> spool = nullptr);
  ~PipeTransport();
  PipeTransport(const PipeTransport&) = delete;
  PipeTransport& operator=(const PipeTransport&) = delete;

  bool Start(MessageCallback on_message, ClosedCallback on_closed);
  // Writes one message and its terminator; safe from any thread. False when the
  // pipe is closed.
  bool Send(std::string_view message);
  // Stops the reader thread and closes both ends. Not from the reader thread.
  void Close();

 private:
  void ReadLoop();

  int command_fd_;
  int reply_fd_;
  int wake_fd_ = -1;
  std::mutex write_mutex_;
  std::thread reader_;
  MessageCallback on_message_;
  ClosedCallback on_closed_;
  std::unique_ptr<PausedBodySpool> spool_;
};

}  // namespace quorl_authoring_tool_shell::framework::chromium

#endif  // QUORL_SHELL_FRAMEWORK_CHROMIUM_PIPE_TRANSPORT_H_
