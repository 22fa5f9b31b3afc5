/* trapeze host: a block sized as its own root, and a command called with its arguments. */
#include <nlohmann/json.hpp>

#include "HostMessages.h"
#include "Simulation.h"
#include "standin.h"

namespace {

// Built from whatever S holds at the time, so it also describes a block whose sizing stopped
// halfway. A port list the block never declared comes out as null, whereas one declared without
// ports is an empty array.
nlohmann::json describeSizes(SimStruct& S) {
  nlohmann::json inputs = nlohmann::json::array(), outputs = nlohmann::json::array(),
                 sampleTimes = nlohmann::json::array();
  for (const InputPortData& port : S.inputs)
    inputs.push_back({{"width", port.width}, {"directFeedThrough", port.directFeedThrough}});
  for (const OutputPortData& port : S.outputs) outputs.push_back({{"width", port.width}});
  // Periods and offsets are paired by index, so offsetTimes must be at least as long as
  // sampleTimes; period 0.1 with offset 0 gives [0.1,0.0].
  for (size_t i = 0; i < S.sampleTimes.size(); ++i) sampleTimes.push_back({S.sampleTimes[i], S.offsetTimes[i]});
  return {{"parameters", S.declaredParameterCount},
          {"inputs", S.inputPortsDeclared ? inputs : nlohmann::json(nullptr)},
          {"outputs", S.outputPortsDeclared ? outputs : nlohmann::json(nullptr)},
          {"sampleTimes", sampleTimes},
          {"rwork", S.rworkCount},
          {"iwork", S.iworkCount},
          {"pwork", S.pworkCount},
          {"options", S.options},
          {"userData", S.userData != nullptr},
          {"error", S.errorStatus != nullptr ? nlohmann::json(S.errorStatus) : nlohmann::json(nullptr)}};
}

// Clearing after the destroy makes a second call harmless, but copies of the pointers held
// elsewhere dangle.
void release(std::vector<mxArray*>& arrays) {
  for (mxArray* array : arrays) mxDestroyArray(array);
  arrays.clear();
}

/* Runs a method of the own-root block; false when it raised. */
template <class Method>
bool callOwnRoot(Method method, SimStruct& S) {
  // Only a MexError is turned into false; an error the block stores in errorStatus still returns
  // true, so callers test both.
  try {
    method(&S);
    return true;
  } catch (const MexError& error) {
    std::fprintf(stderr, "%s\n", error.message.c_str());
    return false;
  }
}

} // namespace

ExitCode PrintBlockSizes(const std::string& name, const std::string& parameterText, DeliverableShelf& shelf) {
  std::string error;
  std::vector<mxArray*> parameters;
  const Deliverable* deliverable = LoadDeliverable(shelf, name, error);
  SFunctionMethods methods{};
  if (deliverable != nullptr && !RegisterBlockMethods(*deliverable, methods)) error = name + " is not a block";
  // The parameters are read only while error is still empty, so an earlier failure keeps its
  // message.
  if (!error.empty() || !ReadParameterList(parameterText, name, parameters, error)) {
    release(parameters);
    SayHostMessage(error);
    return ExitModelError;
  }
  SimStruct S; /* no root: the block is its own */
  S.name = name;
  S.parameters.assign(parameters.begin(), parameters.end());
  // Counted after loading and parameter reading, so a difference later comes from the block's own
  // methods.
  int descriptors = CountOpenDescriptors();
  bool sized = callOwnRoot(methods.initializeSizes, S);
  // Meaningful only after initializeSizes, which declares the count. With 2 declared and 1 given,
  // the sample times are skipped, the sizes are still printed and the exit is ExitModelError.
  bool counted = S.declaredParameterCount == int(parameters.size());
  if (sized && S.errorStatus == nullptr && counted) sized = callOwnRoot(methods.initializeSampleTimes, S);
  std::printf("%s\n", describeSizes(S).dump().c_str());
  if (CountOpenDescriptors() != descriptors) SayHostMessage("the block left files open after sizing");
  // S.parameters keeps the freed pointers, so from here on only its size may be used.
  release(parameters);
  if (S.errorStatus != nullptr) std::fputs(S.errorStatus, stderr);
  // Tested before the count, so a block that fails and also mismatches exits with ExitBlockError.
  if (!sized || S.errorStatus != nullptr) return ExitBlockError;
  if (counted) return ExitSuccess;
  SayHostMessage(name + " takes " + std::to_string(S.declaredParameterCount) + " parameter(s), " +
      std::to_string(S.parameters.size()) + " given"); /* the platform's to report */
  return ExitModelError;
}

ExitCode CallCommand(const std::string& name, const std::string& argumentText, DeliverableShelf& shelf) {
  std::string error;
  std::vector<mxArray*> arguments;
  const Deliverable* deliverable = LoadDeliverable(shelf, name, error);
  if (deliverable == nullptr || !ReadParameterList(argumentText, "", arguments, error)) {
    release(arguments);
    SayHostMessage(error);
    return ExitModelError;
  }
  int descriptors = CountOpenDescriptors();
  ExitCode code = ExitSuccess;
  // A mxArray** does not convert to const mxArray**, hence the second vector; arguments keeps the
  // ownership.
  std::vector<const mxArray*> prhs(arguments.begin(), arguments.end());
  try {
    deliverable->entry(0, nullptr, int(prhs.size()), prhs.data());
  } catch (const MexError& raised) {
    // Flushed first so that the command's own output comes before its error text when both streams
    // share a destination.
    std::fflush(stdout);
    std::fputs(raised.message.c_str(), stderr);
    code = ExitBlockError;
  }
  std::fflush(stdout);
  if (CountOpenDescriptors() != descriptors) SayHostMessage("the command left files open");
  release(arguments);
  return code;
}
