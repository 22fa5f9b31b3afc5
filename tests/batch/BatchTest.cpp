// Many inputs at once and the rules that can fire: every output, every row without output
// and every aggregate the same to the bit as one evaluation of the whole rule base at a time,
// under every instruction set this processor runs, on one thread and on several, over inputs
// that include the terms' corners, signed zeros, NaN and the infinities.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "Batch.h"
#include "Controller.h"
#include "DialogValues.h"
#include "TestSupport.h"

namespace {

const double Inf = std::numeric_limits<double>::infinity();
const double NaN = std::numeric_limits<double>::quiet_NaN();

/* A started controller released with the object. */
struct OpenedController {
  TabReference* table = nullptr;
  // Starts closed, so the destructor has a defined controller to release even when opening failed
  // or did not run.
  Controller controller = ClosedController(MamdaniController);
  bool ready = false;
  std::string message;
  OpenedController() = default;
  // The destructor releases the table and the controller, so a copy would release both a second
  // time.
  OpenedController(const OpenedController&) = delete;
  ~OpenedController() { ReleaseController(table, controller); }
};

/* What a test controller is made of: partition texts, a rule text, a defuzzification text. */
struct ControllerTexts {
  ControllerKind kind;
  std::vector<std::string> partitions;
  std::string rules, defuzzification;
};

// Opens a controller from in-memory texts and starts it. The source pointers refer into `texts`
// and the local vector, so both must stay alive through the two calls. StartController runs just
// when OpenController returns ControllerOpened. The result goes to `ready`, and the recorder's
// last message is kept for the caller's assertion text.
void openTexts(const ControllerTexts& texts, const ControllerSettings& settings, OpenedController& opened) {
  RecordingReporter recorder("Test");
  std::vector<const char*> partitions;
  for (const std::string& text : texts.partitions) partitions.push_back(text.c_str());
  ControllerSources sources{.fromTexts = true, .partitionTexts = partitions.data(),
                            .partitionTextCount = int(partitions.size()), .rules = texts.rules.c_str(),
                            .defuzzification = texts.defuzzification.c_str()};
  // The sources carry no kind, so the controller has to get it here, before OpenController sees
  // it.
  opened.controller = ClosedController(texts.kind);
  opened.ready = OpenController(opened.controller, sources, recorder.reporter) == ControllerOpened &&
                 StartController(opened.controller, opened.table, settings, recorder.reporter);
  opened.message = recorder.last();
}

// Opens a controller from a folder through the same entry the blocks use, which opens and starts
// in one call. The values are positional, so their order must match the kind.
void openExample(ControllerKind kind, const std::vector<DialogValue>& values, const char* folder,
                 OpenedController& opened) {
  RecordingReporter recorder(kind == MamdaniController ? "ChainSet" : "ChainVal");
  std::string path = SourcePath(folder);
  opened.ready = OpenBlockController(kind, values.data(), int(values.size()), path.c_str(), opened.table,
                                     opened.controller, recorder.reporter);
  opened.message = recorder.last();
}

/* n overlapping trapezoids over [low, high], the outer two shoulders, named <prefix>0... */
std::string gridPartition(const std::string& prefix, double low, double high, int n) {
  // Needs n of at least 2, since the spacing divides by n - 1. Five terms over [-10, 10] have a
  // spacing of 5: term 2 is -5 -1 1 5, term 0 is -10 -10 -9 -5 and term 4 is 5 9 10 10. Term i
  // ends where term i + 2 begins, so at most two terms are active at a point; the bound of 16
  // visited rules below rests on this.
  std::string text = std::to_string(n) + "\n";
  double spacing = (high - low) / (n - 1);
  for (int i = 0; i < n; ++i) {
    double centre = low + spacing * i;
    double a = i == 0 ? low : centre - spacing, b = i == 0 ? low : centre - 0.2 * spacing;
    double c = i == n - 1 ? high : centre + 0.2 * spacing, d = i == n - 1 ? high : centre + spacing;
    char line[160];
    // Seventeen significant digits bring back the same double when the text is read, so the parsed
    // corners are the computed ones.
    std::snprintf(line, sizeof line, "%s%d %.17g %.17g %.17g %.17g\n", prefix.c_str(), i, a, b, c, d);
    text += line;
  }
  return text;
}

/* A full grid of rules over `inputs` inputs of `terms` terms: the bench's controllers. Each
 * rule's conclusion and weight (Mamdani) or number (Sugeno) come from its terms' sum; with
 * `wildcards`, every seventh rule leaves its first premise out and every eleventh is given twice. */
ControllerTexts gridController(ControllerKind kind, int inputs, int terms, int symbols, bool weighted,
                               bool wildcards = false) {
  // Writes one rule for each combination of terms, terms to the power of inputs in all: 4 inputs
  // of 7 terms give 2401. `index` holds the current combination and counts up like an odometer
  // with input 0 turning fastest. `symbols` and `weighted` have no effect on a Sugeno controller.
  ControllerTexts texts{kind, {}, "", ""};
  for (int j = 0; j < inputs; ++j) texts.partitions.push_back(gridPartition("in" + std::to_string(j) + "t", -10, 10, terms));
  texts.rules = kind == MamdaniController ? std::to_string(inputs) + " " + std::to_string(symbols) + "\n"
                                          : std::to_string(inputs) + "\n";
  std::vector<int> index(size_t(inputs), 0);
  // The greatest sum of term indices, reached by the last rule: 4 inputs of 7 terms give 24. It
  // scales the sums to conclusions below, so `terms` must be at least 2 to avoid a division by
  // zero.
  int largest = inputs * (terms - 1);
  for (int rule = 0;; ++rule) {
    int sum = 0;
    std::string line;
    for (int j = 0; j < inputs; ++j) {
      sum += index[size_t(j)];
      // Rules 3, 10, 17 and so on get the wildcard. Such a rule stays active whichever term of
      // input 0 holds, so it overlaps the rules that name one.
      bool left = wildcards && j == 0 && rule % 7 == 3;
      line += left ? "* " : "in" + std::to_string(j) + "t" + std::to_string(index[size_t(j)]) + " ";
    }
    char conclusion[64];
    if (kind == MamdaniController) {
      // Integer scaling of the sum to the nearest symbol, halves going up. With 2 inputs, 5 terms
      // and 5 symbols, largest is 8: sum 0 gives 0, sum 3 gives (12 + 4) / 8 = 2 and sum 8 gives
      // (32 + 4) / 8 = 4, so the index stays within the output's symbols.
      int symbol = (sum * (symbols - 1) + largest / 2) / largest;
      // Weights cycle through 0, 0.25, 0.5, 0.75 and 1, so a weighted grid also holds rules of
      // weight zero and stays within [0, 1].
      if (weighted) std::snprintf(conclusion, sizeof conclusion, "out%d %.17g", symbol, double(rule % 5) / 4.0);
      else std::snprintf(conclusion, sizeof conclusion, "out%d", symbol);
    } else {
      // The last summand separates rules of equal sum: for 2 inputs of 5 terms, indices (1, 0)
      // give -31 and (0, 1) give -31.25. A mix-up of two such rules therefore shows in the output.
      std::snprintf(conclusion, sizeof conclusion, "%.17g", -50.0 + 150.0 * sum / largest + 0.25 * index[0]);
    }
    line += std::string(conclusion) + "\n";
    texts.rules += line;
    // The line is repeated as it stands, wildcard and weight included, so the rule base holds two
    // identical rules, which both count as rules.
    if (wildcards && rule % 11 == 5) texts.rules += line;
    // Advances the odometer: an index that reaches `terms` returns to 0 and carries into the next
    // input, so with 4 terms (3, 0) becomes (0, 1).
    int j = 0;
    while (j < inputs && ++index[size_t(j)] == terms) index[size_t(j++)] = 0;
    // A carry out of the last input means that every combination has been written once.
    if (j == inputs) break;
  }
  // The partition's names out0, out1 and so on are the ones the rules conclude with, so both must
  // use the same number of symbols.
  if (kind == MamdaniController) texts.defuzzification = gridPartition("out", 0, 100, symbols);
  return texts;
}

ControllerSettings mamdaniSettings(int aggregation, int weighting, int conjunction, int method, double points) {
  return ControllerSettings{aggregation, weighting, conjunction, double(method), points};
}

/* Input rows: each value a corner of the input's terms (a, b, c, d, their neighbours), a
 * special value (signed zeros, NaN, the infinities, a huge value) or a draw across the
 * terms' span, mixed by a fixed seed. */
std::vector<double> mixedInputs(const Controller& controller, int rows, unsigned seed) {
  // The standard fixes this generator's sequence, and the draws below take remainders instead of a
  // library distribution, whose results may differ between implementations. A failing row can thus
  // be reproduced from the seed and the same partitions.
  std::mt19937_64 random(seed);
  std::vector<double> inputs;
  for (int r = 0; r < rows; ++r)
    for (int j = 0; j < controller.inputCount; ++j) {
      const Partition& partition = controller.partitions[j];
      const LinguisticTerm& term = partition.terms[random() % size_t(partition.termCount)];
      // The neighbours lie just outside the term at a and d and just inside the plateau at b and
      // c, where a comparison that is strict on one path and not on the other would show.
      const double corners[] = {term.a, term.b, term.c, term.d, std::nextafter(term.a, -Inf), std::nextafter(term.b, Inf),
                                std::nextafter(term.c, -Inf), std::nextafter(term.d, Inf)};
      const double specials[] = {0.0, -0.0, NaN, Inf, -Inf, 1e300, -1e300};
      double low = partition.terms[0].a, high = partition.terms[partition.termCount - 1].d;
      // An infinite end would turn the width and the draws into infinities or NaN, so such a
      // partition is sampled over [-20, 20].
      if (!std::isfinite(low) || !std::isfinite(high)) low = -20, high = 20;
      double value;
      // Two draws in eight take a corner, one a special value and five a point of the span. The
      // span is widened by 1 on either side, so terms over [-10, 10] also get inputs outside them,
      // from -11 to just under 11.
      switch (random() % 8) {
        case 0: case 1: value = corners[random() % 8]; break;
        case 2: value = specials[random() % 7]; break;
        default: value = low - 1 + (high - low + 2) * double(random() % 1000003) / 1000003.0;
      }
      inputs.push_back(value);
    }
  return inputs;
}

// Compares representations instead of values: 0.0 and -0.0 differ here, and a NaN matches a NaN of
// the same bits, where == would say the opposite in both cases.
bool sameBits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

/* One row's reference: EvaluateController, its output where it leaves one, and whether it has one. */
struct Reference {
  // Holds one entry a row, in step with `failed`; a row whose evaluation writes nothing keeps
  // Untouched.
  std::vector<double> outputs;
  std::vector<unsigned char> failed;
};

// Reference and batch outputs both start from this value, so a path that writes to a row the other
// leaves alone shows up as a difference.
const double Untouched = 123.456; /* what a Sugeno row without output keeps */

// Calls EvaluateController row by row. The row count is the input length divided by the
// controller's input count, which must therefore not be zero.
Reference evaluateOneByOne(Controller& controller, const std::vector<double>& inputs) {
  RecordingReporter recorder("Test");
  size_t width = size_t(controller.inputCount), rows = inputs.size() / width;
  Reference reference{std::vector<double>(rows, Untouched), std::vector<unsigned char>(rows, 0)};
  for (size_t r = 0; r < rows; ++r)
    reference.failed[r] = !EvaluateController(controller, &inputs[r * width], &reference.outputs[r], recorder.reporter);
  return reference;
}

/* The instruction sets this processor runs, scalar first. */
std::vector<BatchInstructions> runnableSets() {
  std::vector<BatchInstructions> sets;
  // Counts through the enumeration, which relies on its values being consecutive and ordered so
  // that a processor runs each set up to the detected one.
  for (int s = ScalarInstructions; s <= DetectBatchInstructions(); ++s) sets.push_back(BatchInstructions(s));
  return sets;
}

/* Batches of the inputs under every runnable set, on one thread and on four, against the
 * reference: the same bits, the same rows without output; `expectLanes` when the vector
 * evaluation should cover the controller. */
void expectBatchMatches(Controller& controller, const std::vector<double>& inputs, bool expectLanes,
                        const std::string& what) {
  // The reference is computed once and serves every combination of instruction set and thread
  // count.
  Reference reference = evaluateOneByOne(controller, inputs);
  size_t rows = reference.outputs.size();
  for (BatchInstructions set : runnableSets())
    for (int threads : {1, 4}) {
      BatchEvaluator* evaluator = OpenBatchEvaluator(controller, BatchOptions{threads, set});
      // A fatal assertion in a helper leaves just the helper; the calling test goes on with its
      // next controller.
      ASSERT_NE(evaluator, nullptr);
      std::string where = what + " with " + NameBatchInstructions(set) + " on " + std::to_string(threads) + " threads";
      BatchInstructions used = BatchInstructionsOf(*evaluator);
      // Checks which set the evaluator settled on, since a silent fall back to scalar code would
      // still give the right bits and pass the comparison below.
      EXPECT_EQ(used, expectLanes ? set : ScalarInstructions) << where;
      std::vector<double> outputs(rows, Untouched);
      // The reference holds 0 or 1 for each row, so a mark still at 7 reveals a row the batch did
      // not mark.
      std::vector<unsigned char> marks(rows, 7);
      BatchOutcome outcome = EvaluateBatch(*evaluator, inputs.data(), rows, outputs.data(), BatchNoOutput{nullptr, marks.data()});
      // `first` stays at the row count when each row has an output, and the outcome is expected to
      // report the same.
      size_t failures = 0, first = rows;
      for (size_t r = 0; r < rows; ++r) {
        // Stops at the first difference to keep the log short. The counts then cover just the rows
        // before it, so the two checks on the outcome may fail as well; the row's message is the
        // one to read first.
        if (!sameBits(outputs[r], reference.outputs[r]) || marks[r] != reference.failed[r]) {
          ADD_FAILURE() << where << ": row " << r << " gives " << outputs[r] << " (no output " << int(marks[r])
                        << "), one by one " << reference.outputs[r] << " (" << int(reference.failed[r]) << ")";
          break;
        }
        // The increment after the test counts each failed row but records the first alone:
        // failures at rows 4 and 9 leave a count of 2 and `first` at 4.
        if (reference.failed[r] && failures++ == 0) first = r;
      }
      EXPECT_EQ(outcome.failedRows, failures) << where;
      EXPECT_EQ(outcome.firstFailed, first) << where;
      CloseBatchEvaluator(evaluator);
    }
}

/* The examples' controllers, as their models' blocks open them. */
DialogValue text(const char* value) { return DialogValue{value, 0.0}; }
DialogValue number(double value) { return DialogValue{nullptr, value}; }

TEST(Batch, TheExamplesControllersGiveTheirOneByOneBitsUnderEveryInstructionSet) {
  struct Example {
    const char* folder;
    ControllerKind kind;
    std::vector<DialogValue> values;
  };
  // The Mamdani values run in order: input partitions, rules, three operator numbers, output
  // partition, method and points. A Sugeno block stops after the rules.
  const Example examples[] = {
      {"examples/mamdani", MamdaniController,
       {text("error.txt rate.txt"), text("rules.txt"), number(-1), number(1), number(1), text("valve.txt"), number(5), number(101)}},
      {"examples/tank", MamdaniController,
       {text("error.txt change.txt"), text("rules.txt"), number(-1), number(1), number(1), text("move.txt"), number(5), number(241)}},
      {"examples/sugeno", SugenoController, {text("error.txt rate.txt"), text("rules.txt")}},
      {"examples/tank-sugeno", SugenoController, {text("error.txt change.txt"), text("rules.txt")}},
  };
  for (const Example& example : examples) {
    // Declared inside the loop, so each controller is released before the next opens, also when an
    // assertion leaves the test.
    OpenedController opened;
    openExample(example.kind, example.values, example.folder, opened);
    ASSERT_TRUE(opened.ready) << example.folder << ": " << opened.message;
    expectBatchMatches(opened.controller, mixedInputs(opened.controller, 3000, 17), true, example.folder);
  }
}

TEST(Batch, EveryOperatorAndMethodGivesTheOneByOneBits) {
  // Sixteen grid rules, of which 3 and 10 have a wildcard, and rule 5 twice: 17 rules with weights
  // from 0 to 1. The loops below run them under 3 x 3 x 3 operator choices and 6 methods, 162
  // controllers in all.
  ControllerTexts texts = gridController(MamdaniController, 2, 4, 3, true, true);
  for (int aggregation : {-1, -2, -3})
    for (int weighting : {1, 2, 3})
      for (int conjunction : {1, 2, 3})
        for (int method = 0; method <= 5; ++method) {
          OpenedController opened;
          openTexts(texts, mamdaniSettings(aggregation, weighting, conjunction, method, 51), opened);
          ASSERT_TRUE(opened.ready) << opened.message;
          std::string what = "operators " + std::to_string(aggregation) + " " + std::to_string(weighting) + " " +
                             std::to_string(conjunction) + ", method " + std::to_string(method);
          // The seed depends on the method alone, so all operator choices of one method see the
          // same rows.
          expectBatchMatches(opened.controller, mixedInputs(opened.controller, 600, unsigned(method + 7)), true, what);
        }
}

TEST(Batch, TheBenchControllersAndTheirEdgesGiveTheOneByOneBits) {
  struct Case {
    const char* what;
    ControllerTexts texts;
    ControllerSettings settings;
  };
  ControllerTexts infinite = gridController(MamdaniController, 2, 5, 5, false);
  infinite.partitions[1] = "3\nlow -inf -8 -5 0\nmid -5 0 0 5\nhigh 0 5 8 inf\n"; /* NaN grades at the infinities */
  // Replacing the second partition removes the names in1t0 to in1t4, so the rules are written
  // anew: 5 terms by 3 terms, 15 rules.
  infinite.rules = "2 5\n";
  for (int t = 0; t < 5; ++t)
    for (const char* term : {"low", "mid", "high"})
      infinite.rules += "in0t" + std::to_string(t) + " " + term + " out" + std::to_string(t) + "\n";
  ControllerTexts heavy = gridController(MamdaniController, 2, 5, 5, false);
  heavy.rules = "2 2\nin0t0 in1t0 out0 1.9\nin0t4 * out1 -0.5\n* in1t2 out0 inf\n"; /* weights outside [0, 1] */
  // Two output symbols to match the "2 2" header of the replaced rules; their supports overlap
  // between 20 and 40.
  heavy.defuzzification = "2\nout0 0 0 10 40\nout1 20 60 60 100\n";
  ControllerTexts sugenoInfinite = gridController(SugenoController, 2, 3, 0, false);
  sugenoInfinite.rules = "2\nin0t0 in1t0 inf\nin0t1 * 5\nin0t2 in1t2 -7\n";
  const Case cases[] = {
      {"the 2 x 5 bench controller, centre of gravity on 101 points", gridController(MamdaniController, 2, 5, 5, false),
       mamdaniSettings(-1, 1, 1, 5, 101)},
      {"the 4 x 7 bench controller", gridController(MamdaniController, 4, 7, 7, false), mamdaniSettings(-1, 1, 1, 5, 101)},
      {"the 2 x 5 Sugeno bench controller", gridController(SugenoController, 2, 5, 0, false), ControllerSettings{}},
      {"terms reaching the infinities", infinite, mamdaniSettings(-2, 2, 1, 5, 101)},
      {"weights outside [0, 1] under the bounded difference", heavy, mamdaniSettings(-3, 3, 2, 5, 31)},
      {"weights outside [0, 1] under the product", heavy, mamdaniSettings(-2, 2, 3, 1, 31)},
      {"an infinite Sugeno conclusion", sugenoInfinite, ControllerSettings{}},
  };
  for (const Case& c : cases) {
    OpenedController opened;
    openTexts(c.texts, c.settings, opened);
    ASSERT_TRUE(opened.ready) << c.what << ": " << opened.message;
    // Vector evaluation is expected for each of these cases, including infinite weights, infinite
    // conclusions and NaN grades.
    expectBatchMatches(opened.controller, mixedInputs(opened.controller, 5000, 3), true, c.what);
  }
}

TEST(Batch, ABatchCutIntoBlocksKeepsEveryRowAndFillsRowsWithoutOutput) {
  OpenedController opened;
  ControllerTexts texts = gridController(SugenoController, 2, 5, 0, false);
  // Both inputs of a row are equal and run from -10 to 10. Term 0 ends at -5 and term 4 begins at
  // 5, so about half the rows, in one stretch in the middle, have no active rule.
  texts.rules = "2\nin0t0 in1t0 1\nin0t4 in1t4 2\n"; /* no rule active in the middle */
  openTexts(texts, ControllerSettings{}, opened);
  ASSERT_TRUE(opened.ready) << opened.message;
  std::vector<double> inputs;
  for (int r = 0; r < 20011; ++r) inputs.insert(inputs.end(), {-10.0 + 20.0 * r / 20010, -10.0 + 20.0 * r / 20010});
  // Asks for this set whatever the processor runs and leaves the one actually used unchecked; the
  // bits must agree either way.
  BatchEvaluator* evaluator = OpenBatchEvaluator(opened.controller, BatchOptions{8, Avx512Instructions});
  ASSERT_NE(evaluator, nullptr);
  // 5.0 is neither a conclusion of the rules nor the fill value, so a row the batch skips fails
  // the comparison below.
  std::vector<double> outputs(20011, 5.0);
  const double fill = NaN;
  // Passes a fill value and no marks, the reverse of expectBatchMatches, so the NaN is what tells
  // a row without output.
  BatchOutcome outcome = EvaluateBatch(*evaluator, inputs.data(), outputs.size(), outputs.data(), BatchNoOutput{&fill, nullptr});
  Reference reference = evaluateOneByOne(opened.controller, inputs);
  size_t failed = 0;
  for (size_t r = 0; r < outputs.size(); ++r) {
    failed += reference.failed[r];
    // A failed row holds Untouched in the reference and the fill in the batch, so it is tested for
    // NaN instead of being compared.
    ASSERT_TRUE(reference.failed[r] ? std::isnan(outputs[r]) : sameBits(outputs[r], reference.outputs[r])) << "row " << r;
  }
  // Makes sure the input did reach rows without output; otherwise the fill would go untested.
  EXPECT_GT(failed, 0u);
  EXPECT_EQ(outcome.failedRows, failed);
  EXPECT_EQ(CountBatchThreads(*evaluator), 8);
  CloseBatchEvaluator(evaluator);
}

/* ---- the rules that can fire ---- */

int countChosen(const Controller& controller) {
  // Adds up the set bits of the choice, one bit a rule. The choice belongs to the controller's
  // latest evaluation, so it must be read before the next one.
  int count = 0;
  for (int w = 0; w < controller.ruleIndex.wordCount; ++w) count += __builtin_popcountll(controller.ruleChoice[w]);
  return count;
}

TEST(RuleIndex, A4x7ControllerVisitsAtMost16OfIts2401RulesWithTheFullScansBits) {
  OpenedController indexed, scanned;
  ControllerTexts texts = gridController(MamdaniController, 4, 7, 7, false);
  openTexts(texts, mamdaniSettings(-1, 1, 1, 5, 101), indexed);
  openTexts(texts, mamdaniSettings(-1, 1, 1, 5, 101), scanned);
  ASSERT_TRUE(indexed.ready && scanned.ready) << indexed.message;
  ASSERT_EQ(indexed.controller.ruleIndex.ruleCount, 2401);
  // Without its index this controller scans all rules, while everything else about the two stays
  // equal. It has to happen after the start and before the first evaluation.
  ReleaseRuleIndex(scanned.controller.ruleIndex);
  RecordingReporter recorder("Test");
  std::vector<double> inputs = mixedInputs(indexed.controller, 4000, 5);
  int most = 0;
  for (size_t r = 0; r < 4000; ++r) {
    // Both start at 0, so a row where neither evaluation writes an output still compares equal.
    double ours = 0, full = 0;
    bool computed = EvaluateController(indexed.controller, &inputs[r * 4], &ours, recorder.reporter);
    EXPECT_EQ(computed, EvaluateController(scanned.controller, &inputs[r * 4], &full, recorder.reporter));
    ASSERT_TRUE(sameBits(ours, full)) << "row " << r << ": " << ours << " against " << full;
    // Compares the aggregate of each of the 7 output symbols too, since defuzzification could hide
    // a difference between them.
    for (int c = 0; c < 7; ++c)
      ASSERT_TRUE(sameBits(indexed.controller.mamdani.aggregateValues[c], scanned.controller.mamdani.aggregateValues[c]));
    most = std::max(most, countChosen(indexed.controller));
  }
  // Two active terms on each of 4 inputs combine to 2 x 2 x 2 x 2 = 16 rules.
  EXPECT_LE(most, 16) << "two active terms an input at most";
  std::vector<double> strengths(2401);
  // Lists the strengths of the last row evaluated, which is also the row countChosen refers to
  // below.
  ListFiringStrengths(indexed.controller, strengths.data());
  int firing = 0;
  for (double s : strengths) firing += s != 0.0;
  // A bound and not an equality, since a chosen rule may still have strength zero, while a value
  // left over in a skipped rule could push the count above it.
  EXPECT_LE(firing, countChosen(indexed.controller)) << "a skipped rule reads 0";
}

TEST(RuleIndex, TheFullScanStaysWhereSkippingIsNotExact) {
  struct Row {
    const char* what;
    ControllerTexts texts;
    bool indexed;
  };
  ControllerTexts weighted = gridController(MamdaniController, 2, 3, 2, true);
  ControllerTexts heavy = weighted;
  // One rule is appended to an otherwise indexable base, so this row shows that a single weight
  // out of range is enough to give up the index.
  heavy.rules += "in0t0 in1t0 out0 1.5\n";
  ControllerTexts negative = weighted;
  negative.rules += "in0t0 in1t0 out0 -0.25\n";
  ControllerTexts notANumber = weighted;
  notANumber.rules += "in0t0 in1t0 out0 nan\n";
  ControllerTexts sugeno = gridController(SugenoController, 2, 3, 0, false);
  ControllerTexts sugenoInfinite = sugeno;
  // Zero times infinity is NaN, so a rule of strength zero cannot be assumed to add nothing when
  // its conclusion is infinite.
  sugenoInfinite.rules = "2\nin0t0 in1t0 1\nin0t1 in1t1 -inf\n";
  const Row rows[] = {
      {"weights in [0, 1]", weighted, true},     {"a weight above 1", heavy, false},
      {"a negative weight", negative, false},    {"a NaN weight, which counts as 1", notANumber, true},
      {"finite conclusions", sugeno, true},      {"an infinite conclusion", sugenoInfinite, false},
  };
  for (const Row& row : rows) {
    OpenedController opened;
    openTexts(row.texts, mamdaniSettings(-1, 3, 1, 5, 101), opened);
    ASSERT_TRUE(opened.ready) << row.what << ": " << opened.message;
    // A rule count of zero in the index stands for no index built.
    EXPECT_EQ(opened.controller.ruleIndex.ruleCount > 0, row.indexed) << row.what;
  }
  /* NaN grades: terms that reach an infinity grade it NaN, and every rule is visited */
  ControllerTexts infinite = gridController(SugenoController, 1, 3, 0, false);
  infinite.partitions[0] = "2\nlow -inf -10 -5 0\nhigh -5 0 5 10\n";
  infinite.rules = "1\nlow 1\nhigh 2\n";
  OpenedController opened;
  openTexts(infinite, ControllerSettings{}, opened);
  ASSERT_TRUE(opened.ready) << opened.message;
  RecordingReporter recorder("Test");
  double output = 0;
  // Lies on the rising edge of `low`, from -inf to -10, where (x - a) / (b - a) becomes infinity
  // over infinity, hence NaN.
  const double input = -12;
  // The result is ignored; the call is needed for the grades it leaves in the controller, which
  // both checks below read.
  EvaluateController(opened.controller, &input, &output, recorder.reporter);
  EXPECT_TRUE(std::isnan(opened.controller.partitions[0].grades[0]));
  // The conclusions 1 and 2 are finite, so unlike in the table above the obstacle is in the
  // grades: whether rules may be skipped has to be asked again for each evaluation.
  EXPECT_FALSE(MayChooseRules(opened.controller.ruleIndex, opened.controller.gradeRows));
}

}  // namespace
