// Horizontal bar charts of percentages as inline SVG, so that the class
// report needs nothing but the page itself.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace qeb::results_export {

struct Bar {
  std::optional<int> percentage;  // none: no bar, a dash
  std::string colour;             // CSS colour, e.g. "#1f6fb2"
};

struct ChartRow {
  std::string label;  // UTF-8 text, escaped by the chart
  std::vector<Bar> bars;
  std::string note;  // right of the bars, e.g. "3 tests"
  std::string link;  // where the label leads within the page ("#student-3"); empty: nowhere
};

// An <svg> element with one group of bars per row, 0 to 100 %.
std::string BarChartSvg(const std::vector<ChartRow>& rows, std::string_view description);

}  // namespace qeb::results_export
