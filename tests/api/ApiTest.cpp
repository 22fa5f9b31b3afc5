// The C interface: the example controllers give the bits of their blocks in a run, from files
// and from texts; firing strengths and aggregates; names; every failure with the block's own
// message; misuse; allocation failures; and controllers evaluated on many threads at once.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "Allocation.h"
#include "BlockDialogs.h"
#include "TestSupport.h"
#include "trapeze.h"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// Reads in binary so that the text forms get the very bytes the file forms read, with no newline
// translation. A file that does not open gives an empty string and no failure here; the caller's
// next check has to catch it.
std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Stricter than == in one way and looser in another: 0.0 and -0.0 differ, while two NaNs of the
// same pattern agree. The rows filled with NaN in the evaluate-all test could not be compared with
// ==.
bool sameBits(double a, double b) { return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b); }

/* A controller block of an example, its inputs and outputs at every step of a run. */
struct ExampleRun {
  // An array in dialog order, indexed by position when opening: two entries for ChainVal, eight
  // for ChainSet. It stays an empty array if no block of the plan has the name asked for.
  json parameters;                           /* the block's dialog parameters */
  // The path of the caller's TempDir, which has to outlive the run, since the openers read the
  // partition and rule files from it later.
  std::string folder;                        /* where its data files lie */
  std::vector<std::vector<double>> inputs;   /* per step, the controller's inputs */
  std::vector<double> outputs;               /* per step, the block's output */
  // Empty unless extra columns were asked for; otherwise indexed by step in parallel with `inputs`
  // and `outputs`.
  std::vector<std::vector<double>> extra;    /* per step, the columns `extraColumns` names */
};

/* The column index of `name` in the header row. */
size_t columnOf(const std::vector<std::string>& header, const std::string& name) {
  // The first match wins. A missing column fails the test without stopping it, and the 0 returned
  // keeps the caller's indexing within a row that has at least one cell.
  for (size_t at = 0; at < header.size(); ++at)
    if (header[at] == name) return at;
  ADD_FAILURE() << "no column " << name;
  return 0;
}

/* A block's dialog parameters as the list in its dialog's order, the names of codes turned
 * into their numbers, when the model names them. */
json dialogList(const json& entry) {
  // Parameters already written as a list are in dialog order and pass through untouched; only the
  // form keyed by name needs the dialog to order it.
  if (!entry["parameters"].is_object()) return entry["parameters"];
  const BlockDialog& dialog = *FindBlockDialog(entry["sfunction"].get<std::string>());
  json list = json::array();
  for (int k = 0; k < dialog.parameterCount; ++k) {
    // The entry is const, so the lookup cannot insert a missing key: a model that names its
    // parameters has to name each one in the dialog.
    const json& value = entry["parameters"][dialog.parameters[k].name];
    int code = 0;
    // A string becomes a number only if this parameter's code table knows it. File names and
    // partition lists are strings too, and fall through to be kept as they are.
    if (value.is_string() && FindCode(dialog.parameters[k].codes, value.get<std::string>(), &code)) list.push_back(code);
    else list.push_back(value);
  }
  return list;
}

/* Runs examples/<example>/<model> through the host with the controller block's input
 * sources recorded too, and reads back every step. */
ExampleRun runExample(const TempDir& dir, const std::string& example, const std::string& model,
                      const std::string& block, const std::vector<std::string>& extraColumns = {}) {
  // Works on a copy, so the changed plan runs beside the data files it names and the example
  // itself is left alone.
  fs::copy(SourcePath("examples/" + example), dir.path, fs::copy_options::recursive);
  json plan = json::parse(slurp(dir.file(model)));
  ExampleRun run{json::array(), dir.path, {}, {}, {}};
  std::vector<std::string> feeders;
  for (const json& entry : plan["blocks"])
    if (entry["name"] == block) run.parameters = dialogList(entry);
  // The port loop is the outer one so that feeders come out in port order whatever the order of
  // the lines: the source wired to "controller:1" becomes inputs[0], the one wired to
  // "controller:2" inputs[1]. Only two ports are looked at, which fits controllers of two inputs.
  for (int port = 1; port <= 2; ++port)
    for (const json& line : plan["lines"])
      if (line[1] == block + ":" + std::to_string(port)) feeders.push_back(line[0]);
  // Replaces the model's own record list, so the run prints just the feeders and the block.
  // Columns the model used to record are no longer in this output, which is why extra columns need
  // a second run.
  plan["record"] = json::array();
  for (const std::string& name : feeders) plan["record"].push_back(name);
  plan["record"].push_back(block);
  HostResult result = RunModel(dir, plan.dump());
  EXPECT_EQ(result.exitCode, 0) << result.err;
  auto csv = ParseCsv(result.out);
  // Row 0 is the header, so row r of the table is step r - 1 of the run.
  for (size_t row = 1; row < csv.size(); ++row) {
    std::vector<double> inputs, extra;
    // The bit comparisons of the tests rest on this round trip: the host has to print enough
    // digits for strtod to give back the same double.
    for (const std::string& name : feeders) inputs.push_back(std::strtod(csv[row][columnOf(csv[0], name)].c_str(), nullptr));
    run.inputs.push_back(inputs);
    run.outputs.push_back(std::strtod(csv[row][columnOf(csv[0], block)].c_str(), nullptr));
  }
  // Runs the untouched example, whose record list still has these columns. Its steps have to match
  // those of the first run, as `extra` is read with the same step index.
  if (!extraColumns.empty()) {
    HostResult original = RunHost({"run", SourcePath("examples/" + example + "/" + model)});
    auto full = ParseCsv(original.out);
    for (size_t row = 1; row < full.size(); ++row) {
      std::vector<double> values;
      for (const std::string& name : extraColumns) values.push_back(std::strtod(full[row][columnOf(full[0], name)].c_str(), nullptr));
      run.extra.push_back(values);
    }
  }
  return run;
}

/* The partition list with every name taken in `folder`. */
std::string inFolder(const std::string& folder, const std::string& list) {
  // Splits at any white space and joins with single spaces: "a.txt b.txt" in /t becomes "/t/a.txt
  // /t/b.txt". An empty list stays empty.
  std::istringstream names(list);
  std::string joined;
  for (std::string name; names >> name;) joined += (joined.empty() ? "" : " ") + folder + "/" + name;
  return joined;
}

/* Opens the controller of a ChainSet (8 parameters) or ChainVal block from its files. */
int openFromFiles(const ExampleRun& run, trapeze_controller** controller) {
  // Positions in the list: 0 the partition files, 1 the rule file, and for ChainSet 2 to 4 the
  // aggregation, weighting and conjunction codes, 5 the shapes file, 6 the method and 7 the number
  // of points.
  const json& p = run.parameters;
  std::string list = inFolder(run.folder, p[0]), rules = run.folder + "/" + p[1].get<std::string>();
  // The length of the list tells the two kinds of block apart, so it has to be tested before
  // positions 2 to 7 are read.
  if (p.size() == 2) return trapeze_open_sugeno(list.c_str(), rules.c_str(), controller);
  std::string defuzzification = run.folder + "/" + p[5].get<std::string>();
  return trapeze_open_mamdani(list.c_str(), rules.c_str(), p[2], p[3], p[4], defuzzification.c_str(), p[6],
                              p[7], controller);
}

/* The same controller from the files' texts. */
int openFromTexts(const ExampleRun& run, trapeze_controller** controller) {
  const json& p = run.parameters;
  std::istringstream names(p[0].get<std::string>());
  std::vector<std::string> texts;
  for (std::string name; names >> name;) texts.push_back(slurp(run.folder + "/" + name));
  // The pointers are gathered in a loop of their own, once `texts` has stopped growing. Taken
  // while it grows, they could dangle: a reallocation moves the strings, and short ones keep their
  // characters inside the object.
  std::vector<const char*> pointers;
  for (const std::string& text : texts) pointers.push_back(text.c_str());
  std::string rules = slurp(run.folder + "/" + p[1].get<std::string>());
  if (p.size() == 2) return trapeze_open_sugeno_texts(pointers.data(), int(pointers.size()), rules.c_str(), controller);
  std::string defuzzification = slurp(run.folder + "/" + p[5].get<std::string>());
  return trapeze_open_mamdani_texts(pointers.data(), int(pointers.size()), rules.c_str(), p[2], p[3], p[4],
                                    defuzzification.c_str(), p[6], p[7], controller);
}

struct Example {
  const char* folder;
  const char* model;
  const char* block;
};
// The first and third entries open as Mamdani controllers or as Sugeno ones according to their
// parameter count alone; nothing here states the kind.
const Example Examples[] = {{"tank", "tank.json", "controller"},
                            {"tank-sugeno", "tank-sugeno.json", "controller"},
                            {"mamdani", "controller.json", "chain"},
                            {"sugeno", "controller.json", "chain"}};

TEST(Examples, EachControllerGivesTheBitsOfItsBlockAtEveryStepFromFilesAndFromTexts) {
  for (const Example& example : Examples) {
    TempDir dir;
    ExampleRun run = runExample(dir, example.folder, example.model, example.block);
    // Keeps the loop below from passing on a run that gave no rows, or hardly any.
    ASSERT_GT(run.outputs.size(), 5u) << example.folder;
    // Both openers share one signature, so the same steps are checked twice, each time on a fresh
    // controller that evaluates them in the order of the run.
    for (auto open : {openFromFiles, openFromTexts}) {
      trapeze_controller* controller = nullptr;
      ASSERT_EQ(open(run, &controller), TRAPEZE_OK) << trapeze_errmsg(controller);
      for (size_t step = 0; step < run.outputs.size(); ++step) {
        double output = -1;
        ASSERT_EQ(trapeze_evaluate(controller, run.inputs[step].data(), &output), TRAPEZE_OK);
        EXPECT_TRUE(sameBits(output, run.outputs[step])) << example.folder << " step " << step << ": " << output;
      }
      trapeze_close(controller);
    }
  }
}

TEST(Examples, ABatchGivesTheBitsOfOneEvaluationPerRow) {
  TempDir dir;
  ExampleRun run = runExample(dir, "tank", "tank.json", "controller");
  // Rows lie one after another: both inputs of step 0, then both of step 1. The count passed to
  // the batch is in rows, not in doubles.
  std::vector<double> rows;
  for (const auto& inputs : run.inputs) rows.insert(rows.end(), inputs.begin(), inputs.end());
  std::vector<double> outputs(run.outputs.size(), -1.0);
  trapeze_controller* controller = nullptr;
  ASSERT_EQ(openFromFiles(run, &controller), TRAPEZE_OK);
  size_t done = 0;
  ASSERT_EQ(trapeze_evaluate_batch(controller, rows.data(), outputs.size(), outputs.data(), &done), TRAPEZE_OK);
  EXPECT_EQ(done, outputs.size());
  for (size_t step = 0; step < outputs.size(); ++step) EXPECT_TRUE(sameBits(outputs[step], run.outputs[step]));
  trapeze_close(controller);
}

TEST(LastEvaluation, AggregatesAreTheRuleBaseBlockOutputsAndMaximaOfTheFiringStrengths) {
  TempDir dir;
  // The column order has to be the controller's conclusion order, since aggregate c is compared
  // with extra column c below.
  ExampleRun run = runExample(dir, "mamdani", "controller.json", "chain", {"rules[close]", "rules[hold]", "rules[open]"});
  trapeze_controller* controller = nullptr;
  ASSERT_EQ(openFromFiles(run, &controller), TRAPEZE_OK);
  int rules = 0, symbols = 0;
  ASSERT_EQ(trapeze_rule_count(controller, &rules), TRAPEZE_OK);
  ASSERT_EQ(trapeze_conclusion_count(controller, &symbols), TRAPEZE_OK);
  ASSERT_EQ(symbols, 3);
  std::vector<double> strengths(size_t(rules), -1.0), aggregates(3);
  ASSERT_EQ(trapeze_firing_strengths(controller, strengths.data(), rules), TRAPEZE_OK);
  // A controller that is open but has not evaluated yet reports zeros rather than an error; the -1
  // put in beforehand shows that they were really written.
  for (double strength : strengths) EXPECT_EQ(strength, 0.0) << "before the first evaluation";
  std::string rulesText = slurp(dir.file("rules.txt"));
  for (size_t step = 0; step < run.outputs.size(); ++step) {
    double output;
    ASSERT_EQ(trapeze_evaluate(controller, run.inputs[step].data(), &output), TRAPEZE_OK);
    ASSERT_EQ(trapeze_aggregates(controller, aggregates.data(), 3), TRAPEZE_OK);
    ASSERT_EQ(trapeze_firing_strengths(controller, strengths.data(), rules), TRAPEZE_OK);
    for (int c = 0; c < 3; ++c) EXPECT_TRUE(sameBits(aggregates[size_t(c)], run.extra[step][size_t(c)])) << step;
    double largest = 0.0;
    for (double strength : strengths) largest = std::max(largest, strength);
    // Each aggregate is the maximum over the rules of one conclusion, so the largest of the three
    // has to be the largest strength of all the rules. This holds only under max aggregation.
    EXPECT_EQ(largest, std::max({aggregates[0], aggregates[1], aggregates[2]})) << step;
  }
  trapeze_close(controller);
}

/* Two inputs of two terms, and rules whose activations the grades fix (max aggregation,
 * min weighting, product conjunction). */
const char* const Low = "2\nlow 0 0 0 10\nhigh 0 10 10 10\n";
// Each line after the count gives a term and the four corners of its trapezoid. Near falls from 1
// at 0 to 0 at 10 while far rises, so an input of 0 gives 1 and 0, and an input of 1 gives 0.9 and
// 0.1.
const char* const Near = "2\nnear 0 0 0 10\nfar 0 10 10 10\n";
// The star leaves the second input out of the premise, so the last rule depends on high alone.
const char* const SugenoText = "2\nlow near 0\nlow far 2.5\nhigh * 10\n";
// A number after the conclusion weights the rule; the first rule has none and keeps its full
// activation. The text names small before big, which sets the order of the aggregates.
const char* const MamdaniText = "2 2\nlow near small\nlow far big 0.5\nhigh * big 0.8\n";
// Lists big before small, the reverse of the rules, so a test can tell which of the two texts
// orders the conclusions.
const char* const Shapes = "2\nbig 5 10 10 15\nsmall -5 0 0 5\n";

TEST(LastEvaluation, FiringStrengthsAreTheActivationsAndWeightedActivationsOfTheRules) {
  const char* partitions[] = {Low, Near};
  const double inputs[] = {5, 0}; /* low 0.5, high 0.5; near 1, far 0 */
  trapeze_controller* sugeno = nullptr;
  ASSERT_EQ(trapeze_open_sugeno_texts(partitions, 2, SugenoText, &sugeno), TRAPEZE_OK);
  double output = 0, strengths[3];
  ASSERT_EQ(trapeze_evaluate(sugeno, inputs, &output), TRAPEZE_OK);
  ASSERT_EQ(trapeze_firing_strengths(sugeno, strengths, 3), TRAPEZE_OK);
  // The average of the conclusions weighted by activation: (0.5 * 0 + 0 * 2.5 + 0.5 * 10) / (0.5 +
  // 0 + 0.5) = 5.
  EXPECT_EQ(output, 5.0);
  EXPECT_EQ(std::vector<double>(strengths, strengths + 3), (std::vector<double>{0.5, 0, 0.5}));
  int symbols = -1;
  ASSERT_EQ(trapeze_conclusion_count(sugeno, &symbols), TRAPEZE_OK);
  EXPECT_EQ(symbols, 0);
  trapeze_close(sugeno);

  trapeze_controller* mamdani = nullptr;
  ASSERT_EQ(trapeze_open_mamdani_texts(partitions, 2, MamdaniText, -1, 1, 2, Shapes, 0, 101, &mamdani), TRAPEZE_OK);
  double aggregates[2];
  ASSERT_EQ(trapeze_evaluate(mamdani, inputs, &output), TRAPEZE_OK);
  ASSERT_EQ(trapeze_firing_strengths(mamdani, strengths, 3), TRAPEZE_OK);
  ASSERT_EQ(trapeze_aggregates(mamdani, aggregates, 2), TRAPEZE_OK);
  // Rule by rule: 0.5 * 1 = 0.5 without a weight; 0.5 * 0 = 0, and min(0, 0.5) = 0; high gives
  // 0.5, and min(0.5, 0.8) = 0.5. A product weighting would have given 0.4 for the last, so the
  // value also shows that the weighting code is obeyed.
  EXPECT_EQ(std::vector<double>(strengths, strengths + 3), (std::vector<double>{0.5, 0, 0.5}));
  // Small has only the first rule, 0.5. Big has the other two, max(0, 0.5) = 0.5.
  EXPECT_EQ(std::vector<double>(aggregates, aggregates + 2), (std::vector<double>{0.5, 0.5})) << "small, then big";
  EXPECT_EQ(output, 5.0) << "kernel centres 0 and 10, equally weighted";
  trapeze_close(mamdani);
}

TEST(Names, InputsAreNamedAfterTheirFilesTermsAndConclusionsAfterTheirNames) {
  std::string folder = SourcePath("examples/tank");
  std::string list = folder + "/error.txt " + folder + "/change.txt";
  trapeze_controller* controller = nullptr;
  ASSERT_EQ(trapeze_open_mamdani(list.c_str(), (folder + "/rules.txt").c_str(), -1, 1, 1,
                                 (folder + "/move.txt").c_str(), 5, 241, &controller),
            TRAPEZE_OK);
  int inputs = 0, terms = 0, symbols = 0;
  const char* name = nullptr;
  ASSERT_EQ(trapeze_input_count(controller, &inputs), TRAPEZE_OK);
  EXPECT_EQ(inputs, 2);
  ASSERT_EQ(trapeze_input_name(controller, 1, &name), TRAPEZE_OK);
  // The name is the file's, without its folder and extension. Indices count from 0, so 1 is the
  // second file of the list.
  EXPECT_STREQ(name, "change");
  ASSERT_EQ(trapeze_term_count(controller, 0, &terms), TRAPEZE_OK);
  EXPECT_EQ(terms, 3);
  ASSERT_EQ(trapeze_term_name(controller, 0, 2, &name), TRAPEZE_OK);
  EXPECT_STREQ(name, "positive");
  ASSERT_EQ(trapeze_conclusion_count(controller, &symbols), TRAPEZE_OK);
  EXPECT_EQ(symbols, 5);
  ASSERT_EQ(trapeze_conclusion_name(controller, 0, &name), TRAPEZE_OK);
  EXPECT_STREQ(name, "closeFast") << "the first conclusion of the rule file";
  trapeze_close(controller);

  const char* partitions[] = {Low, Near};
  ASSERT_EQ(trapeze_open_sugeno_texts(partitions, 2, SugenoText, &controller), TRAPEZE_OK);
  ASSERT_EQ(trapeze_input_name(controller, 1, &name), TRAPEZE_OK);
  // A text has no file name to borrow, so the input is named by its position counted from 1,
  // although it is asked for by index 1 counted from 0.
  EXPECT_STREQ(name, "input2");
  trapeze_close(controller);
}

TEST(Version, TheLibraryIsTheHeadersVersion) {
  // Compares what the linked library answers with the macros this test was compiled with, so a
  // header and a library of different versions are noticed.
  EXPECT_STREQ(trapeze_libversion(), TRAPEZE_VERSION);
  EXPECT_EQ(trapeze_libversion_number(), TRAPEZE_VERSION_NUMBER);
}

/* A fault, written as the files of a ChainSet or ChainVal block with its parameters. */
struct Fault {
  const char* what;
  bool mamdani;
  // Written into a fresh folder for each fault. A file the list names but that is not here is
  // simply missing on disk.
  std::vector<std::pair<std::string, std::string>> files; /* name, contents */
  std::string list;                                       /* the partition list */
  // Empty for a Sugeno fault, so it may be indexed only when `mamdani` is true.
  std::vector<int> codes;                                 /* aggregation, weighting, conjunction, method */
  double points;
  // Also decides where the fault must appear: empty means the opening fails, non-empty means the
  // opening succeeds and the evaluation fails.
  std::vector<double> inputs;                             /* one evaluation, or none */
  int status;
};

// Serves both inputs of most faults, whose list names a.txt twice; that is why the rules below use
// low and high for either premise.
const std::string Terms = "2\nlow 0 0 0 10\nhigh 0 10 10 10\n";
const std::string Rules2 = "2 2\nlow low small\nhigh * big\n";
const std::string Shapes2 = "2\nbig 5 10 10 15\nsmall -5 0 0 5\n";

/* A partition list naming a.txt `count` times. */
std::string repeatedList(int count) {
  std::string list;
  // The space left at the end does no harm, as the list is split at white space.
  for (int j = 0; j < count; ++j) list += "a.txt ";
  return list;
}

std::vector<Fault> Faults() {
  std::vector<std::pair<std::string, std::string>> mamdani = {{"a.txt", Terms}, {"rules.txt", Rules2}, {"shapes.txt", Shapes2}};
  // Gives a copy of the sound Mamdani files with one text replaced, so that each fault departs
  // from them in one place. A name that is not among them changes nothing.
  auto with = [&](std::string name, std::string text) {
    auto files = mamdani;
    for (auto& file : files)
      if (file.first == name) file.second = text;
    return files;
  };
  std::vector<std::pair<std::string, std::string>> sugeno = {{"a.txt", Terms}, {"rules.txt", "2\nlow low 1\nhigh * 2\n"}};
  // A bad conorm or norm code already stops the opening, but an unknown method is found only when
  // evaluating, so that entry carries inputs. The entries without an active rule use -20, which
  // lies outside both terms and gives 0 for each premise on the first input.
  return {
      {"a missing partition file", true, mamdani, "a.txt missing.txt", {-1, 1, 1, 5}, 101, {}, TRAPEZE_CANTOPEN},
      {"an unreadable partition", true, with("a.txt", "2\nlow 0 0\n"), "a.txt a.txt", {-1, 1, 1, 5}, 101, {}, TRAPEZE_FORMAT},
      {"a long term name", true, with("a.txt", "1\n" + std::string(33, 'x') + " 0 0 1 1\n"), "a.txt a.txt", {-1, 1, 1, 5}, 101, {}, TRAPEZE_FORMAT},
      {"too many partition files", true, mamdani, repeatedList(21), {-1, 1, 1, 5}, 101, {}, TRAPEZE_FORMAT},
      {"an unknown conorm", true, mamdani, "a.txt a.txt", {-4, 1, 1, 5}, 101, {}, TRAPEZE_FORMAT},
      {"an unknown norm", true, mamdani, "a.txt a.txt", {-1, 1, 7, 5}, 101, {}, TRAPEZE_FORMAT},
      {"premises that are not the inputs", true, mamdani, "a.txt", {-1, 1, 1, 5}, 101, {}, TRAPEZE_FORMAT},
      {"a premise that is no term", true, with("rules.txt", "2 2\nlow medium small\nhigh * big\n"), "a.txt a.txt", {-1, 1, 1, 5}, 101, {}, TRAPEZE_FORMAT},
      {"a shape of no conclusion", true, with("shapes.txt", "2\nbig 5 10 10 15\ntiny -5 0 0 5\n"), "a.txt a.txt", {-1, 1, 1, 5}, 101, {}, TRAPEZE_FORMAT},
      {"no points", true, mamdani, "a.txt a.txt", {-1, 1, 1, 5}, 0, {}, TRAPEZE_FORMAT},
      {"no Mamdani rule active", true, mamdani, "a.txt a.txt", {-1, 1, 1, 5}, 101, {-20, 0}, TRAPEZE_NORESULT},
      {"an unknown method", true, mamdani, "a.txt a.txt", {-1, 1, 1, 9}, 101, {5, 5}, TRAPEZE_NORESULT},
      {"a missing Sugeno rule file", false, {{"a.txt", Terms}}, "a.txt a.txt", {}, 0, {}, TRAPEZE_CANTOPEN},
      {"an unreadable conclusion", false, {{"a.txt", Terms}, {"rules.txt", "2\nlow low one\n"}}, "a.txt a.txt", {}, 0, {}, TRAPEZE_FORMAT},
      {"no Sugeno rule active", false, sugeno, "a.txt a.txt", {}, 0, {-20, 0}, TRAPEZE_NORESULT},
  };
}

/* The model that runs the fault's block for one step on its inputs (0 when it has none). */
std::string faultModel(const Fault& fault) {
  std::string parameters = "\"" + fault.list + "\", \"rules.txt\"";
  // The codes are written in the order of the block's parameters, not of `codes`: the shapes file
  // stands between the third code and the method.
  if (fault.mamdani)
    parameters += ", " + std::to_string(fault.codes[0]) + ", " + std::to_string(fault.codes[1]) + ", " +
                  std::to_string(fault.codes[2]) + ", \"shapes.txt\", " + std::to_string(fault.codes[3]) + ", " +
                  std::to_string(fault.points);
  std::istringstream names(fault.list);
  std::string blocks, lines, name;
  // Makes one constant block per name in the list, wired to the port of the same position: j = 0
  // gives x0 into "b:1". The block thus gets as many inputs as partitions, even for the list of 21
  // names.
  for (int j = 0; names >> name; ++j) {
    double value = j < int(fault.inputs.size()) ? fault.inputs[size_t(j)] : 0.0;
    blocks += R"({"name": "x)" + std::to_string(j) + R"(", "constant": )" + std::to_string(value) + "}, ";
    lines += std::string(j ? ", " : "") + R"(["x)" + std::to_string(j) + R"(", "b:)" + std::to_string(j + 1) + "\"]";
  }
  return R"({"steps": 1, "blocks": [)" + blocks + R"({"name": "b", "sfunction": ")" +
         (fault.mamdani ? "ChainSet" : "ChainVal") + R"(", "parameters": [)" + parameters + R"(]}], "lines": [)" +
         lines + R"(], "record": ["b"]})";
}

TEST(Errors, EachFaultGivesItsStatusAndTheMessageOfTheBlock) {
  for (const Fault& fault : Faults()) {
    TempDir dir;
    for (const auto& [name, text] : fault.files) dir.write(name, text);
    // The block runs first on the same files, and what it prints is the reference for the
    // library's message.
    HostResult block = RunModel(dir, faultModel(fault));
    ASSERT_EQ(block.exitCode, 1) << fault.what << "\n" << block.err;
    trapeze_controller* controller = nullptr;
    std::string list = inFolder(dir.path, fault.list), rules = dir.file("rules.txt");
    int status = fault.mamdani ? trapeze_open_mamdani(list.c_str(), rules.c_str(), fault.codes[0], fault.codes[1],
                                                      fault.codes[2], dir.file("shapes.txt").c_str(), fault.codes[3],
                                                      fault.points, &controller)
                               : trapeze_open_sugeno(list.c_str(), rules.c_str(), &controller);
    // A failed opening still hands back a controller: it carries the status and message read
    // below, and it has to be closed like any other.
    ASSERT_NE(controller, nullptr);
    if (!fault.inputs.empty()) {
      ASSERT_EQ(status, TRAPEZE_OK) << fault.what << ": " << trapeze_errmsg(controller);
      double output = 7;
      status = trapeze_evaluate(controller, fault.inputs.data(), &output);
      // The two kinds differ on failure: the Mamdani evaluation sets the output to 0, the Sugeno
      // one leaves the caller's 7 as it was.
      EXPECT_EQ(output, fault.mamdani ? 0.0 : 7.0) << fault.what << ": the output the block leaves";
    }
    EXPECT_EQ(status, fault.status) << fault.what;
    EXPECT_EQ(trapeze_errcode(controller), fault.status) << fault.what;
    /* the block's message ends what the host prints */
    std::string message = trapeze_errmsg(controller) + std::string("\n");
    // Tests that the message is the end of the host's output. The size is compared first because
    // the subtraction is unsigned and would wrap if the output were shorter than the message.
    EXPECT_TRUE(block.err.size() >= message.size() && block.err.compare(block.err.size() - message.size(), message.size(), message) == 0)
        << fault.what << ": " << message << " against " << block.err;
    trapeze_close(controller);
  }
}

TEST(Errors, AnEmptyFileNameCannotBeOpenedAndASuccessIsNotAnError) {
  trapeze_controller* controller = nullptr;
  EXPECT_EQ(trapeze_open_sugeno("", "rules.txt", &controller), TRAPEZE_CANTOPEN);
  EXPECT_STREQ(trapeze_errmsg(controller), "[ChainVal] : The file cannot be opened");
  trapeze_close(controller);
  const char* partitions[] = {Low, Near};
  ASSERT_EQ(trapeze_open_sugeno_texts(partitions, 2, SugenoText, &controller), TRAPEZE_OK);
  EXPECT_STREQ(trapeze_errmsg(controller), "not an error");
  double output;
  // At -20 neither low nor high has a grade above 0, so no rule fires; at 5 both have 0.5.
  const double dead[] = {-20, 0}, alive[] = {5, 0};
  EXPECT_EQ(trapeze_evaluate(controller, dead, &output), TRAPEZE_NORESULT);
  EXPECT_EQ(trapeze_evaluate(controller, alive, &output), TRAPEZE_OK);
  EXPECT_EQ(trapeze_errcode(controller), TRAPEZE_OK) << "each evaluation says how it went";
  // Four rows of two inputs, the third of them dead.
  const double rows[] = {5, 0, 5, 0, -20, 0, 5, 0};
  double outputs[4] = {0, 0, 0, 0};
  size_t done = 99;
  EXPECT_EQ(trapeze_evaluate_batch(controller, rows, 4, outputs, &done), TRAPEZE_NORESULT);
  // The count is of the rows done before the failure, so it is also the index of the failing row:
  // rows 0 and 1 succeed, row 2 fails.
  EXPECT_EQ(done, 2u) << "the batch stops at its first failing row";
  trapeze_close(controller);
}

TEST(Errors, AllRowsAreEvaluatedOnAnyThreadsWithTheFirstFailuresMessage) {
  trapeze_controller* controller = nullptr;
  const char* partitions[] = {Low, Near};
  ASSERT_EQ(trapeze_open_sugeno_texts(partitions, 2, SugenoText, &controller), TRAPEZE_OK);
  EXPECT_EQ(trapeze_set_threads(controller, -1), TRAPEZE_MISUSE);
  std::vector<double> rows;
  // Every third row, from row 1 on, gets -20 and fires nothing, which makes 1667 dead rows at the
  // least. The others run from 5 down to -1, and the second input goes round 0 to 4.
  for (int r = 0; r < 5000; ++r) rows.insert(rows.end(), {r % 3 == 1 ? -20.0 : 5.0 - r % 7, double(r % 5)});
  std::vector<double> one(5000), each(5000);
  size_t dead = 0, firstDeadAfter1 = 0;
  for (size_t r = 0; r < 5000; ++r) {
    each[r] = -1.0;
    if (trapeze_evaluate(controller, &rows[2 * r], &each[r]) == TRAPEZE_OK) continue;
    // Overwrites whatever the failed evaluation left, so `each` holds the same fill value that
    // evaluate-all is given below.
    each[r] = std::nan("");
    // Keeps the second dead row. Row 1 is the first, rows 2 and 3 have inputs 3 and 2 and succeed,
    // and row 4 is dead again, so the value is 4.
    if (dead++ > 0 && firstDeadAfter1 == 0) firstDeadAfter1 = r;
  }
  ASSERT_GT(dead, 1000u);
  // Zero is an accepted setting, unlike -1 above. The outputs, the count and the message have to
  // be the same for each setting.
  for (int threads : {1, 0, 3}) {
    ASSERT_EQ(trapeze_set_threads(controller, threads), TRAPEZE_OK);
    size_t failed = 0;
    // Unlike the batch, this goes on past a failing row: it puts the fill value there and counts
    // it, and still returns the failure status at the end.
    EXPECT_EQ(trapeze_evaluate_all(controller, rows.data(), 5000, one.data(), std::nan(""), &failed), TRAPEZE_NORESULT);
    EXPECT_EQ(failed, dead) << threads << " threads";
    EXPECT_STREQ(trapeze_errmsg(controller), "[ChainVal] : The output cannot be computed - No rule is active.");
    for (size_t r = 0; r < 5000; ++r) ASSERT_TRUE(sameBits(one[r], each[r])) << "row " << r << " on " << threads << " threads";
    size_t done = 0;
    // Starts one row before the second dead one, at row 3, which succeeds; row 4 then stops the
    // batch after one row. The 4000 rows asked for end well within the 5000.
    EXPECT_EQ(trapeze_evaluate_batch(controller, rows.data() + 2 * (firstDeadAfter1 - 1), 4000, one.data(), &done),
              TRAPEZE_NORESULT);
    EXPECT_EQ(done, 1u) << "the batch's second row is the first to fail";
  }
  /* the last evaluation is the batch's last row, as one row after another leaves it */
  const double alive[] = {5, 0, 5, 1};
  double outputs[2];
  // The count of rows done is optional: null is accepted for it.
  ASSERT_EQ(trapeze_evaluate_batch(controller, alive, 2, outputs, nullptr), TRAPEZE_OK);
  int rules = 0;
  ASSERT_EQ(trapeze_rule_count(controller, &rules), TRAPEZE_OK);
  std::vector<double> afterBatch = std::vector<double>(size_t(rules)), afterOne = afterBatch;
  trapeze_firing_strengths(controller, afterBatch.data(), rules);
  // Evaluates the second row alone. Far is 0 on the first row and 0.1 on the second, so the
  // strength of the second rule shows which row the batch left behind.
  trapeze_evaluate(controller, alive + 2, outputs);
  trapeze_firing_strengths(controller, afterOne.data(), rules);
  EXPECT_EQ(afterBatch, afterOne);
  trapeze_close(controller);
}

TEST(Capacities, TwentyPartitionTextsMakeAControllerAndTwentyOneAreRefused) {
  for (int count : {20, 21}) {
    // The same text stands for each input; the pointers may all be equal.
    std::vector<const char*> partitions(size_t(count), Low);
    std::string stars;
    for (int j = 0; j < count; ++j) stars += "* ";
    // One rule of nothing but stars, so it is active whatever the inputs: for 20 inputs the text
    // is "20", then twenty stars and the conclusion 4. The output is therefore exactly 4.
    std::string rules = std::to_string(count) + "\n" + stars + "4\n";
    trapeze_controller* controller = nullptr;
    int status = trapeze_open_sugeno_texts(partitions.data(), count, rules.c_str(), &controller);
    if (count == 20) {
      EXPECT_EQ(status, TRAPEZE_OK) << trapeze_errmsg(controller);
      std::vector<double> inputs(20, 3.0);
      double output = 0;
      EXPECT_EQ(trapeze_evaluate(controller, inputs.data(), &output), TRAPEZE_OK);
      EXPECT_EQ(output, 4.0);
    } else {
      EXPECT_EQ(status, TRAPEZE_FORMAT);
      // The texts share the limit of the file list and its message, which still speaks of files.
      EXPECT_STREQ(trapeze_errmsg(controller), "[ChainVal] : The list of partition files is limited to 20 names");
    }
    trapeze_close(controller);
  }
}

TEST(Misuse, NullPointersIndicesAndAHandleThatDidNotOpenAreRefused) {
  trapeze_controller* failed = nullptr;
  EXPECT_EQ(trapeze_open_sugeno("missing.txt", "rules.txt", &failed), TRAPEZE_CANTOPEN);
  const char* partitions[] = {Low, Near};
  trapeze_controller* controller = nullptr;
  ASSERT_EQ(trapeze_open_sugeno_texts(partitions, 2, SugenoText, &controller), TRAPEZE_OK);
  // Room for two strengths where the controller has three rules, for the refusal checked further
  // down.
  double output, strengths[2];
  const double inputs[] = {5, 0};
  int count;
  const char* name;
  // Without a place to put the controller there is nothing to hold a message, so the status is all
  // the caller gets.
  EXPECT_EQ(trapeze_open_sugeno("a", "b", nullptr), TRAPEZE_MISUSE);
  trapeze_controller* refused = nullptr;
  EXPECT_EQ(trapeze_open_sugeno_texts(nullptr, 2, SugenoText, &refused), TRAPEZE_MISUSE);
  EXPECT_STREQ(trapeze_errmsg(refused), "[ChainVal] : A file name or text is missing");
  // This refusal still makes a controller to carry its message, so it has to be closed before the
  // variable is used again.
  trapeze_close(refused);
  EXPECT_EQ(trapeze_open_mamdani_texts(partitions, -1, "", -1, 1, 1, "", 0, 1, &refused), TRAPEZE_MISUSE);
  trapeze_close(refused);
  EXPECT_EQ(trapeze_evaluate(failed, inputs, &output), TRAPEZE_MISUSE);
  // The refused evaluation does not overwrite why the opening failed, so the cause can still be
  // read afterwards.
  EXPECT_EQ(trapeze_errcode(failed), TRAPEZE_CANTOPEN) << "misuse leaves the last status";
  EXPECT_EQ(trapeze_evaluate(nullptr, inputs, &output), TRAPEZE_MISUSE);
  EXPECT_EQ(trapeze_evaluate(controller, nullptr, &output), TRAPEZE_MISUSE);
  EXPECT_EQ(trapeze_evaluate(controller, inputs, nullptr), TRAPEZE_MISUSE);
  EXPECT_EQ(trapeze_evaluate_batch(controller, inputs, 1, nullptr, nullptr), TRAPEZE_MISUSE);
  EXPECT_EQ(trapeze_input_name(controller, 2, &name), TRAPEZE_MISUSE);
  EXPECT_EQ(trapeze_input_name(controller, -1, &name), TRAPEZE_MISUSE);
  // Two inputs and two terms make 0 and 1 the valid indices, so 2 is the first one past the end.
  EXPECT_EQ(trapeze_term_name(controller, 0, 2, &name), TRAPEZE_MISUSE);
  EXPECT_EQ(trapeze_term_count(failed, 0, &count), TRAPEZE_MISUSE);
  EXPECT_EQ(trapeze_conclusion_name(controller, 0, &name), TRAPEZE_MISUSE) << "a Sugeno controller has none";
  // The room given has to cover all the rules: a short array is refused, not partly filled.
  EXPECT_EQ(trapeze_firing_strengths(controller, strengths, 2), TRAPEZE_MISUSE) << "room for 2 of 3 rules";
  EXPECT_EQ(trapeze_rule_count(controller, nullptr), TRAPEZE_MISUSE);
  // A null controller is what an opening leaves when even the controller could not be allocated,
  // so its status and message are those of exhausted memory.
  EXPECT_EQ(trapeze_errcode(nullptr), TRAPEZE_NOMEM);
  EXPECT_STREQ(trapeze_errmsg(nullptr), "Incorrect memory allocation when creating the project");
  EXPECT_EQ(trapeze_close(nullptr), TRAPEZE_OK);
  trapeze_close(failed);
  trapeze_close(controller);
}

/* The tank's Mamdani controller from its files, and a Sugeno controller from texts. */
int openTankMamdani(trapeze_controller** controller) {
  std::string folder = SourcePath("examples/tank");
  std::string list = folder + "/error.txt " + folder + "/change.txt";
  return trapeze_open_mamdani(list.c_str(), (folder + "/rules.txt").c_str(), -1, 1, 1, (folder + "/move.txt").c_str(),
                              5, 241, controller);
}
// Has the same signature as the function above, so the allocation test can take both in one loop.
int openSugenoTexts(trapeze_controller** controller) {
  const char* partitions[] = {Low, Near};
  return trapeze_open_sugeno_texts(partitions, 2, SugenoText, controller);
}

TEST(Allocation, EveryRefusedAllocationOfAnOpenIsReportedAndEvaluationAllocatesNothing) {
  for (auto open : {openTankMamdani, openSugenoTexts}) {
    int refusals = 0;
    // Moves the refusal one allocation further each round, until the opening gets through; that
    // success is what ends the loop.
    for (long n = 0;; ++n) {
      // Taken before the opening, so the comparison after it shows that no file stays open,
      // whichever allocation was refused.
      int files = CountOpenFiles();
      trapeze_controller* controller = nullptr;
      FailAllocationAfter(n);
      int status = open(&controller);
      // Refusals are switched off before the checks, which may allocate for themselves.
      FailAllocationAfter(-1);
      EXPECT_EQ(CountOpenFiles(), files) << "refusal " << n;
      if (status == TRAPEZE_OK) {
        // From here any allocation is refused, so the evaluation can succeed only if it makes
        // none. For the Sugeno controller the input 0.05 gives high a grade of 0.005, enough for
        // its star rule to fire whatever the second input.
        FailAllocationAfter(0);
        const double inputs[] = {0.05, -0.01};
        double output;
        EXPECT_EQ(trapeze_evaluate(controller, inputs, &output), TRAPEZE_OK);
        FailAllocationAfter(-1);
        trapeze_close(controller);
        break;
      }
      ++refusals;
      EXPECT_EQ(status, TRAPEZE_NOMEM) << "refusal " << n << ": " << trapeze_errmsg(controller);
      // When the refused allocation was the controller's own, the pointer is null and the message
      // has no block name in front. Otherwise the block's bracketed name has to precede it.
      if (controller != nullptr) {
        EXPECT_NE(std::string(trapeze_errmsg(controller)).find("] : Incorrect memory allocation"), std::string::npos);
      }
      trapeze_close(controller);
    }
    // Shows that at least one refusal really reached the opening; otherwise the loop would have
    // ended at once with nothing tested.
    EXPECT_GT(refusals, 0);
  }
}

TEST(Threads, ControllersOnManyThreadsGiveTheBitsOfOneThreadAndTheirOwnMessages) {
  TempDir dir;
  std::vector<ExampleRun> runs = {runExample(dir, "tank", "tank.json", "controller")};
  // The second example needs a folder of its own, since both are copied whole and hold files of
  // the same name, such as their rules.
  TempDir other;
  runs.push_back(runExample(other, "tank-sugeno", "tank-sugeno.json", "controller"));
  const int threadCount = 8;
  // Each thread writes only the element of its own index, so no lock is needed, and the main
  // thread reads them only after the joins.
  std::vector<int> mismatches(threadCount, 0), messages(threadCount, 0);
  std::vector<std::thread> threads;
  for (int t = 0; t < threadCount; ++t)
    threads.emplace_back([&, t] {
      // The threads share the runs but only read them. The parity of t picks the example and t % 4
      // the way of opening: 0 tank files, 1 Sugeno files, 2 tank texts, 3 Sugeno texts, each on
      // two of the eight threads.
      const ExampleRun& run = runs[size_t(t % 2)];
      trapeze_controller* controller = nullptr;
      if ((t % 4 < 2 ? openFromFiles : openFromTexts)(run, &controller) != TRAPEZE_OK) return;
      for (int round = 0; round < 20; ++round)
        for (size_t step = 0; step < run.outputs.size(); ++step) {
          double output;
          trapeze_evaluate(controller, run.inputs[step].data(), &output);
          // Counted here and checked after the joins, which keeps the test's assertions on the
          // main thread.
          mismatches[size_t(t)] += !sameBits(output, run.outputs[step]);
          /* the Sugeno controllers also fail on every step, each with its own message */
          const double dead[] = {-1e9, -1e9};
          // The parity is tested first, so the Mamdani threads skip the failing evaluation. On the
          // Sugeno threads it falls between two good ones, so a failure that left something behind
          // would show as a mismatch at the next step.
          if (t % 2 == 1 && trapeze_evaluate(controller, dead, &output) == TRAPEZE_NORESULT &&
              std::string(trapeze_errmsg(controller)) == "[ChainVal] : The output cannot be computed - No rule is active.")
            ++messages[size_t(t)];
        }
      trapeze_close(controller);
    });
  // The threads hold references to locals of this test, so they have to end before anything is
  // read or destroyed.
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < threadCount; ++t) {
    EXPECT_EQ(mismatches[size_t(t)], 0) << "thread " << t;
    if (t % 2 == 1) {
      // One message for each step of each of the 20 rounds.
      EXPECT_EQ(messages[size_t(t)], 20 * int(runs[1].outputs.size())) << "thread " << t;
    }
  }
}

}  // namespace
