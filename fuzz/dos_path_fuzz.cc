// DOS path parsing, full-path expansion, splitting, 8.3 names and the host
// layer's short names on arbitrary bytes. The input is split at its first
// zero byte: the first part is the path or name, the second a pattern (and
// the host names, separated by '/', of one directory).
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos_name.h"
#include "platform/dos_path.h"
#include "platform/host_dir_cache.h"
#include "platform/host_names.h"
#include "platform/memory_dos.h"

namespace {

void Check(bool ok) {
  if (!ok) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  size_t zero = input.find('\0');
  std::string_view first = input.substr(0, zero);
  std::string_view second =
      zero == std::string_view::npos ? std::string_view() : input.substr(zero + 1);

  pixo::PathParts parts = pixo::SplitPath(first);
  Check(parts.dir.Length() <= 67 && parts.name.Length() <= 8 && parts.ext.Length() <= 4);
  Check(parts.ext.Empty() || parts.ext.View()[0] == '.');

  pixo::MemoryDos dos;
  dos.SetCurrentDir("C:\\WORK\\SUB");
  pixo::Text255 full = pixo::ExpandPath(dos, first);
  pixo::SplitPath(full.View());

  pixo::Text<12> normal;
  if (pixo::NormalizeDosName(first, &normal)) Check(pixo::IsValidDosName(normal.View()));
  pixo::DosUpperName(first);
  pixo::DosWildcardMatch(second, first);
  pixo::DosWildcardMatch(first, second);

  std::string sjis, host;
  if (pixo::SjisToHostName(first, &host)) pixo::HostNameToSjis(host, &sjis);

  // One host directory of these names: every short name is a valid 8.3
  // name, and no two entries share one.
  std::vector<pixo::HostEntry> entries;
  std::set<std::string> seen;
  size_t at = 0;
  while (at <= second.size() && entries.size() < 64) {
    size_t end = second.find('/', at);
    if (end == std::string_view::npos) end = second.size();
    std::string name(second.substr(at, end - at));
    if (!name.empty() && name.find('\0') == std::string::npos && seen.insert(name).second) {
      pixo::HostEntry e;
      e.host = name;
      entries.push_back(e);
    }
    at = end + 1;
  }
  std::set<std::string> shorts;
  for (const pixo::HostEntry& e : pixo::AssignShortNames(entries)) {
    Check(pixo::IsValidDosName(e.short_name));
    Check(shorts.insert(e.short_name).second);
  }
  return 0;
}
