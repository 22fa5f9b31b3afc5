/* EntailSet: the Mamdani inference block. One SymbolicSignal per premise in; out, the
 * aggregated grade of each conclusion symbol, then the ReferenceIndex of those symbols. */
#define S_FUNCTION_NAME EntailSet
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "InferenceInputs.h"
#include "InheritedSampleTime.h"
#include "MamdaniRules.h"

static const char* const BlockName = "EntailSet";

/* The Project of EntailSet is exactly one Mamdani rule base; its cells stay unused, the
 * block aggregating straight into its output. */
using Project = MamdaniRuleBase;

enum EntailSetParameter {
  RuleFileParameter = DataFileParameter,
  AggregationParameter, /* conorm over the rules of one conclusion */
  WeightingParameter,   /* norm of a rule's activation and its weight */
  ConjunctionParameter, /* norm over a rule's premises */
  EntailSetParameterCount
};
static_assert(HasParameterSlots(TabEntailSetDialog,
                                {{"rules", RuleFileParameter}, {"aggregation", AggregationParameter},
                                 {"weighting", WeightingParameter}, {"conjunction", ConjunctionParameter}},
                                EntailSetParameterCount));

/* Registered only once every rule is read and the symbols agree with the header. */
static bool hasStarted(SimStruct*, const Project& project) { return project.referenceIndex != -1; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckProjectParameters<Project>(S, TabEntailSetDialog, BlockReporter(S, BlockName));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, EntailSetParameterCount, mdlCheckParameters)) return;
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  if (ReadMamdaniHeader(*project, BlockReporter(S, BlockName)) &&
      DeclareDynamicInputs(S, project->premiseCount, -1) &&
      DeclareOutputPort(S, project->symbolCount + 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) ReleaseProject(S, ReleaseMamdaniRules);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  if (!SelectRuleOperators(*project, ReadIntegerParameter(S, AggregationParameter),
                           ReadIntegerParameter(S, WeightingParameter),
                           ReadIntegerParameter(S, ConjunctionParameter), reporter) ||
      !CheckPremiseInputs(S, project->premiseCount, reporter))
    return;
  TabReference* table = ReferenceTableOf(S);
  bool loaded = InitMamdaniRules(table, *project, InputReferences(S), false, reporter);
  KeepReferenceTable(S, table);
  if (loaded) ssGetOutputPortRealSignal(S, 0)[project->symbolCount] = project->referenceIndex;
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = StartedProjectOf(S, hasStarted);
  if (project == nullptr) return;
  PremisePorts ports;
  GradeSource grades = InputGrades(S, project->premiseCount, ports);
  EvaluateMamdaniRules(*project, grades, ssGetOutputPortRealSignal(S, 0));
}

static void mdlTerminate(SimStruct* S) { ReleaseProject(S, ReleaseMamdaniRules); }

#include "simulink.c"
