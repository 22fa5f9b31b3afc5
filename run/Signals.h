/* trapeze host: the signals that stop a run. SIGINT, SIGTERM and SIGHUP are only noted, so
 * that the run ends at a row boundary, terminates its blocks and removes its temporary
 * files before the process ends with the signal's own status; a second one ends it at once. */
#pragma once
#include <string>

/* Notes SIGINT, SIGTERM and SIGHUP from now on instead of ending the process; called again,
 * it changes nothing. */
void CatchStopSignals();

/* Ignores SIGPIPE, so that a closed pipe shows as a failed write that can end things quietly. */
void IgnoreClosedPipes();

/* The stop signal noted since CatchStopSignals, 0 when none. */
int CaughtStopSignal();

/* "SIGINT", "SIGTERM" or "SIGHUP", for the message that says what stopped a run. */
const char* StopSignalName(int signal);

/* How a message says what a stop signal did: "stopped by SIGINT", "stopped by SIGTERM"... */
std::string DescribeStop(int signal);

/* Ends the process as `signal` would: its default action, else exit status 128 + signal. */
[[noreturn]] void EndBySignal(int signal);
