/* trapeze host: pictures of a run. The recorded signals against time, one panel per
 * recorded port with a legend, drawn by gnuplot into a PNG or SVG file. */
#pragma once
#include <string>

#include "Simulation.h"

/* True for a file name gnuplot can draw into here: one ending in .png or .svg. */
bool IsPlotFile(const std::string& path);

/* Draws the recording into `path`; false with `error` set when gnuplot cannot. */
bool PlotRecording(const Recording& recording, const std::string& title, const std::string& path,
                   std::string& error);
