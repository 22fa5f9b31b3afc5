// trapeze import, export and eval: files written or nothing, round trips that give back the
// same files, and evaluations that compute what a run computes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "TestSupport.h"

namespace {

// Drives the trapeze host as a command and judges it from outside: by exit code, standard output,
// standard error and the files it leaves in a TempDir. RunHost and RunHostIn start it, the second
// with a working folder and text for standard input, while the helpers build paths, models and
// tables and cut columns out of the CSV that comes back. exampleModel and inputTable take their
// numbers from the same two lists, which lets run and eval be compared row by row. In these tests
// exit code 0 is success, 2 a refusal and 1 a block that cannot start or fails on a row.
std::string readFile(const std::string& path) {
  std::ifstream file(path);
  std::ostringstream text;
  // A file that is empty or cannot be opened yields no characters, so the result is an empty
  // string and not an error.
  text << file.rdbuf();
  return text.str();
}

// Import repeats the path as it was given, so the expected messages are built with this same call.
std::string controller(const std::string& name) { return SourcePath("tests/fis/controllers/" + name); }

/* The last column of a CSV, header left out. */
std::vector<std::string> lastColumn(const std::string& csv, size_t column = size_t(-1)) {
  std::vector<std::string> values;
  std::vector<std::vector<std::string>> rows = ParseCsv(csv);
  // The default size_t(-1) stands for the last field of each row. Another column is used as an
  // index without a check, so each row must have it. Starting at 1 drops the header, and a CSV
  // with a header alone gives an empty vector.
  for (size_t r = 1; r < rows.size(); ++r) values.push_back(column == size_t(-1) ? rows[r].back() : rows[r][column]);
  return values;
}

TEST(FisCommands, ImportWritesTheFilesAndPrintsTheModelThatRunsThem) {
  TempDir dir;
  HostResult imported = RunHost({"import", controller("heater.fis"), "-o", dir.file("heater")});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  // Standard output holds the path of the model and nothing else. The warning checked next goes to
  // standard error, although the import succeeds.
  EXPECT_EQ(imported.out, dir.file("heater") + "/heater.json\n");
  EXPECT_NE(imported.err.find("trapeze: import: " + controller("heater.fis") + ": warning: line 39: output 'fan': adding"),
            std::string::npos)
      << imported.err;
  // Each input has one partition file, which both outputs share, while each output has its own
  // rule and defuzzification files.
  for (const char* name : {"temperature.partition.txt", "humidity.partition.txt", "power.rules.txt", "power.defuzz.txt",
                           "fan.rules.txt", "fan.defuzz.txt"})
    EXPECT_TRUE(std::filesystem::exists(dir.file("heater/") + name)) << name;
  // Running the model proves that the written files can be loaded together. The header then lists
  // step and time, followed by one column per output.
  HostResult run = RunHost({"run", dir.file("heater/heater.json")});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(ParseCsv(run.out)[0], (std::vector<std::string>{"step", "time", "power", "fan"}));
}

TEST(FisCommands, ImportReadsStandardInputForDash) {
  TempDir dir;
  // The host runs inside the temporary folder, so the relative "-o d" lands there and the printed
  // path stays relative too.
  HostResult imported = RunHostIn(dir.path, readFile(controller("dimmer.fis")), {"import", "-", "-o", "d"});
  ASSERT_EQ(imported.exitCode, 0) << imported.err;
  // Standard input has no file name to take a stem from, so the model is called controller.json.
  // The same text read from dimmer.fis gives dimmer.json, and the two models must still be equal
  // byte for byte.
  EXPECT_EQ(imported.out, "d/controller.json\n");
  HostResult fromFile = RunHost({"import", controller("dimmer.fis"), "-o", dir.file("f")});
  ASSERT_EQ(fromFile.exitCode, 0) << fromFile.err;
  EXPECT_EQ(readFile(dir.file("d/controller.json")), readFile(dir.file("f/dimmer.json")));
  HostResult broken = RunHostIn(dir.path, "[System]\nType='mamdani'\n", {"import", "-", "-o", "e"});
  EXPECT_EQ(broken.exitCode, 2);
  EXPECT_EQ(broken.err, "trapeze: import: standard input: line 1: [System] gives no NumInputs\n");
}

TEST(FisCommands, ARefusedOrMalformedFileWritesNothing) {
  TempDir dir;
  std::string heater = readFile(controller("heater.fis"));
  // Each row swaps one passage of heater.fis for a broken one. The message is what follows the
  // path in the error text, because the path differs from run to run.
  struct Row {
    std::string from, to, message;
  };
  // The first row has a membership function that cannot be mapped without --approximate, the
  // second a section that announces three terms and gives fewer. The second pattern runs on into
  // MF1='dry' to pin the edit to that input, as NumMFs=2 alone could match an earlier section.
  const Row rows[] = {
      {"'trimf',[10 20 30]", "'gbellmf',[2 4 20]",
       ": line 21: membership function 'gbellmf' is not mapped (term 'mild' of input 'temperature'); Trapeze maps trapmf and "
       "trimf, and approximates it with --approximate; nothing written\n"},
      {"NumMFs=2\nMF1='dry'", "NumMFs=3\nMF1='dry'", ": line 24: [Input2] gives no MF3\n"},
  };
  for (const Row& row : rows) {
    std::string text = heater;
    // The passage must occur in heater.fis: with npos as the position, replace throws
    // std::out_of_range and the test ends there.
    text.replace(text.find(row.from), row.from.size(), row.to);
    std::string path = dir.write("bad.fis", text);
    HostResult result = RunHost({"import", path, "-o", dir.file("out")});
    EXPECT_EQ(result.exitCode, 2);
    EXPECT_EQ(result.err, "trapeze: import: " + path + row.message);
    // Not even the output folder may be created, so a refusal has to come before the first write.
    EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  }
  HostResult missing = RunHost({"import", dir.file("none.fis"), "-o", dir.file("out")});
  EXPECT_EQ(missing.exitCode, 2);
  EXPECT_EQ(missing.err, "trapeze: import: " + dir.file("none.fis") + ": cannot be opened: No such file or directory\n");
  // Four faulty command lines: no -o, a point count of 1, a fractional point count and an unknown
  // option. Unlike the refusals above, these are followed by the usage text.
  for (std::vector<std::string> words : {std::vector<std::string>{"import", controller("heater.fis")},
                                         {"import", controller("heater.fis"), "-o", dir.file("out"), "--points", "1"},
                                         {"import", controller("heater.fis"), "-o", dir.file("out"), "--points", "2.5"},
                                         {"import", controller("heater.fis"), "-x", dir.file("out")}}) {
    HostResult usage = RunHost(words);
    EXPECT_EQ(usage.exitCode, 2);
    // rfind with position 0 can match at the start alone, so this tests that the error text begins
    // with the prefix.
    EXPECT_EQ(usage.err.rfind("trapeze: import: ", 0), 0u) << usage.err;
    EXPECT_NE(usage.err.find("\nusage: trapeze import CONTROLLER.fis|.fcl|.fll -o DIR [--points N] "
                             "[--format fis|fcl|fll] [--approximate]\nsee 'trapeze help import'\n"),
              std::string::npos) << usage.err;
  }
  // One check after the loop is enough, since the missing file and the faulty command lines all
  // name this same folder or none.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
}

/* Imports `fis` into `folder`; false after a test failure. */
bool importInto(const std::string& fis, const std::string& folder, const std::vector<std::string>& extra = {}) {
  std::vector<std::string> words = {"import", fis, "-o", folder};
  words.insert(words.end(), extra.begin(), extra.end());
  HostResult result = RunHost(words);
  // An ASSERT macro returns without a value and so cannot be used in a function that returns bool.
  // The failure is recorded here, and callers wrap the call in ASSERT_TRUE to stop.
  EXPECT_EQ(result.exitCode, 0) << result.err;
  return result.exitCode == 0;
}

// Each row goes from .fis to files, from one block of those back to .fis, and to files again. The
// two sets of files must match byte for byte, so a number or name that changed on the way would
// show. The models are not compared: they carry different names, heater.json and back.json for
// instance.
TEST(FisCommands, ExportThenImportGivesBackTheSameFiles) {
  struct Row {
    const char* fis;
    const char* block;
    std::vector<std::string> files;
    // Passed to both imports, so that first and second are made with the same options.
    std::vector<std::string> extra;
  };
  // heater.fis appears twice because export takes one block at a time. The tip row lists no
  // defuzzification file, as that controller is a Sugeno one.
  const Row rows[] = {
      {"heater.fis", "power", {"temperature.partition.txt", "humidity.partition.txt", "power.rules.txt", "power.defuzz.txt"}, {}},
      {"heater.fis", "fan", {"fan.rules.txt", "fan.defuzz.txt"}, {"--points", "201"}},
      {"shoulders.fis", "z", {"x.partition.txt", "y.partition.txt", "z.rules.txt", "z.defuzz.txt"}, {}},
      {"tipper.fis", "tip", {"Food_Quality.partition.txt", "service.partition.txt", "tip.rules.txt"}, {}},
  };
  for (const Row& row : rows) {
    // A new folder for each row keeps the files of an earlier row from standing in for ones that
    // were not written.
    TempDir dir;
    ASSERT_TRUE(importInto(controller(row.fis), dir.file("first"), row.extra));
    std::string stem = std::filesystem::path(row.fis).stem().string();
    // Import names the model after the .fis file, so heater.fis is found again as
    // first/heater.json.
    HostResult exported = RunHost({"export", dir.file("first/" + stem + ".json"), row.block, "-o", dir.file("back.fis")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    ASSERT_TRUE(importInto(dir.file("back.fis"), dir.file("second"), row.extra));
    for (const std::string& file : row.files)
      EXPECT_EQ(readFile(dir.file("second/" + file)), readFile(dir.file("first/" + file))) << row.fis << ": " << file;
  }
}

TEST(FisCommands, ExportWritesTheBlocksCodesAsTheFisMethods) {
  TempDir dir;
  ASSERT_TRUE(importInto(controller("shoulders.fis"), dir.file("in")));
  // Without -o the .fis text goes to standard output.
  HostResult exported = RunHost({"export", dir.file("in/shoulders.json"), "z"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  // Compares the text from its start up to the second input. This fixes the order of the keys as
  // well as their values.
  EXPECT_EQ(exported.out.substr(0, exported.out.find("\n[Input2]")),
            "[System]\nName='z'\nType='mamdani'\nVersion=2.0\nNumInputs=2\nNumOutputs=1\nNumRules=4\n"
            "AndMethod='bounded_difference'\nOrMethod='max'\nImpMethod='min'\nAggMethod='max'\nDefuzzMethod='centroid'\n\n"
            "[Input1]\nName='x'\nRange=[0 10]\nNumMFs=2\nMF1='left':'trapmf',[0 0 3 7]\nMF2='right':'trapmf',[3 7 10 10]\n");
  // Each rule reads as the term index per input, the index of the output term, the weight in
  // brackets and the connective, where 1 is AND. So "2 1 , 2 (1) : 1" takes term 2 of x and term 1
  // of y to conclude on term 2.
  EXPECT_NE(exported.out.find("\n[Rules]\n1 1 , 1 (1) : 1\n1 2 , 2 (1) : 1\n2 1 , 2 (1) : 1\n2 2 , 3 (1) : 1\n"),
            std::string::npos)
      << exported.out;
  ASSERT_TRUE(importInto(controller("tipper.fis"), dir.file("tip")));
  HostResult sugeno = RunHost({"export", dir.file("tip/tipper.json"), "tip"});
  ASSERT_EQ(sugeno.exitCode, 0) << sugeno.err;
  EXPECT_NE(sugeno.out.find("Type='sugeno'\n"), std::string::npos);
  EXPECT_NE(sugeno.out.find("AndMethod='prod'\nOrMethod='max'\nImpMethod='prod'\nAggMethod='sum'\nDefuzzMethod='wtaver'\n"),
            std::string::npos);
  // A Sugeno rule file holds the constants as numbers without names, so export numbers the output
  // terms c1, c2, c3.
  EXPECT_NE(sugeno.out.find("NumMFs=3\nMF1='c1':'constant',[5]\nMF2='c2':'constant',[15]\nMF3='c3':'constant',[25]\n"),
            std::string::npos)
      << sugeno.out;
}

/* A model of one controller block over the example's files, fed by sources that hold `errors`
 * and `rates`, one value a step. */
std::string exampleModel(const std::string& example, const std::string& block, const std::string& codes,
                         const std::string& errors, const std::string& rates) {
  std::string folder = SourcePath("examples/" + example + "/");
  // The first parameter is one string with both partition paths, parted by a blank, in the order
  // of the block's inputs. The codes are appended as raw JSON, so they must be empty or start with
  // a comma.
  std::string parameters = "\"" + folder + "error.txt " + folder + "rate.txt\", \"" + folder + "rules.txt\"" + codes;
  // The chain is the one recorded block, which makes its output the last column of what run
  // prints. The 12 steps match the 12 values in each of Errors and Rates, and the two lists must
  // keep that length together.
  return "{\"steps\": 12, \"blocks\": [{\"name\": \"error\", \"source\": [" + errors + "]}, {\"name\": \"rate\", \"source\": [" +
         rates + "]}, {\"name\": \"chain\", \"sfunction\": \"" + block + "\", \"parameters\": [" + parameters +
         "]}], \"lines\": [[\"error\", \"chain:1\"], [\"rate\", \"chain:2\"]], \"record\": [\"chain\"]}";
}

// Pasted as it stands into a JSON array and also split at the commas by inputTable, so both
// commands see the same numbers.
const std::string Errors = "-10, -7, -4.5, -2, 0, 1.5, 3, 5, 8, 10, 9.9, 0.1";
const std::string Rates = "-2, -1.5, 0.5, -0.25, 0, 1, 2, -1, 0.75, 2, 1, -3";

std::string inputTable() {
  std::string table = "error,rate\n";
  std::istringstream errors(Errors), rates(Rates);
  // Splitting at the comma alone keeps the blank after it, so the second row is " -7, -1.5" and
  // eval has to cope with the blanks. The loop ends with the shorter of the two lists.
  for (std::string e, r; std::getline(errors, e, ',') && std::getline(rates, r, ',');) table += e + "," + r + "\n";
  return table;
}

TEST(FisCommands, EvalComputesWhatRunComputesToTheBit) {
  struct Row {
    const char* example;
    const char* block;
    const char* codes;
  };
  // The codes are aggregation, weighting, conjunction, defuzzification file, method and number of
  // points. The first row is minimum with centroid (1 and 5), the second product with mean of
  // maxima (2 and 4). VALVE holds the place of a path that is known when the test runs. ChainVal
  // takes no codes.
  const Row rows[] = {{"mamdani", "ChainSet", ", -1, 1, 1, \"" "VALVE" "\", 5, 101"}, {"mamdani", "ChainSet", ", -1, 2, 2, \"VALVE\", 4, 101"},
                      {"sugeno", "ChainVal", ""}};
  for (const Row& row : rows) {
    TempDir dir;
    std::string codes = row.codes;
    if (codes.find("VALVE") != std::string::npos) codes.replace(codes.find("VALVE"), 5, SourcePath("examples/mamdani/valve.txt"));
    std::string model = dir.write("model.json", exampleModel(row.example, row.block, codes, Errors, Rates));
    HostResult run = RunHost({"run", model});
    HostResult eval = RunHost({"eval", model, "chain", "-i", dir.write("inputs.csv", inputTable()), "-o", dir.file("out.csv")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    ASSERT_EQ(eval.exitCode, 0) << eval.err;
    std::string out = readFile(dir.file("out.csv"));
    EXPECT_EQ(ParseCsv(out)[0], (std::vector<std::string>{"error", "rate", "chain"}));
    // The values are compared as printed text, without a tolerance, so a difference in the last
    // printed digit fails.
    EXPECT_EQ(lastColumn(out), lastColumn(run.out)) << row.example;
    // blanks around a value are not part of it
    EXPECT_EQ(lastColumn(out, 0), (std::vector<std::string>{"-10", "-7", "-4.5", "-2", "0", "1.5", "3", "5", "8", "10", "9.9", "0.1"}));
  }
}

TEST(FisCommands, EvalReadsStandardInputAndWritesStandardOutputByDefault) {
  TempDir dir;
  ASSERT_TRUE(importInto(controller("dimmer.fis"), dir.file("d")));
  // The blank line is skipped and gives no row. The input is printed as the number that was read,
  // not as its text, so 0.1e1 comes back as 1.
  HostResult eval = RunHostIn(dir.path, "ambient\n0.5\n\n0.1e1\n", {"eval", dir.file("d/dimmer.json"), "power"});
  ASSERT_EQ(eval.exitCode, 0) << eval.err;
  EXPECT_EQ(eval.out, "ambient,power\n0.5,0.5\n1,0.1\n");
}

TEST(FisCommands, EvalStopsAtTheRowWhereTheBlockFails) {
  TempDir dir;
  std::string model = dir.write("model.json", exampleModel("sugeno", "ChainVal", "", Errors, Rates));
  // an error beyond every term leaves every rule inactive
  std::string table = "error,rate\n0,1\n\n-20,0\n1,1\n";
  HostResult eval = RunHost({"eval", model, "chain", "-i", dir.write("in.csv", table)});
  EXPECT_EQ(eval.exitCode, 1);
  // Two lines are the header and the row for 0,1. The row after the failing one is not evaluated,
  // although it could be.
  EXPECT_EQ(ParseCsv(eval.out).size(), 2u) << eval.out;
  EXPECT_EQ(eval.err, "[ChainVal] : The output cannot be computed - No rule is active.\n"
                      "trapeze: eval: chain failed on row 2 (line 4 of the input table)\n");
}

TEST(FisCommands, EvalReportsABlockThatCannotStartAsTheBlockDoes) {
  TempDir dir;
  std::string model = dir.write("model.json", exampleModel("sugeno", "ChainVal", "", Errors, Rates));
  std::string text = readFile(model);
  // Renames the rule file inside the model to one that does not exist; 9 is the length of
  // "rules.txt".
  text.replace(text.find("rules.txt"), 9, "none.txt");
  HostResult eval = RunHost({"eval", dir.write("model.json", text), "chain", "-i", dir.write("in.csv", "error,rate\n0,1\n")});
  EXPECT_EQ(eval.exitCode, 1);
  EXPECT_EQ(eval.out, "");
  // The block's own message comes first, then eval's. The index counts from 0: error is 0, rate 1
  // and chain 2. No header is printed, since the block fails before the first row.
  EXPECT_EQ(eval.err, "[ChainVal] : The file cannot be opened\ntrapeze: eval: blocks[2] \"chain\": the block cannot start\n");
}

TEST(FisCommands, EvalRefusesAnUnusableTableOrBlock) {
  TempDir dir;
  std::string model = dir.write("model.json", exampleModel("sugeno", "ChainVal", "", Errors, Rates));
  struct Row {
    std::vector<std::string> words;
    std::string table;
    std::string message;
    std::string out; /* the rows before the one refused */
  };
  std::string in = dir.file("in.csv");
  // The last two rows aim -o at the model and at the input table, and both have to be refused by
  // name.
  const Row rows[] = {
      {{"eval", model, "chain", "-i", in}, "error\n1\n", "trapeze: eval: " + in + ": the header has no column \"rate\", input 2 of chain\n", ""},
      {{"eval", model, "chain", "-i", in}, "error,rate\n1,2\n1,x\n", "trapeze: eval: " + in + ": line 3: \"x\" in column \"rate\" is not a number\n",
       "error,rate,chain\n1,2,62.22222222222222\n"},
      {{"eval", model, "chain", "-i", in}, "error,rate\n1,2,3\n", "trapeze: eval: " + in + ": line 2: 3 fields where the header has 2\n",
       "error,rate,chain\n"},
      {{"eval", model, "chain", "-i", in}, "error,rate\n1,\n", "trapeze: eval: " + in + ": line 2: \"\" in column \"rate\" is not a number\n",
       "error,rate,chain\n"},
      {{"eval", model, "chain", "-i", in}, "\n", "trapeze: eval: " + in + ": empty, where a header of the inputs' names is expected\n", ""},
      {{"eval", model, "chain", "-i", dir.file("none.csv")}, "", "trapeze: eval: " + dir.file("none.csv") + ": cannot be opened: No such file or directory\n", ""},
      {{"eval", model, "error", "-i", in}, "", "trapeze: eval: blocks[0] \"error\": eval evaluates a ChainSet or ChainVal block\n", ""},
      {{"eval", model, "nothing", "-i", in}, "", "trapeze: eval: " + model + ": no block nothing\n", ""},
      {{"eval", model, "chain", "-i"}, "", "trapeze: eval: -i needs a value\n", ""},
      {{"eval", model, "chain", "-i", in, "-o", model}, "error,rate\n1,2\n",
       "trapeze: eval: " + model + ": is the model file; an output never overwrites an input\n", ""},
      {{"eval", model, "chain", "-i", in, "-o", in}, "error,rate\n1,2\n",
       "trapeze: eval: " + in + ": the output would overwrite the input table\n", ""},
  };
  for (const Row& row : rows) {
    // Rewritten for each row, also for those refused before the table matters, so that no row sees
    // the table of the one before.
    dir.write("in.csv", row.table);
    HostResult result = RunHost(row.words);
    EXPECT_EQ(result.exitCode, 2) << row.message;
    // Compares the first line alone, whatever follows it. Without a line break, npos + 1 wraps to
    // 0 and the empty result fails the comparison.
    EXPECT_EQ(result.err.substr(0, result.err.find('\n') + 1), row.message);
    EXPECT_EQ(result.out, row.out) << row.message;
  }
}

TEST(FisCommands, ExportRefusesWhatFisCannotHold) {
  TempDir dir;
  std::string valve = SourcePath("examples/mamdani/valve.txt");
  struct Row {
    std::string codes;
    std::string block;
    std::string message;
  };
  // Each row changes one thing: two methods without a .fis name, an aggregation per term, a
  // weighting other than the product, a block that is a source, a data file that is missing and a
  // point count of 0. The last two quote the complaint of ChainSet itself after the path.
  const Row rows[] = {
      {", -1, 1, 1, \"" + valve + "\", 0, 101", "chain",
       "defuzzification method 0 has no .fis equivalent (.fis has centroid 5, som 2, lom 3, mom 4)"},
      {", -1, 1, 1, \"" + valve + "\", 1, 101", "chain", "defuzzification method 1 has no .fis equivalent"},
      {", -2, 2, 1, \"" + valve + "\", 5, 101", "chain",
       "aggregation -2 has no .fis equivalent: .fis combines the clipped sets of all rules, ChainSet the activations per term"},
      {", -1, 1, 1, \"" + valve + "\", 5, 101", "chain",
       "weighting norm 1 with weights other than 1 has no .fis equivalent (.fis multiplies by the weight)"},
      {", -1, 2, 1, \"" + valve + "\", 5, 101", "error", "only a ChainSet or ChainVal block is a controller .fis can hold"},
      {", -1, 2, 1, \"" + dir.file("none.txt") + "\", 5, 101", "chain", dir.file("none.txt") + ": [ChainSet] : The file cannot be opened"},
      {", -1, 2, 1, \"" + valve + "\", 5, 0", "chain",
       valve + ": [ChainSet] : Number of points should not be null with this defuzzification method"},
  };
  for (const Row& row : rows) {
    std::string model = dir.write("model.json", exampleModel("mamdani", "ChainSet", row.codes, Errors, Rates));
    HostResult result = RunHost({"export", model, row.block, "-o", dir.file("out.fis")});
    EXPECT_EQ(result.exitCode, 2) << row.message;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("out.fis")));
  }
  // This model can be exported: weighting 2 is accepted where 1 was refused. Its 51 points have no
  // place in a .fis file, which costs a warning and not the export.
  std::string model = dir.write("model.json", exampleModel("mamdani", "ChainSet", ", -1, 2, 1, \"" + valve + "\", 5, 51", Errors, Rates));
  std::string before = readFile(valve);
  // The target is a file that the model reads. Export must refuse it, and the comparison with the
  // earlier content shows that it was left untouched.
  HostResult onData = RunHost({"export", model, "chain", "-o", valve});
  EXPECT_EQ(onData.exitCode, 2);
  EXPECT_NE(onData.err.find(valve + ": is the data file"), std::string::npos) << onData.err;
  EXPECT_EQ(readFile(valve), before);
  HostResult points = RunHost({"export", model, "chain", "-o", dir.file("out.fis")});
  EXPECT_EQ(points.exitCode, 0);
  EXPECT_EQ(points.err, "trapeze: export: chain: warning: the number of points 51 is not carried by .fis, whose tools sample "
                        "101 by default (import with --points to have it back)\n");
}

TEST(FisCommands, ExportSaysWhichRangeAnInputWithInfiniteShouldersIsWrittenWith) {
  TempDir dir;
  // Both terms have an infinite shoulder. Their finite corners are 0 and 5, so [0 5] is the Range
  // that the export must write.
  const std::string partition = "2\nlow -inf -inf 0 5\nhigh 0 5 inf inf\n";
  dir.write("x.txt", partition);
  dir.write("rules.txt", "1\nlow 0\nhigh 10\n");
  std::string model = dir.write("model.json", R"({"steps": 1, "blocks": [{"name": "x", "source": [1]},
      {"name": "c", "sfunction": "ChainVal", "parameters": ["x.txt", "rules.txt"]}], "lines": [["x", "c"]]})");
  HostResult exported = RunHost({"export", model, "c", "-o", dir.file("c.fis")});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  EXPECT_EQ(exported.err, "trapeze: export: c: warning: input 'x': the shoulders of 'low', 'high' run to infinity; its Range "
                          "is written as [0 5], the span of the finite corners, as .fis takes no infinite Range\n");
  EXPECT_NE(readFile(dir.file("c.fis")).find("Range=[0 5]\nNumMFs=2\nMF1='low':'trapmf',[-inf -inf 0 5]\n"), std::string::npos)
      << readFile(dir.file("c.fis"));
  ASSERT_TRUE(importInto(dir.file("c.fis"), dir.file("back")));
  // The corners keep their infinities in the .fis file; the Range alone is made finite. That is
  // why the partition comes back unchanged.
  EXPECT_EQ(readFile(dir.file("back/x.partition.txt")), partition);
}

TEST(FisCommands, AHandWrittenChainExportedAndImportedComputesTheSame) {
  for (const char* example : {"mamdani", "sugeno"}) {
    TempDir dir;
    bool mamdani = std::string(example) == "mamdani";
    // Weighting 2 is needed here, because export refuses weighting 1 when rules have weights other
    // than 1.
    std::string codes = mamdani ? ", -1, 2, 1, \"" + SourcePath("examples/mamdani/valve.txt") + "\", 5, 101" : "";
    std::string model = dir.write("model.json", exampleModel(example, mamdani ? "ChainSet" : "ChainVal", codes, Errors, Rates));
    HostResult exported = RunHost({"export", model, "chain", "-o", dir.file("chain.fis")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err;
    ASSERT_TRUE(importInto(dir.file("chain.fis"), dir.file("in")));
    std::string table = dir.write("in.csv", inputTable());
    HostResult original = RunHost({"eval", model, "chain", "-i", table});
    // The comparison uses eval because an imported model has its own placeholder sources, not the
    // values of Errors and Rates. It finds its columns by input name, so error and rate must
    // survive both conversions.
    HostResult imported = RunHost({"eval", dir.file("in/chain.json"), "chain", "-i", table});
    ASSERT_EQ(imported.exitCode, 0) << imported.err;
    EXPECT_EQ(lastColumn(imported.out), lastColumn(original.out)) << example;
  }
}

} // namespace
