/* trapeze designer: the page's server on 127.0.0.1, and nowhere else. Every request must
 * carry the page's token (its query's token or the X-Trapeze-Token header) and a Host of
 * 127.0.0.1:PORT or localhost:PORT, so that no other site reaches it, not even through a
 * name that resolves here; a POST must come from the page's own Origin. Bodies are capped;
 * only the page's own files are served. Requests are answered on several threads: each
 * opens a controller of its own, and the site is read under a shared lock. */
#pragma once
#include <map>
#include <shared_mutex>
#include <string>
#include <vector>

#include "ExchangeController.h"
#include "DesignPage.h"
#include "DesignSave.h"
#include "Deliverables.h"
#include "FisExport.h"
#include "ModelFile.h"

constexpr size_t LargestRequestBody = 1 << 20; /* a design of the largest tables fits in a tenth */

/* A controller block under design: where its files are and what they held when opened. */
struct DesignBlock {
  const BlockEntry* entry = nullptr;
  ControllerDialog files;
  ExchangeController opened;
  OpenedTexts texts; /* what its files and the model held when read */
};

struct DesignSite {
  const CheckedModel* model = nullptr;
  DeliverableShelf* shelf = nullptr;      /* where a closed loop's blocks are loaded from */
  std::vector<DesignBlock> blocks;
  std::vector<ExchangeController> plans;      /* each block's opened plan, in the same order */
  std::vector<std::string> refused;       /* the controller blocks that cannot be opened, and why */
  std::map<std::string, PageFile> page;
  std::string token;
  int port = 0;
  std::shared_mutex lock;                 /* held shared to read the blocks, exclusive to save
                                           * and to run, which loads deliverables into the shelf */
};

struct DesignServer;

/* Listens on 127.0.0.1:port, a free port for 0, and answers on threads of its own from now
 * on; none with `error` when the port cannot be had. */
DesignServer* StartDesignServer(DesignSite& site, int port, std::string& error);

/* The port it listens on. */
int DesignServerPort(const DesignServer* server);

/* Stops listening, lets the requests under way end and frees the server. */
void StopDesignServer(DesignServer* server);

/* True when the token is `token`, compared in a time that does not depend on where they differ. */
bool IsPageToken(const std::string& given, const std::string& token);
