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

std::optional<std::string> DecimalOf(std::optional<double> value, int decimals) {
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return Decimal(*value, decimals);
}

}  // namespace qeb::results_export
