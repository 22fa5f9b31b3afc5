/* Trapeze: the C interface to its fuzzy controllers. Open a Mamdani controller (the
 * ChainSet block's) or a Sugeno controller (ChainVal's) from their data files or from the
 * files' texts, evaluate it, and read what its last evaluation did. */
#ifndef TRAPEZE_H
#define TRAPEZE_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TRAPEZE_VERSION "1.0.0"
#define TRAPEZE_VERSION_NUMBER 1000000 /* major * 1000000 + minor * 1000 + patch */

#if defined(__GNUC__)
#define TRAPEZE_API __attribute__((visibility("default")))
#else
#define TRAPEZE_API
#endif

/* One open controller. Each has a registry of term names of its own and shares nothing with
 * another, so any number may be open in one process; a controller may be used by one thread
 * at a time (one controller per thread; open one for each thread that evaluates). */
typedef struct trapeze_controller trapeze_controller;

/* Status codes: every call returns one. */
#define TRAPEZE_OK 0       /* done */
#define TRAPEZE_MISUSE 1   /* a null pointer, an index or a size out of range, or a handle that did not open */
#define TRAPEZE_CANTOPEN 2 /* a data file cannot be opened */
#define TRAPEZE_FORMAT 3   /* a data file or a code cannot be used: trapeze_errmsg says why */
#define TRAPEZE_NOMEM 4    /* memory ran short */
#define TRAPEZE_NORESULT 5 /* the evaluation gives no output, such as when no rule is active */

/* The library's version, as TRAPEZE_VERSION and TRAPEZE_VERSION_NUMBER give it in the
 * header it was built with. */
TRAPEZE_API const char* trapeze_libversion(void);
TRAPEZE_API int trapeze_libversion_number(void);

/* Opens a Mamdani controller with the ChainSet block's parameters (partition files separated
 * by spaces, at most 20 of 79 characters; rule file; conorm -1..-3; weighting and conjunction
 * norms 1..3; defuzzification file, method 0..5, points), read as the block reads them.
 * *controller is set even on failure, for trapeze_errmsg (NULL only when memory ran short). */
TRAPEZE_API int trapeze_open_mamdani(const char* partitionFiles, const char* ruleFile, int aggregation,
                                     int weighting, int conjunction, const char* defuzzificationFile,
                                     int method, double numberOfPoints, trapeze_controller** controller);

/* As trapeze_open_mamdani, with the texts of the files in memory: inputCount partition
 * texts, the rule text and the defuzzification text. The inputs are named input1, input2... */
TRAPEZE_API int trapeze_open_mamdani_texts(const char* const* partitionTexts, int inputCount,
                                           const char* ruleText, int aggregation, int weighting,
                                           int conjunction, const char* defuzzificationText, int method,
                                           double numberOfPoints, trapeze_controller** controller);

/* Opens a Sugeno controller with the ChainVal block's parameters: the partition files
 * separated by spaces and the Sugeno rule file; otherwise as trapeze_open_mamdani. */
TRAPEZE_API int trapeze_open_sugeno(const char* partitionFiles, const char* ruleFile,
                                    trapeze_controller** controller);

/* As trapeze_open_sugeno, with the texts of the files in memory. */
TRAPEZE_API int trapeze_open_sugeno_texts(const char* const* partitionTexts, int inputCount,
                                          const char* ruleText, trapeze_controller** controller);

/* Releases the controller and everything it holds, also one whose open failed; NULL is
 * allowed. Always TRAPEZE_OK. */
TRAPEZE_API int trapeze_close(trapeze_controller* controller);

/* The status of the controller's last open or evaluation, and its message: the block's own
 * text for the fault, such as "[ChainSet] : The file cannot be opened", without its final
 * line feed, or "not an error". A call refused with TRAPEZE_MISUSE leaves both as they were. */
TRAPEZE_API int trapeze_errcode(const trapeze_controller* controller);
TRAPEZE_API const char* trapeze_errmsg(const trapeze_controller* controller);

/* Evaluates the controller on one input vector (one value per input) into *output, with the
 * block's arithmetic to the bit. On TRAPEZE_NORESULT a Mamdani output is 0 and a Sugeno
 * output is left as it was, as the blocks leave theirs. Allocates nothing. */
TRAPEZE_API int trapeze_evaluate(trapeze_controller* controller, const double* inputs, double* output);

/* Evaluates rowCount input vectors laid out one after the other (row r at inputs + r * N)
 * into outputs[0..rowCount-1], each output trapeze_evaluate's to the bit, and gives the status
 * of the first row that fails; *rowsDone (unless NULL) counts the rows before it. The rows are
 * evaluated several at a time on the controller's threads (trapeze_set_threads), so rows
 * after a failing one may have been written too. The first batch starts the threads; after
 * that, nothing is allocated. */
TRAPEZE_API int trapeze_evaluate_batch(trapeze_controller* controller, const double* inputs, size_t rowCount,
                                       double* outputs, size_t* rowsDone);

/* As trapeze_evaluate_batch, but every row is evaluated and a row without output gets
 * `noOutput` (NaN, say); *failedRows (unless NULL) counts those rows, and the status and
 * message are those of the first of them. */
TRAPEZE_API int trapeze_evaluate_all(trapeze_controller* controller, const double* inputs, size_t rowCount,
                                     double* outputs, double noOutput, size_t* failedRows);

/* The threads a batch runs on: 1 for the calling thread alone, 0 (the default) for one per
 * processor; TRAPEZE_MISUSE for a negative count. Takes effect at the next batch. */
TRAPEZE_API int trapeze_set_threads(trapeze_controller* controller, int threads);

/* The number of inputs N, and the name of input `input` (from 0): its partition file's name
 * without folder and extension, or input1, input2... for texts. Names live until the close. */
TRAPEZE_API int trapeze_input_count(const trapeze_controller* controller, int* count);
TRAPEZE_API int trapeze_input_name(const trapeze_controller* controller, int input, const char** name);

/* The number of linguistic terms of an input's partition, and the name of each (from 0). */
TRAPEZE_API int trapeze_term_count(const trapeze_controller* controller, int input, int* count);
TRAPEZE_API int trapeze_term_name(const trapeze_controller* controller, int input, int term, const char** name);

/* The conclusion symbols of a Mamdani controller (none for a Sugeno one), in the order
 * they first appear in the rule file, and the name of each. */
TRAPEZE_API int trapeze_conclusion_count(const trapeze_controller* controller, int* count);
TRAPEZE_API int trapeze_conclusion_name(const trapeze_controller* controller, int symbol, const char** name);

/* The number of rules, in rule-file order. */
TRAPEZE_API int trapeze_rule_count(const trapeze_controller* controller, int* count);

/* The firing strength of every rule at the last evaluation (count at least the rule count):
 * Mamdani, the weighted activation a rule aggregates into its conclusion; Sugeno, the
 * activation that weighs its conclusion. All 0 before the first evaluation. */
TRAPEZE_API int trapeze_firing_strengths(const trapeze_controller* controller, double* strengths, int count);

/* The aggregate of every conclusion symbol at the last evaluation, the grades the
 * defuzzification read, into aggregates[0..count-1] (count at least the symbol count). */
TRAPEZE_API int trapeze_aggregates(const trapeze_controller* controller, double* aggregates, int count);

#ifdef __cplusplus
}
#endif

#endif
