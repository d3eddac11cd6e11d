// Which names and pages may reach a session. A page on a rebinding domain
// (a name of the attacker's that resolves to this server) sends its own
// name as Host and as Origin, so Host is checked first against names that
// no one else's DNS can point here or that the school named; then the
// WebSocket's Origin must be that same host by the same scheme (or listed),
// so that another site cannot start programs from a student's browser.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qeb::web {

// Whether a request's Host header ("name", "name:port", "[v6]:port") names
// this server: an IP literal (v4 or v6, which no DNS can rebind; the
// address it listens on is one), localhost, or one of names (the names the
// school put behind its proxy, --allow-host). Compared without regard to
// case, a trailing dot of the name aside, with any port (a proxy passes
// the name alone).
bool HostAllowed(std::string_view host, const std::vector<std::string>& names);

// True when origin ("http://host:port") is scheme://host for the request's
// Host and scheme ("http", or "https" as a trusted proxy says), its port
// too, or is one of allowed (exactly, a trailing slash of either aside;
// without regard to case). A missing origin is refused.
bool OriginAllowed(std::string_view origin, std::string_view scheme, std::string_view host,
                   const std::vector<std::string>& allowed);

}  // namespace qeb::web
