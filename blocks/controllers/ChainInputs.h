/* Trapeze controllers: what ChainSet and ChainVal share: the crisp inputs of a controller,
 * each fuzzified with its own partition file, the files listed in one string parameter
 * separated by spaces only. */
#pragma once
#include <cstdio>
#include <cstring>

#include "BlockFrame.h"
#include "Partition.h"
#include "RulePremises.h"

constexpr int MaxPartitionFiles = 20; /* names one list may hold */
constexpr int FileNameCapacity = 80;  /* 79 characters and a zero */

/* The partition file names of the list parameter, in input order. */
struct PartitionFileList {
  int count;
  char names[MaxPartitionFiles][FileNameCapacity];
};

struct ChainInputs {
  int inputCount;                              /* N, the names in the list */
  Partition* partitions;                       /* N partitions, one per input */
  const double* gradeRows[MaxPartitionFiles];  /* partition j's grade buffer, once loaded */
};

/* Splits `text` at spaces into the list: skip spaces, take the run up to the next space as a
 * name, repeat to the end. False after reporting a list longer than the list holds. */
inline bool SplitFileList(const char* text, PartitionFileList& list, const Reporter& reporter) {
  list.count = 0;
  for (const char* at = text; *at != '\0';) {
    if (*at == ' ') {
      ++at;
      continue;
    }
    size_t length = std::strcspn(at, " ");
    if (list.count == MaxPartitionFiles) {
      ReportError(reporter, "The list of partition files is limited to 20 names");
      return false;
    }
    if (length >= size_t(FileNameCapacity)) {
      ReportError(reporter, "The names of the partition files are limited to 79 characters");
      return false;
    }
    std::memcpy(list.names[list.count], at, length);
    list.names[list.count++][length] = '\0';
    at += length;
  }
  return true;
}

/* Releases every partition (its entry, its file if still open, its buffers) and the list;
 * `table` is the model's reference table, none for a block that is its own root. */
inline void ReleaseChainInputs(TabReference*& table, ChainInputs& inputs) {
  for (int j = 0; j < inputs.inputCount; ++j) ReleasePartition(table, inputs.partitions[j]);
  ReleaseMemory(inputs.partitions);
  inputs.partitions = nullptr;
  inputs.inputCount = 0;
}

/* Opens the N partition files of the list parameter, in order; false with nothing left open
 * for an empty parameter (no message) or after reporting a failure. */
inline bool OpenChainInputs(const mxArray* listParameter, ChainInputs& inputs, const Reporter& reporter) {
  const char* const allocationText = "Incorrect memory allocation in Initialisation";
  if (mxGetNumberOfElements(listParameter) == 0) return false;
  char* text = ReadStringParameter(listParameter, reporter, allocationText);
  if (text == nullptr) return false;
  PartitionFileList list;
  bool split = SplitFileList(text, list, reporter);
  ReleaseMemory(text);
  if (!split) return false;
  inputs.partitions = AllocateArray<Partition>(size_t(list.count));
  if (inputs.partitions == nullptr) {
    ReportError(reporter, allocationText);
    return false;
  }
  for (inputs.inputCount = 0; inputs.inputCount < list.count; ++inputs.inputCount) {
    FILE* file = std::fopen(list.names[inputs.inputCount], "r");
    if (file == nullptr) {
      TabReference* noTable = nullptr; /* nothing is registered yet */
      ReleaseChainInputs(noTable, inputs);
      ReportError(reporter, "The file cannot be opened");
      return false;
    }
    inputs.partitions[inputs.inputCount] = OpenedPartition(file);
  }
  return true;
}

/* Reads and registers every partition in input order and notes its grade buffer; false
 * after reporting the first failure. */
inline bool LoadChainInputs(SimStruct* S, ChainInputs& inputs, const Reporter& reporter) {
  for (int j = 0; j < inputs.inputCount; ++j) {
    Partition& partition = inputs.partitions[j];
    if (!ReadPartitionSize(partition, reporter) || !InitBlockPartition(S, partition, reporter)) return false;
    inputs.gradeRows[j] = partition.grades;
  }
  return true;
}

/* True when the rule file has one premise per partition file; otherwise closes the rule
 * file and reports. */
inline bool MatchPremisesToInputs(FILE*& ruleFile, int premiseCount, const ChainInputs& inputs,
                                  const Reporter& reporter) {
  if (premiseCount == inputs.inputCount) return true;
  CloseRuleFile(ruleFile);
  ReportError(reporter, "The number of premises in the rule file is not coherent with the number of partition files");
  return false;
}

/* The ReferenceIndex of each partition, premise j taking partition j's. */
inline void ListChainReferences(const ChainInputs& inputs, int* references) {
  for (int j = 0; j < inputs.inputCount; ++j) references[j] = inputs.partitions[j].referenceIndex;
}

/* Fuzzifies element 0 of input j with partition j, for every input. Allocates nothing. */
inline GradeSource FuzzifyChainInputs(SimStruct* S, ChainInputs& inputs) {
  for (int j = 0; j < inputs.inputCount; ++j) Fuzzify(*ssGetInputPortRealSignalPtrs(S, j)[0], inputs.partitions[j]);
  return GradeRows(inputs.gradeRows);
}

/* Declares the N dynamically sized inputs and the one scalar output, then the sample time,
 * no work vectors and options 2. */
inline void DeclareChainPorts(SimStruct* S, const ChainInputs& inputs) {
  int widths[MaxPartitionFiles];
  for (int j = 0; j < inputs.inputCount; ++j) widths[j] = DYNAMICALLY_SIZED;
  if (DeclareInputPorts(S, widths, inputs.inputCount) && DeclareOutputPort(S, 1)) DeclareSampleTimesAndWork(S, 0, 0, 0);
}
