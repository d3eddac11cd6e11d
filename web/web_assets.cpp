/*
 * Serves the built-in assets by exact target match, and builds the page by putting the
 * HTML-escaped course title and the idle minutes into the built-in HTML.
 */
#include "web_assets.h"

#include <cstdio>

#include "results_export/text_escape.h"
#include "web_asset_data.h"

namespace qeb::web {

namespace {

void ReplaceAll(std::string& text, std::string_view placeholder, std::string_view value) {
  // The search resumes after the inserted value, so a value that itself holds the placeholder is
  // not replaced again and the loop ends.
  for (std::size_t at = text.find(placeholder); at != std::string::npos;
       at = text.find(placeholder, at + value.size()))
    text.replace(at, placeholder.size(), value);
}

}  // namespace

std::optional<Asset> FindAsset(std::string_view target) {
  struct Served {
    std::string_view target;
    std::string_view contentType;
    std::string_view body;
  };
  const Served served[] = {
      {"/xterm.js", "text/javascript; charset=utf-8", assets::kXtermJs},
      {"/xterm.css", "text/css; charset=utf-8", assets::kXtermCss},
      {"/addon-canvas.js", "text/javascript; charset=utf-8", assets::kAddonCanvasJs},
      {"/qeb-web.js", "text/javascript; charset=utf-8", assets::kQebWebJs},
      {"/qeb-web.css", "text/css; charset=utf-8", assets::kQebWebCss},
  };
  // The comparison is exact and case-sensitive, so "/xterm.js?v" finds nothing.
  for (const Served& asset : served)
    if (asset.target == target) return Asset{asset.contentType, asset.body};
  return std::nullopt;
}

std::string MinutesText(double minutes) {
  char text[32];
  // %g drops a needless fraction and keeps at most six significant digits: 30 gives "30", 1.5
  // gives "1.5", and 0.1234567 gives "0.123457".
  std::snprintf(text, sizeof text, "%g", minutes);
  return text;
}

std::string MakePage(std::string_view courseTitle, double idleMinutes) {
  std::string page(assets::kIndexHtml);
  ReplaceAll(page, "@COURSE_TITLE@", results_export::HtmlText(courseTitle));
  ReplaceAll(page, "@IDLE_MINUTES@", MinutesText(idleMinutes));
  return page;
}

}  // namespace qeb::web
