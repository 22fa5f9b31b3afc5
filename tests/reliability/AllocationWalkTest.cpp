// Every allocation of every block and command refused in turn through the host: a run with
// --fail-allocation NAME:N for N = 0, 1, 2, ... until the run succeeds. Each refused run ends
// with exactly one message of the deliverable, exit 1, nothing left open or registered, and
// no file written; over the walks, each deliverable reaches every allocation message it has.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace {

namespace fs = std::filesystem;

/* One walk: a model run (or a block sized, or a command called) in a folder holding the
 * data files of an example and the files the row adds. */
struct Walk {
  std::string deliverable;
  std::string example;                      /* examples/<example> is copied in; "" for none */
  std::map<std::string, std::string> files; /* extra data files by name */
  std::string verb;                         /* "run", "sizes" or "call" */
  std::string text;                         /* the model, or the JSON parameter/argument list */
};

/* A partition of `count` terms t0, t1, ... on consecutive unit trapezoids. */
std::string manyTerms(int count, double kernel = 0) {
  std::string text = std::to_string(count) + "\n";
  // The outer numbers of a term stay near i while the two inner ones move with `kernel`: by
  // default the first term is "t0 0 0.000000 1.000000 2". At 1e300 adding i or 1 is lost to
  // rounding, and std::to_string writes all 301 digits before the point, so one or two terms
  // already make a long text.
  for (int i = 0; i < count; ++i)
    text += "t" + std::to_string(i) + " " + std::to_string(i) + " " + std::to_string(kernel + i) + " " +
            std::to_string(kernel + i + 1) + " " + std::to_string(i + 2) + "\n";
  return text;
}

/* Three corners of a wide triangle, then `count` labelled points scattered inside it by a
 * fixed sequence. */
std::string scatteredPoints(int count) {
  // The leading 3 matches the three symbols used and does not grow with `count`: a call with 150
  // writes 153 point lines after it.
  std::string text = "3\nlow -100 -100\nmid 2100 -100\nhigh 1000 2100\n";
  const char* const symbols[] = {"low", "mid", "high"};
  // A fixed seed and unsigned arithmetic, which wraps instead of overflowing, give the same points
  // each time the test runs, so the number of refusals a walk needs does not vary with the data. x
  // falls in 200 to 800.6 and y in 100 to 701.
  unsigned state = 12345;
  for (int i = 0; i < count; ++i) {
    state = state * 1103515245u + 12345u;
    double x = 200 + double(state % 6007) / 10.0;
    state = state * 1103515245u + 12345u;
    double y = 100 + double(state % 6011) / 10.0;
    text += std::string(symbols[i % 3]) + " " + std::to_string(x) + " " + std::to_string(y) + "\n";
  }
  return text;
}

// `source` is spliced into the array without brackets of its own, so it can hold several blocks
// separated by commas, as TwoCrispSources does. The tested block has to be named "b", since that
// is the name recorded.
std::string oneBlockModel(const std::string& source, const std::string& block, const std::string& lines) {
  return R"({"steps": 3, "blocks": [)" + source + ", " + block + R"(], "lines": )" + lines +
         R"(, "record": ["b"]})";
}

const std::string CrispSource = R"({"name": "x", "source": [-5, 0, 5]})";
const std::string TwoCrispSources =
    R"({"name": "e", "source": [-5, 0, 5]}, {"name": "r", "source": [-1, 0, 1]})";
// It is built from TwoCrispSources and must stay below it, because strings at namespace scope are
// initialised in the order of their definitions. The Gradex blocks here only feed the tested
// block: the refusal names the tested deliverable, so a message with that prefix is expected and
// not one from Gradex.
const std::string MamdaniPremises =
    TwoCrispSources + R"(, {"name": "ge", "sfunction": "Gradex", "parameters": ["error.txt"]},
    {"name": "gr", "sfunction": "Gradex", "parameters": ["rate.txt"]})";
const std::string MamdaniLines = R"([["e", "ge"], ["r", "gr"], ["ge", "b:1"], ["gr", "b:2"]])";

std::vector<Walk> Walks() {
  const std::string gradexLike = R"([["x", "b"]])";
  const std::string forecast = R"({"name": "x", "source": [[10, 12, 12, 14], [0, 5, 20, 30]]})";
  // A deliverable may have several rows: their messages are pooled, so one row need only reach
  // what the others miss. Where a text contains a parenthesis followed by a quote, as "max(u)"
  // does, the raw string uses the ~ delimiter, since a plain one would end there.
  return {
      {"Gradex", "gradex", {}, "run",
       oneBlockModel(CrispSource, R"({"name": "b", "sfunction": "Gradex", "parameters": ["level.txt"]})", gradexLike)},
      {"Gradex", "gradex", {}, "sizes", R"(["level.txt"])"},
      {"GradexHi", "fuzzy-input", {}, "run",
       oneBlockModel(forecast, R"({"name": "b", "sfunction": "GradexHi", "parameters": ["temperature.txt"]})", gradexLike)},
      {"GradexLo", "fuzzy-input", {}, "run",
       oneBlockModel(forecast, R"({"name": "b", "sfunction": "GradexLo", "parameters": ["temperature.txt"]})", gradexLike)},
      {"GradexDuo", "plane", {}, "run",
       oneBlockModel(R"({"name": "e", "source": [10, 20, 28]}, {"name": "r", "source": [10, 45, 80]})",
                     R"({"name": "b", "sfunction": "GradexDuo", "parameters": ["comfort.txt"]})",
                     R"([["e", "b:1"], ["r", "b:2"]])")},
      {"GradexDuo", "plane", {}, "sizes", R"(["comfort.txt"])"},
      {"EntailSet", "mamdani", {}, "run",
       oneBlockModel(MamdaniPremises, R"({"name": "b", "sfunction": "EntailSet", "parameters": ["rules.txt", -1, 1, 1]})",
                     MamdaniLines)},
      /* no premises: the rule base is the first to register, and creates the table */
      {"EntailSet", "", {{"bare.txt", "0 2\nopen\nclose 0.5\n"}}, "run",
       R"({"steps": 2, "blocks": [{"name": "b", "sfunction": "EntailSet", "parameters": ["bare.txt", -1, 1, 1]}],
           "lines": [], "record": ["b"]})"},
      {"EntailSet", "mamdani", {}, "sizes", R"(["rules.txt", -1, 1, 1])"},
      {"EntailVal", "sugeno", {}, "run",
       oneBlockModel(MamdaniPremises, R"({"name": "b", "sfunction": "EntailVal", "parameters": ["rules.txt"]})",
                     MamdaniLines)},
      {"EntailTune", "entailtune", {}, "run",
       R"({"steps": 3, "blocks": [{"name": "x", "source": [0, 5, 10]},
           {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]},
           {"name": "k", "constant": [0.5, 0.5]},
           {"name": "b", "sfunction": "EntailTune", "parameters": ["line.txt", "+", 1, 1]}],
           "lines": [["x", "g"], ["g", "b:1"], ["k", "b:2"]], "record": ["b"]})"},
      {"Crispex", "mamdani", {}, "run",
       R"({"steps": 3, "blocks": [)" + MamdaniPremises + R"(,
           {"name": "rules", "sfunction": "EntailSet", "parameters": ["rules.txt", -1, 1, 1]},
           {"name": "b", "sfunction": "Crispex", "parameters": ["valve.txt", 5, 101]}],
           "lines": [["e", "ge"], ["r", "gr"], ["ge", "rules:1"], ["gr", "rules:2"], ["rules", "b"]],
           "record": ["b"]})"},
      {"Crispex", "mamdani", {}, "sizes", R"(["valve.txt", 5, 101])"},
      {"ChainSet", "mamdani", {}, "run",
       oneBlockModel(TwoCrispSources, R"({"name": "b", "sfunction": "ChainSet",
           "parameters": ["error.txt rate.txt", "rules.txt", -1, 1, 1, "valve.txt", 5, 101]})",
                     R"([["e", "b:1"], ["r", "b:2"]])")},
      {"ChainSet", "mamdani", {}, "sizes", R"(["error.txt rate.txt", "rules.txt", -1, 1, 1, "valve.txt", 5, 101])"},
      {"ChainVal", "sugeno", {}, "run",
       oneBlockModel(TwoCrispSources, R"({"name": "b", "sfunction": "ChainVal", "parameters": ["error.txt rate.txt", "rules.txt"]})",
                     R"([["e", "b:1"], ["r", "b:2"]])")},
      {"ChainVal", "sugeno", {}, "sizes", R"(["error.txt rate.txt", "rules.txt"])"},
      {"Blendex", "", {}, "run",
       oneBlockModel(TwoCrispSources, R"~({"name": "b", "sfunction": "Blendex", "parameters": [2, "max(u)"]})~",
                     R"([["e", "b:1"], ["r", "b:2"]])")},
      {"Blendor", "", {}, "run",
       oneBlockModel(TwoCrispSources, R"({"name": "b", "sfunction": "Blendor", "parameters": [2, 1]})",
                     R"([["e", "b:1"], ["r", "b:2"]])")},
      {"Apexel", "", {}, "run",
       oneBlockModel(CrispSource, R"({"name": "b", "sfunction": "Apexel", "parameters": [5, 0, 0]})", gradexLike)},
      {"Rankora", "", {}, "run",
       oneBlockModel(R"({"name": "p", "constant": [1, 2, 3, 4]}, {"name": "q", "constant": [2, 3, 4, 5]})",
                     R"({"name": "b", "sfunction": "Rankora", "parameters": [4]})", R"([["p", "b:1"], ["q", "b:2"]])")},
      {"Tallyx", "", {}, "run",
       oneBlockModel(R"({"name": "p", "constant": [1, 2, 3, 4]}, {"name": "q", "constant": [2, 3, 4, 5]})",
                     R"({"name": "b", "sfunction": "Tallyx", "parameters": ["+ -"]})", R"([["p", "b:1"], ["q", "b:2"]])")},
      /* enough terms, and points, that every command text grows past its first capacity */
      {"Viewlane", "", {{"wide.txt", manyTerms(60)}}, "call", R"(["wide.txt"])"},
      {"Viewmesh", "", {{"cloud.txt", scatteredPoints(150)}}, "call", R"(["cloud.txt", "mid"])"},
      /* kernels so far out that the u=[...] text grows past its first capacity */
      {"Lawsmith", "", {{"a.txt", manyTerms(2, 1e300)}, {"b.txt", manyTerms(2)}, {"c.txt", manyTerms(1, -1e300)}},
       "call", R"~(["a.txt;c.txt;a.txt;c.txt;b.txt", "rules.txt", "u(5)"])~"},
  };
}

/* Every allocation message of each deliverable, from its sources. */
const std::map<std::string, std::set<std::string>>& ExpectedMessages() {
  // These are the messages as they stand after the "[name] : " prefix. `bare` is also the
  // beginning of all the others, so it can be told apart only by comparing whole strings, never by
  // matching a beginning.
  const std::string project = "Incorrect memory allocation when creating the project",
                    init = "Incorrect memory allocation in Initialisation",
                    table = "Incorrect memory allocation in InitPartition - table reference",
                    terms = "Incorrect memory allocation in InitPartition",
                    reference = "Incorrect memory allocation in InitPartition - reference",
                    grades = "Incorrect memory allocation in fuzzification",
                    tabRule = "Incorrect memory allocation when creating TabRule",
                    rules = "Incorrect memory allocation when creating the rules",
                    sized = "Incorrect memory allocation when creating SizedTabRule",
                    attributes = "Incorrect memory allocation in InitAttributes",
                    command = "Incorrect memory allocation when building the command",
                    bare = "Incorrect memory allocation";
  // An empty set is a claim too: for Blendor, Apexel, Rankora and Tallyx the run must already
  // succeed when the first allocation is to be refused, because a run that ends otherwise either
  // adds a message or fails a check.
  static const std::map<std::string, std::set<std::string>> expected = {
      {"Gradex", {project, init, table, terms, reference, grades}},
      {"GradexHi", {project, init, table, terms, reference, grades}},
      {"GradexLo", {project, init, table, terms, reference, grades}},
      {"GradexDuo", {project, init, table, terms, reference, grades}},
      {"EntailSet", {project, init, tabRule, rules, sized, table, reference}},
      {"EntailVal", {project, init, tabRule, rules}},
      {"EntailTune", {project, init, tabRule, rules}},
      {"Crispex", {project, init, terms, attributes}},
      {"ChainSet", {project, init, table, terms, reference, grades, tabRule, rules, sized, attributes}},
      {"ChainVal", {project, init, table, terms, reference, grades, tabRule, rules}},
      {"Blendex", {init}},
      {"Blendor", {}},
      {"Apexel", {}},
      {"Rankora", {}},
      {"Tallyx", {}},
      {"Viewlane", {project, init, terms, command}},
      {"Viewmesh", {project, init, terms, bare, command}},
      {"Lawsmith", {init, project, terms, command}},
  };
  return expected;
}

std::set<std::string> FilesIn(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
  return names;
}

/* The walk's host words with the allocation after `granted` refused (none refused for -1). */
std::vector<std::string> WalkWords(const Walk& walk, const TempDir& dir, long granted) {
  std::vector<std::string> words;
  // The option goes ahead of the verb. With `granted` at 2 the words for Gradex begin with
  // --fail-allocation Gradex:2, so two allocations succeed and the third is refused; 0 refuses the
  // very first.
  if (granted >= 0) words = {"--fail-allocation", walk.deliverable + ":" + std::to_string(granted)};
  if (walk.verb == "run") words.insert(words.end(), {"run", dir.file("model.json")});
  else words.insert(words.end(), {walk.verb, walk.deliverable, walk.text});
  return words;
}

/* Walks one row: runs refused at allocation 0, 1, ... until one succeeds; the messages
 * reached, and the refused runs counted into `refusals`. */
std::set<std::string> WalkAllocations(const Walk& walk, long& refusals) {
  TempDir dir;
  if (!walk.example.empty()) fs::copy(SourcePath("examples/" + walk.example), dir.path);
  for (const auto& [name, contents] : walk.files) dir.write(name, contents);
  if (walk.verb == "run") dir.write("model.json", walk.text);
  /* sizing and calls name their files relative to the folder they run in */
  fs::path previous = fs::current_path();
  // The current folder belongs to the whole process, so the function must not return before the
  // line that restores it. The checks in between are EXPECT ones, which carry on after a failure.
  fs::current_path(dir.path);
  std::set<std::string> before = FilesIn(dir.path), reached;
  const std::string prefix = "[" + walk.deliverable + "] : ";
  // A run with nothing refused first shows that the row itself works. If it fails, the loop of
  // refusals is skipped, and the row gives this one failure instead of a new one at each count.
  HostResult unrefused = RunHost(WalkWords(walk, dir, -1));
  EXPECT_EQ(unrefused.exitCode, 0) << walk.deliverable << " " << walk.verb << "\n" << unrefused.err;
  // Each refused run has to start from the folder as it was, or files left by the full run would
  // make the comparison with `before` fail every time. FilesIn returns a finished set, so removing
  // files does not disturb this loop.
  for (const std::string& name : FilesIn(dir.path))
    if (before.count(name) == 0) fs::remove(dir.file(name)); /* what the full run wrote */
  long granted = 0;
  // On success `granted` equals the number of refused runs: a walk that succeeds at 7 was refused
  // at 0 to 6, seven times, and that is what is added to `refusals`. The limit of 1000 ends a walk
  // that never succeeds, and the check after the loop then reports it.
  for (; unrefused.exitCode == 0 && granted < 1000; ++granted) {
    HostResult result = RunHost(WalkWords(walk, dir, granted));
    std::string where = walk.deliverable + " " + walk.verb + " refused after " + std::to_string(granted);
    if (result.exitCode == 0) break;
    EXPECT_EQ(result.exitCode, 1) << where << "\n" << result.err;
    // rfind with position 0 looks only at the start, so it tests for the prefix. The first line
    // break must also be the last character, which rules out a second line. On empty output the
    // failed search and size() - 1 give the same huge value, so there it is the prefix test that
    // says no.
    bool oneMessage = result.err.rfind(prefix + "Incorrect memory allocation", 0) == 0 &&
                      result.err.find('\n') == result.err.size() - 1;
    EXPECT_TRUE(oneMessage) << where << "\n" << result.err;
    if (!oneMessage) break;
    // Cuts off the prefix and the final line break: "[Gradex] : Incorrect memory allocation in
    // Initialisation" is kept as "Incorrect memory allocation in Initialisation". Different counts
    // may end in the same message, which the set holds once.
    reached.insert(result.err.substr(prefix.size(), result.err.size() - prefix.size() - 1));
    EXPECT_EQ(FilesIn(dir.path), before) << where << ": a refused run writes no file";
  }
  EXPECT_LT(granted, 1000) << walk.deliverable << " " << walk.verb << " never succeeded";
  refusals += granted;
  fs::current_path(previous);
  return reached;
}

TEST(AllocationWalk, EveryRefusedAllocationEndsTheRunCleanlyWithItsMessage) {
  std::map<std::string, std::set<std::string>> reached;
  long refusals = 0;
  for (const Walk& walk : Walks()) {
    std::set<std::string> messages = WalkAllocations(walk, refusals);
    // The index creates the entry even when no message was reached, so a deliverable that expects
    // none still has its place in the map.
    reached[walk.deliverable].insert(messages.begin(), messages.end());
  }
  size_t total = 0, found = 0;
  for (const auto& [deliverable, expected] : ExpectedMessages()) {
    // Equality works in both directions: a listed message that no walk reached is a failure, and
    // so is a reached one that is not listed.
    EXPECT_EQ(reached[deliverable], expected) << deliverable;
    total += expected.size();
    for (const std::string& message : expected) found += reached[deliverable].count(message);
  }
  EXPECT_EQ(reached.size(), ExpectedMessages().size()) << "every deliverable walked, no other";
  std::printf("allocation messages reached: %zu of %zu, over %ld refused runs\n", found, total, refusals);
}

}  // namespace
