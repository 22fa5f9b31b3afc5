/* trapeze host: finding and loading deliverables. */
#include "Deliverables.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <vector>

#include "NearestNames.h"
#include <mutex>

#include "standin.h"

/* Runs on several threads load deliverables one at a time; what is loaded stays in place. */
static std::mutex loading;

/* A deliverable name is a plain identifier: it must never reach outside the folders. */
static bool isDeliverableName(const std::string& name) {
  if (name.empty()) return false;
  for (char c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

static void applyAllocationFailure(const DeliverableShelf& shelf, const Deliverable& deliverable) {
  auto failure = shelf.allocationFailures.find(deliverable.name);
  if (failure == shelf.allocationFailures.end()) return;
  auto fail = reinterpret_cast<void (*)(long)>(dlsym(deliverable.handle, "TrapezeFailAllocationAfter"));
  if (fail != nullptr) fail(failure->second);
}

/* The deliverables of every folder of the shelf, by name, for "did you mean". */
static std::vector<std::string> deliverableNames(const DeliverableShelf& shelf) {
  std::vector<std::string> names;
  for (const std::string& folder : shelf.folders) {
    std::error_code failure;
    for (std::filesystem::directory_iterator entry(folder, failure), end; !failure && entry != end; entry.increment(failure))
      if (entry->path().extension() == ".so") names.push_back(entry->path().stem().string());
  }
  return names;
}

const Deliverable* LoadDeliverable(DeliverableShelf& shelf, const std::string& name, std::string& error) {
  std::lock_guard<std::mutex> turn(loading);
  auto known = shelf.loaded.find(name);
  if (known != shelf.loaded.end()) return &known->second;
  if (!isDeliverableName(name)) {
    error = "'" + name + "' is not a deliverable name";
    return nullptr;
  }
  for (const std::string& folder : shelf.folders) {
    /* a path with a slash is never looked for along the dynamic loader's search path */
    if (folder.empty() || folder[0] != '/') continue;
    std::string path = folder + "/" + name + ".so";
    if (access(path.c_str(), R_OK) != 0) continue;
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
      error = std::string("cannot load ") + path + ": " + dlerror();
      return nullptr;
    }
    auto entry = reinterpret_cast<MexFunction>(dlsym(handle, "mexFunction"));
    if (entry == nullptr) {
      dlclose(handle);
      error = path + " has no mexFunction";
      return nullptr;
    }
    Deliverable& deliverable = shelf.loaded[name] = Deliverable{name, handle, entry};
    applyAllocationFailure(shelf, deliverable);
    return &deliverable;
  }
  error = "no deliverable '" + name + "' in the deliverable folders" + DidYouMean(name, deliverableNames(shelf));
  return nullptr;
}

bool RegisterBlockMethods(const Deliverable& deliverable, SFunctionMethods& methods) {
  mxArray* request = mxCreateRegistrationRequest(&methods);
  const mxArray* arguments[] = {request};
  bool registered = true;
  try {
    deliverable.entry(0, nullptr, 1, arguments);
  } catch (const MexError&) {
    registered = false; /* a command, not a block */
  }
  mxDestroyArray(request);
  return registered && methods.initializeSizes != nullptr;
}

void UnloadDeliverables(DeliverableShelf& shelf) {
  for (auto& [name, deliverable] : shelf.loaded) dlclose(deliverable.handle);
  shelf.loaded.clear();
}
