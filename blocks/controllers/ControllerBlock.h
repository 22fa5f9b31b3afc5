/* Trapeze controllers: what ChainSet and ChainVal share. The Project of either block is the
 * core's Controller, its files named by the dialog: the partition files of parameter 1
 * separated by spaces, the rule file of parameter 2, ChainSet's defuzzification file. */
#pragma once
#include "BlockFrame.h"
#include "Controller.h"

/* The dialog parameter of a ChainSet block's defuzzification file. */
constexpr int DefuzzificationParameter = 5;

inline Controller* ProjectOf(SimStruct* S) { return static_cast<Controller*>(ssGetUserData(S)); }

/* Releases the Project's controller and the Project; `table` is none for an own root. */
inline void ReleaseControllerProject(SimStruct* S, TabReference*& table, Controller* project) {
  ReleaseController(table, *project);
  ReleaseMemory(project);
  ssSetUserData(S, nullptr);
}

/* Reads the names of the controller's files from the dialog, in parameter order; false
 * after reporting, the names read so far then in `names` for the caller to release. */
inline bool ReadControllerNames(SimStruct* S, ControllerKind kind, char** names, const Reporter& reporter) {
  const int parameters[] = {0, 1, DefuzzificationParameter};
  int count = kind == MamdaniController ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    names[i] = ReadStringParameter(ssGetSFcnParam(S, parameters[i]), reporter,
                                   "Incorrect memory allocation in Initialisation");
    if (names[i] == nullptr) return false;
  }
  return true;
}

/* The Project with every file the dialog names open; none for an empty name or after
 * reporting a failure, nothing then left open. */
inline Controller* CreateControllerProject(SimStruct* S, ControllerKind kind, const Reporter& reporter) {
  auto* project = AllocateArray<Controller>(1);
  if (project == nullptr) {
    ReportError(reporter, "Incorrect memory allocation when creating the project");
    return nullptr;
  }
  *project = ClosedController(kind);
  char* names[3] = {nullptr, nullptr, nullptr};
  ControllerOpening opening = ControllerRefused;
  if (ReadControllerNames(S, kind, names, reporter))
    opening = OpenController(
        *project, ControllerSources{.partitionList = names[0], .rules = names[1], .defuzzification = names[2]}, reporter);
  for (char* name : names) ReleaseMemory(name);
  if (opening == ControllerOpened) return project;
  ReleaseMemory(project); /* a controller that did not open holds nothing */
  return nullptr;
}

/* Declares the N dynamically sized inputs and the one scalar output, then the sample time,
 * no work vectors and options 2. */
inline void DeclareControllerPorts(SimStruct* S, const Controller& controller) {
  int widths[MaxControllerInputs];
  for (int j = 0; j < controller.inputCount; ++j) widths[j] = DYNAMICALLY_SIZED;
  if (DeclareInputPorts(S, widths, controller.inputCount) && DeclareOutputPort(S, 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
}

/* Reads the Project's files and registers its partitions (and conclusions) in the model's
 * reference table; false after reporting the first failure. */
inline bool StartControllerProject(SimStruct* S, Controller* project, const ControllerSettings& settings,
                                   const Reporter& reporter) {
  TabReference* table = ReferenceTableOf(S);
  bool started = StartController(*project, table, settings, reporter);
  KeepReferenceTable(S, table);
  return started;
}

/* One step: element 0 of every input through the controller into the output. Allocates
 * nothing. */
inline void OutputController(SimStruct* S, Controller& controller, const Reporter& reporter) {
  double inputs[MaxControllerInputs];
  for (int j = 0; j < controller.inputCount; ++j) inputs[j] = *ssGetInputPortRealSignalPtrs(S, j)[0];
  EvaluateController(controller, inputs, ssGetOutputPortRealSignal(S, 0), reporter);
}

/* Releases the Project and its entries of the model's reference table. */
inline void TerminateControllerProject(SimStruct* S) {
  Controller* project = ProjectOf(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  ReleaseControllerProject(S, table, project);
  KeepReferenceTable(S, table);
}
