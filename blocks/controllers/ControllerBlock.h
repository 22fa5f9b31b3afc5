/* Trapeze controllers: the callbacks ChainSet and ChainVal share. The Project of either block
 * is the core's Controller, its files named by the dialog. The block source defines, before
 * including this file, `BlockName` and `Kind`, the kind of its controller. */
#pragma once
#include "BlockFrame.h"
#include "Controller.h"
#include "InheritedSampleTime.h"

/* The dialog of a controller block: the partition files (one parameter, the names separated
 * by spaces) and the rule file, then ChainSet's operators and defuzzification. */
enum ControllerParameter {
  PartitionFilesParameter,
  RuleFileParameter,
  ChainValParameterCount,
  AggregationParameter = ChainValParameterCount, /* conorm over the rules of one conclusion */
  WeightingParameter,                            /* norm of a rule's activation and weight */
  ConjunctionParameter,                          /* norm over a rule's premises */
  DefuzzificationFileParameter,
  MethodParameter,     /* the defuzzification method's code */
  PointCountParameter, /* the number of points the defuzzification samples */
  ChainSetParameterCount
};

static_assert(HasParameterSlots(TabChainValDialog, {{"partitions", PartitionFilesParameter}, {"rules", RuleFileParameter}},
                                ChainValParameterCount));
static_assert(HasParameterSlots(TabChainSetDialog,
                                {{"partitions", PartitionFilesParameter}, {"rules", RuleFileParameter},
                                 {"aggregation", AggregationParameter}, {"weighting", WeightingParameter},
                                 {"conjunction", ConjunctionParameter}, {"defuzzification", DefuzzificationFileParameter},
                                 {"method", MethodParameter}, {"points", PointCountParameter}},
                                ChainSetParameterCount));

/* The dialog of the block's kind of controller. */
static constexpr const BlockDialog& Dialog = DialogOfKind(Kind);

/* The settings a start hands the controller: for ChainSet the operator codes, the method
 * and the number of points as the dialog gives them; none for ChainVal. */
inline ControllerSettings ReadControllerSettings(SimStruct* S, ControllerKind kind) {
  if (kind != MamdaniController) return ControllerSettings{};
  return ControllerSettings{ReadIntegerParameter(S, AggregationParameter), ReadIntegerParameter(S, WeightingParameter),
                            ReadIntegerParameter(S, ConjunctionParameter), ReadNumberParameter(S, MethodParameter),
                            ReadNumberParameter(S, PointCountParameter)};
}

/* The controller is ready once every file is read and registered. */
static bool hasStarted(SimStruct*, const Controller& project) { return project.ready; }

/* Reads the names of the controller's files from the dialog, in parameter order; false
 * after reporting, the names read so far then in `names` for the caller to release. */
inline bool ReadControllerNames(SimStruct* S, ControllerKind kind, char** names, const Reporter& reporter) {
  const int parameters[] = {PartitionFilesParameter, RuleFileParameter, DefuzzificationFileParameter};
  int count = kind == MamdaniController ? 3 : 2;
  for (int i = 0; i < count; ++i) {
    names[i] = CopyArrayText(ssGetSFcnParam(S, parameters[i]), reporter,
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
    ReportNoMemory(reporter, "Incorrect memory allocation when creating the project");
    return nullptr;
  }
  *project = ClosedController(kind);
  char* names[3] = {nullptr, nullptr, nullptr};
  char folder[CurrentFolderCapacity]; /* where the platform takes relative names */
  CopyCurrentFolder(folder);
  ControllerOpening opening = ControllerRefused;
  if (ReadControllerNames(S, kind, names, reporter))
    opening = OpenController(*project,
                             ControllerSources{.partitionList = names[0], .rules = names[1],
                                               .defuzzification = names[2], .folder = folder},
                             reporter);
  for (char* name : names) ReleaseMemory(name);
  if (opening == ControllerOpened) return project;
  ReleaseMemory(project); /* a controller that did not open holds nothing */
  return nullptr;
}

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  Reporter reporter = BlockReporter(S, BlockName);
  if (!CheckParameterClasses(S, Dialog, reporter)) return;
  ssSetUserData(S, CreateControllerProject(S, Kind, reporter));
}

/* The N dynamically sized inputs and the one scalar output, then the sample time and no
 * work vectors; an own root then releases its Project. */
static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, Dialog.parameterCount, mdlCheckParameters)) return;
  Controller* project = ProjectOf<Controller>(S);
  if (project == nullptr) return;
  if (DeclareDynamicInputs(S, project->inputCount, -1) && DeclareOutputPort(S, 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) ReleaseProject(S, ReleaseController);
}

/* Reads the Project's files and registers its partitions (and conclusions) in the model's
 * reference table. */
#define MDL_START
static void mdlStart(SimStruct* S) {
  Controller* project = ProjectOf<Controller>(S);
  if (project == nullptr) return;
  TabReference* table = ReferenceTableOf(S);
  StartController(*project, table, ReadControllerSettings(S, Kind), BlockReporter(S, BlockName));
  KeepReferenceTable(S, table);
}

/* One step: element 0 of every input through the controller into the output. Allocates
 * nothing. */
static void mdlOutputs(SimStruct* S, int_T) {
  Controller* project = StartedProjectOf(S, hasStarted);
  if (project == nullptr) return;
  double inputs[MaxControllerInputs];
  for (int j = 0; j < project->inputCount; ++j) inputs[j] = *ssGetInputPortRealSignalPtrs(S, j)[0];
  EvaluateController(*project, inputs, ssGetOutputPortRealSignal(S, 0), BlockReporter(S, BlockName));
}

/* Releases the Project and its entries of the model's reference table. */
static void mdlTerminate(SimStruct* S) { ReleaseProject(S, ReleaseController); }

#include "DynamicInputs.h"
