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

/* Draws the steps done and ends the bar's line, when it was shown. */
void EndProgress(Progress& progress, long stepsDone);
