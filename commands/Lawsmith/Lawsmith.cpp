/* Lawsmith: writes a complete Sugeno rule file, one rule for every combination of the terms
 * of its partition files, each conclusion computed by ComputeFunction at the centres of the
 * combination's term cores. */
#include <climits>
#include <cstdio>
#include <cstring>

#include "Allocation.h"
#include "CommandFrame.h"
#include "Partition.h"
#include "ReplacedFile.h"
#include "mex.h"

static const char* const CommandName = "Lawsmith";
static const char* const NameAllocationText = "Incorrect memory allocation in Initialisation";

constexpr int MaxPartitions = 20;        /* partition files one call accepts */
constexpr size_t ArgumentCapacity = 1000; /* the argument text starts so and grows */
constexpr long long MaxRules = INT_MAX;  /* what a rule table of the blocks can count */

struct LawsmithState {
  int partitionCount;                  /* partitions created so far */
  Partition* partitions[MaxPartitions]; /* in argument order */
};

struct RuleWriting {
  FILE* file;                    /* the rule file being written, under its temporary name */
  CommandText argument;          /* u=[...] of the current rule */
  mxArray* functionName;         /* argument 3, as handed to ComputeFunction */
  int termIndices[MaxPartitions]; /* the current combination, the last partition fastest */
};

/* Splits `names` in place at every ";" into `starts`; the count, or -1 past MaxPartitions. */
static int splitNames(char* names, char* starts[]) {
  int count = 0;
  for (char* name = names;;) {
    if (count == MaxPartitions) return -1;
    starts[count++] = name;
    char* separator = std::strchr(name, ';');
    if (separator == nullptr) return count;
    *separator = '\0';
    name = separator + 1;
  }
}

/* Creates, opens and reads the partition file `name`; false after reporting. */
static bool readPartition(LawsmithState& state, const char* name, const Reporter& reporter) {
  auto* partition = AllocateArray<Partition>(1);
  if (partition == nullptr) {
    ReportNoMemory(reporter, "Incorrect memory allocation when creating the project");
    return false;
  }
  state.partitions[state.partitionCount++] = partition;
  *partition = OpenedPartition(OpenDataFile(name));
  if (partition->file == nullptr) {
    ReportCannotOpen(reporter);
    return false;
  }
  return ReadCommandPartition(*partition, reporter);
}

/* Reads every partition that argument 1 names, in order; false after reporting. */
static bool readPartitions(LawsmithState& state, const mxArray* namesArgument, const Reporter& reporter) {
  char* names = CopyArrayText(namesArgument, reporter, NameAllocationText);
  if (names == nullptr) return false;
  char* starts[MaxPartitions];
  int count = splitNames(names, starts);
  bool read = count > 0;
  if (!read) ReportFormatted(reporter, "At most %d partition files are accepted", MaxPartitions);
  for (int k = 0; read && k < count; ++k) read = readPartition(state, starts[k], reporter);
  ReleaseMemory(names);
  return read;
}

static void releasePartitions(LawsmithState& state) {
  TabReference* noTable = nullptr; /* the command registers nothing */
  for (int k = 0; k < state.partitionCount; ++k) {
    ReleasePartition(noTable, *state.partitions[k]);
    ReleaseMemory(state.partitions[k]);
  }
  state.partitionCount = 0;
}

/* R = n(0) x ... x n(p - 1) into `ruleCount`; false after reporting when R passes MaxRules. */
static bool countRules(const LawsmithState& state, long long* ruleCount, const Reporter& reporter) {
  *ruleCount = 1;
  for (int k = 0; k < state.partitionCount; ++k) {
    long long terms = state.partitions[k]->termCount;
    if (terms > 0 && *ruleCount > MaxRules / terms) {
      ReportFormatted(reporter, "The rule base would hold more than %lld rules", MaxRules);
      return false;
    }
    *ruleCount *= terms;
  }
  return true;
}

/* Writes the current combination's term names and builds its argument text u=[...]. */
static bool writePremises(const LawsmithState& state, RuleWriting& writing, const Reporter& reporter) {
  ClearCommandText(writing.argument);
  if (!AppendText(writing.argument, reporter, "u=[")) return false;
  for (int k = 0; k < state.partitionCount; ++k) {
    const LinguisticTerm& term = state.partitions[k]->terms[writing.termIndices[k]];
    std::fprintf(writing.file, "%s ", term.name);
    bool last = k == state.partitionCount - 1;
    if (!AppendText(writing.argument, reporter, last ? "%f]" : "%f ", (term.b + term.c) / 2)) return false;
  }
  return true;
}

/* Has ComputeFunction compute the current rule's conclusion and writes it; false after reporting. */
static bool writeConclusion(RuleWriting& writing, const Reporter& reporter) {
  mxArray* arguments[2] = {mxCreateString(writing.argument.text), writing.functionName};
  mxArray* result = nullptr;
  bool called = CallMatlabFunction(&result, 2, arguments, "ComputeFunction");
  mxDestroyArray(arguments[0]);
  /* an empty or non-numeric result has no first element to take */
  bool isNumber = called && result != nullptr && mxIsNumeric(result) && mxGetNumberOfElements(result) > 0;
  if (isNumber) std::fprintf(writing.file, "%f\n", mxGetScalar(result));
  if (!called)
    ReportFormatted(reporter, "ComputeFunction failed for %s", writing.argument.text);
  else if (!isNumber)
    ReportFormatted(reporter, "ComputeFunction did not return a number for %s", writing.argument.text);
  if (result != nullptr) mxDestroyArray(result);
  return isNumber;
}

/* Moves to the next combination, the last partition's term fastest. */
static void advanceCombination(const LawsmithState& state, RuleWriting& writing) {
  for (int k = state.partitionCount - 1; k >= 0; --k) {
    if (++writing.termIndices[k] < state.partitions[k]->termCount) return;
    writing.termIndices[k] = 0;
  }
}

/* Writes the header and the `ruleCount` rules into the open file; false after reporting. */
static bool writeRules(const LawsmithState& state, long long ruleCount, RuleWriting& writing,
                       const Reporter& reporter) {
  std::fprintf(writing.file, "%d\n", state.partitionCount);
  for (long long r = 0; r < ruleCount; ++r) {
    if (!writePremises(state, writing, reporter) || !writeConclusion(writing, reporter)) return false;
    advanceCombination(state, writing);
  }
  return true;
}

/* Writes the header and every rule into the replaced file and renames it over the rule
 * file; false after reporting, with the temporary file removed and the rule file as it was. */
static bool writeReplacedFile(const LawsmithState& state, long long ruleCount, ReplacedFile& replaced,
                              const char* functionName, const Reporter& reporter) {
  RuleWriting writing{};
  writing.file = replaced.file;
  bool written = OpenCommandText(writing.argument, ArgumentCapacity, reporter);
  if (written) {
    writing.functionName = mxCreateString(functionName);
    written = writeRules(state, ruleCount, writing, reporter);
    mxDestroyArray(writing.functionName);
  }
  ReleaseCommandText(writing.argument);
  if (written) return CommitReplacedFile(replaced, reporter);
  AbandonReplacedFile(replaced);
  return false;
}

/* Writes the whole rule file under a temporary name beside it and only then gives it the
 * name of argument 2, so that a failure leaves an existing rule file as it was. */
static void writeRuleFile(const LawsmithState& state, long long ruleCount, const mxArray* ruleArgument,
                          const mxArray* functionArgument, const Reporter& reporter) {
  char* ruleName = CopyArrayText(ruleArgument, reporter, NameAllocationText);
  char* functionName = ruleName == nullptr ? nullptr : CopyArrayText(functionArgument, reporter, NameAllocationText);
  ReplacedFile replaced{};
  if (functionName != nullptr && OpenReplacedFile(replaced, ruleName, reporter, NameAllocationText))
    writeReplacedFile(state, ruleCount, replaced, functionName, reporter);
  ReleaseMemory(functionName);
  ReleaseMemory(ruleName);
}

extern "C" void mexFunction(int, mxArray*[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 3) return RaiseCommandError(CommandName, "Function must be called with three parameters");
  if (!AreAllStrings(nrhs, prhs)) return RaiseCommandError(CommandName, "Parameter must be a string");
  CommandFailure failure{};
  Reporter reporter = CommandReporter(CommandName, failure);
  LawsmithState state{};
  long long ruleCount = 0;
  if (readPartitions(state, prhs[0], reporter) && countRules(state, &ruleCount, reporter))
    writeRuleFile(state, ruleCount, prhs[1], prhs[2], reporter);
  releasePartitions(state);
  RaiseCommandFailure(failure);
}
