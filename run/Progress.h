/* trapeze host: a progress bar on standard error, for runs long enough to wait for.
 * It shows only on a terminal and only once a run has taken more than a second. */
#pragma once
#include <chrono>

struct Progress {
  bool enabled;
  long steps;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point lastShown;
  bool shown;
};

Progress StartProgress(bool enabled, long steps);

/* Redraws the bar at most ten times a second; costs a clock read otherwise. */
void ShowProgress(Progress& progress, long step);

/* Ends the line of a bar on the screen, so that a message printed next stands on its own;
 * the bar starts a fresh line when it is drawn again. */
void BreakProgressLine();

/* Draws the steps done and ends the bar's line, when it was shown. */
void EndProgress(Progress& progress, long stepsDone);
