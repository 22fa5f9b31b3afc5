/* Trapeze: the C interface to its fuzzy controllers, over the core's Controller. Nothing
 * here throws, prints or keeps state outside a handle. */
#include <cstdio>
#include <cstring>

#include "Allocation.h"
#include "Batch.h"
#include "BlockDialogs.h"
#include "Controller.h"
#include "trapeze.h"

struct trapeze_controller {
  Controller controller;          /* the controller itself */
  TabReference* table;            /* this handle's own registry of term names */
  bool open;                      /* opened and started: it may be evaluated */
  bool evaluating;                /* a report now means there is no output */
  ReportKind reportKind;          /* the kind of the message being kept */
  int errorCode;                  /* status of the last open or evaluation */
  int threads;                    /* a batch's threads, 0 for one per processor */
  BatchEvaluator* batch;          /* from the first batch on; none when memory was short */
  char message[MessageCapacity];  /* its message, without the final line feed */
};

namespace {
const char* const NoError = "not an error";
const char* const NoHandle = "Incorrect memory allocation when creating the project";

/* The status a core message of `kind` stands for. */
int statusOf(ReportKind kind, bool evaluating) {
  if (kind == NoMemoryReport) return TRAPEZE_NOMEM;
  if (evaluating) return TRAPEZE_NORESULT;
  return kind == CannotOpenReport ? TRAPEZE_CANTOPEN : TRAPEZE_FORMAT;
}

/* Keeps a core message in the handle with its status; the first of a call wins. */
void keepMessage(void* context, const char* message) {
  auto* handle = static_cast<trapeze_controller*>(context);
  if (handle->errorCode != TRAPEZE_OK) return;
  handle->errorCode = statusOf(handle->reportKind, handle->evaluating);
  size_t length = std::strlen(message);
  if (length > 0 && message[length - 1] == '\n') --length;
  if (length >= sizeof handle->message) length = sizeof handle->message - 1;
  std::memcpy(handle->message, message, length);
  handle->message[length] = '\0';
}

Reporter reporterOf(trapeze_controller* handle) {
  return Reporter{DialogOfKind(handle->controller.kind).block, keepMessage, handle, &handle->reportKind};
}

/* Starts a call that may fail: no status and no message yet. */
void clearStatus(trapeze_controller* handle) {
  // keepMessage writes only while the status is TRAPEZE_OK, so without this reset an evaluation
  // after a failed one would still show the earlier status and message.
  handle->errorCode = TRAPEZE_OK;
  std::strcpy(handle->message, NoError);
}

/* A new handle for `kind` holding nothing, or none when memory is short. */
trapeze_controller* createHandle(ControllerKind kind) {
  auto* handle = AllocateArray<trapeze_controller>(1);
  if (handle == nullptr) return nullptr;
  handle->controller = ClosedController(kind);
  clearStatus(handle);
  return handle;
}

/* Opens and starts the handle's controller; a failure leaves only its message. */
int openHandle(trapeze_controller* handle, const ControllerSources& sources, const ControllerSettings& settings) {
  Reporter reporter = reporterOf(handle);
  ControllerOpening opening = OpenController(handle->controller, sources, reporter);
  /* an empty file name names no file that could be opened */
  if (opening == NothingNamed) ReportCannotOpen(reporter);
  handle->open = opening == ControllerOpened && StartController(handle->controller, handle->table, settings, reporter);
  if (!handle->open) ReleaseController(handle->table, handle->controller);
  return handle->errorCode;
}

/* Sets *out to a new handle and opens it, or refuses arguments it cannot read. */
int openController(ControllerKind kind, const ControllerSources& sources, const ControllerSettings& settings,
                   bool usable, trapeze_controller** out) {
  if (out == nullptr) return TRAPEZE_MISUSE;
  *out = createHandle(kind);
  if (*out == nullptr) return TRAPEZE_NOMEM;
  if (usable) return openHandle(*out, sources, settings);
  (*out)->errorCode = TRAPEZE_MISUSE;
  std::snprintf((*out)->message, sizeof (*out)->message, "[%s] : A file name or text is missing",
                reporterOf(*out).deliverable);
  return TRAPEZE_MISUSE;
}

/* True when `count` texts are given and none is missing. */
bool hasTexts(const char* const* texts, int count) {
  // A count of 0 is accepted even with a null array, since no element is then read; a negative
  // count is refused.
  if (count < 0 || (count > 0 && texts == nullptr)) return false;
  for (int j = 0; j < count; ++j)
    if (texts[j] == nullptr) return false;
  return true;
}

ControllerSettings mamdaniSettings(int aggregation, int weighting, int conjunction, int method, double points) {
  return ControllerSettings{aggregation, weighting, conjunction, double(method), points};
}

bool isOpen(const trapeze_controller* handle) { return handle != nullptr && handle->open; }

/* The handle's batch evaluation, started at its first batch; none when memory is short. */
BatchEvaluator* batchOf(trapeze_controller* handle) {
  if (handle->batch == nullptr) handle->batch = OpenBatchEvaluator(handle->controller, BatchOptions{handle->threads});
  return handle->batch;
}

/* Evaluates the rows one at a time, as far as the first that fails. */
int evaluateRowByRow(trapeze_controller* handle, const double* inputs, size_t rowCount, double* outputs,
                     size_t* rowsDone) {
  size_t width = size_t(handle->controller.inputCount);
  for (size_t row = 0; row < rowCount; ++row) {
    int status = trapeze_evaluate(handle, inputs + row * width, &outputs[row]);
    if (status != TRAPEZE_OK) return status;
    if (rowsDone != nullptr) *rowsDone = row + 1;
  }
  return TRAPEZE_OK;
}

/* Evaluates every row one at a time, a row without output getting `noOutput`. */
BatchOutcome evaluateEachRow(trapeze_controller* handle, const double* inputs, size_t rowCount, double* outputs,
                             double noOutput) {
  BatchOutcome outcome{0, rowCount};
  size_t width = size_t(handle->controller.inputCount);
  for (size_t row = 0; row < rowCount; ++row) {
    if (trapeze_evaluate(handle, inputs + row * width, &outputs[row]) == TRAPEZE_OK) continue;
    outputs[row] = noOutput;
    if (outcome.failedRows++ == 0) outcome.firstFailed = row;
  }
  return outcome;
}

bool isBatch(const trapeze_controller* handle, const double* inputs, size_t rowCount, const double* outputs) {
  return isOpen(handle) && (rowCount == 0 || outputs != nullptr) &&
         (inputs != nullptr || rowCount == 0 || handle->controller.inputCount == 0);
}

// isOpen comes first, so inputCount is read only from a handle that is neither null nor closed.
bool isInput(const trapeze_controller* handle, int input) {
  return isOpen(handle) && input >= 0 && input < handle->controller.inputCount;
}
}

extern "C" {

const char* trapeze_libversion(void) { return TRAPEZE_VERSION; }

int trapeze_libversion_number(void) { return TRAPEZE_VERSION_NUMBER; }

int trapeze_open_mamdani(const char* partitionFiles, const char* ruleFile, int aggregation, int weighting,
                         int conjunction, const char* defuzzificationFile, int method, double numberOfPoints,
                         trapeze_controller** controller) {
  // The sources only gather the caller's pointers, null ones included; openController does not
  // pass them on to OpenController unless usable is true.
  ControllerSources sources{.partitionList = partitionFiles, .rules = ruleFile, .defuzzification = defuzzificationFile};
  bool usable = partitionFiles != nullptr && ruleFile != nullptr && defuzzificationFile != nullptr;
  return openController(MamdaniController, sources,
                        mamdaniSettings(aggregation, weighting, conjunction, method, numberOfPoints), usable, controller);
}

int trapeze_open_mamdani_texts(const char* const* partitionTexts, int inputCount, const char* ruleText,
                               int aggregation, int weighting, int conjunction, const char* defuzzificationText,
                               int method, double numberOfPoints, trapeze_controller** controller) {
  ControllerSources sources{.fromTexts = true, .partitionTexts = partitionTexts, .partitionTextCount = inputCount,
                            .rules = ruleText, .defuzzification = defuzzificationText};
  // hasTexts checks each partition text as well as the array, because one missing text makes the
  // whole set unusable.
  bool usable = hasTexts(partitionTexts, inputCount) && ruleText != nullptr && defuzzificationText != nullptr;
  return openController(MamdaniController, sources,
                        mamdaniSettings(aggregation, weighting, conjunction, method, numberOfPoints), usable, controller);
}

int trapeze_open_sugeno(const char* partitionFiles, const char* ruleFile, trapeze_controller** controller) {
  ControllerSources sources{.partitionList = partitionFiles, .rules = ruleFile};
  // The Sugeno form takes no norms, method or points, so the settings are left at their defaults.
  return openController(SugenoController, sources, ControllerSettings{}, partitionFiles != nullptr && ruleFile != nullptr,
                        controller);
}

int trapeze_open_sugeno_texts(const char* const* partitionTexts, int inputCount, const char* ruleText,
                              trapeze_controller** controller) {
  ControllerSources sources{.fromTexts = true, .partitionTexts = partitionTexts, .partitionTextCount = inputCount,
                            .rules = ruleText};
  bool usable = hasTexts(partitionTexts, inputCount) && ruleText != nullptr;
  return openController(SugenoController, sources, ControllerSettings{}, usable, controller);
}

int trapeze_close(trapeze_controller* controller) {
  if (controller == nullptr) return TRAPEZE_OK;
  CloseBatchEvaluator(controller->batch);
  ReleaseController(controller->table, controller->controller);
  ReleaseMemory(controller->table); /* none once its last entry went; kept only if never filled */
  ReleaseMemory(controller);
  return TRAPEZE_OK;
}

int trapeze_errcode(const trapeze_controller* controller) {
  // A null handle reads as TRAPEZE_NOMEM because an open given a valid out pointer leaves null
  // only when the handle could not be allocated.
  return controller != nullptr ? controller->errorCode : TRAPEZE_NOMEM;
}

const char* trapeze_errmsg(const trapeze_controller* controller) {
  // The text lies inside the handle: the next evaluation overwrites it and trapeze_close frees it,
  // so a caller that needs it longer must copy it.
  return controller != nullptr ? controller->message : NoHandle;
}

int trapeze_evaluate(trapeze_controller* controller, const double* inputs, double* output) {
  // Refused before clearStatus, so the previous status and message survive. Null inputs are
  // accepted only when the controller has no inputs.
  if (!isOpen(controller) || output == nullptr || (inputs == nullptr && controller->controller.inputCount > 0))
    return TRAPEZE_MISUSE;
  clearStatus(controller);
  // While this is set, keepMessage files every report except a memory shortage as
  // TRAPEZE_NORESULT; it is cleared right after the evaluation.
  controller->evaluating = true;
  // Failure is seen through errorCode, which stays TRAPEZE_OK unless the core reports something.
  EvaluateController(controller->controller, inputs, output, reporterOf(controller));
  controller->evaluating = false;
  return controller->errorCode;
}

int trapeze_evaluate_batch(trapeze_controller* controller, const double* inputs, size_t rowCount, double* outputs,
                           size_t* rowsDone) {
  if (rowsDone != nullptr) *rowsDone = 0;
  if (!isBatch(controller, inputs, rowCount, outputs)) return TRAPEZE_MISUSE;
  if (rowCount == 0) return TRAPEZE_OK;
  BatchEvaluator* batch = batchOf(controller);
  if (batch == nullptr) return evaluateRowByRow(controller, inputs, rowCount, outputs, rowsDone);
  BatchOutcome outcome = EvaluateBatch(*batch, inputs, rowCount, outputs);
  size_t last = outcome.failedRows > 0 ? outcome.firstFailed : rowCount - 1;
  /* the last row once more on its own: its message, and the controller's last evaluation as
   * one row after another would leave it (the same output, or the same untouched one) */
  int status = trapeze_evaluate(controller, inputs + last * size_t(controller->controller.inputCount), &outputs[last]);
  if (rowsDone != nullptr) *rowsDone = outcome.failedRows > 0 ? last : rowCount;
  return status;
}

int trapeze_evaluate_all(trapeze_controller* controller, const double* inputs, size_t rowCount, double* outputs,
                         double noOutput, size_t* failedRows) {
  if (failedRows != nullptr) *failedRows = 0;
  if (!isBatch(controller, inputs, rowCount, outputs)) return TRAPEZE_MISUSE;
  if (rowCount == 0) return TRAPEZE_OK;
  BatchEvaluator* batch = batchOf(controller);
  BatchOutcome outcome = batch != nullptr ? EvaluateBatch(*batch, inputs, rowCount, outputs, BatchNoOutput{&noOutput, nullptr})
                                          : evaluateEachRow(controller, inputs, rowCount, outputs, noOutput);
  if (failedRows != nullptr) *failedRows = outcome.failedRows;
  size_t last = outcome.failedRows > 0 ? outcome.firstFailed : rowCount - 1;
  double output = outputs[last];
  return trapeze_evaluate(controller, inputs + last * size_t(controller->controller.inputCount), &output);
}

int trapeze_set_threads(trapeze_controller* controller, int threads) {
  if (!isOpen(controller) || threads < 0) return TRAPEZE_MISUSE;
  if (threads == controller->threads) return TRAPEZE_OK;
  CloseBatchEvaluator(controller->batch);
  controller->batch = nullptr;
  controller->threads = threads;
  return TRAPEZE_OK;
}

int trapeze_input_count(const trapeze_controller* controller, int* count) {
  if (!isOpen(controller) || count == nullptr) return TRAPEZE_MISUSE;
  *count = controller->controller.inputCount;
  return TRAPEZE_OK;
}

int trapeze_input_name(const trapeze_controller* controller, int input, const char** name) {
  // Gives out the handle's own pointer, not a copy, so the caller must not free it.
  if (!isInput(controller, input) || name == nullptr) return TRAPEZE_MISUSE;
  *name = controller->controller.inputNames[input];
  return TRAPEZE_OK;
}

int trapeze_term_count(const trapeze_controller* controller, int input, int* count) {
  if (!isInput(controller, input) || count == nullptr) return TRAPEZE_MISUSE;
  *count = controller->controller.partitions[input].termCount;
  return TRAPEZE_OK;
}

int trapeze_term_name(const trapeze_controller* controller, int input, int term, const char** name) {
  // isInput must precede the term check, because input indexes partitions there.
  if (!isInput(controller, input) || name == nullptr || term < 0 ||
      term >= controller->controller.partitions[input].termCount)
    return TRAPEZE_MISUSE;
  *name = TermName(controller->controller, input, term);
  return TRAPEZE_OK;
}

int trapeze_conclusion_count(const trapeze_controller* controller, int* count) {
  if (!isOpen(controller) || count == nullptr) return TRAPEZE_MISUSE;
  *count = CountConclusions(controller->controller);
  return TRAPEZE_OK;
}

int trapeze_conclusion_name(const trapeze_controller* controller, int symbol, const char** name) {
  // For a controller without conclusion symbols the count is 0, so every symbol is refused.
  if (!isOpen(controller) || name == nullptr || symbol < 0 || symbol >= CountConclusions(controller->controller))
    return TRAPEZE_MISUSE;
  *name = ConclusionName(controller->controller, symbol);
  return TRAPEZE_OK;
}

int trapeze_rule_count(const trapeze_controller* controller, int* count) {
  if (!isOpen(controller) || count == nullptr) return TRAPEZE_MISUSE;
  *count = CountControllerRules(controller->controller);
  return TRAPEZE_OK;
}

int trapeze_firing_strengths(const trapeze_controller* controller, double* strengths, int count) {
  // ListFiringStrengths is not told the array's size, so this check alone ensures room for one
  // value per rule. A larger array is accepted, and a null one only with count 0 and no rules.
  if (!isOpen(controller) || count < CountControllerRules(controller->controller) ||
      (strengths == nullptr && count > 0))
    return TRAPEZE_MISUSE;
  ListFiringStrengths(controller->controller, strengths);
  return TRAPEZE_OK;
}

int trapeze_aggregates(const trapeze_controller* controller, double* aggregates, int count) {
  // A handle that is null or not open gets 0 here so that CountConclusions is not called on it;
  // the next line refuses it.
  int symbols = isOpen(controller) ? CountConclusions(controller->controller) : 0;
  if (!isOpen(controller) || count < symbols || (aggregates == nullptr && count > 0)) return TRAPEZE_MISUSE;
  // Copies one value per symbol and leaves further elements as they were. With no symbols the copy
  // is skipped, as aggregates may then be null.
  if (symbols > 0) std::memcpy(aggregates, ConclusionAggregates(controller->controller), sizeof(double) * size_t(symbols));
  return TRAPEZE_OK;
}
}
