/*
 * Turns SIGTERM, SIGHUP and SIGINT into a Qt signal. The asynchronous handler only writes the
 * signal number as one byte into a socket pair. A notifier on the read end wakes the event loop,
 * where OnReadable drains the bytes and emits shutdownRequested for each one. The pair and the
 * handlers belong to the whole process, so only the first constructor that succeeds installs them,
 * and later instances stay inert.
 */
#include "shell/linux/shutdown_signals.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include <cerrno>
#include <csignal>

namespace quorl_authoring_tool_shell {

namespace {

// Index 0 is read by the notifier and index 1 is written by the handler; -1 means nothing is
// installed.
int g_signal_pipe[2] = {-1, -1};
constexpr int kSignals[] = {SIGTERM, SIGHUP, SIGINT};

void OnSignal(int number) {
  // write may change errno while the interrupted code is using it, so the handler saves errno and
  // restores it.
  const int saved = errno;
  const unsigned char byte = static_cast<unsigned char>(number);
  [[maybe_unused]] const ssize_t written = write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

}  // namespace

ShutdownSignals::ShutdownSignals(QObject* parent) : QObject(parent) {
  if (g_signal_pipe[0] >= 0) return;
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, g_signal_pipe) != 0) return;
  notifier_ = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, this);
  connect(notifier_, &QSocketNotifier::activated, this, &ShutdownSignals::OnReadable);
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int number : kSignals) sigaction(number, &action, nullptr);
}

ShutdownSignals::~ShutdownSignals() {
  if (!notifier_) return;
  struct sigaction action = {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  for (int number : kSignals) sigaction(number, &action, nullptr);
  close(g_signal_pipe[0]);
  close(g_signal_pipe[1]);
  g_signal_pipe[0] = g_signal_pipe[1] = -1;
}

void ShutdownSignals::OnReadable() {
  unsigned char byte = 0;
  while (read(g_signal_pipe[0], &byte, 1) == 1) emit shutdownRequested(byte);
}

}  // namespace quorl_authoring_tool_shell
