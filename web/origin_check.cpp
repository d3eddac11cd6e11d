#include "origin_check.h"

#include <algorithm>
#include <cctype>

namespace qeb::web {

namespace {

bool SameText(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
         });
}

std::string_view WithoutTrailingSlash(std::string_view text) {
  if (!text.empty() && text.back() == '/') text.remove_suffix(1);
  return text;
}

}  // namespace

bool OriginAllowed(std::string_view origin, std::string_view host, const std::vector<std::string>& allowed) {
  origin = WithoutTrailingSlash(origin);
  if (origin.empty() || origin == "null") return false;
  for (const std::string& entry : allowed)
    if (SameText(origin, WithoutTrailingSlash(entry))) return true;
  for (std::string_view scheme : {"http://", "https://"}) {
    if (origin.size() > scheme.size() && SameText(origin.substr(0, scheme.size()), scheme)) {
      const std::string_view authority = origin.substr(scheme.size());
      return !host.empty() && authority.find_first_of("/@?#") == std::string_view::npos &&
             SameText(authority, host);
    }
  }
  return false;
}

}  // namespace qeb::web
