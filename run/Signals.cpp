/* trapeze host: the signals that stop a run. */
#include "Signals.h"

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <initializer_list>

static volatile std::sig_atomic_t caughtSignal = 0;

static void noteSignal(int signal) { caughtSignal = signal; }

void CatchStopSignals() {
  static bool catching = false; /* once: a signal already caught leaves the next one uncaught */
  if (catching) return;
  catching = true;
  struct sigaction action = {};
  action.sa_handler = noteSignal;
  action.sa_flags = SA_RESTART | SA_RESETHAND; /* a second signal is not caught */
  sigemptyset(&action.sa_mask);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaction(signal, &action, nullptr);
}

void IgnoreClosedPipes() { std::signal(SIGPIPE, SIG_IGN); }

int CaughtStopSignal() { return caughtSignal; }

const char* StopSignalName(int signal) {
  return signal == SIGINT ? "SIGINT" : signal == SIGTERM ? "SIGTERM" : signal == SIGHUP ? "SIGHUP" : "a signal";
}

std::string DescribeStop(int signal) { return std::string("stopped by ") + StopSignalName(signal); }

void EndBySignal(int signal) {
  std::fflush(nullptr);
  std::signal(signal, SIG_DFL);
  sigset_t only;
  sigemptyset(&only);
  sigaddset(&only, signal);
  sigprocmask(SIG_UNBLOCK, &only, nullptr);
  raise(signal);
  _exit(128 + signal); /* in case the signal is blocked or ignored from outside */
}
