// The C code export-c writes, against the blocks it comes from: compiled for this machine,
// cross-compiled for armhf and run under qemu-arm, and compiled for a Cortex-M4; every
// example controller and every defuzzification method and operator, over term corners,
// points beyond the partitions and random points.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "DialogValues.h"
#include "InputSamples.h"
#include "ModelFile.h"
#include "Partition.h"
#include "SinglePrecision.h"
#include "TestSupport.h"

namespace {

/* One controller block: its example folder (none for the fixture below), its dialog
 * parameters after the file list, and the data files it reads. */
struct ControllerCase {
  // Shown when a test fails and used as the test's name once its hyphens are dropped, so two
  // titles must differ in more than hyphens.
  const char* title;
  const char* folder;
  const char* sfunction;
  // Separated by spaces. The number of names is the number of inputs: it decides how many source
  // blocks and lines writeModel makes.
  const char* files; /* the partition file list, parameter 1 */
  // Pasted unchanged into the JSON after the file list, so the strings in it carry their own
  // quotes.
  const char* rest;  /* the other parameters, as JSON list items */
  std::vector<std::string> data;
};

/* A fixture whose abscissae and weights are no binary fractions and whose conclusions tie
 * (at x = -0.3 "low" and the middle term are both 0.5): the maxima methods' folds then
 * round. Its middle term's name would end a C comment, start a trigraph and start a comment. */
const std::vector<std::pair<std::string, std::string>> FixtureData = {
    {"x.txt", "3\nlow -1.3 -1.3 -0.7 0.1\nmid*/?\?//* -0.7 0.1 0.1 0.9\nhigh 0.1 0.9 1.3 1.3\n"},
    {"y.txt", "2\nneg -2.2 -2.2 -0.3 0.7\npos -0.3 0.7 2.2 2.2\n"},
    {"rules.txt", "2 3\nlow * dn 0.7\nmid*/?\?//* neg zr\nmid*/?\?//* pos zr 0.3\nhigh * up 0.7\nlow pos zr 0.9\n"},
    {"shapes.txt", "3\nup 0.1 0.35 0.6 1.1\nzr -0.3 -0.1 0.1 0.3\ndn -1.1 -0.6 -0.35 -0.1\n"},
};
// Defined above Cases, whose rows copy it: namespace-scope objects in one file are initialised in
// the order they stand.
const std::vector<std::string> FixtureFiles = {"x.txt", "y.txt", "rules.txt", "shapes.txt"};

// GoogleTest finds this by argument-dependent lookup and prints the title for a parameter, where
// it would otherwise dump the struct's bytes.
void PrintTo(const ControllerCase& c, std::ostream* out) { *out << c.title; }

const std::vector<std::string> MamdaniData = {"error.txt", "rate.txt", "rules.txt", "valve.txt"};

// A row added here runs in each TEST_P below. The rows over one example folder share its data
// files and differ in their dialog parameters, so the operators and methods change while the
// partitions stay the same.
const ControllerCase Cases[] = {
    {"tank", "examples/tank", "ChainSet", "error.txt change.txt", R"("rules.txt", -1, 1, 1, "move.txt", 5, 241)",
     {"error.txt", "change.txt", "rules.txt", "move.txt"}},
    {"tank-sugeno", "examples/tank-sugeno", "ChainVal", "error.txt change.txt", R"("rules.txt")",
     {"error.txt", "change.txt", "rules.txt"}},
    {"mamdani", "examples/mamdani", "ChainSet", "error.txt rate.txt", R"("rules.txt", -1, 1, 1, "valve.txt", 5, 101)", MamdaniData},
    {"sugeno", "examples/sugeno", "ChainVal", "error.txt rate.txt", R"("rules.txt")", {"error.txt", "rate.txt", "rules.txt"}},
    {"kernel-centres", "examples/mamdani", "ChainSet", "error.txt rate.txt", R"("rules.txt", -2, 2, 2, "valve.txt", 0, 1)", MamdaniData},
    {"area-centroids", "examples/mamdani", "ChainSet", "error.txt rate.txt", R"("rules.txt", -3, 3, 3, "valve.txt", 1.7, 1)", MamdaniData},
    {"smallest-of-maxima", "examples/mamdani", "ChainSet", "error.txt rate.txt", R"("rules.txt", -1, 2, 1, "valve.txt", 2, 1)", MamdaniData},
    {"largest-of-maxima", "examples/mamdani", "ChainSet", "error.txt rate.txt", R"("rules.txt", -2, 1, 2, "valve.txt", 3, 1)", MamdaniData},
    {"mean-of-maxima", "examples/mamdani", "ChainSet", "error.txt rate.txt", R"("rules.txt", -1, 3, 1, "valve.txt", 4, 1)", MamdaniData},
    {"centre-of-gravity", "examples/mamdani", "ChainSet", "error.txt rate.txt", R"("rules.txt", -3, 2, 3, "valve.txt", 5, 37)", MamdaniData},
    {"fixture-smallest", nullptr, "ChainSet", "x.txt y.txt", R"("rules.txt", -2, 1, 2, "shapes.txt", 2, 1)", FixtureFiles},
    {"fixture-largest", nullptr, "ChainSet", "x.txt y.txt", R"("rules.txt", -1, 1, 2, "shapes.txt", 3, 1)", FixtureFiles},
    {"fixture-mean", nullptr, "ChainSet", "x.txt y.txt", R"("rules.txt", -1, 1, 1, "shapes.txt", 4, 1)", FixtureFiles},
    {"fixture-centroids", nullptr, "ChainSet", "x.txt y.txt", R"("rules.txt", -2, 2, 2, "shapes.txt", 1, 1)", FixtureFiles},
    {"fixture-gravity", nullptr, "ChainSet", "x.txt y.txt", R"("rules.txt", -3, 3, 1, "shapes.txt", 5, 53)", FixtureFiles},
};

/* Reads every line-wise output of a driver, evaluates one input vector per line. */
const char* const Driver = R"(#include <stdio.h>
#include <string.h>
#include "ctl.h"
#ifndef REAL
#define REAL double
#endif
/* Per line of input bit patterns: the status, the output's bits (0 without one), ctl_eval's bits. */
int main(void) {
    unsigned long long bits;
    REAL in[CTL_INPUT_COUNT], out, eval, strength[CTL_RULE_COUNT + 1];
    double wide;
    int j, status;
    for (;;) {
        for (j = 0; j < CTL_INPUT_COUNT; ++j) {
            if (scanf("%llx", &bits) != 1) return 0;
            memcpy(&wide, &bits, sizeof wide);
            in[j] = (REAL)wide;
        }
        out = 0;
        status = ctl_evaluate(in, &out, strength);
        eval = ctl_eval(in);
        wide = status == CTL_OK ? (double)out : 0.0;
        memcpy(&bits, &wide, sizeof bits);
        printf("%d %016llx", status, bits);
        wide = (double)eval;
        memcpy(&bits, &wide, sizeof bits);
        printf(" %016llx\n", bits);
    }
}
)";

// Contraction is off because a compiler that fuses a multiply and an add rounds once where the
// source rounds twice, which would change the last bits on targets with such an instruction. With
// -Werror, a warning in the generated code fails the test.
const char* const CFlags = "-std=c99 -pedantic -Wall -Wextra -Werror -ffp-contract=off";

// A file that cannot be opened reads as an empty text. Callers notice through the count of
// outcomes or through a text they search for.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/* Runs a shell command line; its exit status. */
int shell(const std::string& command) {
  // std::system returns a wait status and not the exit code. A command ended by a signal has no
  // exit code and gives -1 here, which cannot pass for the 0 the tests expect.
  int status = std::system(command.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Comparing bits is stricter than comparing doubles: 0.0 and -0.0 differ, and a NaN can equal
// itself. The copy through memcpy avoids reading a double through a pointer of another type.
uint64_t bitsOf(double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, sizeof bits);
  return bits;
}

/* The controller's data files copied into a folder of their own, with a model that feeds
 * the block from one source per input. */
struct ControllerFolder : TempDir {
  const ControllerCase& c;
  explicit ControllerFolder(const ControllerCase& c) : c(c) {
    if (c.folder == nullptr)
      for (const auto& [name, text] : FixtureData) write(name, text);
    else
      for (const std::string& name : c.data) write(name, slurp(SourcePath(std::string(c.folder) + "/" + name)));
    // A first model without input vectors, so that the block can be exported before any samples
    // exist. It has one step and feeds 0 to each input.
    writeModel({});
  }

  /* model.json: the block fed with `inputs`, one step per input vector. */
  void writeModel(const std::vector<std::vector<double>>& inputs) const {
    size_t inputCount = partitionFiles().size();
    std::string blocks, lines;
    for (size_t j = 0; j < inputCount; ++j) {
      std::string values;
      char number[40];
      for (const auto& in : inputs) {
        // Seventeen significant digits bring a finite double back to the same bits when the host
        // reads it, which the comparison with the generated code depends on.
        std::snprintf(number, sizeof number, "%.17g", in[j]);
        values += (values.empty() ? "" : ", ") + std::string(number);
      }
      // The vectors are turned over here: source j lists element j of each vector, one value per
      // step. For inputs {1, 2} and {3, 4}, in0 gets "1, 3" and in1 gets "2, 4". Without vectors
      // the list would be empty, so a single 0 stands in it.
      blocks += R"({"name": "in)" + std::to_string(j) + R"(", "source": [)" + (values.empty() ? "0" : values) + "]}, ";
      // Sources count from 0 and the block's ports from 1, so in0 goes to controller:1.
      lines += std::string(j ? ", " : "") + R"(["in)" + std::to_string(j) + R"(", "controller:)" + std::to_string(j + 1) + "\"]";
    }
    // The file list is the first parameter and the rest follow it: for tank-sugeno the list reads
    // ["error.txt change.txt", "rules.txt"]. Steps are at least 1, to match the single 0 given to
    // the sources when there are no vectors.
    write("model.json", R"({"steps": )" + std::to_string(std::max<size_t>(inputs.size(), 1)) + R"(, "blocks": [)" + blocks +
                            R"({"name": "controller", "sfunction": ")" + c.sfunction + R"(", "parameters": [")" + c.files +
                            "\", " + c.rest + R"(]}], "lines": [)" + lines + R"(], "record": ["controller"]})");
  }

  std::vector<std::string> partitionFiles() const {
    std::vector<std::string> names;
    std::istringstream list(c.files);
    for (std::string name; list >> name;) names.push_back(name);
    return names;
  }
};

/* The inputs and terms of a controller's partitions, all InputSamples needs. */
CodeTables partitionTables(const ControllerFolder& folder) {
  CodeTables tables;
  TabReference* table = nullptr;
  RecordingReporter reporter;
  for (const std::string& name : folder.partitionFiles()) {
    Partition partition = OpenedPartition(std::fopen(folder.file(name).c_str(), "r"));
    // The order matters: the size has to be read before InitPartition can work on the partition,
    // and the && skips that call when the size cannot be read.
    EXPECT_TRUE(ReadPartitionSize(partition, reporter.reporter) && InitPartition(table, partition, reporter.reporter));
    // The second field is where this input's terms begin in the shared list, so it is taken before
    // they are appended. In the fixture, x.txt has 3 terms and starts at 0, and y.txt has 2 and
    // starts at 3.
    tables.inputs.push_back(CodeInput{name, int(tables.inputTerms.size()), partition.termCount});
    for (int t = 0; t < partition.termCount; ++t) {
      const LinguisticTerm& term = partition.terms[t];
      tables.inputTerms.push_back(CodeTerm{term.name, term.a, term.b, term.c, term.d});
    }
    // Released only after its terms have been read into the tables, as the loop above reads them
    // from the partition.
    ReleasePartition(table, partition);
  }
  return tables;
}

/* The input vectors as the driver reads them: one line of bit patterns each. */
std::string driverInput(const std::vector<std::vector<double>>& inputs) {
  std::string text;
  char word[24];
  for (const auto& in : inputs) {
    for (double v : in) {
      // Bit patterns spare both sides any decimal rounding: 1.0 is written as 3ff0000000000000.
      // Sixteen digits, a space and the final null take 18 of the 24 characters.
      std::snprintf(word, sizeof word, "%016llx ", (unsigned long long)bitsOf(v));
      text += word;
    }
    text += "\n";
  }
  return text;
}

// One line of the driver's output. Both values are bits of a double, even from a float build,
// where the driver widens the result first. The output is 0 whenever the status is not 0, so it
// means something only together with the status.
struct Outcome {
  int status;
  uint64_t output;
  uint64_t eval;
};

std::vector<Outcome> parseOutcomes(const std::string& text) {
  std::vector<Outcome> outcomes;
  std::istringstream lines(text);
  // The status is decimal and the two patterns are hexadecimal, so the base is switched within
  // each line and put back for the next one. Reading stops at the first line that does not parse,
  // which leaves the list short.
  Outcome o;
  while (lines >> o.status >> std::hex >> o.output >> o.eval >> std::dec) outcomes.push_back(o);
  return outcomes;
}

/* Exports the block, builds the driver with `compiler`, runs it (through `runner` when
 * given) on the inputs; the outcomes, one per input. */
std::vector<Outcome> runGenerated(const ControllerFolder& folder, const std::string& code, const std::string& compiler,
                                  const std::string& runner, const std::string& inputFile, size_t expected) {
  // Named after the compiler's first word and the code's folder, such as cc-double or
  // arm-linux-gnueabihf-gcc-float, so the builds one test makes do not overwrite each other or
  // their .out files.
  std::string program = folder.file(compiler.substr(0, compiler.find(' ')) + "-" + std::filesystem::path(code).filename().string());
  // The path itself tells the precision: one containing "float" makes the driver pass floats, as
  // code exported with --float takes them, and any other leaves the driver's double.
  std::string flags = code.find("float") != std::string::npos ? " -DREAL=float" : "";
  EXPECT_EQ(shell(compiler + " -O2 " + CFlags + flags + " -I" + code + " " + folder.file("driver.c") + " " + code + "/ctl.c -o " +
                  program),
            0)
      << compiler << " " << folder.c.title;
  // The runner is joined directly to the program's path, so a runner that is not empty must end
  // with a space.
  EXPECT_EQ(shell(runner + program + " < " + inputFile + " > " + program + ".out"), 0);
  std::vector<Outcome> outcomes = parseOutcomes(slurp(program + ".out"));
  // This check does not stop the test. After a failed build or run the list may be short or empty,
  // so a caller has to assert its size before indexing it.
  EXPECT_EQ(outcomes.size(), expected) << folder.c.title;
  return outcomes;
}

HostResult exportBlock(const ControllerFolder& folder, const std::string& out, bool single) {
  // The prefix is given because the driver includes ctl.h and calls ctl_evaluate and ctl_eval,
  // while the block is named controller.
  std::vector<std::string> arguments = {"export-c", folder.file("model.json"), "controller", "--name", "ctl", "-o", out};
  if (single) arguments.push_back("--float");
  return RunHost(arguments);
}

/* The block's outputs over inputs[first .. last): a row each, the run ending on its own
 * failure when the last one gives none. */
void compareWithBlock(const ControllerFolder& folder, const std::vector<std::vector<double>>& inputs,
                      const std::vector<Outcome>& outcomes, size_t first, size_t last) {
  // Overwrites the folder's model.json, so whatever needs the earlier model has to be done first.
  // The range must hold at least one input, because last - 1 is read below.
  folder.writeModel(std::vector<std::vector<double>>(inputs.begin() + first, inputs.begin() + last));
  HostResult result = RunHost({"run", folder.file("model.json")});
  // Only the last input of a stretch may lack an output, since the host's run ends there. Its
  // status therefore decides the exit code and the message to expect. For status 0 the message is
  // empty, and searching for an empty text succeeds.
  int status = outcomes[last - 1].status;
  const char* message = status == 1   ? "The output cannot be computed - No rule is active."
                        : status == 2 ? "No sampling point lies in an active term"
                                      : "";
  EXPECT_EQ(result.exitCode, status == 0 ? 0 : 1) << folder.c.title << " at input " << last - 1 << ": " << result.err;
  EXPECT_NE(result.err.find(message), std::string::npos) << folder.c.title << ": " << result.err;
  auto csv = ParseCsv(result.out);
  // A header and one row per input, the failing last step included: a stretch of 3 inputs gives 4
  // rows.
  ASSERT_EQ(csv.size(), last - first + 1) << folder.c.title;
  size_t column = csv[0].size() - 1;
  for (size_t k = first; k < last; ++k) {
    if (outcomes[k].status != 0) continue;
    // Row 0 is the header, so input first is found in row 1. The model records only the
    // controller, whose output is read from the last column.
    uint64_t block = bitsOf(std::strtod(csv[k - first + 1][column].c_str(), nullptr));
    EXPECT_EQ(block, outcomes[k].output) << folder.c.title << " at input " << k << " (" << inputs[k][0] << ", ...)";
  }
}

/* Most inputs without an output the block is run on, each ending a run of its own. */
constexpr size_t NoOutputChecks = 40;

/* Runs the block in stretches, each ending at an input the generated code gives no output
 * for, where the block must fail the same way: every input with an output, and inputs
 * without one spread evenly over them, at most NoOutputChecks. */
void compareAllWithBlock(const ControllerFolder& folder, const std::vector<std::vector<double>>& allInputs,
                         const std::vector<Outcome>& allOutcomes) {
  size_t none = 0;
  for (const Outcome& o : allOutcomes) none += o.status != 0;
  // Division rounded up, so that the limit holds: 100 inputs without an output give (100 + 39) /
  // 40 = 3, and keeping every third leaves 34. With none at all the quotient is 0, and the maximum
  // keeps the step at 1, as a remainder by 0 is undefined.
  size_t every = std::max<size_t>(1, (none + NoOutputChecks - 1) / NoOutputChecks), seen = 0;
  std::vector<std::vector<double>> inputs;
  std::vector<Outcome> outcomes;
  // The counter moves only on inputs without an output, because the || skips it for the others.
  // The sampling thus runs over the failures alone, and no input with an output is dropped.
  for (size_t k = 0; k < allInputs.size(); ++k)
    if (allOutcomes[k].status == 0 || seen++ % every == 0) {
      inputs.push_back(allInputs[k]);
      outcomes.push_back(allOutcomes[k]);
    }
  // Statuses 0, 0, 1, 0 give the stretches [0, 3) and [3, 4). An input without an output that
  // directly follows another forms a stretch of its own, so each pass takes at least one input.
  for (size_t first = 0; first < inputs.size();) {
    size_t last = first;
    while (last < inputs.size() && outcomes[last].status == 0) ++last;
    if (last < inputs.size()) ++last; /* the stretch ends with the input of no output */
    compareWithBlock(folder, inputs, outcomes, first, last);
    first = last;
  }
}

// The sizes are compared first, so a build that failed and gave no outcomes counts as a difference
// and is not indexed.
bool sameOutcomes(const std::vector<Outcome>& a, const std::vector<Outcome>& b) {
  if (a.size() != b.size()) return false;
  for (size_t k = 0; k < a.size(); ++k)
    if (a[k].status != b[k].status || a[k].output != b[k].output || a[k].eval != b[k].eval) return false;
  return true;
}

/* ctl_eval gives the output, or a NaN when there is none. */
void expectEvalAgrees(const std::vector<Outcome>& outcomes) {
  for (const Outcome& o : outcomes) {
    double eval;
    std::memcpy(&eval, &o.eval, sizeof eval);
    // Compared as bits, so ctl_eval must return the very value ctl_evaluate stored, including the
    // sign of a zero.
    if (o.status == 0) EXPECT_EQ(o.eval, o.output);
    else EXPECT_TRUE(std::isnan(eval));
  }
}

// Holds nothing of its own. It gives the parameterised tests a fixture, and each test builds its
// own ControllerFolder from GetParam().
class ExportC : public testing::TestWithParam<ControllerCase> {};

INSTANTIATE_TEST_SUITE_P(Controllers, ExportC, testing::ValuesIn(Cases), [](const auto& info) {
  std::string name = info.param.title;
  // GoogleTest accepts only letters, digits and underscores in these names, so tank-sugeno becomes
  // tanksugeno.
  std::erase(name, '-');
  return name;
});

TEST_P(ExportC, GeneratedCodeGivesTheBlocksBitsHereAndUnderQemuArm) {
  const ControllerCase& c = GetParam();
  ControllerFolder folder(c);
  folder.write("driver.c", Driver);
  ASSERT_EQ(exportBlock(folder, folder.file("double"), false).exitCode, 0) << c.title;
  auto inputs = SampleInputs(partitionTables(folder), 3000, 2000, 7);
  std::string inputFile = folder.write("inputs.txt", driverInput(inputs));
  auto native = runGenerated(folder, folder.file("double"), "cc", "", inputFile, inputs.size());
  // The -L folder is where qemu-arm looks for the armhf loader and shared libraries, which the
  // dynamically linked program needs on a machine of another architecture.
  auto arm = runGenerated(folder, folder.file("double"), "arm-linux-gnueabihf-gcc", "qemu-arm -L /usr/arm-linux-gnueabihf ",
                          inputFile, inputs.size());
  // The ARM outcomes are compared with the native ones alone. As the native ones are then compared
  // with the block, the two checks together tie all three to the same bits.
  EXPECT_TRUE(sameOutcomes(native, arm)) << c.title;
  ASSERT_EQ(native.size(), inputs.size());
  expectEvalAgrees(native);
  // Comes last because it rewrites model.json for each stretch, while the export above needs the
  // block's model only once.
  compareAllWithBlock(folder, inputs, native);
}

/* The difference and the count of one-sided outcomes the header states. */
void readStatedPrecision(const std::string& header, double* largest, int* disagreements) {
  // The text searched for has 10 characters, hence the offset at which the number is read. The
  // results go through pointers because ASSERT_NE returns from the function, which is possible
  // only when it returns void.
  size_t at = header.find("output is ");
  ASSERT_NE(at, std::string::npos) << header;
  *largest = std::strtod(header.c_str() + at + 10, nullptr);
  at = header.find("; at ");
  ASSERT_NE(at, std::string::npos) << header;
  *disagreements = std::atoi(header.c_str() + at + 5);
}

TEST_P(ExportC, SinglePrecisionCodeStatesItsLargestDifferenceFromDouble) {
  const ControllerCase& c = GetParam();
  ControllerFolder folder(c);
  folder.write("driver.c", Driver);
  ASSERT_EQ(exportBlock(folder, folder.file("double"), false).exitCode, 0) << c.title;
  ASSERT_EQ(exportBlock(folder, folder.file("float"), true).exitCode, 0) << c.title;
  // The maximum and the count depend on which inputs are measured, so the test has to draw them
  // with these shared constants. Other counts or another seed could give other figures than the
  // header states.
  auto inputs = SampleInputs(partitionTables(folder), PrecisionCornerSamples, PrecisionRandomSamples, PrecisionSeed);
  std::string inputFile = folder.write("inputs.txt", driverInput(inputs));
  auto exact = runGenerated(folder, folder.file("double"), "cc", "", inputFile, inputs.size());
  auto single = runGenerated(folder, folder.file("float"), "cc", "", inputFile, inputs.size());
  auto arm = runGenerated(folder, folder.file("float"), "arm-linux-gnueabihf-gcc", "qemu-arm -L /usr/arm-linux-gnueabihf ",
                          inputFile, inputs.size());
  EXPECT_TRUE(sameOutcomes(single, arm)) << c.title;
  ASSERT_EQ(single.size(), exact.size());
  double largest = 0.0;
  int disagreements = 0;
  for (size_t k = 0; k < exact.size(); ++k) {
    // Only having an output or not counts. Statuses 1 and 2 both mean none, so a 1 against a 2 is
    // no disagreement, and the next check leaves such inputs out of the largest difference as
    // well.
    if ((exact[k].status == 0) != (single[k].status == 0)) ++disagreements;
    if (exact[k].status != 0 || single[k].status != 0) continue;
    double a, b;
    std::memcpy(&a, &exact[k].output, sizeof a);
    std::memcpy(&b, &single[k].output, sizeof b);
    largest = std::max(largest, std::fabs(a - b));
  }
  // Neither a difference nor a count can be negative, so if the header lacks the texts, these
  // values make the comparisons below fail too.
  double stated = -1.0;
  int statedDisagreements = -1;
  readStatedPrecision(slurp(folder.file("float/ctl.h")), &stated, &statedDisagreements);
  char rounded[32];
  // The measured value is rounded to three digits and read back, so that both sides come from the
  // same decimal: 1.23456e-07 becomes 1.23e-07. Unrounded, it would rarely equal the stated
  // number.
  std::snprintf(rounded, sizeof rounded, "%.3g", largest);
  EXPECT_EQ(stated, std::strtod(rounded, nullptr)) << c.title;
  EXPECT_EQ(statedDisagreements, disagreements) << c.title;
}

/* The tables of the folder's controller block, opened as the block opens it. */
CodeTables controllerTables(const ControllerFolder& folder) {
  CheckedModel model;
  std::string error;
  CodeTables tables;
  EXPECT_TRUE(ReadModelFile(folder.file("model.json"), model, error)) << error;
  const BlockEntry& entry = model.blocks[size_t(FindBlock(model, "controller"))];
  std::vector<std::string> texts;
  std::vector<DialogValue> values;
  ControllerKind kind = MamdaniController;
  TabReference* table = nullptr;
  Controller controller;
  RecordingReporter reporter;
  // Each step needs the one before it: the dialog values, then the kind, then the opening that
  // uses both. The first failure skips the rest, and the tables below are then not built.
  bool opened = ReadDialogValues(entry, texts, values) && FindControllerKind(entry.sfunction.c_str(), &kind) &&
                OpenBlockController(kind, values.data(), int(values.size()), model.folder.c_str(), table, controller,
                                    reporter.reporter);
  EXPECT_TRUE(opened) << reporter.last();
  // One placeholder per input. EvaluateTables takes its inputs by position, so these names need
  // not tell them apart.
  std::vector<const char*> names(size_t(controller.inputCount), "input");
  // The records point into the controller, so it must stay open until TabulateController has run
  // and is released only afterwards.
  ControllerRecords records{kind == MamdaniController, controller.inputCount, controller.partitions, names.data(),
                            &controller.mamdani, &controller.defuzzifier, &controller.sugeno};
  EXPECT_TRUE(opened && TabulateController(records, tables, error)) << error;
  ReleaseController(table, controller);
  ReleaseModel(model);
  return tables;
}

/* The measurement of the single-precision code runs the core's arithmetic in float: it gives
 * what the generated float code gives, status and bits, at every input measured. */
TEST_P(ExportC, SinglePrecisionCodeGivesTheCoresFloatArithmeticToTheBit) {
  const ControllerCase& c = GetParam();
  ControllerFolder folder(c);
  folder.write("driver.c", Driver);
  ASSERT_EQ(exportBlock(folder, folder.file("float"), true).exitCode, 0) << c.title;
  CodeTables tables = controllerTables(folder);
  auto inputs = SampleInputs(tables, PrecisionCornerSamples, PrecisionRandomSamples, PrecisionSeed);
  std::string inputFile = folder.write("inputs.txt", driverInput(inputs));
  auto generated = runGenerated(folder, folder.file("float"), "cc", "", inputFile, inputs.size());
  ASSERT_EQ(generated.size(), inputs.size());
  int differences = 0;
  for (size_t k = 0; k < inputs.size(); ++k) {
    // Narrowed to float before the evaluation, as the driver's cast to REAL does. Computing with
    // the original doubles would compare two different calculations.
    std::vector<float> in(inputs[k].begin(), inputs[k].end());
    float out = 0.0f;
    int status = EvaluateTables<float>(tables, in.data(), &out);
    // Follows the driver's conventions: the float is widened to a double before its bits are
    // taken, and an input without an output gives 0.
    uint64_t bits = status == CodeOk ? bitsOf(double(out)) : bitsOf(0.0);
    // Mismatches are counted and checked once at the end, so a broken case reports one number and
    // not a failure for each sample.
    differences += status != generated[k].status || bits != generated[k].output;
  }
  EXPECT_EQ(differences, 0) << c.title << ": inputs where the measurement and the generated code differ";
}

TEST_P(ExportC, GeneratedCodeCompilesForACortexM4InBothPrecisions) {
  // This FPU works in single precision only, so the double code has its arithmetic done by library
  // routines. The trailing space separates these options from CFlags, which are joined to them
  // below.
  const std::string m4 = "arm-none-eabi-gcc -mcpu=cortex-m4 -mthumb -mfpu=fpv4-sp-d16 -mfloat-abi=hard -Os ";
  const ControllerCase& c = GetParam();
  ControllerFolder folder(c);
  for (bool single : {false, true}) {
    std::string out = folder.file(single ? "float" : "double");
    ASSERT_EQ(exportBlock(folder, out, single).exitCode, 0) << c.title;
    // Compiled but not linked, so no start-up code or board support is needed. The test shows that
    // the code is accepted for this target and says nothing of its results there.
    EXPECT_EQ(shell(m4 + CFlags + " -c " + out + "/ctl.c -o " + out + "/ctl.o"), 0) << c.title;
  }
}

}  // namespace

namespace {

/* A model of the fixture's controller, of others the export refuses, of a source block and
 * of a Gradex block whose partition file is ctl.h. */
struct CommandFolder : TempDir {
  CommandFolder() {
    for (const auto& [name, text] : FixtureData) write(name, text);
    // Each refused block has one thing wrong: seven asks for method 7, lost names a file that is
    // not there, short has no rule file, and two-words has a name C cannot use and one partition
    // for rules of two premises.
    write("model.json", R"({"steps": 1, "blocks": [{"name": "in", "source": [0]},
      {"name": "ctl", "sfunction": "ChainSet", "parameters": ["x.txt y.txt", "rules.txt", -1, 1, 1, "shapes.txt", 5, 11]},
      {"name": "seven", "sfunction": "ChainSet", "parameters": ["x.txt y.txt", "rules.txt", -1, 1, 1, "shapes.txt", 7, 11]},
      {"name": "lost", "sfunction": "ChainVal", "parameters": ["x.txt missing.txt", "rules.txt"]},
      {"name": "two-words", "sfunction": "ChainVal", "parameters": ["x.txt", "rules.txt"]},
      {"name": "short", "sfunction": "ChainVal", "parameters": ["x.txt"]},
      {"name": "grades", "sfunction": "Gradex", "parameters": ["ctl.h"]}],
      "lines": [["in", "ctl:1"], ["in", "ctl:2"], ["in", "seven:1"], ["in", "seven:2"], ["in", "lost:1"], ["in", "lost:2"],
                ["in", "two-words:1"], ["in", "short:1"], ["in", "grades"]]})");
    // A copy of a valid partition under the name the export would give its header. Exporting ctl
    // into this same folder would overwrite data the model reads, which one of the rows below
    // expects to be refused.
    write("ctl.h", slurp(file("x.txt")));
  }
};

TEST(ExportCCommand, RefusesWhatItCannotExportWithAMessageAndExitCode) {
  CommandFolder dir;
  std::string model = dir.file("model.json"), out = dir.file("out");
  struct Row {
    std::vector<std::string> arguments;
    int exitCode;
    // Searched for within the error output, so a row may give just the part that tells its failure
    // from the others.
    std::string message;
  };
  // Exit code 2 goes with a request the command refuses, 1 with a block that cannot start. The
  // two-words block shows both: its name is refused with 2, and once --name ok replaces it, its
  // rule file fails with 1.
  const Row rows[] = {
      {{"export-c"}, 2, "trapeze: export-c: missing MODEL.json\nusage: trapeze export-c MODEL.json BLOCK"},
      {{"export-c", model, "ctl"}, 2, "takes MODEL.json BLOCK and -o DIR\nusage: trapeze export-c"},
      {{"export-c", model, "ctl", "-o"}, 2, "-o needs a value"},
      {{"export-c", model, "ctl", "--double", "-o", out}, 2, "unknown option"},
      {{"export-c", dir.file("none.json"), "ctl", "-o", out}, 2, "trapeze: export-c: "},
      {{"export-c", model, "nothing", "-o", out}, 2, "trapeze: export-c: " + model + ": no block nothing"},
      {{"export-c", model, "in", "-o", out}, 2, "export-c evaluates a ChainSet or ChainVal block"},
      {{"export-c", model, "ctl", "--name", "9lives", "-o", out}, 2, "\"9lives\" cannot start C names"},
      {{"export-c", model, "ctl", "--name", "../up", "-o", out}, 2, "\"../up\" cannot start C names"},
      {{"export-c", model, "two-words", "-o", out}, 2, "\"two-words\" cannot start C names"},
      {{"export-c", model, "ctl", "--name", "math", "-o", out}, 2,
       "trapeze: export-c: \"math\" would write math.h, which hides the standard C header <math.h>; give --name PREFIX"},
      {{"export-c", model, "ctl", "--name", "stdckdint", "-o", out}, 2, "hides the standard C header <stdckdint.h>"},
      {{"export-c", model, "short", "-o", out}, 1, "[ChainVal] : The block takes 2 parameters, 1 given\n"},
      {{"export-c", model, "ctl", "-o", "-"}, 2, "-o takes a folder"},
      {{"export-c", model, "ctl", "-o", dir.path}, 2, "ctl.h: is the data file ctl.h of"},
      {{"export-c", model, "seven", "-o", out}, 2, "unknown defuzzification method 7"},
      {{"export-c", model, "lost", "-o", out}, 1, "trapeze: export-c: blocks[3] \"lost\": the block cannot start"},
      {{"export-c", model, "lost", "-o", out}, 1, "[ChainVal] : The file cannot be opened\n"},
      {{"export-c", model, "two-words", "--name", "ok", "-o", out}, 1, "[ChainVal] : The number of premises in the rule file"},
  };
  for (const Row& row : rows) {
    HostResult result = RunHost(row.arguments);
    EXPECT_EQ(result.exitCode, row.exitCode) << row.message << "\n" << result.err;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    // Looks in the output folder and in the model's own, as one row exports there. The rows share
    // both folders, so a file written by one would make the later rows fail too.
    EXPECT_FALSE(std::filesystem::exists(out + "/ctl.c") || std::filesystem::exists(dir.file("ctl.c"))) << row.message;
  }
}

TEST(ExportCCommand, WritesBothFilesIntoAFolderItMakesAndNothingElse) {
  CommandFolder dir;
  // Neither made nor here exists yet, so the export has to create both levels.
  std::string out = dir.file("made/here");
  HostResult result = RunHost({"export-c", dir.file("model.json"), "ctl", "-o", out});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out, "");
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(out)) files.push_back(entry.path().filename().string());
  // A directory is listed in no particular order, so the names are sorted before they are
  // compared.
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"ctl.c", "ctl.h"}));
  std::string source = slurp(out + "/ctl.c");
  EXPECT_NE(source.find("/* 1: in is mid* /? ?// * */"), std::string::npos) << "the term's name, made safe in its comment";
  // These texts must not occur anywhere in the source, comments included, which rules out the
  // usual heap and printing calls and their headers.
  for (const char* absent : {"malloc", "printf", "stdio", "stdlib"}) EXPECT_EQ(source.find(absent), std::string::npos) << absent;
}

TEST(ExportCCommand, HasAHelpOfItsOwn) {
  HostResult result = RunHost({"export-c", "--help"});
  EXPECT_EQ(result.exitCode, 0);
  // A search backwards from position 0 can match only at the start, so this asks that the help
  // begin with the usage line.
  EXPECT_EQ(result.out.rfind("usage: trapeze [OPTION]... export-c MODEL.json BLOCK [--name PREFIX] [--float] -o DIR\n", 0), 0u)
      << result.out;
  // The general help must list the command as well, indented by two spaces.
  EXPECT_NE(RunHost({"--help"}).out.find("  export-c MODEL.json BLOCK"), std::string::npos);
}

}  // namespace
