/// Writes ZIP archives through libarchive's writer, for the samples.
#pragma once

#include <string>
#include <vector>

namespace samples {

struct ArchiveMember {
  std::string name;  // stored name
  std::string data;
};

/// Writes the members, deflated, to path; false with *error filled on failure.
bool WriteZip(const std::string& path, const std::vector<ArchiveMember>& members,
              std::string* error);

}  // namespace samples
