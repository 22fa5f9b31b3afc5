// trapeze tune: on models whose best value is known by hand the search finds it; the tuned
// model runs to the printed cost; failing runs do not stop it; the model is never touched.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <thread>

#include "TestSupport.h"

namespace {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

/* The number printed after `label` ("cost after 1.5" -> 1.5); NaN when there is none. */
double printed(const std::string& out, const std::string& label) {
  std::smatch found;
  if (!std::regex_search(out, found, std::regex("(^|\n)" + label + " ([^ \n]+)"))) return std::nan("");
  return std::strtod(found[2].str().c_str(), nullptr);
}

/* An integrating plant y(k+1) = y(k) + 0.5 u(k) under u = K (1 - y): the error goes
 * 1, 1 - 0.5K, (1 - 0.5K)^2, ..., so that its sum of squares is least, 1, at K = 2 exactly
 * (dead beat). The saturation's lower stop is a second field: above its upper stop the
 * model is refused, a failed run. */
const char* const PlantModel = R"({
  "steps": 40,
  "blocks": [
    {"name": "setpoint", "constant": 1},
    {"name": "error", "sum": "+-"},
    {"name": "K", "gain": 0.3},
    {"name": "limit", "saturation": [-100, 100]},
    {"name": "b", "gain": 0.5},
    {"name": "next", "sum": "++"},
    {"name": "y", "delay": 0}
  ],
  "lines": [["setpoint", "error:1"], ["y", "error:2"], ["error", "K"], ["K", "limit"], ["limit", "b"],
            ["y", "next:1"], ["b", "next:2"], ["next", "y"]],
  "record": ["error", "y"]
})";

/* The sum of squares of the recorded error of a run's CSV, the sample time being 1. */
double squaredErrorOf(const std::string& csv) {
  std::vector<std::vector<std::string>> rows = ParseCsv(csv);
  double sum = 0;
  for (size_t r = 1; r < rows.size(); ++r) sum += std::pow(std::strtod(rows[r][2].c_str(), nullptr), 2);
  return sum;
}

TEST(Tune, FindsTheDeadBeatGainOfAnIntegratingPlant) {
  TempDir dir;
  std::string model = dir.write("plant.json", PlantModel);
  for (const char* workers : {"1", "3"}) {
    HostResult tuned = RunHost({"tune", model, "--vary", "K.gain=0.1:3.5", "--cost", "ise:error", "--workers", workers,
                                "-o", dir.file("tuned.json")});
    ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
    EXPECT_NEAR(printed(tuned.out, "K.gain"), 2.0, 1e-6) << tuned.out;
    EXPECT_NEAR(printed(tuned.out, "cost after"), 1.0, 1e-9) << tuned.out;
    EXPECT_GT(printed(tuned.out, "cost before"), 2.0);
    HostResult rerun = RunHost({"run", dir.file("tuned.json")});
    ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
    EXPECT_EQ(squaredErrorOf(rerun.out), printed(tuned.out, "cost after")) << "the tuned model runs to the printed cost";
    /* the model's own text, its layout and every other value kept, the gain written in its place */
    const std::string original = PlantModel, written = slurp(dir.file("tuned.json"));
    size_t at = original.find("0.3"), after = original.size() - at - 3;
    ASSERT_GT(written.size(), at + after) << written;
    EXPECT_EQ(written.substr(0, at), original.substr(0, at)) << written;
    EXPECT_EQ(written.substr(written.size() - after), original.substr(at + 3)) << written;
    EXPECT_NEAR(std::strtod(written.c_str() + at, nullptr), 2.0, 1e-6) << written;
  }
  EXPECT_EQ(slurp(model), PlantModel) << "the model itself is never written";
}

/* A gain whose cost is a parabola: e = k - 3 at every step, ise = 40 (k - 3)^2. */
TEST(Tune, FindsTheLowestPointOfAParabolaAndRepeatsItselfWithTheSameSeed) {
  TempDir dir;
  std::string model = dir.write("parabola.json", R"({"steps": 40, "blocks": [
    {"name": "one", "constant": 1}, {"name": "scale", "gain": 0.9}, {"name": "three", "constant": 3},
    {"name": "e", "sum": "+-"}], "lines": [["one", "scale"], ["scale", "e:1"], ["three", "e:2"]], "record": ["e"]})");
  std::vector<std::string> words = {"tune", model, "--vary", "scale.gain=-10:10", "--cost", "2*ise:e", "--seed", "7",
                                    "--workers", "4", "-o", dir.file("tuned.json")};
  HostResult first = RunHost(words), second = RunHost(words);
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_NEAR(printed(first.out, "scale.gain"), 3.0, 1e-6);
  EXPECT_NEAR(printed(first.out, "cost before"), 2 * 40 * std::pow(0.9 - 3, 2), 1e-9);
  EXPECT_EQ(first.out, second.out) << "the same seed and workers, the same search";
}

TEST(Tune, RunsThatFailCostAPenaltyAndTheSearchGoesOn) {
  TempDir dir;
  std::string model = dir.write("plant.json", PlantModel);
  /* the lower stop above the upper one (100) is a refused model: half the range fails */
  HostResult tuned = RunHost({"tune", model, "--vary", "limit.saturation.1=-300:300", "--vary", "K.gain=0.1:3.5",
                              "--cost", "ise:error", "--workers", "2", "-o", dir.file("tuned.json")});
  ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
  EXPECT_NEAR(printed(tuned.out, "K.gain"), 2.0, 1e-4) << tuned.out;
  EXPECT_LT(printed(tuned.out, "limit.saturation.1"), 100.0);
  HostResult none = RunHost({"tune", model, "--vary", "limit.saturation.1=200:300", "--cost", "ise:error", "--runs", "5",
                             "-o", dir.file("never.json")});
  EXPECT_EQ(none.exitCode, 1);
  EXPECT_NE(none.err.find("trapeze: tune: no run of the 5 finished; the first: "), std::string::npos) << none.err;
  EXPECT_FALSE(std::ifstream(dir.file("never.json")).good());
}

TEST(Tune, RefusesWhatItCannotSearch) {
  TempDir dir;
  std::string model = dir.write("plant.json", PlantModel);
  std::string out = dir.file("tuned.json");
  struct Case {
    std::vector<std::string> words;
    std::string err; /* the first line */
  } cases[] = {
      {{"--vary", "K.gian=0:1", "--cost", "ise:error"}, "trapeze: tune: --vary K.gian: no numeric field of that name; did you mean K.gain?"},
      {{"--vary", "setpoint.sum=0:1", "--cost", "ise:error"}, "trapeze: tune: --vary setpoint.sum: no numeric field of that name; the model's are "
                                                             "setpoint.constant, K.gain, limit.saturation.1, limit.saturation.2, b.gain, y.delay"},
      {{"--vary", "K.gain=2:1", "--cost", "ise:error"}, "trapeze: tune: --vary K.gain=2:1: LOW and HIGH are finite numbers, LOW below HIGH"},
      {{"--vary", "K.gain", "--cost", "ise:error"}, "trapeze: tune: --vary takes NAME=LOW:HIGH, not K.gain"},
      {{"--vary", "K.gain=0:1", "--cost", "rms:error"}, "trapeze: tune: --cost rms:error: takes [WEIGHT*]KIND:SIGNAL[-SIGNAL], KIND iae, ise, itae or tv"},
      {{"--vary", "K.gain=0:1", "--cost", "ise:eror"}, "trapeze: tune: --cost ise:eror: no recorded signal eror; did you mean error?"},
      {{"--vary", "K.gain=0:1", "--cost", "x*ise:error"}, "trapeze: tune: --cost x*ise:error: the weight before '*' is a finite number, 0 or more"},
      {{"--vary", "K.gain=0:1"}, "trapeze: tune: takes at least one --cost KIND:SIGNAL"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> words = {"tune", model, "-o", out};
    words.insert(words.end(), c.words.begin(), c.words.end());
    HostResult result = RunHost(words);
    EXPECT_EQ(result.exitCode, 2) << c.err;
    EXPECT_EQ(result.err.substr(0, result.err.find('\n')), c.err);
  }
  HostResult onto = RunHost({"tune", model, "--vary", "K.gain=0:1", "--cost", "ise:error", "-o", model});
  EXPECT_EQ(onto.exitCode, 2);
  EXPECT_NE(onto.err.find("an output never overwrites an input"), std::string::npos) << onto.err;
  EXPECT_EQ(slurp(model), PlantModel);
  EXPECT_FALSE(std::ifstream(out).good());
}

/* The tuned model names the data files of the model's folder from its own folder. */
TEST(Tune, TheTunedModelRunsFromItsOwnFolder) {
  TempDir dir;
  dir.write("level.txt", "3\nlow 0 0 2 4\nmedium 2 4 6 8\nhigh 6 8 10 10\n");
  std::string model = dir.write("graded.json", R"({"steps": 3, "blocks": [{"name": "x", "constant": 3},
    {"name": "k", "gain": 1}, {"name": "fuzz", "sfunction": "Gradex", "parameters": ["level.txt"]}],
    "lines": [["x", "k"], ["k", "fuzz"]], "record": ["fuzz"]})");
  std::filesystem::create_directory(dir.file("out"));
  HostResult tuned = RunHost({"tune", model, "--vary", "k.gain=0:2", "--cost", "ise:fuzz[low]", "-o", dir.file("out/tuned.json")});
  ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
  EXPECT_NE(slurp(dir.file("out/tuned.json")).find(R"("parameters": ["../level.txt"])"), std::string::npos)
      << slurp(dir.file("out/tuned.json"));
  EXPECT_EQ(RunHost({"run", dir.file("out/tuned.json")}).exitCode, 0);
}

/* BLOCK:terms moves the corners of the tank controller's partitions: each keeps its names,
 * its span and its order; the tuned files sit beside the tuned model, the model's own are
 * untouched, and the tuned model runs to the printed cost. */
TEST(Tune, TunesTheTermsOfAControllerBlock) {
  TempDir dir;
  for (const char* name : {"error.txt", "change.txt", "rules.txt", "move.txt"})
    dir.write(name, slurp(SourcePath(std::string("examples/tank/") + name)));
  std::string text = std::regex_replace(slurp(SourcePath("examples/python/tank-gain.json")), std::regex("\\.\\./tank/"), "");
  std::string model = dir.write("tank.json", text);
  HostResult tuned = RunHost({"tune", model, "--vary", "controller:terms", "--cost", "iae:setpoint-level", "--runs", "60",
                              "--workers", "2", "-o", dir.file("tuned.json")});
  ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
  EXPECT_LT(printed(tuned.out, "cost after"), printed(tuned.out, "cost before"));
  EXPECT_EQ(slurp(dir.file("error.txt")), slurp(SourcePath("examples/tank/error.txt")));
  std::vector<std::string> names;
  std::istringstream partition(slurp(dir.file("tuned.controller.error.txt")));
  int count = 0;
  partition >> count;
  ASSERT_EQ(count, 3);
  double previousA = -1e300, first = 0, last = 0;
  for (int t = 0; t < count; ++t) {
    std::string name;
    double a, b, c, d;
    partition >> name >> a >> b >> c >> d;
    names.push_back(name);
    EXPECT_TRUE(a <= b && b <= c && c <= d) << name;
    EXPECT_LE(previousA, a);
    previousA = a;
    if (t == 0) first = a;
    last = d;
  }
  EXPECT_EQ(names, (std::vector<std::string>{"negative", "zero", "positive"}));
  EXPECT_EQ(first, -10);
  EXPECT_EQ(last, 10);
  HostResult rerun = RunHost({"run", dir.file("tuned.json")});
  ASSERT_EQ(rerun.exitCode, 0) << rerun.err;
  std::vector<std::vector<std::string>> rows = ParseCsv(rerun.out);
  double iae = 0;
  for (size_t r = 1; r < rows.size(); ++r) iae += std::fabs(std::strtod(rows[r][2].c_str(), nullptr) - std::strtod(rows[r][3].c_str(), nullptr));
  EXPECT_EQ(iae, printed(tuned.out, "cost after"));
}

/* BLOCK:conclusions tunes a Sugeno block's rule conclusions: a one-input controller whose
 * two rules conclude the output directly is tuned to the constant set point; the premises
 * stay, the tuned rule file sits beside the tuned model. */
TEST(Tune, TunesTheConclusionsOfASugenoBlock) {
  TempDir dir;
  dir.write("x.txt", "2\nlow -inf -inf 0 1\nhigh 0 1 inf inf\n");
  dir.write("rules.txt", "1\nlow 0\nhigh 0\n");
  std::string model = dir.write("sugeno.json", R"({"steps": 20, "blocks": [
    {"name": "x", "ramp": {"slope": 0.05}}, {"name": "target", "constant": 2},
    {"name": "c", "sfunction": "ChainVal", "parameters": {"partitions": "x.txt", "rules": "rules.txt"}},
    {"name": "e", "sum": "+-"}], "lines": [["x", "c"], ["target", "e:1"], ["c", "e:2"]], "record": ["e"]})");
  HostResult tuned = RunHost({"tune", model, "--vary", "c:conclusions=-5:5", "--cost", "ise:e", "--workers", "1",
                              "-o", dir.file("tuned.json")});
  ASSERT_EQ(tuned.exitCode, 0) << tuned.err;
  EXPECT_NEAR(printed(tuned.out, "cost after"), 0.0, 1e-9) << tuned.out;
  EXPECT_EQ(slurp(dir.file("rules.txt")), "1\nlow 0\nhigh 0\n");
  std::istringstream rules(slurp(dir.file("tuned.c.rules.txt")));
  int premises = 0;
  std::string low, high;
  double first = 0, second = 0;
  rules >> premises >> low >> first >> high >> second;
  EXPECT_EQ(premises, 1);
  EXPECT_EQ(low + high, "lowhigh");
  EXPECT_NEAR(first, 2.0, 1e-5);
  EXPECT_NEAR(second, 2.0, 1e-5);
  HostResult mamdani = RunHost({"tune", model, "--vary", "x:conclusions", "--cost", "ise:e", "-o", dir.file("never.json")});
  EXPECT_EQ(mamdani.exitCode, 2);
  EXPECT_NE(mamdani.err.find("is no ChainVal block"), std::string::npos) << mamdani.err;
}

/* SIGINT ends the search at the run under way, with the best so far written and said. */
TEST(Tune, ASignalEndsTheSearchWithTheBestSoFarWritten) {
  TempDir dir;
  /* runs of 0.15 s or so in a release build, the search about thirty of them */
  std::string slow = std::regex_replace(std::string(PlantModel), std::regex("\"steps\": 40"), "\"steps\": 3000000");
  std::string model = dir.write("slow.json", std::regex_replace(slow, std::regex("\"record\": \\[\"error\", \"y\"\\]"), "\"record\": [\"error\"]"));
  std::string out = dir.file("tuned.json");
  auto started = std::chrono::steady_clock::now();
  ASSERT_EQ(RunHost({"run", model, "-o", "/dev/null"}).exitCode, 0);
  const auto oneRun = std::chrono::steady_clock::now() - started;
  pid_t child = fork();
  if (child == 0) {
    int err = open(dir.file("err.txt").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    dup2(err, STDOUT_FILENO);
    execl(TRAPEZE_HOST, TRAPEZE_HOST, "--path", TRAPEZE_DELIVERABLES, "tune", model.c_str(), "--vary", "K.gain=0.1:3.5",
          "--cost", "ise:error", "--runs", "100000", "--workers", "2", "-o", out.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  /* the signal after the run before and two of the search, whatever this build's speed */
  std::this_thread::sleep_for(3 * oneRun + std::chrono::milliseconds(200));
  kill(child, SIGINT);
  int status = 0;
  auto waited = std::chrono::steady_clock::now();
  waitpid(child, &status, 0);
  EXPECT_LT(std::chrono::steady_clock::now() - waited, oneRun + std::chrono::seconds(2)) << "it stops at the run under way";
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGINT) << status;
  EXPECT_NE(slurp(dir.file("err.txt")).find("trapeze: tune: stopped by a signal after "), std::string::npos) << slurp(dir.file("err.txt"));
  EXPECT_NE(slurp(out).find("\"K\""), std::string::npos) << "the best so far is written";
  EXPECT_EQ(slurp(dir.file("err.txt")).find("cost after none"), std::string::npos) << "the cost found is said";
}

} // namespace
