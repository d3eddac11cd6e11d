// Numbers as every output of qeb-results writes them: a fixed number of
// decimals, a point for the decimal sign whatever the locale.
#pragma once

#include <string>

namespace qeb::results_export {

// value with decimals places after the point ("87.5"); "-0.0" is written "0.0".
std::string Decimal(double value, int decimals);

}  // namespace qeb::results_export
