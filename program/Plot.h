/* trapeze host: pictures drawn by gnuplot into a PNG or SVG file: the recorded signals of a
 * run against time, one panel per recorded port with a legend, and the pieces the other
 * views draw with (a temporary folder, a safe literal, the picture put in place whole). */
#pragma once
#include <string>

#include "Simulation.h"

/* True for a file name gnuplot can draw into here: one ending in .png or .svg. */
bool IsPlotFile(const std::string& path);

/* A gnuplot string literal of `text` that cannot end the command it stands in. */
std::string QuoteForGnuplot(const std::string& text);

/* Makes a temporary folder in TMPDIR (else /tmp) for a picture's data; false with `error`.
 * From then on a stop signal is only noted (CatchStopSignals): it stops the drawing, and the
 * caller removes the folder before the process ends by it. */
bool MakePictureFolder(std::string& folder, std::string& error);

/* Removes the folder with everything in it, when there is one, and forgets it. */
void RemovePictureFolder(std::string& folder);

/* The `set terminal` line for a picture of `path` (.png or .svg) of width x height pixels. */
std::string PictureTerminal(const std::string& path, int width, int height);

/* Runs the gnuplot `commands` (which begin with the terminal) in `folder`, then puts the
 * picture in place as `path`, under a temporary name renamed over it once complete. False
 * with `error` set when gnuplot or the copy failed, or a stop signal came while gnuplot drew
 * (gnuplot is then stopped, and `error` names the signal); `path` is then kept. */
bool DrawPicture(const std::string& folder, const std::string& commands, const std::string& path, std::string& error);

/* Makes the recording's temporary folder in TMPDIR (else /tmp) and opens its rows file
 * there; false with `error` set. */
bool OpenRecording(Recording& recording, std::string& error);

/* Removes the recording's temporary folder with everything in it, when there is one. */
void RemoveRecording(Recording& recording);

/* Draws the recording into `path`: gnuplot draws in the temporary folder, and the picture
 * is copied beside `path` under a temporary name that is renamed over it once complete.
 * False with `error` set when the rows, gnuplot or the copy failed; `path` is then kept. */
bool PlotRecording(Recording& recording, const std::string& title, const std::string& path, std::string& error);
