/* trapeze designer: the page's requests read and checked. */
#include "DesignRequest.h"

#include <cmath>

#include "DesignDocument.h"
#include "ModelDocument.h"

namespace {

// Gives false so that a check can set its message and leave in one statement.
bool fail(std::string& error, const std::string& text) {
  error = text;
  return false;
}

// Looks the block up by the name of its plan's first output; `block` becomes the index in `opened`
// and is set only when found.
bool findBlock(const nlohmann::json& body, const std::vector<ExchangeController>& opened, int& block, std::string& error) {
  auto name = body.find("block");
  if (name == body.end() || !name->is_string()) return fail(error, "the request names no block");
  for (size_t k = 0; k < opened.size(); ++k)
    if (opened[k].outputs[0].variable.name == name->get<std::string>()) return block = int(k), true;
  return fail(error, "no block " + name->get<std::string>() + " is under design");
}

/* An input's number, from -1 where `none` allows it. */
bool readInput(const nlohmann::json& surface, const char* key, int inputs, bool none, int& input, std::string& error) {
  // A key that is absent leaves `input` at the default the caller put there.
  auto found = surface.find(key);
  if (found == surface.end()) return true;
  // The range is checked on the wide number, before it is cut to int, so that 4294967296 is
  // refused and does not turn into 0. With two inputs, x may be 0 or 1 and y from -1 to 1.
  if (!found->is_number_integer() || found->get<long long>() < (none ? -1 : 0) || found->get<long long>() >= inputs)
    return fail(error, std::string("surface ") + key + " must be an input's number from " + (none ? "-1" : "0") + " to " +
                           std::to_string(inputs - 1));
  input = int(found->get<long long>());
  return true;
}

/* One finite number per input, or nothing. */
bool readValues(const nlohmann::json& object, const char* key, size_t inputs, std::vector<double>& values,
                std::string& error) {
  // An absent key leaves `values` empty, which stands for the middles. The numbers are appended,
  // so the vector must come in empty, and after a failure it may hold the first few.
  auto found = object.find(key);
  if (found == object.end()) return true;
  if (!found->is_array() || found->size() != inputs)
    return fail(error, std::string(key) + " must hold one number per input, " + std::to_string(inputs));
  for (const nlohmann::json& value : *found) {
    if (!value.is_number() || !std::isfinite(value.get<double>()))
      return fail(error, std::string(key) + " must hold finite numbers");
    values.push_back(value.get<double>());
  }
  return true;
}

// Needs the plan already in the request, since the number of its inputs sets the defaults and the
// ranges.
bool readSurface(const nlohmann::json& body, ViewRequest& request, std::string& error) {
  int inputs = int(request.plan.inputs.size());
  request.x = 0;
  // One input gives a curve, more give a surface over the first two.
  request.y = inputs > 1 ? 1 : -1;
  auto surface = body.find("surface");
  if (surface == body.end()) return true;
  if (!surface->is_object()) return fail(error, "surface must be an object");
  if (!readInput(*surface, "x", inputs, false, request.x, error) || !readInput(*surface, "y", inputs, true, request.y, error))
    return false;
  // Tested after the defaults are merged in: with two inputs, a body that gives only x as 1 meets
  // the default y of 1 and is refused.
  if (request.x == request.y) return fail(error, "the surface's x and y name one input");
  auto grid = surface->find("grid");
  if (grid != surface->end() &&
      (!grid->is_number_integer() || grid->get<long long>() < 2 || grid->get<long long>() > LargestPageGrid))
    return fail(error, "surface grid must be a whole number from 2 to " + std::to_string(LargestPageGrid));
  // Without a grid in the body, the request keeps its 41.
  if (grid != surface->end()) request.grid = int(grid->get<long long>());
  return readValues(*surface, "at", size_t(inputs), request.held, error);
}

bool readDesignOf(const nlohmann::json& body, const std::vector<ExchangeController>& opened, int& block, ExchangeController& plan,
                  std::string& error) {
  // The body may be valid JSON and still be a list or a number, which has no keys to look up.
  if (!body.is_object()) return fail(error, "the request must be a JSON object");
  if (!findBlock(body, opened, block, error)) return false;
  // The design is read over a copy of the opened plan, so `opened` stays as it was whatever the
  // body holds.
  plan = opened[size_t(block)];
  auto design = body.find("design");
  if (design == body.end()) return true; /* the design as opened */
  return ReadDesign(*design, plan, error);
}

} // namespace

bool ReadViewRequest(const std::string& text, const std::vector<ExchangeController>& opened, ViewRequest& request,
                     std::string& error) {
  nlohmann::json body = ParseJsonText(text);
  if (body.is_discarded()) return fail(error, "the request is not JSON");
  // Starts from the defaults, so that no held values or point of an earlier request remain.
  request = ViewRequest{};
  // The order matters: the first step fills in the plan, and the other two check their counts
  // against its inputs.
  return readDesignOf(body, opened, request.block, request.plan, error) && readSurface(body, request, error) &&
         readValues(body, "point", request.plan.inputs.size(), request.point, error);
}

// `block` and `plan` are meant for use only on true; on false the plan may already be a copy of
// the opened one.
bool ReadDesignRequest(const std::string& text, const std::vector<ExchangeController>& opened, int& block,
                       ExchangeController& plan, std::string& error) {
  nlohmann::json body = ParseJsonText(text);
  if (body.is_discarded()) return fail(error, "the request is not JSON");
  return readDesignOf(body, opened, block, plan, error);
}
