// Which pages may open a session: a browser names the page's origin in every
// WebSocket upgrade, so another site cannot start programs from a student's
// browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qeb::web {

// True when origin ("http://host:port") names the host the request was sent
// to (its Host header), or is one of allowed (exactly, a trailing slash
// aside; compared without regard to case). A missing origin is refused.
bool OriginAllowed(std::string_view origin, std::string_view host, const std::vector<std::string>& allowed);

}  // namespace qeb::web
