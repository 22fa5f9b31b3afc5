/* trapeze host: pictures of a run. The recorded signals against time, one panel per
 * recorded port with a legend, drawn by gnuplot into a PNG or SVG file. */
#pragma once
#include <string>

#include "Simulation.h"

/* True for a file name gnuplot can draw into here: one ending in .png or .svg. */
bool IsPlotFile(const std::string& path);

/* Makes the recording's temporary folder in TMPDIR (else /tmp) and opens its rows file
 * there; false with `error` set. */
bool OpenRecording(Recording& recording, std::string& error);

/* Removes the recording's temporary folder with everything in it, when there is one. */
void RemoveRecording(Recording& recording);

/* Draws the recording into `path`: gnuplot draws in the temporary folder, and the picture
 * is copied beside `path` under a temporary name that is renamed over it once complete.
 * False with `error` set when the rows, gnuplot or the copy failed; `path` is then kept. */
bool PlotRecording(Recording& recording, const std::string& title, const std::string& path, std::string& error);
