/* trapeze host: the built-in blocks and sources that stand in for the platform's own library,
 * one table of kinds; per kind its model-file key, its parameter reader, its ports and its
 * step over flat buffers (a pointer to each input's elements, one to the output's). */
#pragma once
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "HostMessages.h"

/* A built-in block's parameters as its model-file entry gives them; each kind reads its own. */
struct BuiltinParameters {
  std::vector<std::vector<double>> values; /* constant, delay, integrator: the initial output */
  std::vector<double> steps;               /* source: every step's vector, one after another */
  int stepWidth = 0;                       /* source: the elements of each step */
  std::string signs;                       /* sum: '+' or '-', product: '*' or '/', one per input */
  double gain = 1.0;
  double time = 0.0, before = 0.0, after = 0.0;                     /* step */
  double slope = 0.0, start = 0.0, initial = 0.0;                   /* ramp */
  double amplitude = 1.0, frequency = 0.0, phase = 0.0, bias = 0.0; /* sine; pulse: amplitude */
  double period = 0.0, width = 0.0, delay = 0.0;                    /* pulse */
  std::uint64_t seed = 0;                                           /* noise */
  bool uniform = false;                        /* noise: uniform on [low, high], else Gaussian */
  double mean = 0.0, deviation = 1.0, low = 0.0, high = 0.0;         /* noise */
  double lower = 0.0, upper = 0.0;             /* saturation; integrator: ±infinity when left out */
  std::vector<double> x, y;                    /* lookup: the table's points */
  std::vector<double> numerator, denominator;  /* transfer: coefficients of z⁰, z⁻¹, … */
  std::string file, column;                    /* from_csv: the data file and the column replayed */
  bool interpolate = true;                     /* from_csv: linear between rows, else the row at or before */
};

struct BuiltinKind;
struct JsonValue;

/* A built-in block in a run: its kind and parameters, its settled output width and what it
 * keeps between steps. Everything here is sized before the first step. */
struct BuiltinBlock {
  const BuiltinKind* kind = nullptr;
  const BuiltinParameters* parameters = nullptr;
  int width = 0;                    /* of the output, and of every input */
  double sampleTime = 1.0;          /* t = step × sampleTime */
  std::vector<double> state;        /* delay, integrator: the next output; transfer: past inputs, then past outputs */
  std::vector<double> times, data;  /* from_csv: the file's time column and the replayed column */
  std::mt19937_64 generator;        /* noise */
  long drawnStep = -1;              /* noise: the step whose value `drawn` is */
  double drawn = 0.0;
};

/* The ports a kind declares for its parameters; every input is dynamically sized. */
struct BuiltinPorts {
  int inputs = 0;
  bool directFeedThrough = true; /* of every input */
  int outputWidth = -1;          /* -1: the width of its inputs, settled from what feeds them */
};

/* Writes the block's output of a step from its inputs (`inputs[p]` the elements of input p). */
using BuiltinOutputs = void (*)(BuiltinBlock& block, const double* const* inputs, double* output, long step);
/* Advances what the block keeps, once every block has written its output of the step. */
using BuiltinUpdate = void (*)(BuiltinBlock& block, const double* const* inputs, const double* output);

struct BuiltinKind {
  const char* name; /* its key in the model file */
  /* Reads the key's value; false with `error` saying what is wrong with it. Null for a source,
   * whose steps the model's document reads flat as it is parsed. */
  bool (*read)(const JsonValue& value, BuiltinParameters& parameters, std::string& error);
  BuiltinPorts (*ports)(const BuiltinParameters& parameters);
  /* Loads the data files the parameters name (relative to `folder`); null when there are none.
   * ExitBlockError with `error` for a file that cannot be opened, as a block's data file
   * would be, ExitModelError for one whose content the kind cannot use. */
  ExitCode (*load)(BuiltinBlock& block, const std::string& folder, std::string& error);
  /* Sizes and sets the block's state once its width is settled; false with `error` when it
   * would keep more than the host holds. Null when it keeps none. */
  bool (*start)(BuiltinBlock& block, std::string& error);
  BuiltinOutputs outputs;
  BuiltinUpdate update; /* null when nothing is kept between steps */
  const char* form;     /* how a model file writes it, for the help */
  const char* meaning;  /* what it gives, its defaults, for the help */
};

/* Every built-in kind, ending with a null name. */
extern const BuiltinKind TabBuiltinKind[];

/* The kind whose model-file key is `name`; null when there is none. */
const BuiltinKind* FindBuiltinKind(const std::string& name);

/* Every built-in kind's key, as "a, b, ... or z", for messages. */
std::string ListBuiltinKinds();

/* The data files a built-in block with these parameters reads, as its entry names them
 * (relative to the model's folder): a from_csv block's file; none for every other kind. */
std::vector<std::string> ListBuiltinDataFiles(const BuiltinParameters& parameters);
