#include "number_text.h"

#include <cmath>
#include <cstdio>

namespace qeb::results_export {

std::string Decimal(double value, int decimals) {
  const double scale = std::pow(10.0, decimals);
  // A value that rounds to zero carries no sign.
  if (std::round(value * scale) == 0) value = 0;
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

}  // namespace qeb::results_export
