/// The packed DOS date-time (date << 16 | time) and its fields: seconds in
/// steps of two, years from 1980 to 2107.
#pragma once

#include <cstdint>
#include <ctime>

namespace pixo {

struct DosDateTime {
  int year = 1980;  // 1980-2107
  int month = 1;    // 1-12
  int day = 1;      // 1-31
  int hour = 0;
  int minute = 0;
  int second = 0;  // even
};

/// The fields of a packed date-time, as they lie in it (a month or day of 0
/// stays 0: the caller decides what such a value means).
constexpr DosDateTime UnpackDosDateTime(uint32_t packed) {
  const uint32_t date = packed >> 16, time = packed & 0xFFFF;
  DosDateTime t;
  t.year = static_cast<int>(date >> 9) + 1980;
  t.month = static_cast<int>(date >> 5 & 15);
  t.day = static_cast<int>(date & 31);
  t.hour = static_cast<int>(time >> 11);
  t.minute = static_cast<int>(time >> 5 & 63);
  t.second = static_cast<int>((time & 31) * 2);
  return t;
}

/// Packs fields that lie in the ranges above (an odd second goes down).
constexpr uint32_t PackDosDateTime(const DosDateTime& t) {
  const uint32_t date = static_cast<uint32_t>((t.year - 1980) << 9 | t.month << 5 | t.day);
  const uint32_t time = static_cast<uint32_t>(t.hour << 11 | t.minute << 5 | t.second / 2);
  return date << 16 | time;
}

/// The fields as local time for mktime, which decides daylight saving.
inline std::tm LocalTmOf(const DosDateTime& d) {
  std::tm tm{};
  tm.tm_year = d.year - 1900;
  tm.tm_mon = d.month - 1;
  tm.tm_mday = d.day;
  tm.tm_hour = d.hour;
  tm.tm_min = d.minute;
  tm.tm_sec = d.second;
  tm.tm_isdst = -1;
  return tm;
}

}  // namespace pixo
