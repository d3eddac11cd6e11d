// The times of saved tests as a teacher reads them: in the local time of
// the machine the tool runs on (the TZ environment variable, else the
// system's zone), the way its clock shows them.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace qeb::results_export {

// "2026-05-28 22:26"; empty for a time the calendar cannot show.
std::string LocalMinute(std::int64_t utcSeconds);
// "2026-05-28"; empty as above.
std::string LocalDay(std::int64_t utcSeconds);
// ISO 8601 with the zone's offset: "2026-05-28T22:26:40+02:00"; empty as above.
std::string LocalIso(std::int64_t utcSeconds);
// The whole minutes from started to saved, rounded; none when saved lies
// before started (a clock set back).
std::optional<std::int64_t> MinutesTaken(std::int64_t started, std::int64_t saved);

// The first second of a local day given as "YYYY-MM-DD", or of the day
// laterDays after it; none when the text is no such day.
std::optional<std::int64_t> LocalDayStart(std::string_view day, int laterDays = 0);

}  // namespace qeb::results_export
