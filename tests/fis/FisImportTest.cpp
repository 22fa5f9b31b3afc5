// The mapping of .fis systems onto ChainSet and ChainVal files: exact where Trapeze computes
// the same, a warning that says what differs, a refusal that names the feature, the variable
// and the line.
#include <gtest/gtest.h>

#include <map>

#include "FisImport.h"

namespace {

// Feeds .fis text through the reader, the mapping and the file writer in memory and checks the
// resulting files, warnings, notes and refusals. Two valid systems, one Mamdani and one Sugeno,
// serve as bases: a test changes a passage with replaced, passes the text to importText and
// examines the Imported that comes back. The numbers beside the two texts are those that the
// messages must quote, so adding or removing a line there shifts the expected ones. The capacity
// test builds its systems with wideSystem instead.
const std::string Mamdani =
    "[System]\n"                                        // 1
    "Name='valve'\n"                                    // 2
    "Type='mamdani'\n"                                  // 3
    "NumInputs=2\n"                                     // 4
    "NumOutputs=2\n"                                    // 5
    "Version=2.0\n"                                     // 6
    "AndMethod='min'\n"                                 // 7
    "OrMethod='max'\n"                                  // 8
    "ImpMethod='min'\n"                                 // 9
    "AggMethod='max'\n"                                 // 10
    "DefuzzMethod='centroid'\n"                         // 11
    "[Input1]\n"                                        // 12
    "Name='error'\n"                                    // 13
    "Range=[-10 10]\n"                                  // 14
    "NumMFs=2\n"                                        // 15
    "MF1='neg':'trapmf',[-20 -10 -5 5]\n"               // 16
    "MF2='pos':'trimf',[-5 5 20]\n"                     // 17
    "[Input2]\n"                                        // 18
    "Name='rate'\n"                                     // 19
    "Range=[-1 1]\n"                                    // 20
    "NumMFs=2\n"                                        // 21
    "MF1='down':'trapmf',[-2 -1 -0.5 0.5]\n"            // 22
    "MF2='up':'trapmf',[-0.5 0.5 1 2]\n"                // 23
    "[Output1]\n"                                       // 24
    "Name='flow'\n"                                     // 25
    "Range=[0 100]\n"                                   // 26
    "NumMFs=3\n"                                        // 27
    "MF1='shut':'trimf',[0 20 50]\n"                    // 28
    "MF2='half':'trimf',[20 50 80]\n"                   // 29
    "MF3='open':'trimf',[50 80 100]\n"                  // 30
    "[Output2]\n"                                       // 31
    "Name='alarm'\n"                                    // 32
    "Range=[0 1]\n"                                     // 33
    "NumMFs=2\n"                                        // 34
    "MF1='quiet':'trimf',[0 0.2 0.5]\n"                 // 35
    "MF2='loud':'trimf',[0.5 0.8 1]\n"                  // 36
    "[Rules]\n"                                         // 37
    "1 1, 1 1 (1) : 1\n"                                // 38
    "1 2, 2 0 (0.5) : 1\n"                              // 39
    "2 0, 3 2 (1) : 1\n"                                // 40
    "2 1, 0 2 (0.25) : 1\n";                            // 41

// The linear term is valid to read but cannot be mapped, and no rule uses it. This lets one test
// show that it does no harm and another, which makes a rule conclude on it, that it is then
// refused.
const std::string Sugeno =
    "[System]\n"                                        // 1
    "Name='gain'\n"                                     // 2
    "Type='sugeno'\n"                                   // 3
    "NumInputs=2\n"                                     // 4
    "NumOutputs=1\n"                                    // 5
    "Version=2.0\n"                                     // 6
    "AndMethod='prod'\n"                                // 7
    "OrMethod='max'\n"                                  // 8
    "ImpMethod='prod'\n"                                // 9
    "AggMethod='sum'\n"                                 // 10
    "DefuzzMethod='wtaver'\n"                           // 11
    "[Input1]\n"                                        // 12
    "Name='x'\n"                                        // 13
    "Range=[0 1]\n"                                     // 14
    "NumMFs=2\n"                                        // 15
    "MF1='lo':'trimf',[-1 0 1]\n"                       // 16
    "MF2='hi':'trimf',[0 1 2]\n"                        // 17
    "[Input2]\n"                                        // 18
    "Name='y'\n"                                        // 19
    "Range=[0 1]\n"                                     // 20
    "NumMFs=2\n"                                        // 21
    "MF1='all':'trapmf',[-1 0 1 2]\n"                   // 22
    "MF2='far':'trimf',[1 2 3]\n"                       // 23
    "[Output1]\n"                                       // 24
    "Name='z'\n"                                        // 25
    "Range=[0 10]\n"                                    // 26
    "NumMFs=3\n"                                        // 27
    "MF1='one':'constant',[1]\n"                        // 28
    "MF2='tenth':'constant',[0.1]\n"                    // 29
    "MF3='unused':'linear',[1 2 3]\n"                   // 30
    "[Rules]\n"                                         // 31
    "1 1, 1 (1) : 1\n"                                  // 32
    "2 0, 2 (1) : 1\n"                                  // 33
    "2 1, 1 (1) : 1\n";                                 // 34

// Changes the first occurrence and leaves the base text alone, as it works on a copy. A passage
// that is not found fails the test but returns the text unchanged, so a mistyped pattern is
// reported by its own words.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

struct Imported {
  // Stays false when the text cannot be read or the mapping refuses it. The files are filled in
  // when it is true, and problem tells why when it is false.
  bool done = false;
  ExchangeController plan;
  ImportReport report;
  FisProblem problem;
  // Looking up a name with [] adds an empty entry if it is absent, so whether a file was written
  // has to be asked with count.
  std::map<std::string, std::string> files;
};

Imported importText(const std::string& text, double points = 101) {
  Imported imported;
  FisSystem system;
  if (!ReadFisSystem(text, system, imported.problem)) {
    // Text that cannot be read is a mistake in the test, not a refusal by the mapping, so it is
    // reported as a failure at once. The caller still gets a result with done false.
    ADD_FAILURE() << "unreadable: " << imported.problem.line << ": " << imported.problem.text;
    return imported;
  }
  // The same problem object serves the reader and the mapping, which is safe to read afterwards
  // because the mapping runs after a successful read alone.
  imported.done = ImportFisSystem(system, ImportOptions{points}, imported.plan, imported.report, imported.problem);
  if (imported.done)
    for (const WrittenFile& file : WriteControllerFiles(imported.plan, "stem")) imported.files[file.name] = file.text;
  return imported;
}

std::string joined(const std::vector<std::string>& lines) {
  std::string text;
  // Each entry ends with a line break, which lets a test search for a whole message up to its end.
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

TEST(FisImport, WritesAMamdaniSystemAsPartitionRuleAndDefuzzificationFilesAndAModel) {
  Imported imported = importText(Mamdani);
  ASSERT_TRUE(imported.done) << imported.problem.text;
  // A trimf becomes a trapezoid by doubling its peak: [-5 5 20] is written as -5 5 5 20.
  EXPECT_EQ(imported.files["error.partition.txt"], "2\nneg -20 -10 -5 5\npos -5 5 5 20\n");
  EXPECT_EQ(imported.files["rate.partition.txt"], "2\ndown -2 -1 -0.5 0.5\nup -0.5 0.5 1 2\n");
  // a conclusion 0 leaves the rule out; premise 0 is "*"; the weight is always written
  EXPECT_EQ(imported.files["flow.rules.txt"], "2 3\nneg down shut 1\nneg up half 0.5\npos * open 1\n");
  // The first line of a rule file gives the number of inputs and the number of output terms, not
  // of rules: three rules follow "2 2" here.
  EXPECT_EQ(imported.files["alarm.rules.txt"], "2 2\nneg down quiet 1\npos * loud 1\npos down loud 0.25\n");
  EXPECT_EQ(imported.files["flow.defuzz.txt"], "3\nshut 0 20 20 50\nhalf 20 50 50 80\nopen 50 80 80 100\n");
  // Each input becomes a source that holds the middle of its Range, 0 for both [-10 10] and [-1
  // 1]. The two outputs become two ChainSet blocks that read the same partition files and are
  // wired to the same sources.
  EXPECT_EQ(imported.files["stem.json"],
            "{\n  \"steps\": 1,\n  \"sample_time\": 1,\n  \"blocks\": [\n"
            "    {\"name\":\"error\",\"source\":[0.0]},\n"
            "    {\"name\":\"rate\",\"source\":[0.0]},\n"
            "    {\"name\":\"flow\",\"sfunction\":\"ChainSet\",\"parameters\":[\"error.partition.txt rate.partition.txt\","
            "\"flow.rules.txt\",-1,2,1,\"flow.defuzz.txt\",5,101.0]},\n"
            "    {\"name\":\"alarm\",\"sfunction\":\"ChainSet\",\"parameters\":[\"error.partition.txt rate.partition.txt\","
            "\"alarm.rules.txt\",-1,2,1,\"alarm.defuzz.txt\",5,101.0]}\n  ],\n"
            "  \"lines\": [\n    [\"error\",\"flow:1\"],\n    [\"rate\",\"flow:2\"],\n    [\"error\",\"alarm:1\"],\n"
            "    [\"rate\",\"alarm:2\"]\n  ],\n  \"record\": [\"flow\",\"alarm\"]\n}\n");
  // The lookups above name six files, and the seventh is alarm.defuzz.txt. A file too many would
  // show here.
  EXPECT_EQ(imported.files.size(), 7u);
  // The step is 1 / (101 - 1) = 0.01, which has no exact binary form. Added a hundred times it
  // ends slightly above 1, so that sample is dropped. Output flow runs from 0 to 100 with the
  // exact step 1 and gets no warning.
  EXPECT_EQ(joined(imported.report.warnings),
            "line 31: output 'alarm': adding the step 0.01 overshoots 1, so the grid takes 100 samples, not 101: "
            "the sample at 1 is left out, which changes nothing since every term is 0 there\n");
}

TEST(FisImport, WritesAZeroOrderSugenoSystemWithItsConstantsAsConclusions) {
  Imported imported = importText(Sugeno);
  ASSERT_TRUE(imported.done) << imported.problem.text;
  // the unused linear output term is not needed, so it is no reason to refuse
  EXPECT_EQ(imported.files["z.rules.txt"], "2\nlo all 1\nhi * 0.1\nhi all 1\n");
  // ChainVal finds its constants in the rule file, so there is no defuzzification file to write.
  EXPECT_EQ(imported.files.count("z.defuzz.txt"), 0u);
  EXPECT_NE(imported.files["stem.json"].find("{\"name\":\"z\",\"sfunction\":\"ChainVal\",\"parameters\":["
                                            "\"x.partition.txt y.partition.txt\",\"z.rules.txt\"]}"),
            std::string::npos);
  // The middle of the Range [0 1].
  EXPECT_NE(imported.files["stem.json"].find("{\"name\":\"x\",\"source\":[0.5]}"), std::string::npos);
}

TEST(FisImport, SplitsAnOrRuleIntoOneRulePerPremiseUnderMax) {
  // The connective 2 stands for OR.
  Imported imported = importText(replaced(Mamdani, "1 2, 2 0 (0.5) : 1", "1 2, 2 0 (0.5) : 2"));
  ASSERT_TRUE(imported.done) << imported.problem.text;
  // One rule becomes two, each with "*" for the other premise and both with weight 0.5. Under max
  // the stronger one wins: with grades 0.4 and 0.8 they give 0.2 and 0.4, and the larger equals
  // 0.5 times max(0.4, 0.8).
  EXPECT_EQ(imported.files["flow.rules.txt"], "2 3\nneg down shut 1\nneg * half 0.5\n* up half 0.5\npos * open 1\n");
}

TEST(FisImport, MapsTheConjunctionsAndTheMethodsByTheirCodes) {
  struct Row {
    const char* from;
    const char* to;
    const char* parameters; /* conorm, weighting, conjunction, ..., method, points */
  };
  // Minimum, product and bounded difference are the conjunction codes 1, 2 and 3. Centroid, som,
  // lom and mom are the methods 5, 2, 3 and 4. 'MOM' shows that case does not matter, and the last
  // row that a missing DefuzzMethod means centroid.
  const Row rows[] = {
      {"AndMethod='min'", "AndMethod='prod'", "-1,2,2,\"flow.defuzz.txt\",5,101.0"},
      {"AndMethod='min'", "AndMethod='bounded_difference'", "-1,2,3,\"flow.defuzz.txt\",5,101.0"},
      {"DefuzzMethod='centroid'", "DefuzzMethod='som'", "-1,2,1,\"flow.defuzz.txt\",2,101.0"},
      {"DefuzzMethod='centroid'", "DefuzzMethod='lom'", "-1,2,1,\"flow.defuzz.txt\",3,101.0"},
      {"DefuzzMethod='centroid'", "DefuzzMethod='MOM'", "-1,2,1,\"flow.defuzz.txt\",4,101.0"},
      {"DefuzzMethod='centroid'\n", "", "-1,2,1,\"flow.defuzz.txt\",5,101.0"},
  };
  for (const Row& row : rows) {
    Imported imported = importText(replaced(Mamdani, row.from, row.to));
    ASSERT_TRUE(imported.done) << row.to << ": " << imported.problem.text;
    EXPECT_NE(imported.files["stem.json"].find(row.parameters), std::string::npos) << row.to;
  }
  // The number of points is an import option and does not come from the .fis text.
  Imported points = importText(Mamdani, 201);
  EXPECT_NE(points.files["stem.json"].find("\"flow.defuzz.txt\",5,201.0"), std::string::npos);
}

TEST(FisImport, TakesUnusualMethodsThatNoRuleNeeds) {
  // Leaves each rule with a single premise, so there is nothing for AndMethod to join.
  std::string sugeno = replaced(replaced(Sugeno, "1 1, 1 (1) : 1", "1 0, 1 (1) : 1"), "2 1, 1 (1) : 1", "0 1, 1 (1) : 1");
  // Even a name that would be refused elsewhere has to pass here, because the result does not
  // depend on it. With OR rules absent OrMethod plays no part, and the import of a Sugeno system
  // does not mind its ImpMethod and AggMethod.
  const char* const unusual[][2] = {
      {"AndMethod='prod'", "AndMethod='min'"},       {"AndMethod='prod'", "AndMethod=''"},
      {"OrMethod='max'", "OrMethod=''"},             {"ImpMethod='prod'", "ImpMethod='einstein_product'"},
      {"AggMethod='sum'", "AggMethod='probor'"},
  };
  for (const auto& row : unusual) {
    Imported imported = importText(replaced(sugeno, row[0], row[1]));
    EXPECT_TRUE(imported.done) << row[1] << ": " << imported.problem.text;
  }
  // The same for the Mamdani text: three rules lose a premise and the remaining one already has
  // one premise.
  std::string mamdani = replaced(replaced(replaced(Mamdani, "1 1, 1 1 (1)", "1 0, 1 1 (1)"), "1 2, 2 0", "0 2, 2 0"),
                                 "2 1, 0 2", "2 0, 0 2");
  // Both names are unusable at once, yet with no premises to join by AND or OR neither is needed.
  Imported imported = importText(replaced(replaced(mamdani, "AndMethod='min'", "AndMethod=''"), "OrMethod='max'", "OrMethod='probor'"));
  EXPECT_TRUE(imported.done) << imported.problem.text;
}

struct Refusal {
  // Points to the base text, so that the table holds no copies of it.
  const std::string* base;
  const char* from;
  const char* to;
  // The line in the changed text where the fault lies: that of the term, the Range, the method or
  // the rule, or that of the section for an output on which no rule concludes.
  int line;
  // Compared as a whole, so the wording is part of what is tested. An empty message marks the row
  // that needs a second change, which the test makes itself.
  const char* message;
};

const Refusal TabRefusal[] = {
    {&Mamdani, "Type='mamdani'", "Type='tsukamoto'", 3, "Type 'tsukamoto' is not mapped; Trapeze maps mamdani and sugeno"},
    {&Mamdani, "'trimf',[-5 5 20]", "'gaussmf',[2 5]", 17,
     "membership function 'gaussmf' is not mapped (term 'pos' of input 'error'); Trapeze maps trapmf and trimf, and "
     "approximates it with --approximate"},
    {&Mamdani, "'trimf',[-5 5 20]", "'trimf',[-5 5]", 17, "trimf needs 3 parameters (term 'pos' of input 'error')"},
    {&Mamdani, "'trimf',[-5 5 20]", "'trimf',[5 -5 20]", 17,
     "a trimf whose a <= b <= c fails is not mapped (term 'pos' of input 'error')"},
    {&Mamdani, "[-2 -1 -0.5 0.5]", "[-2 0 -0.5 0.5]", 22,
     "a trapmf whose a <= b <= c <= d fails is not mapped (term 'down' of input 'rate')"},
    {&Mamdani, "[-2 -1 -0.5 0.5]", "[-1 -2 -0.5 0.5]", 22,
     "a trapmf whose a <= b <= c <= d fails is not mapped (term 'down' of input 'rate')"},
    {&Mamdani, "[-0.5 0.5 1 2]", "[-0.5 0.5 1 0.9]", 23, "a trapmf whose a <= b <= c <= d fails is not mapped (term 'up' of input 'rate')"},
    {&Mamdani, "Range=[-1 1]", "Range=[-1 1e400]", 20,
     "a Range with an infinite end is not mapped (input 'rate'); give its ends as finite numbers"},
    {&Mamdani, "Range=[0 100]", "Range=[-inf 100]", 26,
     "a Range with an infinite end is not mapped (output 'flow'); give its ends as finite numbers"},
    {&Mamdani, "1 1, 1 1 (1) : 1", "1 1, 1 1 (1.5) : 1", 38,
     "a rule weight of 1.5 is not mapped: .fis weights run from 0 to 1 (the rule for outputs 'flow', 'alarm')"},
    {&Mamdani, "1 2, 2 0 (0.5) : 1", "1 2, 2 0 (-0.5) : 1", 39,
     "a rule weight of -0.5 is not mapped: .fis weights run from 0 to 1 (the rule for output 'flow')"},
    {&Sugeno, "2 0, 2 (1) : 1", "2 0, 2 (2) : 1", 33,
     "a rule weight of 2 is not mapped: .fis weights run from 0 to 1 (the rule for output 'z')"},
    {&Mamdani, "'trimf',[0 20 50]", "'trimf',[-inf 20 50]", 28,
     "an output term needs finite ends for the centre of gravity (term 'shut' of output 'flow')"},
    {&Mamdani, "1 1, 1 1 (1) : 1", "-1 1, 1 1 (1) : 1", 38, "NOT (a negative index) is not mapped (input 'error')"},
    {&Mamdani, "1 1, 1 1 (1) : 1", "1 1, 1 -1 (1) : 1", 38, "NOT (a negative index) is not mapped (output 'alarm')"},
    {&Mamdani, "1 1, 1 1 (1) : 1", "1.2 1, 1 1 (1) : 1", 38, "a hedge (the index 1.2) is not mapped (input 'error')"},
    {&Mamdani, "ImpMethod='min'", "ImpMethod='prod'", 9,
     "ImpMethod 'prod' is not mapped for Mamdani systems; Trapeze clips the output terms (min)"},
    {&Mamdani, "AggMethod='max'", "AggMethod='sum'", 10, "AggMethod 'sum' is not mapped for Mamdani systems; Trapeze aggregates with max"},
    {&Mamdani, "AggMethod='max'", "AggMethod='probor'", 10,
     "AggMethod 'probor' is not mapped for Mamdani systems; Trapeze aggregates with max"},
    {&Mamdani, "DefuzzMethod='centroid'", "DefuzzMethod='bisector'", 11,
     "DefuzzMethod 'bisector' is not mapped; Trapeze maps centroid, som, lom and mom"},
    {&Mamdani, "AndMethod='min'", "AndMethod='einstein_product'", 7,
     "AndMethod 'einstein_product' is not mapped for the rule of line 38; Trapeze maps min, prod and bounded_difference"},
    {&Mamdani, "OrMethod='max'", "OrMethod='probor'", 8, ""}, // only with an OR rule: below
    {&Sugeno, "AndMethod='prod'", "AndMethod='min'", 7,
     "AndMethod 'min' is not mapped for the Sugeno rule of line 32, which has several premises; Trapeze's Sugeno rules take their product"},
    {&Sugeno, "2 0, 2 (1) : 1", "2 1, 2 (1) : 2", 33, "a rule that joins its premises with OR is not mapped for Sugeno systems"},
    {&Sugeno, "2 0, 2 (1) : 1", "2 0, 2 (0.5) : 1", 33,
     "a Sugeno rule weight of 0.5 is not mapped; Trapeze's Sugeno rules weigh 1 (or 0: left out)"},
    {&Sugeno, "2 0, 2 (1) : 1", "2 0, 3 (1) : 1", 30,
     "Sugeno output 'linear' is not mapped (term 'unused' of output 'z'); Trapeze maps zero-order (constant) outputs"},
    {&Sugeno, "'constant',[0.1]", "'constant',[0.1 2]", 29, "constant needs 1 parameter (term 'tenth' of output 'z')"},
    {&Sugeno, "DefuzzMethod='wtaver'", "DefuzzMethod='wtsum'", 11,
     "DefuzzMethod 'wtsum' is not mapped for Sugeno systems; Trapeze computes wtaver"},
    {&Sugeno, "2 1, 1 (1) : 1\n", "2 1, 1 (1) : 1\n1 0, 1 (1) : 1\n1 2, 2 (1) : 1\n", 36,
     "output 'z' has 5 rules, more than its rule table holds (4: one per combination of terms)"},
    {&Sugeno, "1 1, 1 (1) : 1\n2 0, 2 (1) : 1\n2 1, 1 (1) : 1\n", "1 1, 0 (1) : 1\n2 0, 0 (1) : 1\n", 24, "no rule concludes on output 'z'"},
};

TEST(FisImport, RefusesWhatTrapezeCannotComputeNamingTheFeatureTheVariableAndTheLine) {
  for (const Refusal& row : TabRefusal) {
    std::string text = replaced(*row.base, row.from, row.to);
    if (*row.message == '\0') text = replaced(text, "1 2, 2 0 (0.5) : 1", "1 2, 2 0 (0.5) : 2");
    Imported imported = importText(text);
    EXPECT_FALSE(imported.done) << row.to;
    EXPECT_EQ(imported.problem.line, row.line) << row.to;
    if (*row.message != '\0') EXPECT_EQ(imported.problem.text, row.message) << row.to;
    else EXPECT_EQ(imported.problem.text, "OrMethod 'probor' is not mapped for the OR rule of line 39; Trapeze splits OR rules under max");
  }
}

/* A system of `inputs` inputs of one term each and one output of `terms` terms, each used once. */
std::string wideSystem(int inputs, int terms, int rules) {
  // The methods are left out, so these systems also rely on the defaults being ones that can be
  // mapped.
  std::string text = "[System]\nType='mamdani'\nNumInputs=" + std::to_string(inputs) + "\nNumOutputs=1\n";
  std::string premises;
  for (int j = 1; j <= inputs; ++j) {
    // Each input has the single term t, which makes 1 the one valid premise index and keeps the
    // number of premise combinations at 1, however many inputs there are.
    text += "[Input" + std::to_string(j) + "]\nName='i" + std::to_string(j) + "'\nRange=[0 1]\nNumMFs=1\nMF1='t':'trimf',[0 0.5 1]\n";
    premises += "1 ";
  }
  text += "[Output1]\nName='o'\nRange=[0 1]\nNumMFs=" + std::to_string(terms) + "\n";
  for (int t = 1; t <= terms; ++t) text += "MF" + std::to_string(t) + "='t" + std::to_string(t) + "':'trimf',[0 0.5 1]\n";
  text += "[Rules]\n";
  // The conclusions go round the output terms: 3 rules over 2 terms conclude on 1, 2 and 1 again.
  // Each term is used once when rules equals terms.
  for (int r = 0; r < rules; ++r) text += premises + ", " + std::to_string(r % terms + 1) + " (1) : 1\n";
  return text;
}

TEST(FisImport, KeepsToTheCapacitiesOfTheBlocks) {
  // Each limit is tested from both sides: the largest system that fits, then one that exceeds it
  // by one. With 20 inputs of one term and two conclusions the rule table holds 2 rules, so the
  // input count is what decides.
  EXPECT_TRUE(importText(wideSystem(20, 2, 2)).done);
  Imported inputs = importText(wideSystem(21, 2, 2));
  EXPECT_FALSE(inputs.done);
  EXPECT_EQ(inputs.problem.text, "more inputs than a controller block accepts (20)");
  // One input term and 100 conclusions give room for 100 rules, so this fills the rule table as
  // well. With 101 of each the table would still match the rules, and the number of terms is what
  // gets refused.
  EXPECT_TRUE(importText(wideSystem(1, 100, 100)).done);
  Imported symbols = importText(wideSystem(1, 101, 101));
  EXPECT_FALSE(symbols.done);
  EXPECT_EQ(symbols.problem.text, "output 'o' concludes on more terms than a Mamdani rule file holds (100)");
  // The third rule repeats the first and goes beyond the table. For Mamdani outputs the
  // conclusions count as a factor of its size, which they do not for the Sugeno outputs refused
  // above with 5 rules.
  Imported rules = importText(wideSystem(2, 2, 3)); // the table holds 2 x 1 x 1
  EXPECT_FALSE(rules.done);
  EXPECT_EQ(rules.problem.text, "output 'o' has 3 rules, more than its rule table holds (2: one per combination of terms and conclusion)");
}

TEST(FisImport, RewritesNamesThatAreNotTrapezeTokensAndListsEachRewrite) {
  // Each name here would break a written file: a blank splits a token, "*" already means that an
  // input is left out of a rule, and a second output called flow would write to the files of the
  // first.
  std::string text = replaced(replaced(replaced(replaced(Mamdani, "Name='error'", "Name='the error'"), "'neg'", "'*'"),
                                       "'pos'", "'\"pos\"'"),
                              "Name='alarm'", "Name='flow'");
  // Two terms of one output with the same name could not be told apart in the rules.
  text = replaced(text, "MF3='open'", "MF3='half'");
  text = replaced(text, "Name='rate'", "Name='" + std::string(40, 'r') + "'");
  Imported imported = importText(text);
  ASSERT_TRUE(imported.done) << imported.problem.text;
  // The term "*" has become "_", so it cannot be read as an omitted premise.
  EXPECT_EQ(imported.files["the_error.partition.txt"].substr(0, 4), "2\n_ ");
  EXPECT_EQ(imported.files["flow_2.rules.txt"], "2 2\n_ down quiet 1\n_pos_ * loud 1\n_pos_ down loud 0.25\n");
  // The second 'half' gets the suffix _2 and keeps its own corners, which shows that the rules and
  // terms are matched by index and not by name.
  EXPECT_EQ(imported.files["flow.defuzz.txt"], "3\nshut 0 20 20 50\nhalf 20 50 50 80\nhalf_2 50 80 80 100\n");
  // The notes follow the order of the text. A renamed input or output is reported at the line of
  // its section, a renamed term at its own line. Names longer than 32 characters are cut, here
  // from 40 to 32, and each quotation mark becomes an underscore.
  EXPECT_EQ(joined(imported.report.notes),
            "line 12: input 'the error' is written as the_error\n"
            "line 16: term '*' is written as _\n"
            "line 17: term '\"pos\"' is written as _pos_\n"
            "line 18: input '" + std::string(40, 'r') + "' is written as " + std::string(32, 'r') + "\n"
            "line 30: term 'half' is written as half_2\n"
            "line 31: output 'flow' is written as flow_2\n");
}

TEST(FisImport, WarnsOfWhatDiffersFromTheFisSemantics) {
  struct Row {
    const char* from;
    const char* to;
    const char* warning;
  };
  // The rows about the grid follow the same addition of 0.01 as above. For 'quiet' with corners 0
  // 0 0.29 0.29 the grade is 1 up to 0.29. The samples 0 to 28 average 0.14 and the samples 0 to
  // 29 average 0.145, so losing sample 29 to a rounding error moves the result by 0.005. The row
  // that replaces a passage by itself checks the unchanged base.
  const Row rows[] = {
      {"2 1, 0 2 (0.25) : 1", "2 1, 0 2 (0) : 1",
       "line 41: a rule of weight 0 is off in the .fis tools but would weigh 1 in a Trapeze rule file; it is left out"},
      {"DefuzzMethod='centroid'", "DefuzzMethod='som'",
       "line 11: DefuzzMethod 'som': Trapeze computes the maxima exactly where the .fis tools and fuzzylite sample a "
       "grid; with every grade 0 it returns support ends where the tools return the middle of the range or NaN"},
      {"DefuzzMethod='centroid'", "DefuzzMethod='mom'",
       "line 11: DefuzzMethod 'mom': Trapeze computes the maxima exactly where the .fis tools and fuzzylite sample a "
       "grid; with ties it takes a halving mean of the cut midpoints, not the mean of the grid points at the maximum; with every grade 0 it "
       "returns support ends where the tools return the middle of the range or NaN"},
      {"Range=[0 100]", "Range=[-10 100]",
       "line 24: output 'flow': the centre-of-gravity grid runs over the terms the rules use, [0, 100], not over the Range [-10, 100]"},
      {"2 0, 3 2 (1) : 1", "2 0, 2 2 (1) : 1",
       "line 24: output 'flow': the centre-of-gravity grid runs over the terms the rules use, [0, 80], not over the Range [0, 100]"},
      {"MF2='loud':'trimf',[0.5 0.8 1]", "MF2='loud':'trapmf',[0.5 0.8 1 1]",
       "line 31: output 'alarm': adding the step 0.01 overshoots 1, so the grid takes 100 samples, not 101: the sample at 1 "
       "is left out, where the terms reach 1, which moves the centroid toward the lower end"},
      {"MF2='loud':'trimf',[0.5 0.8 1]", "MF2='loud':'trimf',[0.5 0.8 1]",
       "line 31: output 'alarm': adding the step 0.01 overshoots 1, so the grid takes 100 samples, not 101: the sample at 1 "
       "is left out, which changes nothing since every term is 0 there"},
      // the grid that adds 0.01 puts sample 29 at 0.2900000000000001, past the edge 0.29 that 29 * 0.01 meets
      {"MF1='quiet':'trimf',[0 0.2 0.5]", "MF1='quiet':'trapmf',[0 0 0.29 0.29]",
       "line 31: output 'alarm': sample 29 of the centre-of-gravity grid, built by adding the step, is 0.2900000000000001, on "
       "the other side of the vertical edge of term 'quiet' at 0.29 from the documented sample 0.29: with 'quiet' alone active "
       "the result is 0.14 where the documented grid gives 0.145, a move of 0.005 (0.5 % of the grid's span)"},
      // and sample 10 at 0.09999999999999999, short of the rising edge 0.1 that 10 * 0.01 meets
      {"MF2='loud':'trimf',[0.5 0.8 1]", "MF2='loud':'trapmf',[0.1 0.1 0.8 1]",
       "line 31: output 'alarm': sample 10 of the centre-of-gravity grid, built by adding the step, is 0.09999999999999999, on "
       "the other side of the vertical edge of term 'loud' at 0.1 from the documented sample 0.1: with 'loud' alone active the "
       "result is 0.505 where the documented grid gives 0.5, a move of 0.00503 (0.503 % of the grid's span)"},
  };
  for (const Row& row : rows) {
    // Most rows cause the alarm grid warning as well, since the base already has it, so a row
    // looks for its own warning among the others.
    Imported imported = importText(replaced(Mamdani, row.from, row.to));
    ASSERT_TRUE(imported.done) << row.to << ": " << imported.problem.text;
    // The added line break requires the warning to end where the row ends, so extra text after it
    // is noticed.
    EXPECT_NE(joined(imported.report.warnings).find(std::string(row.warning) + "\n"), std::string::npos)
        << row.to << "\n" << joined(imported.report.warnings);
  }
}

TEST(FisImport, NotesTheKeysItIgnoresAndTheOutputTermsNoRuleUses) {
  std::string text = replaced(replaced(Mamdani, "Version=2.0\n", "Version=2.0\nLockValid=0\n"), "2 0, 3 2 (1) : 1", "2 0, 1 2 (1) : 1");
  // The terms still in use, shut and half, run from 0 to 80, so this Range agrees with the grid.
  text = replaced(text, "Range=[0 100]", "Range=[0 80]");
  // An unknown key is ignored in the section of an output too, and the note says which output it
  // belongs to.
  text = replaced(text, "MF3='open':'trimf',[50 80 100]", "MF3='open':'trimf',[50 80 100]\nEnabled=1");
  Imported imported = importText(text);
  ASSERT_TRUE(imported.done) << imported.problem.text;
  EXPECT_EQ(joined(imported.report.notes),
            "line 7: LockValid of [System] is ignored\nline 32: Enabled of output 'flow' is ignored\n"
            "line 25: no rule concludes on 'open' of output 'flow', left out of its defuzzification file\n");
}

} // namespace
