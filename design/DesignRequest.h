/* trapeze designer: what the page asks of a design, read from a request's body and checked
 * once here: the block, its design as edited, the surface's axes and grid, the held inputs and
 * the rule view's point. Nothing the body holds reaches a file name or a format. */
#pragma once
#include <string>
#include <vector>

#include "ExchangeController.h"

constexpr int LargestPageGrid = 201; /* forty thousand points a redraw */

struct ViewRequest {
  int block = -1;               /* among the opened plans */
  ExchangeController plan;          /* the design as edited */
  int x = 0, y = -1;            /* the surface's axes, inputs from 0; y -1 for a curve */
  int grid = 41;
  std::vector<double> held;     /* every input's value off the axes; empty for the middles */
  std::vector<double> point;    /* the rule view's inputs; empty for the middles */
};

/* Reads a request for the views of a design; `opened` are the plans of the blocks as opened,
 * each named after its block. False with `error` for a body that is no such request. */
bool ReadViewRequest(const std::string& body, const std::vector<ExchangeController>& opened, ViewRequest& request,
                     std::string& error);

/* The plan among `opened` that the body's "block" names and its design as edited, for the
 * requests that carry a design and nothing else; false with `error`. */
bool ReadDesignRequest(const std::string& body, const std::vector<ExchangeController>& opened, int& block,
                       ExchangeController& plan, std::string& error);
