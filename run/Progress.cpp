/* trapeze host: the progress bar. */
#include "Progress.h"

#include <cstdio>

using Clock = std::chrono::steady_clock;

/* The bar's line is open on standard error. */
static bool lineOpen = false;

void BreakProgressLine() {
  if (!lineOpen) return;
  std::fputc('\n', stderr);
  lineOpen = false;
}

// A run of zero steps gets no bar, which also keeps draw from dividing by zero.
Progress StartProgress(bool enabled, long steps) {
  Clock::time_point now = Clock::now();
  return Progress{enabled && steps > 0, steps, now, now, false};
}

// The carriage return redraws over the same line, and lineOpen tells BreakProgressLine that it
// needs ending. At step 25 of 200 the bar has 5 of its 40 marks and reads 12%, both rounded down.
static void draw(long done, long steps) {
  const int width = 40;
  int filled = int(double(done) / double(steps) * width);
  char bar[width + 1];
  for (int i = 0; i < width; ++i) bar[i] = i < filled ? '#' : '.';
  bar[width] = '\0';
  std::fprintf(stderr, "\r[%s] %3d%% step %ld/%ld", bar, int(100.0 * double(done) / double(steps)), done, steps);
  std::fflush(stderr);
  lineOpen = true;
}

void ShowProgress(Progress& progress, long step) {
  if (!progress.enabled) return;
  Clock::time_point now = Clock::now();
  if (now - progress.started < std::chrono::seconds(1) || now - progress.lastShown < std::chrono::milliseconds(100))
    return;
  progress.lastShown = now;
  progress.shown = true;
  draw(step, progress.steps);
}

// Tests `shown`, not lineOpen: a bar interrupted by a message is still drawn once more with the
// final count.
void EndProgress(Progress& progress, long stepsDone) {
  if (!progress.shown) return;
  draw(stepsDone, progress.steps);
  BreakProgressLine();
}
