// The .fis reader: the dialects of the tools that write the format, and a clear message with
// its line for every malformed file.
#include <gtest/gtest.h>

#include <algorithm>

#include "FisFile.h"

namespace {

// Feeds .fis texts held in memory to ReadFisSystem, then checks either the FisSystem it fills or
// the line and wording left in the FisProblem. This well-formed Mamdani text is the base: one test
// reads it whole, and the table of malformed cases is made from it by swapping one piece at a time
// through replaced. The numbers in its trailing comments are the lines the expectations name, so a
// line added or removed here shifts the expected lines after it. A second text, written out in its
// own test, covers the looser spellings.
const std::string TwoInputs =
    "[System]\n"                                  // 1
    "Name='plant'\n"                              // 2
    "Type='mamdani'\n"                            // 3
    "NumInputs=2\n"                               // 4
    "NumOutputs=1\n"                              // 5
    "NumRules=2\n"                                // 6
    "AndMethod='min'\n"                           // 7
    "\n"                                          // 8
    "[Input1]\n"                                  // 9
    "Name='a'\n"                                  // 10
    "Range=[0 10]\n"                              // 11
    "NumMFs=2\n"                                  // 12
    "MF1='low':'trapmf',[0 0 2 6]\n"              // 13
    "MF2='high':'trimf',[2 6 10]\n"               // 14
    "\n"                                          // 15
    "[Input2]\n"                                  // 16
    "Name='b'\n"                                  // 17
    "Range=[-1 1]\n"                              // 18
    "NumMFs=1\n"                                  // 19
    "MF1='any':'trapmf',[-1 -1 1 1]\n"            // 20
    "\n"                                          // 21
    "[Output1]\n"                                 // 22
    "Name='y'\n"                                  // 23
    "Range=[0 1]\n"                               // 24
    "NumMFs=2\n"                                  // 25
    "MF1='off':'trimf',[0 0 1]\n"                 // 26
    "MF2='on':'trimf',[0 1 1]\n"                  // 27
    "\n"                                          // 28
    "[Rules]\n"                                   // 29
    "1 1, 1 (1) : 1\n"                            // 30
    "2 0, 2 (0.5) : 2\n";                         // 31

// Swaps the first match and leaves later ones alone, so a piece that occurs more than once must
// carry enough context to hit the intended line: "NumMFs=2\n" would change [Input1], not
// [Output1]. A piece that is not found records a failure but does not stop the test; the text then
// comes back unchanged.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

TEST(FisReader, ReadsTheSystemItsVariablesAndItsRules) {
  FisSystem system;
  FisProblem problem;
  ASSERT_TRUE(ReadFisSystem(TwoInputs, system, problem)) << problem.line << ": " << problem.text;
  EXPECT_EQ(system.name, "plant");
  EXPECT_EQ(system.type.text, "mamdani");
  EXPECT_EQ(system.type.line, 3);
  EXPECT_EQ(system.andMethod.text, "min");
  EXPECT_EQ(system.orMethod.line, 0); // not given
  // The sizes are asserted before the elements are indexed, because a plain EXPECT would carry on
  // and read past the end of a short vector.
  ASSERT_EQ(system.inputs.size(), 2u);
  EXPECT_EQ(system.inputs[1].name, "b");
  EXPECT_EQ(system.inputs[1].range[0], -1);
  ASSERT_EQ(system.inputs[0].terms.size(), 2u);
  EXPECT_EQ(system.inputs[0].terms[1].type, "trimf");
  EXPECT_EQ(system.inputs[0].terms[1].parameters, (std::vector<double>{2, 6, 10}));
  EXPECT_EQ(system.inputs[0].terms[1].line, 14);
  ASSERT_EQ(system.rules.size(), 2u);
  EXPECT_EQ(system.rules[1].antecedents, (std::vector<double>{2, 0}));
  EXPECT_EQ(system.rules[1].consequents, (std::vector<double>{2}));
  EXPECT_EQ(system.rules[1].weight, 0.5);
  EXPECT_EQ(system.rules[1].connection, 2);
  EXPECT_EQ(system.rules[1].line, 31);
}

// This text also has no NumRules key and is still read, although its [Rules] section holds one
// rule. The count may be left out; where it is given it must match, as the NumRules=3 row of
// TabMalformed shows.
TEST(FisReader, ReadsTheDialectsOfOctaveAndFuzzylite) {
  // Octave's toolkit: blanks around '=' and ':', comment lines, indented pairs, CRLF line ends;
  // fuzzylite: indices written 1.000, keys of its own, NaN where nothing computes with it.
  std::string text =
      "## a comment\r\n[System]\r\n  Name = 'd'\r\n  Type = 'sugeno'\r\n  NumInputs = 1\r\n  NumOutputs = 1\r\n"
      "\r\n[Input1]\r\n  Name = 'x'\r\n  Range = [0.000, 1.000]\r\n  NumMFs = 1\r\n  Enabled=1\r\n"
      "  MF1 = 'all'   : 'trapmf', [0 0 1 1]\r\n% another comment\r\n[Output1]\r\nName='y'\r\nRange=[0 1]\r\n"
      "Default=nan\r\nNumMFs=1\r\nMF1='f':'function',[sin(x)/x]\r\n[Rules]\r\n1.000 , 1.000 (1.000) : 1\r\n";
  FisSystem system;
  FisProblem problem;
  ASSERT_TRUE(ReadFisSystem(text, system, problem)) << problem.line << ": " << problem.text;
  EXPECT_EQ(system.name, "d");
  EXPECT_EQ(system.inputs[0].range[1], 1.0);
  EXPECT_EQ(system.inputs[0].terms[0].name, "all");
  ASSERT_EQ(system.inputs[0].extraKeys.size(), 1u);
  EXPECT_EQ(system.inputs[0].extraKeys[0].key, "Enabled");
  EXPECT_EQ(system.inputs[0].extraKeys[0].line, 12);
  EXPECT_EQ(system.outputs[0].extraKeys[0].key, "Default");
  // The parameter text sin(x)/x is not a list of numbers. The term is kept and marked as not
  // numeric instead of making the whole file fail.
  EXPECT_FALSE(system.outputs[0].terms[0].numeric);
  EXPECT_EQ(system.rules[0].antecedents, (std::vector<double>{1}));
}

struct Malformed {
  const char* from;
  const char* to;
  int line;
  const char* message;
};

const Malformed TabMalformed[] = {
    {"[System]\n", "Name='x'\n[System]\n", 1, "text before the first section"},
    {"[System]\n", "[Header]\n", 0, "no [System] section"},
    {"[System]\n", "[System\n", 1, "a section header without its closing ']'"},
    {"[Input2]\n", "[Input2] more\n", 16, "unexpected text after [Input2]"},
    {"Type='mamdani'", "Type=mamdani", 3, "a number, a quoted text or a vector expected"},
    {"Name='plant'", "Name='plant", 2, "a text without its closing quote"},
    {"Name='plant'", "='plant'", 2, "a key expected"},
    {"Name='plant'", "Name 'plant'", 2, "'=' expected after the key Name"},
    {"NumRules=2\n", "NumRules=2\nNumRules=2\n", 7, "NumRules given twice in [System]"},
    {"Type='mamdani'\n", "", 1, "[System] gives no Type"},
    {"NumInputs=2", "NumInputs=1.5", 4, "NumInputs must be a whole number of at least 0"},
    {"NumOutputs=1\n", "", 1, "[System] gives no NumOutputs"},
    {"NumRules=2", "NumRules=3", 6, "NumRules=3 but [Rules] holds 2"},
    {"[Input2]", "[Input3]", 16, "a section [Input3] that the [System] does not announce"},
    {"[Input1]", "[Input01]", 9, "a section [Input01] that the [System] does not announce"},
    {"[Input2]\n", "[Input1]\n", 16, "a second section [Input1]"},
    {"NumInputs=2", "NumInputs=3", 0, "no section [Input3]"},
    {"Name='b'\n", "", 16, "[Input2] gives no Name"},
    {"Range=[-1 1]", "Range=[-1]", 18, "Range must be [min max]"},
    {"Range=[-1 1]", "Range=[-1 nan]", 18, "Range must be two numbers, not NaN"},
    {"Range=[-1 1]", "Range=[-1 1", 18, "a vector without its closing ']'"},
    {"Range=[-1 1]", "Range=[-1 1] % last", 18, "unexpected text after the value of Range"},
    {"NumMFs=1\n", "NumMFs=2\n", 16, "[Input2] gives no MF2"},
    {"NumMFs=1\n", "NumMFs=0\n", 20, "MF1 is beyond NumMFs=0"},
    {"MF1='any':'trapmf',[-1 -1 1 1]", "MF1='any'", 20, "MF1 must read 'name':'type',[parameters]"},
    {"MF1='any':'trapmf',[-1 -1 1 1]", "MF1='any':'trapmf' [-1 -1 1 1]", 20,
     "',' expected after a membership function's type"},
    {"MF1='any':'trapmf',[-1 -1 1 1]", "MF1='any':'trapmf',[-1 nan 1 1]", 20, "MF1 has a NaN parameter"},
    {"1 1, 1 (1) : 1", "1, 1 (1) : 1", 30, "a rule with 1 premises where there are 2"},
    {"1 1, 1 (1) : 1", "1 1, 1 1 (1) : 1", 30, "a rule with 2 conclusions where there are 1"},
    {"1 1, 1 (1) : 1", "1 2, 1 (1) : 1", 30, "a rule names term 2 of 'b', which has 1"},
    {"1 1, 1 (1) : 1", "1 1, -3 (1) : 1", 30, "a rule names term -3 of 'y', which has 2"},
    {"1 1, 1 (1) : 1", "1 1 1 (1) : 1", 30, "',' expected between a rule's premises and conclusions"},
    {"1 1, 1 (1) : 1", "1 1, 1 : 1", 30, "'(' expected before a rule's weight"},
    {"1 1, 1 (1) : 1", "1 1, 1 (1 : 1", 30, "')' expected after a rule's weight"},
    {"1 1, 1 (1) : 1", "1 1, 1 (1) 1", 30, "':' expected before a rule's connection"},
    {"1 1, 1 (1) : 1", "1 1, 1 (1) : 3", 30, "a rule's connection must be 1 (AND) or 2 (OR)"},
    {"1 1, 1 (1) : 1", "1 1, 1 (inf) : 1", 30, "a rule's weight must be finite"},
    {"1 1, 1 (1) : 1", "1 1, 1 (1) : 1 x", 30, "unexpected text after a rule's connection"},
    {"1 1, 1 (1) : 1", "1 1e9, 1 (1) : 1", 30, "an index out of bounds"},
    {"[System]\n", "\xEF\xBB\xBF[System]\n", 1,
     "the file starts with a byte order mark (UTF-8 with BOM), which the .fis tools do not read; save it without one"},
    {"[Input2]\n", "[Input2]\r", 16,
     "a line break by a carriage return alone (a classic Mac OS text), which the .fis tools do not read; save the file with "
     "line feeds"},
};

TEST(FisReader, NamesTheLineAndTheFaultOfEveryMalformedFile) {
  // The checks are EXPECTs, so one failing row does not hide the rows after it; row.to is printed
  // to tell which row failed.
  for (const Malformed& row : TabMalformed) {
    std::string text = replaced(TwoInputs, row.from, row.to);
    // Declared inside the loop so that a line or message left by one row cannot satisfy the next.
    FisSystem system;
    FisProblem problem;
    EXPECT_FALSE(ReadFisSystem(text, system, problem)) << row.to;
    EXPECT_EQ(problem.line, row.line) << row.to;
    EXPECT_EQ(problem.text, row.message) << row.to;
  }
}

TEST(FisReader, TakesAnEmptyFileAZeroByteAndAnEmptyVectorAsWhatTheyAre) {
  // Both objects are reused by all the calls below, so the final successful read also has to give
  // the right result after several failed ones.
  FisSystem system;
  FisProblem problem;
  EXPECT_FALSE(ReadFisSystem("", system, problem));
  EXPECT_EQ(problem.text, "no [System] section");
  // The length 5 is needed: built from the literal alone, the string would end at the zero byte
  // and hold just "pl".
  EXPECT_FALSE(ReadFisSystem(replaced(TwoInputs, "plant", std::string("pl\0nt", 5)), system, problem));
  EXPECT_EQ(problem.text, "a zero byte: this is not a text file");
  std::string classicMac = TwoInputs;
  std::replace(classicMac.begin(), classicMac.end(), '\n', '\r');
  EXPECT_FALSE(ReadFisSystem(classicMac, system, problem));
  EXPECT_EQ(problem.line, 1);
  // Compares only the first 42 characters, up to "(a"; the full wording is checked by the last row
  // of TabMalformed.
  EXPECT_EQ(problem.text.substr(0, 42), "a line break by a carriage return alone (a");
  // An empty vector is valid syntax even for a 'trapmf', so the reader accepts it and hands on a
  // term with no parameters. Code that uses the term cannot rely on the reader for the number of
  // parameters.
  std::string empty = replaced(TwoInputs, "[-1 -1 1 1]", "[]");
  ASSERT_TRUE(ReadFisSystem(empty, system, problem)) << problem.text;
  EXPECT_TRUE(system.inputs[1].terms[0].parameters.empty());
}

} // namespace
