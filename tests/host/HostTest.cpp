// The trapeze host: model files it refuses, built-in blocks, ordering, CSV and sizes.
#include <gtest/gtest.h>

#include <fstream>

#include "TestSupport.h"

namespace {

// A count of 3, then one line for each entry: a name and four numbers that never fall. Neighbours
// overlap, as medium starts at 2 while low runs on to 4. The refusal rows below find it as
// level.txt, so a Gradex block there names a file that exists and the refusal comes from the row's
// own mistake.
const char* const Level = "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n";

// Each row pairs a model with a fragment that the error text must contain, so words around the
// fragment are not pinned. Blocks, lines and records are counted from 0 in these messages, but
// ports from 1: "x:0" is a bad port, and a second input is written "g:2".
TEST(Host, RefusesUnusableModelsNamingThePlace) {
  struct Row { std::string model; std::string place; };
  // Spliced as raw JSON into several rows. The messages expected there rest on this block having a
  // single input of width 1: "g:2" does not exist, and a constant of two values does not fit.
  const std::string gradex = R"({"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]})";
  const Row rows[] = {
      {"{", "not valid JSON"},
      {R"({"steps": 1, "blocks": [{"name": "x", "gadget": 1}]})", "blocks[0] \"x\": unknown key \"gadget\""},
      {R"({"steps": 1, "blocks": [{"name": "x", "sfunction": "Nowhere"}]})", "blocks[0] \"x\": no deliverable 'Nowhere'"},
      {R"({"steps": 1, "blocks": [{"name": "x", "sfunction": "Chainset"}]})",
       "blocks[0] \"x\": no deliverable 'Chainset' in the deliverable folders; did you mean ChainSet?"},
      {R"({"steps": 1, "blocks": [{"name": "x", "gian": 1}]})", "blocks[0] \"x\": unknown key \"gian\"; did you mean gain?"},
      {R"({"stesp": 1, "blocks": []})", "stesp: unknown key; did you mean steps?"},
      {R"({"steps": 1, "blocks": [{"name": "x", "sfunction": "../Gradex"}]})", "blocks[0] \"x\": '../Gradex' is not a deliverable name"},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}], "lines": [["x:0", "x"]]})", "lines[0]: bad port \"x:0\""},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}], "lines": [["x", "y"]]})", "lines[0]: no block \"y\""},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, )" + gradex + R"(], "lines": [["x", "g:2"]]})",
       "lines[0]: \"g\" has no input 2"},
      {R"({"steps": 1, "blocks": [)" + gradex + "]}", "blocks[0] \"g\": input 1 is not fed"},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": [1, 2]}, )" + gradex + R"(], "lines": [["x", "g"]]})",
       "lines[0]: width mismatch: \"x\" gives 2, \"g\" takes 1"},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, {"name": "a", "gain": 1}, {"name": "b", "sum": "++"}],
           "lines": [["x", "b"], ["a", "b:2"], ["b", "a"]]})",
       "algebraic loop through \"a\", \"b\""},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, {"name": "s", "sum": "++"}], "lines": [["x", "s"], ["x", "s"]]})",
       "lines[1]: input \"s\" is fed twice"},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}], "record": ["x:2"]})", "record[0]: \"x\" has no output 2"},
      {R"({"steps": -1, "blocks": []})", "steps: a whole number of steps"},
      {R"({"steps": 1, "blocks": [{"name": "a,b", "constant": 1}]})", "a name holds no"},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}], "record": [[]]})", "record[0]: a panel lists at least one port"},
      /* the char array would end at the NUL: Gradex would open level.txt */
      {R"({"steps": 1, "blocks": [{"name": "g", "sfunction": "Gradex", "parameters": ["level.txt\u0000x"]}]})",
       "blocks[0] \"g\": parameter 1: a text holds no NUL character"},
      {R"({"steps": 1, "blocks": [{"name": "a\n!touch x", "constant": 1}]})", "a name holds no"},
      {R"({"steps": 1, "blocks": [{"name": "x", "constant": 1}, {"name": "a", "sfunction": "Apexel", "parameters": [1e12, 0.1, 0.1]}],
           "lines": [["x", "a"]]})", "blocks[1] \"a\": declares 2147483647 RWork elements"},
  };
  // A new directory for each row keeps files of one model from being found by the next.
  for (const Row& row : rows) {
    TempDir dir;
    dir.write("level.txt", Level);
    HostResult result = RunModel(dir, row.model);
    EXPECT_EQ(result.exitCode, 2) << row.model << "\n" << result.err;
    EXPECT_NE(result.err.find(row.place), std::string::npos) << row.model << "\n" << result.err;
    // Even the CSV header must be absent, so a model has to be refused before output begins.
    EXPECT_EQ(result.out, "") << "no block runs: " << row.model;
  }
}

// The sum depends on itself through half and z. The delay breaks the circle because it gives out
// its stored value before it takes the new one, so the blocks cannot run in the order listed: z
// and half must give their outputs before sum, though both stand after it.
TEST(Host, RunsTheBuiltInBlocksAndClosesLoopsWithADelay) {
  TempDir dir;
  // y(k) = 1 + 0.5 y(k-1), y(-1) = 0: 1, 1.5, 1.75, 1.875
  HostResult result = RunModel(dir, R"({"steps": 4, "sample_time": 0.25, "blocks": [
      {"name": "one", "source": [1]},
      {"name": "sum", "sum": "++"},
      {"name": "half", "gain": 0.5},
      {"name": "z", "delay": 0}],
    "lines": [["one", "sum"], ["half", "sum:2"], ["sum", "z"], ["z", "half"]],
    "record": ["sum", "z"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Column z is column sum one step late, starting from the delay's initial 0. Time is the step
  // number times sample_time, so step 3 stands at 0.75.
  EXPECT_EQ(result.out,
            "step,time,sum,z\n"
            "0,0,1,0\n"
            "1,0.25,1.5,1\n"
            "2,0.5,1.75,1.5\n"
            "3,0.75,1.875,1.75\n");
}

// The source has two steps but the run has three, so step 2 repeats [3, 0.1]. The difference is
// then taken element by element: 3 - 1 = 2 and 0.1 - 1 = -0.9. With no sample_time in the model,
// time equals the step number, and a signal wider than 1 gets one column per element, indexed from
// 0.
TEST(Host, HoldsTheLastSourceValueAndNamesVectorColumns) {
  TempDir dir;
  HostResult result = RunModel(dir, R"({"steps": 3, "blocks": [
      {"name": "v", "source": [[1, 2], [3, 0.1]]},
      {"name": "d", "sum": "+-"}, {"name": "c", "constant": [1, 1]}],
    "lines": [["v", "d"], ["c", "d:2"]], "record": ["v", "d"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "step,time,v[0],v[1],d[0],d[1]\n"
            "0,0,1,2,0,1\n"
            "1,1,3,0.1,2,-0.9\n"
            "2,2,3,0.1,2,-0.9\n");
}

// Zero and minus zero compare equal with ==, so a writer that reuses the previous text for an
// equal value would miss three changes here: v[1] from 0 to -0 at step 1, v[1] from -0 to 1e-300
// is caught, but v[0] from -0 to 0 at step 3 is not. Steps 6 and 7 lie past the six source values
// and repeat the last.
TEST(Host, WritesAHeldValueAsBeforeAndAChangedOneAnewDownToTheSignOfZero) {
  TempDir dir;
  HostResult result = RunModel(dir, R"({"steps": 8, "blocks": [
      {"name": "v", "source": [[1.5, 0], [1.5, -0.0], [-0.0, -0.0], [0, 1e-300], [123456.789, 1e-300], [1e21, 7]]}],
    "record": ["v"]})");
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(result.out,
            "step,time,v[0],v[1]\n"
            "0,0,1.5,0\n"
            "1,1,1.5,-0\n"
            "2,2,-0,-0\n"
            "3,3,0,1e-300\n"
            "4,4,123456.789,1e-300\n"
            "5,5,1e+21,7\n"
            "6,6,1e+21,7\n"
            "7,7,1e+21,7\n");
}

TEST(Host, WritesTheCsvToAFileWhenAsked) {
  TempDir dir;
  dir.write("model.json", R"({"steps": 1, "blocks": [{"name": "x", "constant": 0.1}], "record": ["x"]})");
  HostResult result = RunHost({"run", dir.file("model.json"), "-o", dir.file("out.csv")});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // With -o the CSV goes to the file alone and standard output stays empty.
  EXPECT_EQ(result.out, "");
  FILE* csv = std::fopen(dir.file("out.csv").c_str(), "r");
  // An ASSERT, since the reads below need an open file.
  ASSERT_NE(csv, nullptr);
  char line[64] = {};
  ASSERT_NE(std::fgets(line, sizeof line, csv), nullptr);
  // The second read overwrites the header, leaving the row of step 0 in the buffer. fgets keeps
  // the newline, which is why the expected text ends in one.
  ASSERT_NE(std::fgets(line, sizeof line, csv), nullptr);
  std::fclose(csv);
  EXPECT_STREQ(line, "0,0,0.1\n") << "numbers read back exactly";
}

// Four runs share one directory: an SVG with one panel per recorded port, an SVG with two ports
// grouped in a panel, a PNG, and a file ending that must be refused. Only text inside the SVG and
// the first bytes of the PNG are checked, not the drawing itself.
TEST(Host, DrawsTheRecordedSignalsWithALegendPerPanel) {
  TempDir dir;
  dir.write("model.json", R"({"steps": 3, "blocks": [{"name": "wave", "source": [[0, 1], [1, 0], [0.5, 0.5]]},
      {"name": "twice", "gain": 2}], "lines": [["wave", "twice"]], "record": ["wave", "twice"]})");
  // The apostrophe tests that the path survives as written, because the picture is opened below
  // under exactly this name.
  HostResult svg = RunHost({"run", dir.file("model.json"), "--plot", dir.file("run's.svg")});
  ASSERT_EQ(svg.exitCode, 0) << svg.err;
  std::ifstream picture(dir.file("run's.svg"));
  // The extra parentheses around the first iterator are needed: without them C++ reads the line as
  // a function declaration.
  std::string text((std::istreambuf_iterator<char>(picture)), std::istreambuf_iterator<char>());
  for (const char* legend : {"wave[0]", "wave[1]", "twice[0]", "twice[1]"})
    EXPECT_NE(text.find(legend), std::string::npos) << legend;
  // An inner list in "record" puts its ports into one panel, while a bare port such as "c" stands
  // alone. The CSV ignores the grouping and lists a, b and c in order.
  dir.write("grouped.json", R"({"steps": 2, "blocks": [{"name": "a", "constant": 1}, {"name": "b", "constant": 2},
      {"name": "c", "constant": 3}], "record": [["a", "b"], "c"]})");
  HostResult grouped = RunHost({"run", dir.file("grouped.json"), "--plot", dir.file("grouped.svg")});
  ASSERT_EQ(grouped.exitCode, 0) << grouped.err;
  EXPECT_EQ(grouped.out, "step,time,a,b,c\n0,0,1,2,3\n1,1,1,2,3\n") << "a panel of ports records as its ports";
  std::ifstream panels(dir.file("grouped.svg"));
  std::string drawn((std::istreambuf_iterator<char>(panels)), std::istreambuf_iterator<char>());
  EXPECT_NE(drawn.find("a, b"), std::string::npos) << "one panel titled after both ports";
  HostResult png = RunHost({"run", dir.file("model.json"), "--plot", dir.file("run.png")});
  ASSERT_EQ(png.exitCode, 0) << png.err;
  std::ifstream image(dir.file("run.png"), std::ios::binary);
  // A PNG file starts with a byte outside ASCII followed by the letters PNG, hence the comparison
  // from the second byte on. The zeroed buffer makes a missing or short file fail the comparison
  // instead of reading undefined bytes.
  char magic[4] = {};
  image.read(magic, 4);
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
  EXPECT_EQ(RunHost({"run", dir.file("model.json"), "--plot", dir.file("run.gif")}).exitCode, 2);
}

TEST(Host, AnswersHelpAndRefusesUnknownCommands) {
  EXPECT_EQ(RunHost({"--help"}).exitCode, 0);
  EXPECT_NE(RunHost({"--help"}).out.find("trapeze [--path DIR]"), std::string::npos);
  EXPECT_EQ(RunHost({"fly"}).exitCode, 2);
  // An unknown deliverable and, on the next line, a known one with unfinished JSON end in the same
  // exit code as an unknown command.
  EXPECT_EQ(RunHost({"sizes", "Nowhere", "[]"}).exitCode, 2);
  EXPECT_EQ(RunHost({"sizes", "Gradex", "[1,"}).exitCode, 2);
}

} // namespace

/* A dialog written by its parameters' names, codes by theirs, runs as the list in the
 * dialog's order does; a name or code it does not know is a model error with the names it
 * takes. */
TEST(Host, NamedParametersRunAsTheirListDoes) {
  TempDir dir;
  // The parameters name these files without a folder, so they are copied to where the model is
  // run.
  for (const char* name : {"error.txt", "change.txt", "rules.txt", "move.txt"}) {
    std::ifstream in(SourcePath(std::string("examples/tank/") + name));
    dir.write(name, std::string(std::istreambuf_iterator<char>(in), {}));
  }
  // The parameters are spliced in as raw JSON, so the same model takes either a list or an object
  // of names.
  auto model = [](const std::string& parameters) {
    return R"({"steps": 3, "blocks": [{"name": "e", "source": [-0.05, 0, 0.02]}, {"name": "c", "constant": 0.01},
      {"name": "controller", "sfunction": "ChainSet", "parameters": )" + parameters + R"(}],
      "lines": [["e", "controller:1"], ["c", "controller:2"]], "record": ["controller"]})";
  };
  const std::string named = R"({"partitions": "error.txt change.txt", "rules": "rules.txt", "aggregation": "max",
      "weighting": "min", "conjunction": "min", "defuzzification": "move.txt", "method": "centre-of-gravity", "points": 241})";
  // Position by position this matches the names above: max is -1, both min are 1 and
  // centre-of-gravity is 5. It is the reference run, so it must succeed before the outputs are
  // compared; two failed runs could agree on empty output.
  HostResult byList = RunModel(dir, model(R"(["error.txt change.txt", "rules.txt", -1, 1, 1, "move.txt", 5, 241])"));
  HostResult byName = RunModel(dir, model(named));
  ASSERT_EQ(byList.exitCode, 0) << byList.err;
  EXPECT_EQ(byName.exitCode, 0) << byName.err;
  EXPECT_EQ(byName.out, byList.out);
  // Edits a fresh copy each time and changes the first match only, so replacing "min" alters the
  // weighting and leaves the conjunction. The searched text must occur in the named form, as
  // replace throws when find returns npos.
  auto replaced = [&](const std::string& from, const std::string& to) {
    std::string text = named;
    return text.replace(text.find(from), from.size(), to);
  };
  const std::string place = "blocks[2] \"controller\": ";
  const std::string takes = "partitions, rules, aggregation, weighting, conjunction, defuzzification, method or points";
  // An empty message marks a row that must run. Cutting "agg to "ag turns aggregation into
  // agregation, close enough to earn a suggestion.
  struct Row { std::string parameters, message; } rows[] = {
      {replaced("\"max\"", "-1"), ""},
      {replaced("\"agg", "\"ag"), place + "no parameter \"agregation\" in ChainSet's dialog; did you mean aggregation? It takes " + takes},
      {replaced(", \"points\": 241", ""), place + "parameter \"points\" is missing; ChainSet takes " + takes},
      {replaced("\"max\"", "\"maximum\""), place + "parameter \"aggregation\": no code \"maximum\"; it takes max (-1), algebraic-sum (-2), bounded-sum (-3)"},
      {replaced("\"min\"", "\"mni\""), place + "parameter \"weighting\": no code \"mni\"; did you mean min? It takes min (1), product (2), bounded-difference (3)"},
      {replaced("241", "\"many\""), place + "parameter \"points\": is a number: the points the centre of gravity samples; never 0"},
      {replaced("\"rules.txt\"", "7"), place + "parameter \"rules\": is a text: the Mamdani rule file"},
  };
  for (const Row& row : rows) {
    HostResult result = RunModel(dir, model(row.parameters));
    if (row.message.empty()) {
      EXPECT_EQ(result.out, byList.out) << "a number stays a code";
      continue;
    }
    EXPECT_EQ(result.exitCode, 2) << row.message;
    EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
  }
  // The file none.txt is not written by this test; what is checked is that an object of two names
  // counts as two parameters.
  HostResult sized = RunHost({"sizes", "ChainVal", R"({"partitions": ")" + dir.file("error.txt") + R"(", "rules": "none.txt"})"});
  EXPECT_NE(sized.out.find("\"parameters\":2"), std::string::npos) << sized.out << sized.err;
}
