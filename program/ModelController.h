/* trapeze host: one ChainSet or ChainVal block of a model, its controller opened from the
 * block's dialog values as the block opens it, so that every view computes what a run
 * computes; its inputs named after the blocks that feed its ports. */
#pragma once
#include <string>
#include <vector>

#include "DialogValues.h"
#include "ModelFile.h"
#include "ShortestNumber.h"
#include "Simulation.h"

struct ModelController {
  const BlockEntry* entry = nullptr;
  std::vector<std::string> inputNames; /* per port: NameControllerInputs' */
  TabReference* table = nullptr;       /* the block's own registry */
  Controller controller = ClosedController(MamdaniController);
};

/* Finds the block `name` of the model and checks that it is a controller block; false after
 * saying why (`verb` begins the host's messages). */
bool FindControllerBlock(const CheckedModel& model, const std::string& name, const std::string& verb,
                         ModelController& block);

/* Opens and starts the controller of a block found, its messages on standard error; false
 * after saying why, with the exit code in *code (2 for a parameter that is neither a text nor
 * a number, 1 for a block that cannot start). */
bool StartControllerBlock(const CheckedModel& model, const std::string& verb, ModelController& block, ExitCode* code);

/* Releases the controller and its registry. */
void CloseControllerBlock(ModelController& block);

/* The span of input j: from its partition's smallest finite corner to its largest (for finite
 * terms, the smallest start and the largest end of their supports), widened by a tenth where a
 * shoulder runs to -inf or inf; NaN for a partition without a finite corner. */
void FindInputSpan(const Controller& controller, int input, double* low, double* high);

/* Point k of n (from 0) evenly over [low, high], the first low and the last exactly high:
 * low + (high - low) k / (n - 1) as that reads, or, where high - low or its product with k
 * would overflow (corners near the largest doubles), a weighted mean of the ends that cannot. */
double GridPoint(double low, double high, long k, long n);

/* The port (from 0) an INPUT names: its number from 1, or the name of the block that feeds
 * it; -1 for none. */
int FindControllerInput(const ModelController& block, const std::string& input);

/* Most threads a verb's --threads asks for; the batch evaluation starts fewer when the
 * processor or the system gives no more. */
constexpr int MostThreads = 1024;

/* A --threads value: a whole number from 1 to MostThreads; false for anything else. */
bool ReadThreadCount(const std::string& text, int& threads);
