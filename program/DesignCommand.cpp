/* trapeze host: design, the designer page of a model's controller blocks, served on
 * 127.0.0.1 until SIGINT, SIGTERM or SIGHUP, which end it at once with status 0. The first
 * line on standard output is the page's address with its token. */
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/random.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "ControllerCommands.h"
#include "DesignServer.h"
#include "ViewCommands.h"

extern char** environ;

namespace {

constexpr int TokenBytes = 16; /* 128 bits */

struct DesignArguments {
  std::string model, block;
  int port = 0;
  bool browser = true;
};

bool readPort(const std::string& text, int& port) {
  char* end = nullptr;
  long value = std::strtol(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || value < 1 || value > 65535) return false;
  port = int(value);
  return true;
}

bool readArguments(const std::vector<std::string>& words, DesignArguments& arguments) {
  arguments.model = words[1];
  for (size_t at = 2; at < words.size(); ++at) {
    if (words[at] == "--no-browser") arguments.browser = false;
    else if (words[at] == "--port") {
      if (at + 1 >= words.size() || !readPort(words[++at], arguments.port)) return false;
    } else if (arguments.block.empty() && words[at].rfind("--", 0) != 0) arguments.block = words[at];
    else return false;
  }
  return true;
}

/* The token from the system's random source, as hex; false when it gives none. */
bool makeToken(std::string& token) {
  unsigned char bytes[TokenBytes];
  size_t got = 0;
  while (got < sizeof bytes) {
    ssize_t read = getrandom(bytes + got, sizeof bytes - got, 0);
    if (read < 0 && errno == EINTR) continue;
    if (read <= 0) return false;
    got += size_t(read);
  }
  static const char digits[] = "0123456789abcdef";
  for (unsigned char byte : bytes) token += {digits[byte >> 4], digits[byte & 15]};
  return true;
}

bool isController(const BlockEntry& entry) {
  return entry.builtin == nullptr && (entry.sfunction == "ChainSet" || entry.sfunction == "ChainVal");
}

/* Opens one block's files as it reads them; a block that cannot be opened is listed with why. */
void openBlock(const CheckedModel& model, const BlockEntry& entry, DesignSite& site) {
  DesignBlock block{&entry, {}, {}, {}};
  std::string error;
  if (!FindControllerFiles(model, entry.name, block.files, error) || !ReadControllerDialog(block.files, block.opened, error) ||
      !ReadOpenedTexts(model, block.files, block.texts, error)) {
    site.refused.push_back(entry.name + ": " + error);
    return;
  }
  site.blocks.push_back(block);
  site.plans.push_back(block.opened);
}

/* The blocks under design: BLOCK, or every controller block of the model. */
bool openBlocks(const CheckedModel& model, const std::string& name, DesignSite& site) {
  for (const BlockEntry& entry : model.blocks)
    if (name.empty() ? isController(entry) : entry.name == name) {
      if (!isController(entry))
        return SayProblem("design: " + entry.place + ": design edits a ChainSet or ChainVal block", ExitModelError), false;
      openBlock(model, entry, site);
    }
  for (const std::string& refused : site.refused) SayProblem("design: " + refused, ExitSuccess);
  if (!site.blocks.empty()) return true;
  SayProblem("design: " + model.file + ": " +
                 (name.empty() ? std::string(site.refused.empty() ? "no ChainSet or ChainVal block" : "no controller block can be opened")
                               : site.refused.empty() ? "no block " + name : "the block cannot be opened"),
             ExitModelError);
  return false;
}

/* Opens the page in the user's browser where there is a display; quietly nothing otherwise. */
void openBrowser(const std::string& address) {
  if (std::getenv("DISPLAY") == nullptr && std::getenv("WAYLAND_DISPLAY") == nullptr) return;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  char program[] = "xdg-open";
  std::string text = address;
  char* argv[] = {program, text.data(), nullptr};
  pid_t child;
  if (posix_spawnp(&child, program, &actions, nullptr, argv, environ) == 0) waitpid(child, nullptr, WNOHANG);
  posix_spawn_file_actions_destroy(&actions);
}

/* Waits for SIGINT, SIGTERM or SIGHUP, which every thread has blocked. */
void waitForStop(const sigset_t& stops) {
  for (;;) {
    int caught = sigwaitinfo(&stops, nullptr);
    if (caught > 0) return;
  }
}

ExitCode serve(const CheckedModel& model, const DesignArguments& arguments, DeliverableShelf& shelf) {
  DesignSite site;
  site.model = &model;
  site.shelf = &shelf;
  std::string error;
  if (!openBlocks(model, arguments.block, site)) return ExitModelError;
  if (!makeToken(site.token)) return SayProblem("design: the system's random source gives no token", ExitBlockError);
  if (!LoadPageFiles(FindPageFolder(), site.token, site.page, error)) return SayProblem("design: " + error, ExitModelError);
  sigset_t stops;
  sigemptyset(&stops);
  for (int signal : {SIGINT, SIGTERM, SIGHUP}) sigaddset(&stops, signal);
  pthread_sigmask(SIG_BLOCK, &stops, nullptr); /* before any thread starts, so that every one inherits it */
  DesignServer* server = StartDesignServer(site, arguments.port, error);
  if (server == nullptr) return SayProblem("design: " + error, ExitModelError);
  std::string address = "http://127.0.0.1:" + std::to_string(DesignServerPort(server)) + "/?token=" + site.token;
  std::printf("%s\n", address.c_str());
  std::fflush(stdout);
  if (arguments.browser) openBrowser(address);
  waitForStop(stops);
  StopDesignServer(server);
  return ExitSuccess;
}

} // namespace

ExitCode DesignCommand(const std::vector<std::string>& words, DeliverableShelf& shelf) {
  DesignArguments arguments;
  if (!readArguments(words, arguments))
    return SayProblem("design takes MODEL.json [BLOCK] [--port N] [--no-browser], N a port from 1 to 65535", ExitModelError);
  if (arguments.model == "-") return SayProblem("design: the model is read from a file, which a save writes, not from standard input", ExitModelError);
  /* absolute, so that no path of the model's depends on the folder a run enters */
  arguments.model = std::filesystem::absolute(arguments.model).lexically_normal().string();
  CheckedModel model;
  std::string error;
  ExitCode code = ReadModelFile(arguments.model, model, error) ? serve(model, arguments, shelf) : SayProblem(error, ExitModelError);
  ReleaseModel(model);
  return code;
}
