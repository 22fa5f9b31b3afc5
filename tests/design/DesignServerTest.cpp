/* Trapeze tests: the designer's server, driven as a user's browser drives it, over HTTP to a
 * running `trapeze design`: the page and its files, the blocks, the views against `surface`
 * and `explain` bit for bit, and every refusal (no token, a wrong Host, a foreign Origin, a
 * body too large, a path outside the page's files, a request that is no design). */
#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "TestSupport.h"

// Tests that start a server process on a temporary copy of the tank example, send it HTTP requests
// and compare the answers with literal values, with the files in the copy, or with what the
// command-line host prints for the same model. The constructor learns the port and token from the
// one address line the child prints, and the request helpers build on those two fields. Bodies
// with an edited design start from the design the server itself lists, so they differ from it by
// the stated edit alone. Tests share no process or directory. The variable declared here hands the
// child this process's environment.
extern char** environ;

namespace {

/* A `trapeze design` process on a copy of the tank example, and its address. */
struct Designer {
  // The destructor's body stops the process before members are destroyed, so this directory object
  // outlives the server that works in it.
  TempDir dir;
  std::string model;
  // Above 0 while there is a child still to be reaped. stop() sets it back to -1 after reaping, so
  // that neither it nor the destructor signals a process id the system may since have given to
  // another process.
  pid_t pid = -1;
  // Stays 0, with an empty token, when the child does not print the expected address line; tests
  // assert that it is above 0 before they rely on the server.
  int port = 0;
  std::string token;

  // Runs `prepare` after the copy and before the spawn, so the server opens the files as `prepare`
  // left them. It returns once the first line of output has been read, which is how later code
  // knows the address.
  explicit Designer(const std::function<void(const Designer&)>& prepare = nullptr, const std::vector<std::string>& extra = {}) {
    // Tests overwrite these files and the server saves into them, so the example in the source
    // tree must not be the one opened.
    std::filesystem::copy(SourcePath("examples/tank"), dir.path, std::filesystem::copy_options::recursive);
    model = dir.file("tank.json");
    if (prepare) prepare(*this);
    std::vector<std::string> words = {TRAPEZE_HOST, "--path", TRAPEZE_DELIVERABLES, "design", model, "--no-browser"};
    words.insert(words.end(), extra.begin(), extra.end());
    // These pointers reach into the strings of `words`, which must therefore neither grow nor go
    // away before the spawn. The array ends with a null pointer, as exec-style calls require.
    std::vector<char*> argv;
    for (std::string& word : words) argv.push_back(word.data());
    argv.push_back(nullptr);
    int out[2];
    if (pipe(out) != 0) return;
    // In the child, standard output becomes the write end of the pipe, and the read end, which
    // belongs to the parent, is closed.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // While the parent held its own copy of the write end, a child that exited without printing a
    // newline would never bring end-of-file, and the read loop below would hang.
    close(out[1]);
    std::string line;
    // Read byte by byte and stop at the first newline: the server goes on running with its output
    // open, so waiting for end-of-file would block until it stopped.
    char c;
    while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
    close(out[0]);
    size_t colon = line.rfind(':'), mark = line.find("/?token=");
    // rfind with position 0 can match at the start alone, so this asks whether the line begins
    // with the address. Any other line leaves port and token at their defaults.
    if (line.rfind("http://127.0.0.1:", 0) != 0 || mark == std::string::npos) return;
    port = std::stoi(line.substr(colon + 1, mark - colon - 1));
    token = line.substr(mark + 8);
  }

  /* Stops it with `signal`; its exit status, -1 when it did not end within five seconds. */
  int stop(int signal = SIGTERM) {
    // A second call after a successful stop finds pid at -1 and returns here without sending a
    // signal.
    if (pid <= 0) return -1;
    kill(pid, signal);
    int status = 0;
    // 500 polls 10 ms apart make the five seconds. WNOHANG keeps waitpid from blocking, so a
    // server that does not react to the signal gives -1 here and does not hang the test.
    for (int wait = 0; wait < 500; ++wait) {
      if (waitpid(pid, &status, WNOHANG) == pid) {
        pid = -1;
        // Death by a signal gives 128 plus its number, as a shell reports it: 143 for SIGTERM,
        // which is 15. A result of 0 thus shows that the server caught the signal and left by
        // itself.
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // pid stays set, so the destructor can still kill and reap the process.
    return -1;
  }

  // Does nothing after a successful stop(). A test that ends early, on a failed assertion for
  // example, gets its server killed here; the blocking waitpid reaps one that has not gone within
  // the five seconds.
  ~Designer() {
    if (pid > 0 && stop(SIGKILL) < 0) waitpid(pid, nullptr, 0);
  }

  std::string own() const { return "127.0.0.1:" + std::to_string(port); }

  // Each call gives a new client and so a new connection. The timeouts turn a server that does not
  // answer into an empty result, which the tests' ASSERT_TRUE reports.
  httplib::Client client() const {
    httplib::Client http("127.0.0.1", port);
    http.set_connection_timeout(5);
    http.set_read_timeout(20);
    return http;
  }

  // The server wants the token on reads and posts alike, but an Origin on posts alone; passing
  // false leaves the Origin out, as a plain GET may.
  httplib::Headers headers(bool origin = true) const {
    httplib::Headers headers = {{"X-Trapeze-Token", token}};
    if (origin) headers.emplace("Origin", "http://" + own());
    return headers;
  }

  // The token and Origin are right here, so a refusal of such a post comes from its path or body.
  // The result is empty when the exchange fails, so check it before using ->.
  httplib::Result post(const std::string& path, const std::string& body) const {
    return client().Post(path.c_str(), headers(), body, "application/json");
  }
};

// No response gives a null value, and a body that is not JSON gives a discarded one without
// throwing. For both, contains("error") is false, so a check for an error message fails and is not
// passed over.
nlohmann::json parsed(const httplib::Result& result) {
  return result ? nlohmann::json::parse(result->body, nullptr, false) : nlohmann::json();
}

// Binary mode keeps line endings as they are, so comparisons of file texts are byte for byte. A
// file that cannot be opened gives an empty string, not an error.
std::string readText(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

/* The design the designer opened, with the edits `edit` makes, as a request's body. */
std::string editedBody(const Designer& designer, const std::function<void(nlohmann::json&)>& edit, bool confirm = false) {
  // Asks the server anew at each call, so after a save the edit starts from the design as saved.
  nlohmann::json design = parsed(designer.client().Get("/api/blocks", designer.headers()))["blocks"][0]["design"];
  edit(design);
  nlohmann::json body = {{"block", "controller"}, {"design", design}};
  // Without the flag the key is absent altogether, which is how a first save request looks before
  // the user has been asked anything.
  if (confirm) body["confirm"] = true;
  return body.dump();
}

TEST(DesignServer, PrintsItsAddressWithATokenOf128BitsAndServesThePage) {
  Designer designer;
  ASSERT_GT(designer.port, 0);
  // 32 hexadecimal digits of 4 bits each make the 128 bits.
  EXPECT_EQ(designer.token.size(), 32u);
  EXPECT_EQ(designer.token.find_first_not_of("0123456789abcdef"), std::string::npos);
  // The token goes in the query here, with no header: a browser that opens the printed address
  // cannot add one. For the same reason the page's link to its script must carry the token, as
  // checked below.
  auto page = designer.client().Get(("/?token=" + designer.token).c_str());
  ASSERT_TRUE(page);
  EXPECT_EQ(page->status, 200);
  EXPECT_NE(page->body.find("plotly.min.js?token=" + designer.token), std::string::npos);
  EXPECT_EQ(page->get_header_value("Cache-Control"), "no-store");
  EXPECT_NE(page->get_header_value("Content-Security-Policy").find("default-src 'self'"), std::string::npos);
  for (const char* file : {"plotly.min.js", "main.js", "design.css"}) {
    auto got = designer.client().Get(("/page/" + std::string(file) + "?token=" + designer.token).c_str());
    ASSERT_TRUE(got) << file;
    EXPECT_EQ(got->status, 200) << file;
    EXPECT_FALSE(got->body.empty()) << file;
  }
  EXPECT_EQ(designer.stop(), 0);
}

TEST(DesignServer, RefusesRequestsWithoutTheTokenFromAnotherHostOrAnotherOrigin) {
  Designer designer;
  ASSERT_GT(designer.port, 0);
  // A body the server would answer, so a refused post can only have been refused for its headers.
  std::string view = R"({"block": "controller", "surface": {"grid": 2}})";
  // Changes the last digit only. The wrong token keeps its length and its hexadecimal form, so a
  // check of the length or of a prefix would let it through.
  std::string wrong = designer.token;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  // Token faults are expected to give 401. The other cases carry the right token and a wrong or
  // missing Host or Origin, and give 403; the https case has the right host and port and differs
  // in its scheme alone.
  struct Case {
    const char* what;
    httplib::Headers headers;
    bool post;
    int status;
  } cases[] = {
      {"no token", {}, false, 401},
      {"a wrong token", {{"X-Trapeze-Token", wrong}}, false, 401},
      {"a token one character short", {{"X-Trapeze-Token", designer.token.substr(1)}}, false, 401},
      {"another host", {{"X-Trapeze-Token", designer.token}, {"Host", "attacker.example:" + std::to_string(designer.port)}}, false, 403},
      {"another port", {{"X-Trapeze-Token", designer.token}, {"Host", "127.0.0.1:1"}}, false, 403},
      {"a POST with no origin", {{"X-Trapeze-Token", designer.token}}, true, 403},
      {"a POST from another origin", {{"X-Trapeze-Token", designer.token}, {"Origin", "http://attacker.example"}}, true, 403},
      {"a POST from another port", {{"X-Trapeze-Token", designer.token}, {"Origin", "http://127.0.0.1:1"}}, true, 403},
      {"a POST over https", {{"X-Trapeze-Token", designer.token}, {"Origin", "https://" + designer.own()}}, true, 403},
  };
  for (const Case& test : cases) {
    auto got = test.post ? designer.client().Post("/api/views", test.headers, view, "application/json")
                         : designer.client().Get("/api/blocks", test.headers);
    ASSERT_TRUE(got) << test.what;
    EXPECT_EQ(got->status, test.status) << test.what;
    EXPECT_TRUE(parsed(got).contains("error")) << test.what;
  }
  // The Host check takes the name localhost as well as the number, provided the port is right.
  auto local = designer.client().Get("/api/blocks", {{"X-Trapeze-Token", designer.token}, {"Host", "localhost:" + std::to_string(designer.port)}});
  ASSERT_TRUE(local);
  EXPECT_EQ(local->status, 200);
  EXPECT_EQ(designer.stop(), 0);
}

TEST(DesignServer, ServesNothingButThePagesOwnFilesAndCapsBodies) {
  Designer designer;
  ASSERT_GT(designer.port, 0);
  // Parent steps plain and percent-encoded, files that lie beside the model, and names near the
  // real ones. The token is valid throughout, so the refusal must come from the path.
  for (const char* path : {"/page/../CMakeLists.txt", "/page/..%2Ftank.json", "/page/%2e%2e/%2e%2e/etc/passwd",
                           "/tank.json", "/rules.txt", "/page/", "/page/index.html.orig", "/etc/passwd", "/api/nothing"}) {
    auto got = designer.client().Get(path, designer.headers());
    ASSERT_TRUE(got) << path;
    // Any error status will do. The body is searched as well, for the block type that the model
    // file names, in case an answer carried the file's text under an error status.
    EXPECT_GE(got->status, 400) << path;
    EXPECT_EQ(got->body.find("ChainSet"), std::string::npos) << path;
  }
  // 2 << 20 is 2,097,152 bytes of blanks. Token and Origin are right, so the size alone explains
  // the 413.
  auto large = designer.post("/api/views", std::string(2 << 20, ' '));
  ASSERT_TRUE(large);
  EXPECT_EQ(large->status, 413);
  EXPECT_EQ(designer.stop(), 0);
}

TEST(DesignServer, ListsTheControllerBlocksWithTheirDesigns) {
  Designer designer;
  auto got = designer.client().Get("/api/blocks", designer.headers(false));
  ASSERT_TRUE(got);
  nlohmann::json blocks = parsed(got);
  // The model has other blocks, such as valve, which must not be listed.
  ASSERT_EQ(blocks["blocks"].size(), 1u);
  const nlohmann::json& block = blocks["blocks"][0];
  EXPECT_EQ(block["name"], "controller");
  EXPECT_EQ(block["sfunction"], "ChainSet");
  EXPECT_EQ(block["design"]["inputs"][0]["name"], "error");
  EXPECT_EQ(block["design"]["inputs"][1]["terms"][2], nlohmann::json({{"name", "rising"}, {"a", 0}, {"b", 0.05}, {"c", 10}, {"d", 10}}));
  EXPECT_EQ(block["design"]["methods"], nlohmann::json({{"aggregation", -1}, {"weighting", 1}, {"conjunction", 1}, {"method", 5}, {"points", 241}}));
  EXPECT_EQ(block["design"]["rules"].size(), 9u);
  // In this list position and code agree, but the aggregation list starts at code -1, so its entry
  // 0 has code -1. Anything that uses these lists has to go by the code and not by the position.
  EXPECT_EQ(blocks["methods"]["method"][5], nlohmann::json({{"code", 5}, {"name", "centre-of-gravity"}}));
  EXPECT_EQ(blocks["methods"]["aggregation"][0], nlohmann::json({{"code", -1}, {"name", "max"}}));
}

TEST(DesignServer, ViewsAreTheSurfaceAndTheExplanationBitForBit) {
  Designer designer;
  auto got = designer.post("/api/views", R"({"block": "controller", "surface": {"grid": 7}, "point": [0.03, -0.01]})");
  ASSERT_TRUE(got);
  ASSERT_EQ(got->status, 200) << got->body;
  nlohmann::json views = parsed(got);
  EXPECT_EQ(views["messages"], "");
  HostResult surface = RunHost({"surface", designer.model, "controller", "--grid", "7"});
  ASSERT_EQ(surface.exitCode, 0) << surface.err;
  std::vector<std::vector<std::string>> rows = ParseCsv(surface.out);
  // A grid of 7 gives 7 * 7 = 49 points, and the header makes 50 rows.
  ASSERT_EQ(rows.size(), 50u);
  const nlohmann::json& shown = views["surface"];
  for (size_t row = 1; row < rows.size(); ++row) {
    // The CSV runs through the second input fastest. Row 10 gives i = 9 / 7 = 1 and k = 9 % 7 = 2,
    // so it holds x value 1 and y value 2, and its output is at z[2][1]: z is indexed by y first.
    size_t i = (row - 1) / 7, k = (row - 1) % 7;
    // These comparisons have no tolerance, so the CSV and the JSON must both print enough digits
    // to give back the same double.
    EXPECT_EQ(shown["x"]["values"][i].get<double>(), std::stod(rows[row][0]));
    EXPECT_EQ(shown["y"]["values"][k].get<double>(), std::stod(rows[row][1]));
    EXPECT_EQ(shown["z"][k][i].get<double>(), std::stod(rows[row][2])) << row;
  }
  HostResult explained = RunHost({"explain", designer.model, "controller", "0.03", "-0.01", "--json"});
  ASSERT_EQ(explained.exitCode, 0) << explained.err;
  EXPECT_EQ(views["explanation"], nlohmann::json::parse(explained.out));
}

TEST(DesignServer, AnEditedDesignIsViewedAsTheBlockWouldRunIt) {
  Designer designer;
  auto blocks = parsed(designer.client().Get("/api/blocks", designer.headers()));
  nlohmann::json design = blocks["blocks"][0]["design"];
  // Widens the falling side of the term zero from 0.1 to 0.25, so that an error of 0.2, outside
  // the term in the files, gets a grade above 0.
  design["inputs"][0]["terms"][1]["d"] = 0.25;
  design["methods"]["conjunction"] = 2;
  nlohmann::json body = {{"block", "controller"}, {"design", design}, {"surface", {{"grid", 3}}}, {"point", {0.2, 0}}};
  nlohmann::json views = parsed(designer.post("/api/views", body.dump()));
  const nlohmann::json& rule = views["explanation"]["rules"][4]; /* zero steady hold */
  // On the side falling from 0 to 0.25, the grade at 0.2 is (0.25 - 0.2) / 0.25, about 0.2. It is
  // written as the expression because its rounding need not give the same double as the literal
  // 0.2.
  EXPECT_EQ(rule["premises"][0]["grade"].get<double>(), (0.25 - 0.2) / 0.25);
  // Code 7 names no norm. Viewing such a design still gives an answer, with the block's own
  // message in it, whereas saving it is refused.
  design["methods"]["conjunction"] = 7;
  body["design"] = design;
  views = parsed(designer.post("/api/views", body.dump()));
  EXPECT_EQ(views["messages"], "[ChainSet] : Unknown norm\n");
}

TEST(DesignServer, RefusesRequestsThatAreNoDesignSayingWhy) {
  Designer designer;
  nlohmann::json design = parsed(designer.client().Get("/api/blocks", designer.headers()))["blocks"][0]["design"];
  // Puts one value at one place of a fresh copy of the design, so the rest stays valid. Pointers
  // count from 0 while the messages count rules from 1: /rules/0 is reported as rule 1.
  auto edited = [&](const char* pointer, const nlohmann::json& value) {
    nlohmann::json copy = design;
    copy[nlohmann::json::json_pointer(pointer)] = value;
    return nlohmann::json({{"block", "controller"}, {"design", copy}}).dump();
  };
  // The errors are compared whole. Term numbers count from 0, so 3 is the first number past an
  // input with 3 terms, and a name of 33 characters is one past the limit.
  struct Case {
    std::string body, error;
  } cases[] = {
      {"{", "the request is not JSON"},
      {"[1]", "the request must be a JSON object"},
      {R"({"block": "tank"})", "no block tank is under design"},
      {R"({"block": "controller", "surface": {"x": 0, "y": 0}})", "the surface's x and y name one input"},
      {R"({"block": "controller", "surface": {"grid": 1000}})", "surface grid must be a whole number from 2 to 201"},
      {R"({"block": "controller", "point": [1]})", "point must hold one number per input, 2"},
      {edited("/inputs/0/terms/1/b", -0.2), "input error zero: a <= b <= c <= d must hold"},
      {edited("/inputs/0/terms/1/name", "ze ro"), "input error: the name ze ro holds a blank or a control character"},
      {edited("/inputs/0/terms/1/name", std::string(33, 'z')), "input error: a term's name has 1 to 32 characters, not 33"},
      {edited("/inputs/0/terms/1/name", "negative"), "input error: two terms are named negative"},
      {edited("/inputs/1/terms", nlohmann::json::array()), "input change: holds 1 to 500 terms, not 0"},
      {edited("/rules/0/premises/1", 3), "rule 1 change: term 3 is not among the 3"},
      {edited("/rules/0/conclusion", -1), "rule 1 conclusion: term -1 is not among the 5"},
      {edited("/methods/method", 2.5), "methods: method must be a whole number from -1000000 to 1000000"},
      {edited("/output/terms/0/a", "nan"), "output controller closeFast: a must be a finite number"},
  };
  for (const Case& test : cases) {
    auto got = designer.post("/api/views", test.body);
    ASSERT_TRUE(got) << test.body;
    EXPECT_EQ(got->status, 400) << test.body;
    EXPECT_EQ(parsed(got)["error"], test.error) << test.body;
  }
}

TEST(DesignSave, WritesOnlyTheChangedFilesAndOnlyTheChangedNumbersOfTheModel) {
  Designer designer;
  // Taken before the save, as the texts that the files left alone must still have afterwards.
  std::string model = readText(designer.model), rules = readText(designer.dir.file("rules.txt"));
  std::string change = readText(designer.dir.file("change.txt")), move = readText(designer.dir.file("move.txt"));
  auto edit = [](nlohmann::json& design) {
    design["inputs"][0]["terms"][1]["d"] = 0.25;
    design["methods"]["conjunction"] = 2;
  };
  auto saved = designer.post("/api/save", editedBody(designer, edit));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  EXPECT_EQ(parsed(saved)["written"], nlohmann::json({designer.dir.file("error.txt"), designer.model}));
  std::string expected = model;
  // The 20 characters are the length of "conjunction": "min" with its quotes. The request says 2,
  // but the model spells the method by name, so the save must write "product" and leave all other
  // bytes as they were.
  expected.replace(expected.find("\"conjunction\": \"min\""), 20, "\"conjunction\": \"product\"");
  EXPECT_EQ(readText(designer.model), expected);
  EXPECT_EQ(readText(designer.dir.file("error.txt")), "3\nnegative -10 -10 -0.1 0\nzero -0.1 0 0 0.25\npositive 0 0.1 10 10\n");
  EXPECT_EQ(readText(designer.dir.file("rules.txt")), rules);
  EXPECT_EQ(readText(designer.dir.file("change.txt")), change);
  EXPECT_EQ(readText(designer.dir.file("move.txt")), move);
  HostResult check = RunHost({"check", designer.model});
  EXPECT_EQ(check.exitCode, 0) << check.out;
  // This request holds no design, so the server views the one it has, which the save must have
  // brought up to date.
  nlohmann::json views = parsed(designer.post("/api/views", R"({"block": "controller", "point": [0.2, 0.01]})"));
  HostResult explained = RunHost({"explain", designer.model, "controller", "0.2", "0.01", "--json"});
  EXPECT_EQ(views["explanation"], nlohmann::json::parse(explained.out)) << "the saved design is the one viewed";
  auto again = designer.post("/api/save", editedBody(designer, [](nlohmann::json&) {}));
  ASSERT_TRUE(again);
  EXPECT_EQ(parsed(again)["written"], nlohmann::json::array()) << "a design the files hold writes nothing";
}

TEST(DesignSave, ChangesANumberInAListOfParametersAsANumber) {
  Designer designer([](const Designer& opening) {
    std::string model = readText(opening.model);
    // The span to replace ends with the first of the two closing braces, that of the parameters;
    // the second closes the block and has to stay.
    size_t from = model.find("\"parameters\": {"), to = model.find("}}", from);
    model.replace(from, to + 1 - from, R"("parameters": ["error.txt change.txt", "rules.txt", -1, 1, 1, "move.txt", 5, 241])");
    // The temporary stream is closed at the end of this statement, so the whole text is written
    // before the server is started.
    std::ofstream(opening.model, std::ios::trunc) << model;
  });
  std::string model = readText(designer.model);
  auto saved = designer.post("/api/save", editedBody(designer, [](nlohmann::json& design) {
    design["methods"]["conjunction"] = 2;
    design["methods"]["points"] = 101;
  }));
  ASSERT_TRUE(saved);
  ASSERT_EQ(saved->status, 200) << saved->body;
  // Conjunction is the third number of the list and points the last. In this form the methods
  // stand as codes, so the save must write 2, not the name "product".
  std::string before = "-1, 1, 1, \"move.txt\", 5, 241]";
  model.replace(model.find(before), before.size(), "-1, 1, 2, \"move.txt\", 5, 101]");
  EXPECT_EQ(readText(designer.model), model);
}

TEST(DesignSave, NeverWritesOverAFileThatChangedSinceItWasOpened) {
  Designer designer;
  // Written after the constructor returned, when the server has already opened the model; the save
  // then finds other text than it read.
  std::ofstream(designer.dir.file("rules.txt"), std::ios::trunc) << "2 5\nnegative falling closeFast\n";
  auto saved = designer.post("/api/save", editedBody(designer, [](nlohmann::json& design) { design["rules"][0]["weight"] = 0.5; }));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->status, 409);
  EXPECT_NE(parsed(saved)["error"].get<std::string>().find("rules.txt changed since the designer opened it: nothing is saved"),
            std::string::npos);
  // The other writer's text must survive, although the refused edit was to this very file.
  EXPECT_EQ(readText(designer.dir.file("rules.txt")), "2 5\nnegative falling closeFast\n");
}

TEST(DesignSave, AFileAnotherBlockNamesIsSavedOnlyOnceConfirmed) {
  Designer designer([](const Designer& opening) {
    // ordered_json keeps the keys in the order of the file, where plain json would sort them when
    // dumped.
    nlohmann::ordered_json model = nlohmann::ordered_json::parse(readText(opening.model));
    // A second block that reads error.txt. The message below calls it blocks[15], counted from 0,
    // so it is the sixteenth.
    model["blocks"].push_back({{"name", "errorGrades"}, {"sfunction", "Gradex"}, {"parameters", {"error.txt"}}});
    model["lines"].push_back({"error", "errorGrades"});
    std::ofstream(opening.model, std::ios::trunc) << model.dump(2);
  });
  auto edit = [](nlohmann::json& design) { design["inputs"][0]["terms"][1]["d"] = 0.2; };
  auto asked = designer.post("/api/save", editedBody(designer, edit));
  ASSERT_TRUE(asked);
  // The same status as for a file changed outside, but the answer has a "confirm" text in place of
  // an "error"; that key tells a question from a refusal.
  EXPECT_EQ(asked->status, 409);
  EXPECT_NE(parsed(asked)["confirm"].get<std::string>().find("error.txt is also named by blocks[15] \"errorGrades\""),
            std::string::npos) << asked->body;
  EXPECT_NE(readText(designer.dir.file("error.txt")).find("zero -0.1 0 0 0.1\n"), std::string::npos);
  auto confirmed = designer.post("/api/save", editedBody(designer, edit, true));
  ASSERT_TRUE(confirmed);
  EXPECT_EQ(confirmed->status, 200) << confirmed->body;
  EXPECT_NE(readText(designer.dir.file("error.txt")).find("zero -0.1 0 0 0.2\n"), std::string::npos);
}

TEST(DesignSave, ADesignTheBlockCannotStartIsNotSaved) {
  Designer designer;
  std::string model = readText(designer.model);
  auto saved = designer.post("/api/save", editedBody(designer, [](nlohmann::json& design) { design["methods"]["conjunction"] = 7; }));
  ASSERT_TRUE(saved);
  // The body is a well-formed design, so this is not the 400 of a bad request: the block itself
  // rejects the value, and its message is passed on.
  EXPECT_EQ(saved->status, 422);
  EXPECT_NE(parsed(saved)["error"].get<std::string>().find("[ChainSet] : Unknown norm"), std::string::npos);
  EXPECT_EQ(readText(designer.model), model);
}

/* The CSV of a run, as the loop's columns of values. */
std::vector<std::vector<double>> csvColumns(const std::string& csv) {
  std::vector<std::vector<std::string>> rows = ParseCsv(csv);
  // The header row sets the number of columns and is skipped below, since its names are not
  // numbers. An empty CSV gives no columns.
  std::vector<std::vector<double>> columns(rows.empty() ? 0 : rows[0].size());
  for (size_t row = 1; row < rows.size(); ++row)
    for (size_t c = 0; c < columns.size(); ++c) columns[c].push_back(std::stod(rows[row][c]));
  return columns;
}

TEST(DesignLoop, RunsTheModelWithTheDesignAsRunRunsTheSavedFiles) {
  Designer designer;
  auto edit = [](nlohmann::json& design) { design["output"]["terms"][3]["c"] = 3; };
  nlohmann::json loop = parsed(designer.post("/api/run", editedBody(designer, edit)));
  ASSERT_EQ(loop["code"], 0) << loop.dump();
  EXPECT_EQ(loop["columns"], nlohmann::json({"step", "time", "setpoint", "level", "valve", "controller"}));
  // The numbers are positions in the list of columns: 2 and 3 are setpoint and level. Step and
  // time, 0 and 1, are not drawn as curves.
  EXPECT_EQ(loop["panels"], nlohmann::json::parse(R"([{"title": "setpoint, level", "columns": [2, 3]},
      {"title": "valve", "columns": [4]}, {"title": "controller", "columns": [5]}])"));
  // The files still hold the old design here. If the edit did not change the run, the last
  // comparison would pass even for a server that ignored the design sent to it.
  HostResult before = RunHost({"run", designer.model});
  ASSERT_EQ(before.exitCode, 0) << before.err;
  EXPECT_NE(loop["values"].get<std::vector<std::vector<double>>>(), csvColumns(before.out)) << "the edit changes the run";
  ASSERT_EQ(designer.post("/api/save", editedBody(designer, edit))->status, 200);
  HostResult after = RunHost({"run", designer.model});
  ASSERT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(loop["values"].get<std::vector<std::vector<double>>>(), csvColumns(after.out));
}

TEST(DesignLoop, ABlockThatCannotStartGivesItsMessage) {
  Designer designer;
  nlohmann::json loop = parsed(designer.post("/api/run", editedBody(designer, [](nlohmann::json& design) {
    design["methods"]["conjunction"] = 7;
  })));
  EXPECT_EQ(loop["code"], 1);
  EXPECT_NE(loop["messages"].dump().find("[ChainSet] : Unknown norm"), std::string::npos) << loop.dump();
  // The first column is there but has no rows, as the run never made a step.
  EXPECT_EQ(loop["values"][0].size(), 0u);
}

TEST(DesignLint, GivesChecksFindingsBesideThePartOfTheDesignTheyName) {
  Designer designer;
  nlohmann::json sound = parsed(designer.post("/api/lint", editedBody(designer, [](nlohmann::json&) {})));
  EXPECT_EQ(sound["findings"], nlohmann::json::array()) << sound.dump();
  // Three separate edits, one for each finding expected below.
  nlohmann::json lint = parsed(designer.post("/api/lint", editedBody(designer, [](nlohmann::json& design) {
    design["rules"][0]["weight"] = 0;
    design["inputs"][1]["terms"].push_back({{"name", "spare"}, {"a", 1}, {"b", 2}, {"c", 2}, {"d", 3}});
    design["methods"]["points"] = 0;
  })));
  nlohmann::json expected = nlohmann::json::parse(R"json([
    {"part": "input", "input": 1, "line": 5, "error": false, "text": "term spare is used by no rule of RULES"},
    {"part": "rules", "line": 2, "error": false, "text": "rule 1: a weight of 0 is taken as 1"},
    {"part": "methods", "line": 0, "error": true, "text": "the number of points is 0: the block stops at its start"}])json");
  // The message holds the path of the temporary directory, known only when the test runs.
  expected[0]["text"] = "term spare is used by no rule of " + designer.dir.file("rules.txt");
  // Each expected finding must be among those given; their order and any further findings are left
  // open.
  for (const nlohmann::json& finding : expected)
    EXPECT_NE(std::find(lint["findings"].begin(), lint["findings"].end(), finding), lint["findings"].end())
        << finding.dump() << " not in " << lint["findings"].dump();
}

TEST(DesignExport, WritesWhatExportAndExportCWrite) {
  Designer designer;
  nlohmann::json fis = parsed(designer.post("/api/export", R"({"block": "controller", "format": "fis"})"));
  HostResult exported = RunHost({"export", designer.model, "controller"});
  ASSERT_EQ(exported.exitCode, 0) << exported.err;
  ASSERT_EQ(fis["files"].size(), 1u);
  EXPECT_EQ(fis["files"][0]["name"], "controller.fis");
  EXPECT_EQ(fis["files"][0]["text"], exported.out);
  nlohmann::json c = parsed(designer.post("/api/export", R"({"block": "controller", "format": "c"})"));
  // The command writes its files into a directory, whereas the server returns the same texts
  // inside its JSON answer.
  HostResult generated = RunHost({"export-c", designer.model, "controller", "-o", designer.dir.file("code")});
  ASSERT_EQ(generated.exitCode, 0) << generated.err;
  ASSERT_EQ(c["files"].size(), 2u);
  EXPECT_EQ(c["files"][0]["name"], "controller.h");
  EXPECT_EQ(c["files"][0]["text"], readText(designer.dir.file("code/controller.h")));
  EXPECT_EQ(c["files"][1]["text"], readText(designer.dir.file("code/controller.c")));
  auto unknown = designer.post("/api/export", R"({"block": "controller", "format": "xls"})");
  ASSERT_TRUE(unknown);
  EXPECT_EQ(unknown->status, 400);
}

TEST(DesignServer, EveryStopSignalEndsItWithStatusZero) {
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) {
    Designer designer;
    ASSERT_GT(designer.port, 0);
    // Lives until the end of this pass of the loop, so its connection is still open when the
    // signal is sent.
    auto open = designer.client(); /* a connection left open does not hold the stop up */
    open.set_keep_alive(true);
    ASSERT_TRUE(open.Get("/api/blocks", designer.headers()));
    EXPECT_EQ(designer.stop(signal), 0) << strsignal(signal);
  }
}

/* A stop at once after the address is printed, before the server may have begun to listen,
 * still ends it: the server listens before the address goes out. */
TEST(DesignServer, AStopRightAfterTheAddressEndsIt) {
  // Ten attempts, because a race between the signal and the start of listening would not show up
  // every time.
  for (int attempt = 0; attempt < 10; ++attempt) {
    Designer designer;
    ASSERT_GT(designer.port, 0);
    EXPECT_EQ(designer.stop(SIGTERM), 0) << "attempt " << attempt;
  }
}

TEST(DesignServer, ABusyPortOrANonControllerBlockIsRefused) {
  Designer first;
  ASSERT_GT(first.port, 0);
  HostResult busy = RunHost({"design", first.model, "--no-browser", "--port", std::to_string(first.port)});
  EXPECT_EQ(busy.exitCode, 2);
  EXPECT_NE(busy.err.find("cannot listen on 127.0.0.1:" + std::to_string(first.port)), std::string::npos) << busy.err;
  // valve is a block of this model, so the refusal is for its type and not for an unknown name.
  HostResult notController = RunHost({"design", first.model, "valve", "--no-browser"});
  EXPECT_EQ(notController.exitCode, 2);
  EXPECT_NE(notController.err.find("design edits a ChainSet or ChainVal block"), std::string::npos) << notController.err;
}

} // namespace
