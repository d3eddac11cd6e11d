// Numbers as every output of qeb-results writes them: a fixed number of
// decimals, a point for the decimal sign whatever the locale.
#pragma once

#include <optional>
#include <string>

namespace qeb::results_export {

// value with decimals places after the point ("87.5"); "-0.0" is written "0.0".
std::string Decimal(double value, int decimals);

// A figure as Decimal writes it, or none when there is none or it is no
// finite number (not a number, an infinity): each output writes none its
// own way (null in JSON, an empty field in CSV, a dash in a table), so no
// output ever shows "nan" or "inf".
std::optional<std::string> DecimalOf(std::optional<double> value, int decimals);

}  // namespace qeb::results_export
