// The stand-in's native ComputeFunction, reached through mexCallMATLAB as Blendex and
// Lawsmith reach it: the MATLAB subset it evaluates, the conformance table it shares with
// octave/ComputeFunction.m, the texts it refuses and why, and that a text is compiled once
// and then evaluated without allocating; and `pwd`, the folder a block's thread takes its
// relative file names in.
#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Expression.h"
#include "TestSupport.h"
#include "mex.h"
#include "standin.h"

#if defined(__SANITIZE_ADDRESS__)
// GCC says it is sanitizing through this macro, Clang through __has_feature.
#define SANITIZED_ALLOCATOR 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// The feature test has an #if of its own because a compiler without __has_feature could not parse
// the call, even behind a `defined` in the same condition.
#define SANITIZED_ALLOCATOR 1
#endif
#endif

/* Heap allocations counted while `countingAllocations` is set (not in a sanitizer build,
 * whose runtime owns these names). */
static bool countingAllocations = false;
static long countedAllocations = 0;

#ifndef SANITIZED_ALLOCATOR
extern "C" {
// These are glibc's own entry points. The replacements below forward to them, since calling malloc
// from malloc would recurse without end.
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* block, size_t size);
// Defined in the program itself, this takes the place of the C library's malloc for the libraries
// too, so `new` is counted where it calls malloc. `free` needs no replacement, because the blocks
// still come from glibc's allocator.
void* malloc(size_t size) {
  // The flag adds 1 or 0, so allocations outside a measurement pass through uncounted.
  countedAllocations += countingAllocations;
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  countedAllocations += countingAllocations;
  return __libc_calloc(count, size);
}
void* realloc(void* block, size_t size) {
  countedAllocations += countingAllocations;
  return __libc_realloc(block, size);
}
}
// A constant rather than an #ifdef around the test, so the allocation test is compiled in each
// build and reports itself as skipped where it cannot count.
constexpr bool CanCountAllocations = true;
#else
constexpr bool CanCountAllocations = false;
#endif

namespace {

// `hadResult` is kept apart from `values` because an empty matrix is a result without elements.
// The status starts at -1 so that it reads as a failure until a call has set it.
struct Call {
  int status = -1;
  std::vector<double> values; /* the result's elements */
  bool hadResult = false;
  std::string printed;
};

// Makes one whole call as a block would and copies out what came back, so tests own no platform
// arrays. It registers the function each time; the compile counts checked further down show that
// the kept texts survive this.
Call callComputeFunction(const std::string& assignment, const std::string& text) {
  RegisterComputeFunction();
  mxArray* arguments[2] = {mxCreateString(assignment.c_str()), mxCreateString(text.c_str())};
  mxArray* result = nullptr;
  Call call;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  call.status = mexCallMATLAB(1, &result, 2, arguments, "ComputeFunction");
  // Standard output comes first, then standard error, whatever order they were written in. A test
  // that expects "" therefore checks that both stayed silent.
  call.printed = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
  call.hadResult = result != nullptr;
  // The elements are copied here because the array is destroyed on the next line.
  if (result != nullptr) call.values.assign(mxGetPr(result), mxGetPr(result) + mxGetNumberOfElements(result));
  // After a refused call `result` is still null, so this relies on mxDestroyArray accepting null.
  mxDestroyArray(result);
  mxDestroyArray(arguments[0]);
  mxDestroyArray(arguments[1]);
  return call;
}

// Values are compared with ==, without a tolerance, so each result must be the same double as the
// literal. The row of rounding functions adds up as 2 + 3 - 2 + 1 + 2 = 6: mod takes the sign of
// its divisor, round goes away from zero on a half, and fix cuts towards zero.
TEST(ComputeFunction, EvaluatesOperatorsOverTheAssignedInputs) {
  struct Row { const char* assignment; const char* text; std::vector<double> values; };
  const Row rows[] = {
      {"u=[0.200000 0.700000 0.500000]", "min(u)", {0.2}},
      {"u=[0.500000 0.750000]", "1-(1-u(1))*(1-u(2))", {0.875}},
      {"u=[0.200000 0.700000]", "max(u(1),u(2))", {0.7}},
      {"u=[1.000000 2.000000 4.000000]", "max(u)", {4}},
      {"u=[1.000000 2.000000 4.000000]", "sum( u )", {7}},
      {"u=[1.000000 2.000000 4.000000]", "prod(u)", {8}},
      {"u=[1.000000 2.000000 4.000000]", "mean(u)", {7.0 / 3}},
      {"u=[1.000000 2.000000 4.000000]", "min(u(1), min(u(3), 0.5))", {0.5}},
      {"u=[0.200000 0.700000]", "max(u, 0.5)", {0.5, 0.7}},
      {"u=[0.200000 0.700000]", "2*u", {0.4, 1.4}},
      {"u=[1.000000 2.000000 4.000000]", "u(1)*u(2) + u(3)/4 - 2^2", {-1}},
      {"u=[0.500000 0.250000]", "u(1).*u(2) ./ 0.5", {0.25}},
      {"u=[0.500000 0.250000]", "sqrt(u(2)) + abs(-1) + exp(0) + log(1)", {2.5}},
      {"u=[0.500000 0.250000]", "mod(-1, 3) + round(2.5) + fix(-2.5) + floor(1.5) + ceil(1.5)", {6}},
      {"u=[0.500000 0.250000]", "pi", {M_PI}},
      {"u=[3.000000]", "2*u", {6}},
      {"u=[1, 2]", "u(2)", {2}},
      {"u=[inf -0.500000];", "max(u)", {INFINITY}},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction(row.assignment, row.text);
    EXPECT_EQ(call.status, 0) << row.text;
    EXPECT_EQ(call.values, row.values) << row.text;
    EXPECT_EQ(call.printed, "") << row.text;
  }
}

// A reduction gives one value, as " mean " gives (0.25 + 1) / 2 = 0.625 with its spaces ignored,
// while sqrt and abs work on each element. A lone `u` is simply the input.
TEST(ComputeFunction, TakesABareFunctionNameAsThatFunctionOfU) {
  struct Row { const char* text; std::vector<double> values; };
  const Row rows[] = {
      {"min", {0.25}}, {"max", {1}}, {" mean ", {0.625}}, {"u", {0.25, 1}},
      {"sqrt", {0.5, 1}}, {"abs", {0.25, 1}},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction("u=[0.250000 1.000000]", row.text);
    EXPECT_EQ(call.status, 0) << row.text;
    EXPECT_EQ(call.values, row.values) << row.text;
  }
}

// A refusal has three parts that callers can rely on: a status other than 0, no result array, and
// exactly one line of message that starts by quoting a text. The bad input may be in either
// argument.
TEST(ComputeFunction, RefusesWhatItCannotEvaluateWithAMessageAndNoResult) {
  struct Row { const char* assignment; const char* text; };
  const Row rows[] = {
      {"u=[0.200000 0.700000]", "min(u"},
      {"u=[0.200000 0.700000]", "frobnicate(u)"},
      {"u=[0.200000 0.700000]", "frobnicate"},
      {"u=[0.200000 0.700000]", "u(3)"},
      {"u=[0.200000 0.700000]", "u(0)"},
      {"u=[0.200000 0.700000]", "u(1.5)"},
      {"u=[0.200000 0.700000]", "u*u"},
      {"u=[0.200000 0.700000]", "min(u(1), u(2), 0.5)"},
      {"u=[0.200000 0.700000]", "1, 2"},
      {"u=[0.200000 0.700000]", ""},
      {"u=[0.200000 0.700000]", "pi(u)"},
      {"x=[0.200000]", "min(u)"},
      {"u=[0.200000 0.700000", "min(u)"},
      {"u=[0.200000 a]", "min(u)"},
      {"u=[0.2] 1]", "min(u)"},
      {"u=[]", "min(u)"},
      {"", "min(u)"},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction(row.assignment, row.text);
    EXPECT_NE(call.status, 0) << row.assignment << " / " << row.text;
    EXPECT_FALSE(call.hadResult) << row.text;
    // rfind with position 0 looks only at the start of the string, so this is a test of the
    // prefix. Its last quote opens the quoted text.
    EXPECT_EQ(call.printed.rfind("trapeze: ComputeFunction: \"", 0), 0u) << call.printed;
    EXPECT_EQ(std::count(call.printed.begin(), call.printed.end(), '\n'), 1) << call.printed;
  }
}

// Here the arguments themselves are wrong, so there is no text to quote and the message says what
// the function takes. Both calls fail with the same line, hence the line twice in the captured
// output.
TEST(ComputeFunction, RefusesArgumentsOfTheWrongKindOrCount) {
  RegisterComputeFunction();
  mxArray* text = mxCreateString("min(u)");
  mxArray* number = mxCreateDoubleScalar(1);
  mxArray* result = nullptr;
  mxArray* one[] = {text};
  mxArray* numeric[] = {number, text};
  testing::internal::CaptureStderr();
  EXPECT_NE(mexCallMATLAB(1, &result, 1, one, "ComputeFunction"), 0);
  EXPECT_NE(mexCallMATLAB(1, &result, 2, numeric, "ComputeFunction"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("trapeze: ComputeFunction: takes an assignment text and an expression text, gives one result\n") +
                "trapeze: ComputeFunction: takes an assignment text and an expression text, gives one result\n");
  EXPECT_EQ(result, nullptr);
  mxDestroyArray(text);
  mxDestroyArray(number);
}

TEST(MexCallMatlab, AnUnknownFunctionIsAFailedCallWithoutResult) {
  mxArray* argument = mxCreateString("x");
  mxArray* arguments[] = {argument};
  mxArray* result = mxCreateDoubleScalar(0); /* overwritten by the call */
  // The call overwrites the pointer but does not free the array it pointed to, so the test keeps a
  // second pointer to destroy it by.
  mxArray* kept = result;
  EXPECT_NE(mexCallMATLAB(1, &result, 1, arguments, "NoSuchFunction"), 0);
  EXPECT_EQ(result, nullptr);
  mxDestroyArray(kept);
  mxDestroyArray(argument);
}

/* MATLAB's current folder as `pwd` gives it to a block, on the thread that asks. */
std::string askCurrentFolder() {
  mxArray* answer = nullptr;
  if (mexCallMATLAB(1, &answer, 0, nullptr, "pwd") != 0 || answer == nullptr || !mxIsChar(answer)) return "(no answer)";
  std::string folder = answer->text;
  mxDestroyArray(answer);
  return folder;
}

// The folder belongs to a thread, not to the process: a thread that has set none gets the
// process's folder, even while another thread has its own.
TEST(MexCallMatlab, PwdIsTheFolderSetForThisThreadElseTheProcesssCurrentFolder) {
  std::string here = std::filesystem::current_path().string();
  EXPECT_EQ(askCurrentFolder(), here);
  SetCurrentFolder("/models/tank");
  std::string otherThread;
  // The join comes before `otherThread` is read, so the answer is complete and the two threads
  // never touch it at once.
  std::thread([&] { otherThread = askCurrentFolder(); }).join();
  EXPECT_EQ(askCurrentFolder(), "/models/tank");
  EXPECT_EQ(otherThread, here) << "another thread keeps its own";
  EXPECT_EQ(std::filesystem::current_path().string(), here) << "the process stays where it was";
  // The setting lasts as long as the thread, so it is undone here for the tests that run after
  // this one.
  SetCurrentFolder("");
  EXPECT_EQ(askCurrentFolder(), here);
}

/* ---- the conformance table shared with octave/ComputeFunction.m ---- */

struct TableRow {
  // Counted from 1 over all lines of the file, comments and blanks included, so a failure names
  // the line an editor shows.
  int line;
  std::string assignment, text, expectation;
};

// Reads rows of three fields split by tabs: assignment, text, expectation. Each row needs both
// tabs. A file that cannot be opened gives no rows, which the test catches before its loop.
std::vector<TableRow> conformanceTable() {
  std::ifstream file(SourcePath("tests/octave/compute_function_table.txt"));
  std::vector<TableRow> rows;
  std::string line;
  for (int number = 1; std::getline(file, line); ++number) {
    if (line.empty() || line[0] == '#') continue;
    size_t first = line.find('\t'), second = line.find('\t', first + 1);
    rows.push_back({number, line.substr(0, first), line.substr(first + 1, second - first - 1), line.substr(second + 1)});
  }
  return rows;
}

/* The elements of "[a b ...]" or of one number. */
std::vector<double> elementsOf(std::string text) {
  // Drops the first and last character, so "[1 2]" becomes "1 2" and "[]" becomes no elements at
  // all.
  if (!text.empty() && text[0] == '[') text = text.substr(1, text.size() - 2);
  std::istringstream words(text);
  std::vector<double> elements;
  // strtod reads words such as inf and nan, which extracting a double from the stream would not.
  for (std::string word; words >> word;) elements.push_back(std::strtod(word.c_str(), nullptr));
  return elements;
}

// Exact unless `approximate` is set. A NaN matches any other NaN, whatever its sign or payload.
bool sameBits(double got, double expected, bool approximate) {
  if (std::isnan(got) || std::isnan(expected)) return std::isnan(got) && std::isnan(expected);
  // The allowance is four units in the last place of the expected value. For 3.0 the exponent is
  // 1, the unit 2^-51 and the allowance 2^-49, about 1.8e-15. Equality is tried first because the
  // difference of two equal infinities is NaN, which would fail the comparison.
  if (approximate) return got == expected || std::fabs(got - expected) <= 4 * std::ldexp(DBL_EPSILON, std::ilogb(expected));
  // == takes 0.0 and -0.0 as equal; the sign bit tells them apart.
  return got == expected && std::signbit(got) == std::signbit(expected);
}

// An expectation is either a refusal, "refused" or "error" followed by a column, or the values
// themselves, with a leading ~ where they may differ in the last places.
void expectRow(const TableRow& row) {
  SCOPED_TRACE("line " + std::to_string(row.line) + ": \"" + row.text + "\" (" + row.expectation + ")");
  Call call = callComputeFunction(row.assignment, row.text);
  bool refused = row.expectation.rfind("refused ", 0) == 0 || row.expectation.rfind("error ", 0) == 0;
  if (refused) {
    int column = std::atoi(row.expectation.c_str() + row.expectation.find(' ') + 1);
    EXPECT_NE(call.status, 0);
    // A refusal with a column must name it, as in ": column 8: ". For column 0 only the closing
    // quote and colon after the quoted text are looked for, as in a message about the text as a
    // whole.
    std::string where = column > 0 ? ": column " + std::to_string(column) + ": " : "\": ";
    EXPECT_NE(call.printed.find(where), std::string::npos) << call.printed;
    return;
  }
  bool approximate = row.expectation[0] == '~';
  std::vector<double> expected = elementsOf(row.expectation.substr(approximate ? 1 : 0));
  ASSERT_EQ(call.status, 0) << call.printed;
  // Stops this row before the loop could index past the shorter list; the table's other rows still
  // run.
  ASSERT_EQ(call.values.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_TRUE(sameBits(call.values[k], expected[k], approximate)) << k << ": " << call.values[k];
}

TEST(ComputeFunction, MeetsTheConformanceTableItSharesWithOctave) {
  std::vector<TableRow> rows = conformanceTable();
  // Without this, a missing or empty table would pass with nothing tested.
  ASSERT_FALSE(rows.empty());
  for (const TableRow& row : rows) expectRow(row);
}

// Calls the platform directly because Call keeps the elements but not the shape. Empty results
// keep theirs too: u(3:2) is 1x0 while u([]) is 0x0. For u(u > 1)' the mask picks 2 and 3 as a
// row, and the transpose makes it 2x1.
TEST(ComputeFunction, KeepsTheShapeOfRowsAndColumns) {
  struct Row { const char* text; size_t rows, columns; };
  const Row rows[] = {
      {"u", 1, 3}, {"u'", 3, 1}, {"u(:)", 3, 1}, {"u'.^2", 3, 1}, {"u((1:2)')", 1, 2}, {"u(3:2)", 1, 0},
      {"u([])", 0, 0}, {"[]", 0, 0}, {"[u' ]", 3, 1}, {"sum(u')", 1, 1}, {"u(u > 1)'", 2, 1},
  };
  RegisterComputeFunction();
  for (const Row& row : rows) {
    mxArray* arguments[2] = {mxCreateString("u=[1 2 3]"), mxCreateString(row.text)};
    mxArray* result = nullptr;
    ASSERT_EQ(mexCallMATLAB(1, &result, 2, arguments, "ComputeFunction"), 0) << row.text;
    EXPECT_EQ(mxGetM(result), row.rows) << row.text;
    EXPECT_EQ(mxGetN(result), row.columns) << row.text;
    for (mxArray* array : {arguments[0], arguments[1], result}) mxDestroyArray(array);
  }
}

// Pins the whole message, so a change of wording must be made here as well. Columns count from 1:
// in 2^-u(1)^2 the second ^ is the 8th character, and "min(u" has 5, so column 6 is just past its
// end. Faults of an operator point at the operator, those of a function at its name.
TEST(ComputeFunction, NamesWhatItRefusesAndWhere) {
  struct Row { const char* text; const char* message; };
  const Row rows[] = {
      {"2^-u(1)^2", "\"2^-u(1)^2\": column 8: `^` after a power with a signed exponent (a^-b^c): MATLAB and Octave "
                    "order it differently, write the parentheses"},
      {"ln(u(1))", "\"ln(u(1))\": column 1: `ln` is not a function, constant or variable of the subset"},
      {"u(1) ! 1", "\"u(1) ! 1\": column 6: `!` is not MATLAB: write ~"},
      {"max(u, 1, 2)", "\"max(u, 1, 2)\": column 1: `max` takes 1 to 2 arguments, not 3"},
      {"mod(u)", "\"mod(u)\": column 1: `mod` takes 2 arguments, not 1"},
      {"sqrt(u - 3)", "\"sqrt(u - 3)\": column 1: `sqrt` gives a complex value, outside the subset"},
      {"u(4)", "\"u(4)\": column 1: the index 4 exceeds the 3 elements of u"},
      {"u * u", "\"u * u\": column 3: `*` of a 1x3 and a 1x3 array is matrix algebra, outside the subset: write .*"},
      {"u + [1 2]", "\"u + [1 2]\": column 3: `+` of a 1x3 and a 1x2 array: the sizes do not agree"},
      {"u + u'", "\"u + u'\": column 3: `+` of a 1x3 and a 3x1 array would expand to a matrix, outside the subset"},
      {"1 + end", "\"1 + end\": column 5: `end` is only known inside an index of u"},
      {"min(u", "\"min(u\": column 6: the text ends where `,` or `)` should follow"},
      {"u(1) = 2", "\"u(1) = 2\": column 6: `=` assigns, outside the subset: compare with =="},
      {"'a'", "\"'a'\": column 1: strings are outside the subset"},
      {"   ", "\"   \": the text is empty"},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction("u=[2 3 4]", row.text);
    EXPECT_NE(call.status, 0) << row.text;
    EXPECT_EQ(call.printed, std::string("trapeze: ComputeFunction: ") + row.message + "\n");
  }
}

// Spaces, a comma between numbers, one closing semicolon and signed nan or inf are accepted. 1e400
// is beyond the largest double and becomes infinity instead of being refused.
TEST(ComputeFunction, ReadsTheAssignmentsTheBlocksWrite) {
  struct Row { const char* assignment; std::vector<double> values; };
  const Row rows[] = {
      {"u=[0.250000 1.000000]", {0.25, 1}},
      {" u = [ -0.250000 , 0.000000 ] ; ", {-0.25, 0}},
      {"u=[inf -inf nan -nan]", {INFINITY, -INFINITY, NAN, NAN}},
      {"u=[1e400 +2 .5]", {INFINITY, 2, 0.5}},
  };
  for (const Row& row : rows) {
    Call call = callComputeFunction(row.assignment, "u");
    ASSERT_EQ(call.status, 0) << row.assignment << call.printed;
    ASSERT_EQ(call.values.size(), row.values.size()) << row.assignment;
    for (size_t k = 0; k < row.values.size(); ++k)
      EXPECT_TRUE(sameBits(call.values[k], row.values[k], false) || (std::isnan(row.values[k]) && std::isnan(call.values[k])))
          << row.assignment << " " << k;
  }
  // strtod alone would accept both "infinity" and 0x10, so the first two texts show that the
  // assignment's numbers follow a narrower form.
  for (const char* refused : {"u=[0.5 infinity]", "u=[0.5 0x10]", "u=[1 2];;", "v=[1]", "u=[1 2] + 1"}) {
    Call call = callComputeFunction(refused, "u");
    EXPECT_NE(call.status, 0) << refused;
    EXPECT_EQ(call.printed, std::string("trapeze: ComputeFunction: \"") + refused + "\": the assignment is not u=[numbers]\n");
  }
}

/* u=[1 1 ... 1] with `count` elements. */
std::string ones(size_t count) {
  std::string text = "u=[";
  for (size_t k = 0; k < count; ++k) text += k + 1 < count ? "1 " : "1";
  return text + "]";
}

TEST(ComputeFunction, KeepsItsCapacitiesAndNamesThem) {
  // One pair fewer than the capacity still evaluates, and the extra pair below is refused, so the
  // innermost expression takes up a level itself.
  std::string nested = std::string(ExpressionNestingCapacity - 1, '(') + "1" + std::string(ExpressionNestingCapacity - 1, ')');
  EXPECT_EQ(callComputeFunction("u=[1]", nested).values, std::vector<double>{1});
  Call deep = callComputeFunction("u=[1]", "(" + nested + ")");
  EXPECT_NE(deep.printed.find("the text nests deeper than 64 levels"), std::string::npos) << deep.printed;
  // Signs in a row count as nesting too, though no parenthesis is open.
  Call unary = callComputeFunction("u=[1]", std::string(100, '~') + "1");
  EXPECT_NE(unary.printed.find("the text nests deeper than 64 levels"), std::string::npos) << unary.printed;
  // The elements of a bracket all stay pending until it closes, so `count` ones need `count`
  // places at once. The space after the last one adds no element.
  auto row = [](int count) {
    std::string text = "[";
    for (int k = 0; k < count; ++k) text += "1 ";
    return text + "]";
  };
  EXPECT_EQ(callComputeFunction("u=[1]", row(ExpressionStackCapacity)).values.size(), size_t(ExpressionStackCapacity));
  Call pending = callComputeFunction("u=[1]", row(ExpressionStackCapacity + 1));
  EXPECT_NE(pending.printed.find("the text keeps more than 64 values pending at once"), std::string::npos) << pending.printed;
  // The sum is a single number, but the range inside it needs 70000 elements, so intermediate
  // values count against the limit.
  Call range = callComputeFunction("u=[1]", "sum(1:70000)");
  EXPECT_NE(range.printed.find("the values need more than the 65536 elements the evaluator holds"), std::string::npos)
      << range.printed;
  // 4096 elements is the largest assignment accepted; one more is refused before the expression
  // matters.
  EXPECT_EQ(callComputeFunction(ones(4096), "sum(u)").values, std::vector<double>{4096});
  Call many = callComputeFunction(ones(4097), "sum(u)");
  EXPECT_NE(many.printed.find("the assignment gives u more elements than the evaluator holds"), std::string::npos);
}

TEST(ComputeFunction, CompilesEachTextOnceAndKeepsAFewHundred) {
  // The counter runs on across tests, so only differences from this start mean anything. The texts
  // below must not be ones that an earlier test has already had compiled, or the counts fall
  // short.
  long before = ComputeFunctionCompilations();
  for (const char* assignment : {"u=[1 2]", "u=[3 4]", "u=[5 6 7]"})
    EXPECT_EQ(callComputeFunction(assignment, "max(u) - min(u) + 0.125").status, 0);
  EXPECT_EQ(ComputeFunctionCompilations(), before + 1) << "one text, three calls";
  callComputeFunction("u=[1]", "ln(u)");
  callComputeFunction("u=[1]", "ln(u)");
  EXPECT_EQ(ComputeFunctionCompilations(), before + 2) << "a refused text is kept refused";
  // 300 different texts, each compiled once: with the two before them that makes 302.
  for (int k = 0; k < 300; ++k) callComputeFunction("u=[1]", "u + " + std::to_string(k));
  long afterMany = ComputeFunctionCompilations();
  EXPECT_EQ(afterMany, before + 302);
  // The last text of the loop comes back with 1 + 299 = 300 and no new compilation. Whether the
  // oldest texts are still kept is not checked.
  EXPECT_EQ(callComputeFunction("u=[1]", "u + 299").values, std::vector<double>{300});
  EXPECT_EQ(ComputeFunctionCompilations(), afterMany) << "the latest texts are still kept";
}

/* Allocations made by `work`. */
template <typename Work>
long allocationsOf(Work work) {
  // The count is reset before the flag goes up, and the flag comes down before the result is read,
  // so only what `work` itself allocates is counted. `work` should hold no test macros, since
  // their messages may allocate.
  countedAllocations = 0;
  countingAllocations = true;
  work();
  countingAllocations = false;
  return countedAllocations;
}

TEST(ComputeFunction, EvaluatesACompiledTextWithoutAllocating) {
  if (!CanCountAllocations) GTEST_SKIP() << "the sanitizers own the allocator in this build";
  // Made before the counting starts and shared by all the texts, so the evaluation gets its
  // working room from the caller.
  static ExpressionWorkspace workspace;
  const double u[] = {0.2, 0.7, 0.5, 0.9, 0.1};
  for (const char* text : {"min(u)", "max(u(1) * u(2), min(u(3:end)))", "sum(u.^2) / numel(u)", "u(u > 0.4)'",
                           "[u(2) -u(1) mod(u(3), 0.3)]", "u(1) > 0.1 && u(2) < 0.5 || ~u(3)", "mean"}) {
    // Compiling stays outside the measurement; only running the finished program has to do without
    // the heap.
    Program program;
    ExpressionFault fault{};
    ASSERT_TRUE(CompileExpression(text, program, fault)) << text << ": " << fault.text;
    ExpressionValue result{};
    bool ran = false;
    // `ran` is set inside the measured work but checked after it, so the check adds nothing to the
    // count.
    EXPECT_EQ(allocationsOf([&] { ran = RunProgram(program, u, 5, workspace, result, fault); }), 0) << text;
    EXPECT_TRUE(ran) << text;
  }
  /* through mexCallMATLAB, once compiled: the result array alone, as mxCreateDoubleMatrix makes it */
  RegisterComputeFunction();
  mxArray* arguments[2] = {mxCreateString("u=[0.200000 0.700000 0.500000 0.900000 0.100000]"),
                           mxCreateString("max(u(1) * u(2), min(u(3:end)))")};
  mxArray* result = nullptr;
  // This first call leaves the text compiled, so the measured call below only has to find it. The
  // argument strings are made beforehand for the same reason.
  ASSERT_EQ(mexCallMATLAB(1, &result, 2, arguments, "ComputeFunction"), 0);
  mxDestroyArray(result);
  // What one 1x1 array costs is measured rather than written down, so the test holds however many
  // blocks the platform uses for an array.
  long resultArray = allocationsOf([] { mxDestroyArray(mxCreateDoubleMatrix(1, 1, mxREAL)); });
  // If the replaced allocator were not in use, the counts would all be 0 and the checks would pass
  // without testing anything.
  EXPECT_GT(resultArray, 0) << "the count sees the platform's allocations";
  // Equal counts mean that reading the assignment, finding the compiled text and evaluating it add
  // no allocation to that of the result array.
  EXPECT_EQ(allocationsOf([&] {
              mexCallMATLAB(1, &result, 2, arguments, "ComputeFunction");
              mxDestroyArray(result);
            }),
            resultArray);
  for (mxArray* argument : arguments) mxDestroyArray(argument);
}

} // namespace
