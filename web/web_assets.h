// The page and what it loads, built into the program: nothing is read from
// the disk or fetched from elsewhere to serve them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace qeb::web {

struct Asset {
  std::string_view contentType;
  std::string_view body;
};

// The asset served at target ("/xterm.js"), or none. "/" is the page, which
// the caller makes with MakePage.
std::optional<Asset> FindAsset(std::string_view target);

// The page with the course's title line in it (the title HTML-escaped).
std::string MakePage(std::string_view courseTitle, double idleMinutes);

// "30", "1.5": minutes as a person writes them.
std::string MinutesText(double minutes);

}  // namespace qeb::web
