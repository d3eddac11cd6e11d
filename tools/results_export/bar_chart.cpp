/*
 * Draws horizontal percentage bars as an inline SVG string. BarChartSvg first sums each row's bar
 * heights and gaps to size the canvas, then draws the quarter grid lines. After that it walks the
 * rows a second time with a running y. Each row becomes one group holding a tooltip, a
 * right-aligned label that may be cut short and may be a link, one rectangle with a value text per
 * bar, and a note. Every text from the rows goes through HtmlText.
 */
#include "bar_chart.h"

#include <algorithm>

#include "platform/cp437.h"
#include "text_escape.h"

namespace qeb::results_export {

namespace {

// The four column widths add up to the chart's width: 300 + 400 + 50 + 90 = 840 pixels.
constexpr int kLabelWidth = 300;
constexpr int kScaleWidth = 400;  // pixels for 100 %
constexpr int kValueWidth = 50;
constexpr int kNoteWidth = 90;
constexpr int kBarHeight = 16;
constexpr int kBarGap = 2;
constexpr int kRowGap = 10;
constexpr std::size_t kLabelCharacters = 38;

// The label cut to what fits its column; the full text stays in a tooltip.
std::string ShortLabel(const std::string& label) {
  // pos counts bytes, while n counts the characters decoded so far.
  std::size_t pos = 0;
  // Where decoding fails, the loop steps over one byte, so a damaged byte still moves pos on. The
  // cut therefore falls between decoded characters.
  for (std::size_t n = 0; n < kLabelCharacters && pos < label.size(); ++n)
    if (!platform::DecodeUtf8(label, pos)) ++pos;
  // An ellipsis is added only when bytes remain after 38 characters. A label that fits is returned
  // whole.
  return pos < label.size() ? label.substr(0, pos) + "\u2026" : label;
}

std::string Number(int n) {
  return std::to_string(n);
}

}  // namespace

std::string BarChartSvg(const std::vector<ChartRow>& rows, std::string_view description) {
  // The width is 840 pixels, whatever the rows.
  const int width = kLabelWidth + kScaleWidth + kValueWidth + kNoteWidth;
  // A row of two bars adds 2 * 18 - 2 + 10 = 44. One such row gives 10 + 44 = 54 pixels.
  int height = kRowGap;
  for (const ChartRow& row : rows)
    height += static_cast<int>(row.bars.size()) * (kBarHeight + kBarGap) - kBarGap + kRowGap;

  std::string svg = "<svg class=\"chart\" width=\"" + Number(width) + "\" height=\"" + Number(height) +
                    "\" viewBox=\"0 0 " + Number(width) + " " + Number(height) +
                    "\" role=\"img\" aria-label=\"" + HtmlText(description) + "\">\n";
  // Grid lines at every quarter, so that bars can be read against them.
  for (int quarter = 0; quarter <= 4; ++quarter) {
    // The quarters fall at x = 300, 400, 500, 600 and 700, so 0 % and 100 % are both drawn.
    const int x = kLabelWidth + kScaleWidth * quarter / 4;
    svg += "<line x1=\"" + Number(x) + "\" y1=\"0\" x2=\"" + Number(x) + "\" y2=\"" + Number(height) +
           "\" class=\"grid\"/>\n";
  }
  int y = kRowGap;
  for (const ChartRow& row : rows) {
    // This must match the sum in the height loop above, or the last rows fall outside the viewBox.
    const int rowHeight = static_cast<int>(row.bars.size()) * (kBarHeight + kBarGap) - kBarGap;
    // SVG text sits on its baseline, so the label is placed 5 below the row's middle. For two bars
    // the middle is y + 17 + 5.
    const int middle = y + rowHeight / 2 + 5;
    // The title element gives the whole group the full label as its tooltip, since the shown label
    // may be cut.
    svg += "<g><title>" + HtmlText(row.label) + "</title>\n";
    const std::string label = "<text x=\"" + Number(kLabelWidth - 8) + "\" y=\"" + Number(middle) +
                              "\" class=\"label\">" + HtmlText(ShortLabel(row.label)) + "</text>";
    svg += (row.link.empty() ? label : "<a href=\"" + HtmlText(row.link) + "\">" + label + "</a>") + "\n";
    for (const Bar& bar : row.bars) {
      // A percentage is clamped to 0–100 for the length only, so 73 gives 400 * 73 / 100 = 292
      // pixels. A missing percentage gives a zero-width rect.
      const int length = bar.percentage ? kScaleWidth * std::clamp(*bar.percentage, 0, 100) / 100 : 0;
      svg += "<rect x=\"" + Number(kLabelWidth) + "\" y=\"" + Number(y) + "\" width=\"" + Number(length) +
             "\" height=\"" + Number(kBarHeight) + "\" fill=\"" + HtmlText(bar.colour) + "\"/>\n";
      // The value text starts 4 pixels past the bar's end and shows the unclamped number, or a
      // dash when there is none.
      svg += "<text x=\"" + Number(kLabelWidth + length + 4) + "\" y=\"" + Number(y + kBarHeight - 4) +
             "\" class=\"value\">" + (bar.percentage ? Number(*bar.percentage) + "%" : "\u2013") +
             "</text>\n";
      y += kBarHeight + kBarGap;
    }
    svg += "<text x=\"" + Number(kLabelWidth + kScaleWidth + kValueWidth) + "\" y=\"" + Number(middle) +
           "\" class=\"note\">" + HtmlText(row.note) + "</text>\n</g>\n";
    // The last bar already added kBarHeight + kBarGap. Taking the gap back and adding kRowGap
    // leaves 10 pixels between rows, as the height sum assumes.
    y += kRowGap - kBarGap;
  }
  return svg + "</svg>\n";
}

}  // namespace qeb::results_export
