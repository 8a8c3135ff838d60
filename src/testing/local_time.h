// A local time as the host's clock gives it, for tests that set and read
// file times.
#pragma once

#include <ctime>

namespace pixo_testing {

inline time_t LocalTime(int year, int mon, int day, int h, int m, int s) {
  struct tm tm = {};
  tm.tm_year = year - 1900;
  tm.tm_mon = mon - 1;
  tm.tm_mday = day;
  tm.tm_hour = h;
  tm.tm_min = m;
  tm.tm_sec = s;
  tm.tm_isdst = -1;
  return mktime(&tm);
}

}  // namespace pixo_testing
