/* EntailVal: the Sugeno inference block. One SymbolicSignal per premise in; out, the crisp
 * average of the rules' conclusions weighted by their activations. */
#define S_FUNCTION_NAME EntailVal
#define S_FUNCTION_LEVEL 2

#include "BlockFrame.h"
#include "InferenceInputs.h"
#include "InheritedSampleTime.h"
#include "SugenoRules.h"

static const char* const BlockName = "EntailVal";

/* The Project of EntailVal is exactly one Sugeno rule base. */
using Project = SugenoRuleBase;

/* The one dialog parameter names the rule file. */
enum EntailValParameter { RuleFileParameter = DataFileParameter, EntailValParameterCount };
static_assert(HasParameterSlots(TabEntailValDialog, {{"rules", RuleFileParameter}}, EntailValParameterCount));

/* The rule rows are read last, once the premises agree with the inputs' symbols. */
static bool hasStarted(SimStruct*, const Project& project) { return project.rules.rows != nullptr; }

#define MDL_CHECK_PARAMETERS
static void mdlCheckParameters(SimStruct* S) {
  CheckProjectParameters<Project>(S, TabEntailValDialog, BlockReporter(S, BlockName));
}

static void mdlInitializeSizes(SimStruct* S) {
  if (!CheckDialog(S, EntailValParameterCount, mdlCheckParameters)) return;
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  if (ReadSugenoHeader(*project, BlockReporter(S, BlockName)) &&
      DeclareDynamicInputs(S, project->premiseCount, -1) && DeclareOutputPort(S, 1))
    DeclareSampleTimesAndWork(S, 0, 0, 0);
  if (IsOwnRoot(S)) ReleaseProject(S, ReleaseSugenoRules);
}

#define MDL_START
static void mdlStart(SimStruct* S) {
  Project* project = ProjectOf<Project>(S);
  if (project == nullptr) return;
  Reporter reporter = BlockReporter(S, BlockName);
  if (CheckPremiseInputs(S, project->premiseCount, reporter))
    InitSugenoRules(ReferenceTableOf(S), *project, InputReferences(S), reporter);
}

static void mdlOutputs(SimStruct* S, int_T) {
  Project* project = StartedProjectOf(S, hasStarted);
  if (project == nullptr) return;
  PremisePorts ports;
  GradeSource grades = InputGrades(S, project->premiseCount, ports);
  EvaluateSugenoRules(*project, grades, nullptr, nullptr, ssGetOutputPortRealSignal(S, 0),
                      BlockReporter(S, BlockName));
}

static void mdlTerminate(SimStruct* S) { ReleaseProject(S, ReleaseSugenoRules); }

#include "simulink.c"
