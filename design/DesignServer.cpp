/* trapeze designer: the page's server. Everything the library may throw is caught here, at
 * its boundary; the handlers themselves throw nothing. */
#include "DesignServer.h"

#include <httplib.h>

#include <cstring>
#include <atomic>
#include <chrono>
#include <thread>

#include "BlockDialogs.h"
#include "ControllerFormats.h"
#include "DesignDocument.h"
#include "DesignLint.h"
#include "DesignLoop.h"
#include "ExportC.h"
#include "DesignRequest.h"
#include "DesignView.h"
#include "ModelDocument.h"

struct DesignServer {
  httplib::Server http;
  std::thread listening;
  std::atomic<bool> ended{false}; /* the listening thread has returned */
  int port = 0;
};

namespace {

using Json = nlohmann::ordered_json;

void answerJson(httplib::Response& response, int status, const Json& json) {
  response.status = status;
  response.set_content(json.dump(), "application/json");
}

void refuse(httplib::Response& response, int status, const std::string& why) {
  answerJson(response, status, {{"error", why}});
}

bool isOwnHost(const std::string& host, int port) {
  std::string suffix = ":" + std::to_string(port);
  return host == "127.0.0.1" + suffix || host == "localhost" + suffix;
}

bool isOwnOrigin(const std::string& origin, int port) {
  const std::string scheme = "http://";
  return origin.rfind(scheme, 0) == 0 && isOwnHost(origin.substr(scheme.size()), port);
}

/* What the page gives as its token: the header the page's scripts send, else the query's. */
std::string givenToken(const httplib::Request& request) {
  if (request.has_header("X-Trapeze-Token")) return request.get_header_value("X-Trapeze-Token");
  return request.has_param("token") ? request.get_param_value("token") : "";
}

/* The checks every request passes before any route; Unhandled lets it through. */
httplib::Server::HandlerResponse checkRequest(const DesignSite& site, const httplib::Request& request,
                                              httplib::Response& response) {
  if (!isOwnHost(request.get_header_value("Host"), site.port)) {
    refuse(response, 403, "the Host must be 127.0.0.1:" + std::to_string(site.port) + " or localhost:" + std::to_string(site.port));
    return httplib::Server::HandlerResponse::Handled;
  }
  if (!IsPageToken(givenToken(request), site.token)) {
    refuse(response, 401, "the page's token is missing or wrong");
    return httplib::Server::HandlerResponse::Handled;
  }
  if (request.method != "GET" && request.method != "HEAD" &&
      !isOwnOrigin(request.get_header_value("Origin"), site.port)) {
    refuse(response, 403, "a change must come from the page's own origin");
    return httplib::Server::HandlerResponse::Handled;
  }
  return httplib::Server::HandlerResponse::Unhandled;
}

/* The headers of every answer: nothing cached, nothing fetched from elsewhere, no referrer
 * that would carry the token. */
void setSafetyHeaders(httplib::Response& response) {
  response.set_header("Cache-Control", "no-store");
  response.set_header("X-Content-Type-Options", "nosniff");
  response.set_header("Referrer-Policy", "no-referrer");
  response.set_header("X-Frame-Options", "DENY");
  response.set_header("Content-Security-Policy",
                      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data: blob:; "
                      "connect-src 'self'; frame-ancestors 'none'; base-uri 'none'; form-action 'none'");
}

void servePage(const DesignSite& site, const std::string& name, httplib::Response& response) {
  auto found = site.page.find(name);
  if (found == site.page.end()) return refuse(response, 404, "the page has no file " + name);
  response.set_content(found->second.text, found->second.type.c_str());
}

/* The names of the codes of a ChainSet dialog, for the page's method choosers. */
Json methodNames() {
  Json names = Json::object();
  const BlockDialog& dialog = TabChainSetDialog;
  for (int k = 0; k < dialog.parameterCount; ++k) {
    const DialogParameter& parameter = dialog.parameters[k];
    if (parameter.codes.codes == nullptr) continue;
    Json codes = Json::array();
    for (int c = 0; c < parameter.codes.count; ++c)
      codes.push_back({{"code", parameter.codes.codes[c].code}, {"name", parameter.codes.codes[c].name}});
    names[parameter.name] = codes;
  }
  return names;
}

Json blocksJson(const DesignSite& site) {
  Json blocks = Json::array();
  for (const DesignBlock& block : site.blocks)
    blocks.push_back({{"name", block.entry->name}, {"sfunction", block.entry->sfunction}, {"design", WriteDesign(block.opened)}});
  return {{"model", site.model->file}, {"blocks", blocks}, {"refused", site.refused}, {"methods", methodNames()}};
}

void answerViews(DesignSite& site, const httplib::Request& request, httplib::Response& response) {
  std::shared_lock reading(site.lock);
  ViewRequest view;
  std::string error;
  if (!ReadViewRequest(request.body, site.plans, view, error)) return refuse(response, 400, error);
  ModelController block;
  std::string messages;
  if (!OpenDesignedController(*site.model, *site.blocks[size_t(view.block)].entry, view.plan, block, messages))
    return answerJson(response, 200, {{"messages", messages}});
  Json views = ComputeViews(block, view);
  CloseControllerBlock(block);
  views["messages"] = "";
  answerJson(response, 200, views);
}

/* The block and the design a request names; false after refusing it. */
bool readDesignOf(const DesignSite& site, const httplib::Request& request, httplib::Response& response, int& index,
                  ExchangeController& plan) {
  std::string error;
  if (ReadDesignRequest(request.body, site.plans, index, plan, error)) return true;
  refuse(response, 400, error);
  return false;
}

/* Saves the design a request holds; a warning to confirm comes back with 409. */
void answerSave(DesignSite& site, const httplib::Request& request, httplib::Response& response) {
  std::unique_lock writing(site.lock);
  int index;
  ExchangeController plan;
  if (!readDesignOf(site, request, response, index, plan)) return;
  DesignBlock& block = site.blocks[size_t(index)];
  ModelController controller;
  std::string messages;
  if (!OpenDesignedController(*site.model, *block.entry, plan, controller, messages))
    return refuse(response, 422, "the block cannot start with this design, nothing is saved:\n" + messages);
  CloseControllerBlock(controller);
  nlohmann::json body = ParseJsonText(request.body);
  bool confirmed = body.is_object() && body.value("confirm", false) == true;
  SaveOutcome outcome = SaveDesign(*site.model, *block.entry, block.files, block.opened, plan, confirmed, block.texts);
  if (outcome.kind == SaveOutcome::NeedsConfirmation) return answerJson(response, 409, {{"confirm", outcome.text}});
  if (outcome.kind != SaveOutcome::Saved) return refuse(response, outcome.kind == SaveOutcome::Refused ? 409 : 500, outcome.text);
  block.opened = plan;
  site.plans[size_t(index)] = plan;
  answerJson(response, 200, {{"written", outcome.written}});
}

/* What check finds in the design, beside the part it names. */
void answerLint(DesignSite& site, const httplib::Request& request, httplib::Response& response) {
  std::shared_lock reading(site.lock);
  int index;
  ExchangeController plan;
  if (!readDesignOf(site, request, response, index, plan)) return;
  const DesignBlock& block = site.blocks[size_t(index)];
  answerJson(response, 200, LintDesign(site.model->file, *block.entry, block.files, plan));
}

/* The whole model run with the design in place of its block's files. */
void answerRun(DesignSite& site, const httplib::Request& request, httplib::Response& response) {
  std::unique_lock running(site.lock);
  int index;
  ExchangeController plan;
  if (!readDesignOf(site, request, response, index, plan)) return;
  answerJson(response, 200, RunDesignedLoop(site.model->file, *site.blocks[size_t(index)].entry, plan, *site.shelf));
}

/* The design as a file of another format: .fis, .fll or .fcl as `export` writes it, or the
 * two files of C that `export-c` writes. */
void answerExport(DesignSite& site, const httplib::Request& request, httplib::Response& response) {
  std::shared_lock reading(site.lock);
  int index;
  ExchangeController plan;
  std::string error, text;
  if (!readDesignOf(site, request, response, index, plan)) return;
  nlohmann::json body = ParseJsonText(request.body);
  std::string format = body.value("format", "fis"), name = site.blocks[size_t(index)].entry->name;
  std::vector<std::string> warnings;
  if (format != "c") {
    const ControllerFormat* writer = FindControllerFormat(format);
    if (writer == nullptr) return refuse(response, 400, "no format " + format + ": " + ControllerFormatNames() + " or c");
    if (!writer->write(plan, text, warnings, error)) return refuse(response, 422, name + ": " + error + "; nothing exported");
    return answerJson(response, 200, {{"files", {{{"name", name + "." + format}, {"text", text}}}}, {"warnings", warnings}});
  }
  ModelController block;
  GeneratedCode code;
  bool single = body.value("float", false) == true;
  if (!OpenDesignedController(*site.model, *site.blocks[size_t(index)].entry, plan, block, error))
    return refuse(response, 422, "the block cannot start with this design:\n" + error);
  bool made = IsCodePrefix(name) && GenerateBlockCode(block, name, single, site.model->file, code, error);
  CloseControllerBlock(block);
  if (!IsCodePrefix(name)) return refuse(response, 422, "\"" + name + "\" cannot start C names; export-c --name gives another");
  if (!made) return refuse(response, 422, error);
  answerJson(response, 200, {{"files", {{{"name", name + ".h"}, {"text", code.header}}, {{"name", name + ".c"}, {"text", code.source}}}},
                             {"warnings", warnings}});
}

void route(DesignServer& server, DesignSite& site) {
  httplib::Server& http = server.http;
  http.set_pre_routing_handler([&site](const httplib::Request& request, httplib::Response& response) {
    setSafetyHeaders(response);
    return checkRequest(site, request, response);
  });
  http.Get("/", [&site](const httplib::Request&, httplib::Response& response) { servePage(site, "index.html", response); });
  http.Get(R"(/page/([A-Za-z0-9_.\-]+))", [&site](const httplib::Request& request, httplib::Response& response) {
    servePage(site, request.matches[1], response);
  });
  http.Get("/api/blocks", [&site](const httplib::Request&, httplib::Response& response) {
    std::shared_lock reading(site.lock);
    answerJson(response, 200, blocksJson(site));
  });
  http.Post("/api/views", [&site](const httplib::Request& request, httplib::Response& response) {
    answerViews(site, request, response);
  });
  http.Post("/api/save", [&site](const httplib::Request& request, httplib::Response& response) {
    answerSave(site, request, response);
  });
  http.Post("/api/lint", [&site](const httplib::Request& request, httplib::Response& response) {
    answerLint(site, request, response);
  });
  http.Post("/api/run", [&site](const httplib::Request& request, httplib::Response& response) {
    answerRun(site, request, response);
  });
  http.Post("/api/export", [&site](const httplib::Request& request, httplib::Response& response) {
    answerExport(site, request, response);
  });
  http.set_error_handler([](const httplib::Request&, httplib::Response& response) {
    if (response.body.empty()) refuse(response, response.status, "no such page or request");
  });
  http.set_exception_handler([](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
    refuse(response, 500, "the request could not be answered");
  });
}

/* One request a connection, each answer saying so, so that a stop is never held up by a
 * connection kept open and a browser never sends on one the server is closing; short waits
 * for a client that sends nothing; the port shared with no other socket (the library's
 * default would let a second server take the same port). */
void limit(httplib::Server& http) {
  http.set_socket_options([](socket_t socket) {
    int yes = 1;
    setsockopt(socket, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  http.set_payload_max_length(LargestRequestBody);
  http.set_keep_alive_max_count(1);
  http.set_read_timeout(0, 500000);
  http.set_write_timeout(1, 0);
}

} // namespace

bool IsPageToken(const std::string& given, const std::string& token) {
  unsigned char difference = given.size() == token.size() ? 0 : 1;
  for (size_t k = 0; k < token.size(); ++k) difference |= (unsigned char)(token[k] ^ (k < given.size() ? given[k] : 0));
  return difference == 0 && !token.empty();
}

DesignServer* StartDesignServer(DesignSite& site, int port, std::string& error) {
  DesignServer* server = nullptr;
  try {
    server = new DesignServer;
    limit(server->http);
    server->port = port == 0 ? server->http.bind_to_any_port("127.0.0.1") : (server->http.bind_to_port("127.0.0.1", port) ? port : -1);
    if (server->port <= 0) {
      error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + std::strerror(errno);
      delete server;
      return nullptr;
    }
    site.port = server->port;
    route(*server, site);
    server->listening = std::thread([server] {
      try {
        server->http.listen_after_bind();
      } catch (...) {
      }
      server->ended = true;
    });
    /* until the listening thread runs, the server's stop would be lost and the thread left in
     * accept: a stop signal at once after the address is printed would hang the program */
    while (!server->http.is_running() && !server->ended)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return server;
  } catch (const std::exception& failure) {
    error = std::string("cannot start the page's server: ") + failure.what();
    delete server;
    return nullptr;
  }
}

int DesignServerPort(const DesignServer* server) { return server->port; }

void StopDesignServer(DesignServer* server) {
  try {
    server->http.stop();
    if (server->listening.joinable()) server->listening.join();
  } catch (...) {
  }
  delete server;
}
