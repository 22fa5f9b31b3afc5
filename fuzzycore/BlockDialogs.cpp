/* Trapeze block dialogs. */
#include "BlockDialogs.h"

#include <cmath>
#include <limits>

int TruncateCode(double value) {
  double code = std::trunc(value);
  /* a cast of NaN or of a value beyond int is undefined; saturate instead */
  if (std::isnan(code)) return 0;
  if (code >= double(std::numeric_limits<int>::max())) return std::numeric_limits<int>::max();
  if (code <= double(std::numeric_limits<int>::min())) return std::numeric_limits<int>::min();
  return int(code);
}
