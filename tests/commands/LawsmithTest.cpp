// Lawsmith through the host, with the stand-in's native ComputeFunction: the rules written,
// their order and conclusions, and the rule file a failure leaves as it was.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "CommandsSupport.h"
#include "TestSupport.h"

namespace {

/* A partition whose terms have their cores at 0, 1, ... and are named prefix0, prefix1, ... */
std::string indexedPartition(const std::string& prefix, int terms) {
  std::string file = std::to_string(terms) + "\n";
  // Term i is the triangle i-1, i, i, i+1, whose core is the single point i. For prefix b, term 2
  // is the line "b2 1 2 2 3", and its centre is 2, the same number as in its name.
  for (int i = 0; i < terms; ++i)
    file += prefix + std::to_string(i) + " " + std::to_string(i - 1) + " " + std::to_string(i) + " " +
            std::to_string(i) + " " + std::to_string(i + 1) + "\n";
  return file;
}

// Partitions of 2, 3 and 4 terms give 24 rules, after a first line that holds the number of
// partitions. The function weights the centres by 100, 10 and 1, so each conclusion spells out the
// indices of its terms and a swapped argument would show.
TEST(Lawsmith, WritesOneRulePerCombinationTheLastPartitionFastest) {
  TempDir dir;
  std::string names = dir.write("a.txt", indexedPartition("a", 2)) + ";" +
                      dir.write("b.txt", indexedPartition("b", 3)) + ";" + dir.write("c.txt", indexedPartition("c", 4));
  HostResult result = call("Lawsmith", {names, dir.file("rules.txt"), "100*u(1)+10*u(2)+u(3)"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  std::vector<std::string> lines = linesOf(readFile(dir.file("rules.txt")));
  ASSERT_EQ(lines.size(), 25u);
  EXPECT_EQ(lines[0], "3");
  for (int r = 0; r < 24; ++r) {
    // The rule number is split with the last partition changing fastest. Rule 17 gives a = 1, b =
    // 4 % 3 = 1 and c = 1, so its line is "a1 b1 c1 111.000000".
    int a = r / 12, b = r / 4 % 3, c = r % 4;
    char expected[80];
    std::snprintf(expected, sizeof expected, "a%d b%d c%d %f", a, b, c, 100.0 * a + 10 * b + c);
    EXPECT_EQ(lines[r + 1], expected) << "rule " << r;
  }
}

// The centre is the middle of the second and third abscissas; the outer two play no part. For far,
// 3 4 6 7, it is 5, so high with far gives 10 * 1000 + 5 = 10005. A partition without terms leaves
// no combination, and the file then holds only the number of partitions, with no error.
TEST(Lawsmith, ConclusionsComeFromTheCentresOfTheTermCores) {
  struct Row {
    std::vector<std::string> partitions;
    const char* function;
    const char* rules;
  } rows[] = {
      {{"2\nlow -1 0 0 1\nhigh 9 10 10 11\n", "2\nnear 0 1 1 2\nfar 3 4 6 7\n"}, "u(1)*1000+u(2)",
       "2\nlow near 1.000000\nlow far 5.000000\nhigh near 10001.000000\nhigh far 10005.000000\n"},
      {{"3\ncold 0 0 1 2\nmild 1 2 4 5\nhot 4 5 5 5\n"}, "u(1)",
       "1\ncold 0.500000\nmild 3.000000\nhot 5.000000\n"},
      {{"0\n", "2\nnear 0 1 1 2\nfar 3 4 6 7\n"}, "u(1)", "2\n"},
  };
  for (const Row& row : rows) {
    TempDir dir;
    std::string names;
    // The separator goes between paths only, because a trailing one would name an additional,
    // empty file, which is refused.
    for (size_t k = 0; k < row.partitions.size(); ++k)
      names += (k ? ";" : "") + dir.write("p" + std::to_string(k) + ".txt", row.partitions[k]);
    HostResult result = call("Lawsmith", {names, dir.file("rules.txt"), row.function});
    SCOPED_TRACE(row.rules);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    EXPECT_EQ(result.out + result.err, "");
    EXPECT_EQ(readFile(dir.file("rules.txt")), row.rules);
  }
}

// In the first three rows a good partition comes first, so the failure arises after one file has
// already been read. A trailing semicolon counts as a second, empty name. An empty list is an
// error here, whereas Viewlane accepts an empty name in silence.
TEST(Lawsmith, AFailureLeavesAnExistingRuleFileUntouched) {
  TempDir dir;
  std::string good = dir.write("good.txt", TwoTerms);
  struct Row {
    std::string names;
    const char* function;
    std::string message;
  } rows[] = {
      {good + ";", "u(1)", "The file cannot be opened"},
      {good + ";" + dir.write("short.txt", "3\nlow 0 0 1 2\n"), "u(1)", "The file cannot be read"},
      {good + ";" + dir.write("long.txt", "1\nabcdefghijklmnopqrstuvwxyz0123456 0 0 1 2\n"), "u(1)",
       "Linguistic terms are limited to_X caracters"},
      {"", "u(1)", "The file cannot be opened"},
  };
  for (const Row& row : rows) {
    // Written again for each row, so that damage done in one row cannot hide or cause a failure in
    // the next.
    std::string rules = dir.write("rules.txt", "1\nkept 7\n");
    HostResult result = call("Lawsmith", {row.names, rules, row.function});
    SCOPED_TRACE(row.names);
    expectRaised(result, "[Lawsmith] : " + row.message + "\n");
    EXPECT_EQ(readFile(rules), "1\nkept 7\n");
    EXPECT_FALSE(std::filesystem::exists(rules + ".partial"));
  }
}

TEST(Lawsmith, AComputeFunctionErrorLeavesTheRuleFileUntouched) {
  TempDir dir;
  std::string rules = dir.write("rules.txt", "1\nkept 7\n");
  HostResult result = call("Lawsmith", {dir.write("two.txt", TwoTerms), rules, "nosuchfunction(u)"});
  expectRaised(result, "trapeze: ComputeFunction: \"nosuchfunction(u)\": column 1: `nosuchfunction` is not a function, "
                       "constant or variable of the subset\n[Lawsmith] : ComputeFunction failed for u=[0.500000]\n");
  EXPECT_EQ(readFile(rules), "1\nkept 7\n");
  EXPECT_FALSE(std::filesystem::exists(rules + ".partial"));
}

TEST(Lawsmith, AcceptsTwentyPartitionFilesAndRefusesMore) {
  TempDir dir;
  // A single term per file keeps the product at one rule; with two terms, 20 files would give 2^20
  // rules. The core of x runs from 1 to 3, so its centre is 2 and the sum over 20 files is 40.
  std::string one = dir.write("one.txt", "1\nx 0 1 3 4\n"), names = one, expected = "20\n";
  for (int k = 1; k < 20; ++k) names += ";" + one;
  for (int k = 0; k < 20; ++k) expected += "x ";
  HostResult result = call("Lawsmith", {names, dir.file("rules.txt"), "sum(u)"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(dir.file("rules.txt")), expected + "40.000000\n");
  expectRaised(call("Lawsmith", {names + ";" + one, dir.file("more.txt"), "sum(u)"}),
               "[Lawsmith] : At most 20 partition files are accepted\n");
  EXPECT_FALSE(std::filesystem::exists(dir.file("more.txt")));
}

// Written with six decimals, 1e299 takes 307 characters, so five of them need more than 1500. The
// function reads the fifth value, the last in the text, and the quotient is 1.000000 only if it
// arrives whole.
TEST(Lawsmith, GrowsTheArgumentTextForLongNumbers) {
  TempDir dir;
  std::string huge = dir.write("huge.txt", "1\nbig 1e299 1e299 1e299 1e299\n"), names = huge;
  for (int k = 1; k < 5; ++k) names += ";" + huge;
  HostResult result = call("Lawsmith", {names, dir.file("rules.txt"), "u(5)/1e299"});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(readFile(dir.file("rules.txt")), "5\nbig big big big big 1.000000\n");
}

TEST(Lawsmith, AllocationFailuresRaiseTheirMessagesAndWriteNothing) {
  TempDir dir;
  std::string partition = dir.write("two.txt", TwoTerms);
  int failures = 0;
  for (int n = 0; n < 50; ++n) {
    HostResult result = call("Lawsmith", {partition + ";" + partition, dir.file("rules.txt"), "u(1)"},
                             {"--fail-allocation", "Lawsmith:" + std::to_string(n)});
    // The run that succeeds does write rules.txt, so the loop has to end before the checks that
    // the file is absent.
    if (result.exitCode == 0) break;
    ++failures;
    SCOPED_TRACE("failing allocation " + std::to_string(n));
    EXPECT_EQ(result.err.rfind("[Lawsmith] : Incorrect memory allocation", 0), 0u) << result.err;
    EXPECT_FALSE(std::filesystem::exists(dir.file("rules.txt")));
    EXPECT_FALSE(std::filesystem::exists(dir.file("rules.txt.partial")));
  }
  // A lower bound, so a further allocation does not break the test, while a sweep that stops too
  // early does.
  EXPECT_GE(failures, 7); /* names, two records and terms, rule name, temporary name, function, text */
}

}  // namespace
