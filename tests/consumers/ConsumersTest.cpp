// EntailSet, EntailVal, EntailTune and Crispex given something other than a SymbolicSignal:
// through the host, every bad wiring stops the run at start with its message; driven by
// hand, the wirings no model file can give (a released entry, a platform that lets a wrong
// adjustments width through).
#include <gtest/gtest.h>
#include <dlfcn.h>

#include "Partition.h"
#include "TestSupport.h"
#include "standin.h"

namespace {

/* Two terms over [0, 1]: Gradex over it registers entry 0 and gives 3 elements. */
const char* const Level = "2\nlow 0 0 0 1\nhigh 0 1 1 1\n";

/* A consumer with its data file: `premises` symbolic inputs, the one under test `port`
 * (from 1); EntailTune has its adjustments, one per rule, after them. */
struct Consumer {
  const char* block;
  const char* parameters;
  const char* data;
  int premises;
  int port;
  bool adjustments;
};

const Consumer Consumers[] = {
    {"EntailSet", R"(["data.txt", -1, 1, 1])", "2 1\nlow low s\n", 2, 2, false},
    {"EntailVal", R"(["data.txt"])", "2\nlow low 1\nhigh * 2\n", 2, 2, false},
    {"EntailTune", R"(["data.txt", "+", 0, 0])", "1\nlow 1\nhigh 2\n", 1, 1, true},
    {"Crispex", R"(["data.txt", 0, 1])", "2\nlow 0 0 0 1\nhigh 0 1 1 1\n", 1, 1, false},
};

/* What feeds the input under test: built-in blocks (their JSON objects, the lines between
 * them) and the output that reaches the consumer. */
struct Wiring {
  const char* what;
  std::vector<std::string> blocks;
  std::vector<std::string> lines;
  const char* from;
  const char* reason; /* the text after "Input N is not a symbolic signal: " */
};

std::string Joined(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) text += (text.empty() ? "" : ", ") + item;
  return text;
}

std::string Line(const std::string& from, const std::string& to) { return "[\"" + from + "\", \"" + to + "\"]"; }

/* The consumer `b` with a Gradex `g` over level.txt on every premise input but the one under
 * test, which `wiring` feeds (every premise input, without the Gradex). */
std::string ConsumerModel(const Consumer& consumer, const Wiring& wiring, bool withGradex) {
  std::vector<std::string> blocks = wiring.blocks, lines = wiring.lines;
  if (withGradex) {
    blocks.push_back(R"({"name": "x", "source": [0.25]})");
    blocks.push_back(R"({"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]})");
    lines.push_back(Line("x", "g"));
  }
  blocks.push_back(std::string(R"({"name": "b", "sfunction": ")") + consumer.block + R"(", "parameters": )" +
                   consumer.parameters + "}");
  for (int port = 1; port <= consumer.premises; ++port)
    lines.push_back(Line(port == consumer.port || !withGradex ? wiring.from : "g", "b:" + std::to_string(port)));
  if (consumer.adjustments) {
    blocks.push_back(R"({"name": "a", "constant": [0, 0]})");
    lines.push_back(Line("a", "b:2"));
  }
  return R"({"steps": 1, "blocks": [)" + Joined(blocks) + R"(], "lines": [)" + Joined(lines) +
         R"(], "record": ["b"]})";
}

const char* const NoIndex = "its last element is not a reference index";
const char* const NoEntry = "its reference index names no registered partition";

std::vector<Wiring> BadWirings() {
  auto constant = [](const std::string& values) {
    return std::vector<std::string>{R"({"name": "c", "constant": )" + values + "}"};
  };
  /* 1e308 times 1e10 is an infinity, and an infinity times 0 is NaN */
  const std::vector<std::string> huge = {R"({"name": "c", "constant": [0.5, 0.5, 1e308]})",
                                         R"({"name": "inf", "gain": 1e10})", R"({"name": "nan", "gain": 0})"};
  const std::vector<std::string> hugeLines = {Line("c", "inf"), Line("inf", "nan")};
  return {
      {"a constant 5000", constant("5000"), {}, "c", NoEntry},
      {"a constant 0, one element for the entry's two names", constant("0"), {}, "c",
       "its width is 1 where its partition needs 3"},
      {"a crisp value as last element", constant("[0.5, 0.5, 2.5]"), {}, "c", NoIndex},
      {"an infinity", huge, hugeLines, "inf", NoIndex},
      {"a NaN", huge, hugeLines, "nan", NoIndex},
      {"a negative index", constant("[0.5, 0.5, -1]"), {}, "c", NoEntry},
      {"an index past the 200 entries", constant("[0.5, 0.5, 200]"), {}, "c", NoEntry},
      {"an index beyond int", constant("[0.5, 0.5, 1e300]"), {}, "c", NoEntry},
      {"the index no block has registered yet", constant("[0.5, 0.5, 1]"), {}, "c", NoEntry},
      {"entry 0 with one element short", constant("[0.5, 0]"), {}, "c",
       "its width is 2 where its partition needs 3"},
      {"entry 0 with one element too many", constant("[0.5, 0.5, 0.5, 0]"), {}, "c",
       "its width is 4 where its partition needs 3"},
  };
}

struct Folder {
  TempDir dir;
  explicit Folder(const Consumer& consumer) {
    dir.write("level.txt", Level);
    dir.write("data.txt", consumer.data);
  }
};

/* The run stopped at start with exactly `message`: no step written, nothing left behind. */
void ExpectStoppedAtStart(const HostResult& result, const std::string& message, const std::string& what) {
  EXPECT_EQ(result.exitCode, 1) << what;
  EXPECT_EQ(result.err, message) << what;
  EXPECT_EQ(result.out, "") << "nothing written, not even the header: " << what;
}

TEST(Consumers, RunFromTheirProducersSignals) {
  const Wiring unused{"", {}, {}, "g", ""};
  for (const Consumer& consumer : Consumers) {
    Folder folder(consumer);
    HostResult result = RunModel(folder.dir, ConsumerModel(consumer, unused, true));
    EXPECT_EQ(result.exitCode, 0) << consumer.block << ": " << result.err;
    EXPECT_EQ(ParseCsv(result.out).size(), 2u) << consumer.block;
  }
}

TEST(Consumers, StopAtStartOnEveryWiringThatIsNoSymbolicSignal) {
  for (const Consumer& consumer : Consumers)
    for (const Wiring& wiring : BadWirings()) {
      Folder folder(consumer);
      HostResult result = RunModel(folder.dir, ConsumerModel(consumer, wiring, true));
      ExpectStoppedAtStart(result, std::string("[") + consumer.block + "] : Input " + std::to_string(consumer.port) +
                                       " is not a symbolic signal: " + wiring.reason + "\n",
                           std::string(consumer.block) + ", " + wiring.what);
    }
}

TEST(Consumers, StopAtStartWhenNoPartitionIsRegistered) {
  const Wiring grades{"", {R"({"name": "c", "constant": [0.5, 0.5, 0]})"}, {}, "c", ""};
  for (const Consumer& consumer : Consumers) {
    Folder folder(consumer);
    HostResult result = RunModel(folder.dir, ConsumerModel(consumer, grades, false));
    ExpectStoppedAtStart(result, std::string("[") + consumer.block +
                                     "] : Input 1 is not a symbolic signal: no partition is registered in this run\n",
                         consumer.block);
  }
}

TEST(Consumers, TakeAFilledEntryOfNoName) {
  /* a Gradex over no term registers an entry of no name and gives one element; the check
   * lets it through, and the rule base, with room for no combination of terms, reads none */
  TempDir dir;
  dir.write("level.txt", Level);
  dir.write("none.txt", "0\n");
  dir.write("data.txt", "2\nlow * 1\nhigh low 2\n");
  HostResult result = RunModel(dir, R"({"steps": 1, "blocks": [{"name": "x", "source": [0.25]},
      {"name": "g", "sfunction": "Gradex", "parameters": ["level.txt"]},
      {"name": "n", "sfunction": "Gradex", "parameters": ["none.txt"]},
      {"name": "b", "sfunction": "EntailVal", "parameters": ["data.txt"]}],
      "lines": [["x", "g"], ["x", "n"], ["g", "b:1"], ["n", "b:2"]], "record": ["b"]})");
  EXPECT_EQ(result.exitCode, 1);
  EXPECT_EQ(result.err, "[EntailVal] : The output cannot be computed - No rule is active.\n");
  EXPECT_EQ(ParseCsv(result.out).size(), 2u) << "started, and stopped after the first step";
}

/* One block driven by hand as the host drives it, through sizing and start, on a root whose
 * user data is a reference table the test builds. */
class DrivenBlock {
 public:
  DrivenBlock(const std::string& name, std::vector<mxArray*> parameters) : parameters_(std::move(parameters)) {
    handle_ = dlopen((std::string(TRAPEZE_DELIVERABLES) + "/" + name + ".so").c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle_, nullptr) << dlerror();
    auto entry = reinterpret_cast<void (*)(int, mxArray**, int, const mxArray**)>(dlsym(handle_, "mexFunction"));
    mxArray* request = mxCreateRegistrationRequest(&methods_);
    const mxArray* arguments[] = {request};
    entry(0, nullptr, 1, arguments);
    mxDestroyArray(request);
    S_.name = name;
    S_.root = &root_;
    S_.parameters.assign(parameters_.begin(), parameters_.end());
  }
  ~DrivenBlock() {
    methods_.terminate(&S_);
    for (mxArray* parameter : parameters_) mxDestroyArray(parameter);
    dlclose(handle_);
  }
  DrivenBlock(const DrivenBlock&) = delete;

  /* Sizes the block, gives input p the elements of inputs[p] (whatever width it declared,
   * as a platform that let the line through would) and starts it; the error status. */
  std::string start(TabReference* table, std::vector<std::vector<double>> inputs) {
    root_.userData = table;
    inputs_ = std::move(inputs);
    methods_.initializeSizes(&S_);
    if (S_.errorStatus != nullptr) return S_.errorStatus;
    for (size_t p = 0; p < inputs_.size() && p < S_.inputs.size(); ++p) {
      int width = int(inputs_[p].size());
      bool proposed = S_.inputs[p].width == DYNAMICALLY_SIZED && methods_.setInputPortWidth != nullptr;
      if (proposed) methods_.setInputPortWidth(&S_, int(p), width);
      S_.inputs[p].width = width;
      for (const double& element : inputs_[p]) S_.inputs[p].signals.push_back(&element);
    }
    methods_.initializeSampleTimes(&S_);
    AllocateWorkVectors(&S_);
    methods_.start(&S_);
    return S_.errorStatus != nullptr ? S_.errorStatus : "";
  }

 private:
  std::vector<mxArray*> parameters_;
  std::vector<std::vector<double>> inputs_;
  void* handle_ = nullptr;
  SFunctionMethods methods_{};
  SimStruct root_;
  SimStruct S_;
};

/* Entry 0 "low high" registered, entry 1 registered and released since. */
struct ReleasedSecond {
  TabReference* table = nullptr;
  ReleasedSecond() {
    RecordingReporter errors;
    const char names[2][NameSlotSize] = {"low", "high"};
    EXPECT_TRUE(AcquireReferenceTable(table, errors.reporter));
    for (int entry = 0; entry < 2; ++entry) {
      EXPECT_TRUE(FillReferenceEntry(*table, names[0], NameSlotSize, 2, errors.reporter));
      CountReferenceEntry(*table);
    }
    ReleaseReference(table, 1);
  }
  ~ReleasedSecond() { ReleaseReference(table, 0); }
};

std::vector<mxArray*> Parameters(const Consumer& consumer, const std::string& data) {
  std::vector<mxArray*> parameters{mxCreateString(data.c_str())};
  std::string block = consumer.block;
  std::vector<double> numbers = block == "EntailSet" ? std::vector<double>{-1, 1, 1}
                                : block == "Crispex"  ? std::vector<double>{0, 1}
                                                      : std::vector<double>{};
  if (block == "EntailTune") parameters.push_back(mxCreateString("+"));
  if (block == "EntailTune") numbers = {0, 0};
  for (double number : numbers) parameters.push_back(mxCreateDoubleScalar(number));
  return parameters;
}

TEST(Consumers, StopAtStartOnTheIndexOfAReleasedEntry) {
  for (const Consumer& consumer : Consumers) {
    Folder folder(consumer);
    ReleasedSecond entries;
    std::vector<std::vector<double>> inputs(consumer.premises, {0.5, 0.5, 0});
    inputs[consumer.port - 1] = {0.5, 0.5, 1};
    if (consumer.adjustments) inputs.push_back({0, 0});
    DrivenBlock block(consumer.block, Parameters(consumer, folder.dir.file("data.txt")));
    EXPECT_EQ(block.start(entries.table, inputs),
              std::string("[") + consumer.block + "] : Input " + std::to_string(consumer.port) +
                  " is not a symbolic signal: its reference index names a released partition\n");
  }
}

TEST(EntailTune, StopsAtStartOnAdjustmentsOfAnotherWidthThanTheRules) {
  const Consumer& tune = Consumers[2];
  Folder folder(tune);
  struct Row { std::vector<double> adjustments; std::string message; };
  const Row rows[] = {
      {{0, 0, 0}, "[EntailTune] : Input 2 is not the adjustments: its width is 3 where the rules need 2\n"},
      {{0}, "[EntailTune] : Input 2 is not the adjustments: its width is 1 where the rules need 2\n"},
      {{0, 0}, ""},
  };
  for (const Row& row : rows) {
    ReleasedSecond entries;
    DrivenBlock block("EntailTune", Parameters(tune, folder.dir.file("data.txt")));
    EXPECT_EQ(block.start(entries.table, {{0.5, 0.5, 0}, row.adjustments}), row.message);
  }
}

}  // namespace
