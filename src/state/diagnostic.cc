#include "state/diagnostic.h"

#include <cstdio>

#include "platform/sjis.h"

namespace pixo {

void Diagnose(RunState& rs, std::string_view text) {
  std::string line = "pixo: ";
  for (size_t k = 0; k < text.size(); ++k) {
    auto c = static_cast<unsigned char>(text[k]);
    if (IsSjisLeadByte(c) && k + 1 < text.size()) {
      line += text.substr(k, 2);  // a trail byte may look like anything
      ++k;
    } else if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '\n';
  rs.dos->WriteStdErr(line);
}

std::string DosAndHostPath(RunState& rs, std::string_view dos_path) {
  std::string shown(dos_path);
  std::string host = rs.dos->HostPathOf(dos_path);
  if (!host.empty()) shown += " (" + host + ")";
  return shown;
}

}  // namespace pixo
