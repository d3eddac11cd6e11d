/*
 * Turns UTC seconds into local calendar text, and local calendar days back into UTC seconds,
 * through the C library's zone rules. Each formatter goes through Local, which turns away times
 * that time_t cannot hold or whose year falls outside 1 to 9999; the formatters then return an
 * empty string. LocalDayStart calls mktime twice: once to check that the day exists, once to step
 * laterDays past it.
 */
#include "local_time.h"

#include <time.h>

#include <cstdio>
#include <ctime>

namespace qeb::results_export {

namespace {

// The local calendar time; none outside the years 1 to 9999, which the
// texts below cannot show.
std::optional<std::tm> Local(std::int64_t utcSeconds) {
  const auto seconds = static_cast<std::time_t>(utcSeconds);
  // A time_t narrower than 64 bits would cut the value short; the round trip catches that.
  if (static_cast<std::int64_t>(seconds) != utcSeconds) return std::nullopt;
  std::tm local{};
  if (localtime_r(&seconds, &local) == nullptr) return std::nullopt;
  // tm_year counts from 1900, so year 1 is -1899 and year 9999 is 8099; outside that range the
  // %04d field would no longer be four digits.
  if (local.tm_year < 1 - 1900 || local.tm_year > 9999 - 1900) return std::nullopt;
  return local;
}

}  // namespace

std::string LocalMinute(std::int64_t utcSeconds) {
  const std::optional<std::tm> t = Local(utcSeconds);
  if (!t) return {};
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", t->tm_year + 1900, t->tm_mon + 1, t->tm_mday,
                t->tm_hour, t->tm_min);
  return text;
}

std::string LocalDay(std::int64_t utcSeconds) {
  // Keeps the "YYYY-MM-DD" prefix; an empty result from LocalMinute stays empty.
  return LocalMinute(utcSeconds).substr(0, 10);
}

std::string LocalIso(std::int64_t utcSeconds) {
  const std::optional<std::tm> t = Local(utcSeconds);
  if (!t) return {};
  // tm_gmtoff is in seconds east of UTC; -12600 gives offset -210, hours 3, minutes 30, written
  // "-03:30".
  const long offset = t->tm_gmtoff / 60;
  const long hours = (offset < 0 ? -offset : offset) / 60;
  const long minutes = (offset < 0 ? -offset : offset) % 60;
  char text[96];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02ld:%02ld", t->tm_year + 1900,
                t->tm_mon + 1, t->tm_mday, t->tm_hour, t->tm_min, t->tm_sec, offset < 0 ? '-' : '+', hours,
                minutes);
  return text;
}

std::optional<std::int64_t> MinutesTaken(std::int64_t started, std::int64_t saved) {
  if (saved < started || saved - started > std::int64_t{1} << 40) return std::nullopt;
  // Rounds to the nearest minute: 89 seconds gives (89+30)/60 = 1, and 90 seconds gives 2.
  return (saved - started + 30) / 60;
}

std::optional<std::int64_t> LocalDayStart(std::string_view day, int laterDays) {
  int year = 0, month = 0, date = 0;
  char rest = 0;
  const std::string text(day);
  // The size check and the count of 3 turn away other lengths: "2026-5-28x" fills rest as well and
  // returns 4.
  if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &date, &rest) != 3)
    return std::nullopt;
  if (text[4] != '-' || text[7] != '-' || month < 1 || month > 12 || date < 1 || date > 31)
    return std::nullopt;
  std::tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = date;
  local.tm_isdst = -1;  // the zone decides whether summer time applies
  // mktime moves a day that does not exist (April 31) into the next month.
  if (mktime(&local) == static_cast<std::time_t>(-1) || local.tm_mday != date || local.tm_mon != month - 1)
    return std::nullopt;
  std::tm later{};
  later.tm_year = year - 1900;
  later.tm_mon = month - 1;
  // mktime normalises a day past the month's end, so 2026-01-30 with laterDays 3 becomes February
  // 2.
  later.tm_mday = date + laterDays;
  later.tm_isdst = -1;
  const std::time_t start = mktime(&later);
  if (start == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(start);
}

}  // namespace qeb::results_export
