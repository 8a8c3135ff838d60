#include "state/diagnostic.h"

#include <cstdio>

#include "platform/sjis.h"

namespace pixo {

namespace {

char DriveLetter(RunState& rs, uint8_t drive) {
  if (drive != 0) return static_cast<char>('A' + drive - 1);
  Text255 current;
  if (rs.dos->GetCurrentDir(0, &current) != kDosOk || current.Empty()) return '?';
  return current.At(1);
}

}  // namespace

void Diagnose(RunState& rs, std::string_view text) {
  std::string line = "pixo: ";
  for (SjisChar ch : SjisChars(text)) {
    const uint8_t c = ch.first;
    if (ch.IsDoubleByte()) {
      line += text.substr(ch.pos, 2);  // a trail byte may look like anything
    } else if (c < 0x20 || c == 0x7F) {
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      line += hex;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += '\n';
  (void)rs.dos->WriteStdErr(line);  // a diagnostic never ends the run, nor has anywhere else to go
}

std::string DosAndHostPath(RunState& rs, std::string_view dos_path) {
  std::string shown(dos_path);
  std::string host = rs.dos->HostPathOf(dos_path);
  if (!host.empty()) shown += " (" + host + ")";
  return shown;
}

uint8_t DriveOfPath(std::string_view dos_path) {
  if (dos_path.size() < 2 || dos_path[1] != ':') return 0;
  char c = dos_path[0];
  if (c >= 'a' && c <= 'z') return static_cast<uint8_t>(c - 'a' + 1);
  if (c >= 'A' && c <= 'Z') return static_cast<uint8_t>(c - 'A' + 1);
  return 0;
}

std::string DriveProblem(RunState& rs, uint8_t drive) {
  const char letter = DriveLetter(rs, drive);
  const std::string name = std::string(1, letter) + ":";
  if (rs.dos->DiskFree(drive).sectors_per_cluster == 0xFFFF) {
    return "drive " + name + " is not mapped by PIXO_DRIVES";
  }
  uint16_t attr = 0;
  if (rs.dos->GetAttr(name + "\\", &attr) == kDosOk && (attr & kAttrDirectory)) return {};
  std::string host = rs.dos->HostPathOf(name + "\\");
  if (host.empty()) return "the root of drive " + name + " cannot be found";
  return name + " maps " + host + ", which does not exist or is not a directory";
}

std::string WhyFailed(RunState& rs, int code, std::string_view dos_path) {
  std::string drive = DriveProblem(rs, DriveOfPath(dos_path));
  if (!drive.empty()) return drive;
  uint16_t attr = 0;
  const bool present = rs.dos->GetAttr(dos_path, &attr) == kDosOk;
  switch (code) {
    case kDosFileNotFound:
      return "it does not exist";
    case kDosPathNotFound:
      return "its directory does not exist, or the name is no valid DOS name";
    case kDosTooManyOpenFiles:
      return "too many files are open";
    case kDosAccessDenied:
      if (present && (attr & kAttrDirectory)) return "it is a directory";
      if (present && (attr & kAttrReadOnly)) return "it is read-only";
      return "permission denied";
    case kDosInvalidHandle:
      return "the file was not open";
    case kDosBadFormat:
      return "it is no program of a known format";
    case kDosWriteFault:
      return "write fault (the disk may be full or failing)";
    case kDosReadFault:
      return "read fault (an input/output error)";
    default:
      return "DOS error " + std::to_string(code);
  }
}

std::string Grouped(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (size_t k = 0; k < digits.size(); ++k) {
    if (k > 0 && (digits.size() - k) % 3 == 0) out += ',';
    out += digits[k];
  }
  return value < 0 ? "-" + out : out;
}

}  // namespace pixo
