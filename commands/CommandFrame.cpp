/* Trapeze command frame. */
#include "CommandFrame.h"

#include <cstdarg>
#include <cstring>

#include "Allocation.h"

/* Only the first message counts: it is the one that ends the command. */
static void recordFailure(void* context, const char* message) {
  // The context is the CommandFailure that CommandReporter put into the reporter; its `failed`
  // must start out false or nothing is recorded.
  auto* failure = static_cast<CommandFailure*>(context);
  if (failure->failed) return;
  std::snprintf(failure->message, sizeof failure->message, "%s", message);
  failure->failed = true;
}

// The reporter keeps a pointer to `failure`, which must therefore outlive it.
Reporter CommandReporter(const char* commandName, CommandFailure& failure) {
  return Reporter{commandName, recordFailure, &failure};
}

// Returns normally when nothing was recorded, so a command can call it unconditionally as its last
// step.
void RaiseCommandFailure(const CommandFailure& failure) {
  if (failure.failed) mexErrMsgTxt(failure.message);
}

void RaiseCommandError(const char* commandName, const char* text) {
  CommandFailure failure{};
  ReportError(CommandReporter(commandName, failure), text);
  RaiseCommandFailure(failure);
}

// True for a count of 0, so the number of arguments needs its own check.
bool AreAllStrings(int count, const mxArray* arguments[]) {
  for (int i = 0; i < count; ++i)
    if (!mxIsChar(arguments[i])) return false;
  return true;
}

// Clearing the pointer makes a second call harmless.
static void closeFile(Partition& partition) {
  if (partition.file != nullptr) std::fclose(partition.file);
  partition.file = nullptr;
}

// The terms stay with the partition even when reading them fails, so the caller releases it in
// both cases.
bool ReadCommandPartition(Partition& partition, const Reporter& reporter) {
  if (!ReadPartitionSize(partition, reporter)) return false; /* it closed the file */
  partition.terms = AllocateArray<LinguisticTerm>(size_t(partition.termCount));
  bool read = partition.terms != nullptr && ReadPartitionTerms(partition, reporter);
  if (partition.terms == nullptr) ReportNoMemory(reporter, "Incorrect memory allocation in InitPartition");
  closeFile(partition);
  return read;
}

#if defined(octave_mex_h)
/* Octave traps the error and hands it back as an array of its own. */
bool CallMatlabFunction(mxArray** result, int nrhs, mxArray* prhs[], const char* name) {
  *result = nullptr;
  // A null return means success. The error's own text is dropped with its array, so the caller has
  // to report the failure itself.
  mxArray* error = mexCallMATLABWithTrap(1, result, nrhs, prhs, name);
  if (error != nullptr) mxDestroyArray(error);
  return error == nullptr;
}
#else
/* The stand-in's native functions report a failure through the status. */
bool CallMatlabFunction(mxArray** result, int nrhs, mxArray* prhs[], const char* name) {
  *result = nullptr;
  return mexCallMATLAB(1, result, nrhs, prhs, name) == 0;
}
#endif

bool OpenCommandText(CommandText& text, size_t capacity, const Reporter& reporter) {
  text.text = AllocateArray<char>(capacity);
  text.length = 0;
  // A capacity of 0 goes with a null buffer, a state ReleaseCommandText accepts.
  text.capacity = text.text == nullptr ? 0 : capacity;
  if (text.text == nullptr) ReportError(reporter, TextAllocationMessage);
  return text.text != nullptr;
}

/* Makes room for `needed` more characters and the zero; if that fails, the text is kept. */
static bool growText(CommandText& text, size_t needed, const Reporter& reporter) {
  // Takes the larger of double the capacity and the exact need. At capacity 1000 and length 990,
  // 20 more characters give 2000, while 3000 more give 3991.
  size_t capacity = text.capacity * 2 > text.length + needed + 1 ? text.capacity * 2
                                                                 : text.length + needed + 1;
  char* grown = AllocateArray<char>(capacity);
  if (grown == nullptr) {
    ReportError(reporter, TextAllocationMessage);
    return false;
  }
  // The old buffer is released only after the copy, which includes the closing zero.
  std::memcpy(grown, text.text, text.length + 1);
  ReleaseMemory(text.text);
  text.text = grown;
  text.capacity = capacity;
  return true;
}

bool AppendText(CommandText& text, const Reporter& reporter, const char* format, ...) {
  va_list values;
  va_start(values, format);
  // This pass only measures. No argument may point into text.text, since growing frees that buffer
  // before the second pass reads the arguments.
  int needed = std::vsnprintf(nullptr, 0, format, values);
  va_end(values);
  if (needed < 0) { /* an encoding error: nothing of the commands' formats can cause it */
    ReportError(reporter, TextAllocationMessage);
    return false;
  }
  // The 1 is for the zero: at capacity 1000 and length 990, 9 characters just fit and 10 make the
  // text grow.
  if (text.length + size_t(needed) + 1 > text.capacity && !growText(text, size_t(needed), reporter))
    return false;
  // The first pass used up the argument list, so it has to be started again.
  va_start(values, format);
  std::vsnprintf(text.text + text.length, text.capacity - text.length, format, values);
  va_end(values);
  text.length += size_t(needed);
  return true;
}

// O'Neil is appended as O''Neil. On failure the characters already appended remain.
bool AppendQuotedName(CommandText& text, const Reporter& reporter, const char* name) {
  for (const char* c = name; *c != '\0'; ++c) {
    bool appended = *c == '\'' ? AppendText(text, reporter, "''") : AppendText(text, reporter, "%c", *c);
    if (!appended) return false;
  }
  return true;
}

void ReleaseCommandText(CommandText& text) {
  ReleaseMemory(text.text);
  // Zeroing the record leaves no dangling pointer, so releasing it again is allowed.
  text = CommandText{nullptr, 0, 0};
}
