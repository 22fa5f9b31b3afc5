/* trapeze host: finding and loading deliverables. Each block or command is a shared
 * library of its own, loaded by name; the host reaches it only through mexFunction. */
#pragma once
#include <map>
#include <string>
#include <vector>

#include "sfunction.h"

using MexFunction = void (*)(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]);

struct Deliverable {
  std::string name;
  void* handle = nullptr;
  MexFunction entry = nullptr;
};

struct DeliverableShelf {
  std::vector<std::string> folders;          /* absolute, searched in order */
  std::map<std::string, long> allocationFailures; /* deliverable -> allocations granted first */
  std::map<std::string, Deliverable> loaded;
};

/* Loads the deliverable `name` (or returns the one loaded before) by its absolute path in
 * the first folder that holds it; none with `error` set when no folder holds it or it has
 * no mexFunction. Runs on several threads may call it at once. */
const Deliverable* LoadDeliverable(DeliverableShelf& shelf, const std::string& name, std::string& error);

/* Asks a block deliverable for its methods; false when it is no S-function. */
bool RegisterBlockMethods(const Deliverable& deliverable, SFunctionMethods& methods);

/* Unloads every deliverable. */
void UnloadDeliverables(DeliverableShelf& shelf);
