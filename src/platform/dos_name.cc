#include "platform/dos_name.h"

#include <string>

#include "platform/encoding.h"
#include "platform/sjis.h"

namespace pixo {

namespace {

bool IsForbiddenByte(uint8_t b) {
  if (b < 0x20 || b == ' ') return true;
  switch (b) {
    case '"':
    case '*':
    case '+':
    case ',':
    case '/':
    case ':':
    case ';':
    case '<':
    case '=':
    case '>':
    case '?':
    case '[':
    case '\\':
    case ']':
    case '|':
      return true;
    default:
      return false;
  }
}

// Copies at most limit bytes of part, never splitting a double-byte
// character; false when a forbidden single byte or a second dot occurs.
bool TakePart(std::string_view part, size_t limit, Text<12>* out) {
  size_t taken = 0;
  for (SjisChar c : SjisChars(part)) {
    if (c.IsDoubleByte()) {
      if (taken + 2 <= limit) {
        out->Append(part.substr(c.pos, 2));
        taken += 2;
      } else {
        taken = limit;
      }
      continue;
    }
    const uint8_t b = c.first;
    if (b == '.' || IsForbiddenByte(b)) return false;
    if (taken < limit) {
      out->Append(static_cast<char>(b));
      ++taken;
    }
  }
  return true;
}

// Splits an 8.3 name (or pattern) at its dot into base and extension.
void SplitName(std::string_view name, std::string_view* base, std::string_view* ext) {
  size_t dot = std::string_view::npos;
  for (SjisChar c : SjisChars(name)) {
    if (c.Is('.')) {
      dot = c.pos;
      break;
    }
  }
  *base = dot == std::string_view::npos ? name : name.substr(0, dot);
  *ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
}

// Matches one part in the fixed-width manner of DOS: both sides are padded
// with blanks to the part's width, `*` turns the rest of the pattern into `?`.
bool MatchPart(std::string_view pattern, std::string_view name, size_t width) {
  if (name.size() > width) return false;
  for (size_t k = 0; k < width; ++k) {
    char p = k < pattern.size() ? pattern[k] : ' ';
    if (p == '*') return true;
    char n = k < name.size() ? name[k] : ' ';
    if (p == '?') continue;
    // ASCII letters match without regard to case; the second byte of a
    // double-byte character is no letter and must match exactly.
    auto up = [](std::string_view s, size_t at, char c) {
      return IsSjisTrailByteAt(s, at) ? c : AsciiUpper(c);
    };
    if (up(pattern, k, p) != up(name, k, n)) return false;
  }
  return pattern.size() <= width || pattern[width] == '*';
}

// NormalizeDosName for an ASCII name, which has no double-byte character
// to keep whole: the same answer, in one pass. kNotAscii for any other.
enum class Normalized { kValid, kInvalid, kNotAscii };
Normalized NormalizeAsciiName(std::string_view name, Text<12>* out) {
  char normal[12];
  size_t n = 0;
  size_t i = 0;
  for (; i < name.size() && name[i] != '.'; ++i) {
    const auto b = static_cast<uint8_t>(name[i]);
    if (b >= 0x80) return Normalized::kNotAscii;
    if (IsForbiddenByte(b)) return Normalized::kInvalid;
    if (i < 8) normal[n++] = static_cast<char>(b);
  }
  if (i == 0) return Normalized::kInvalid;  // no base: "." and ".." among them
  if (i + 1 < name.size()) {
    normal[n++] = '.';
    size_t taken = 0;
    for (size_t k = i + 1; k < name.size(); ++k) {
      const auto b = static_cast<uint8_t>(name[k]);
      if (b >= 0x80) return Normalized::kNotAscii;
      if (b == '.' || IsForbiddenByte(b)) return Normalized::kInvalid;
      if (taken < 3) {
        normal[n++] = static_cast<char>(b);
        ++taken;
      }
    }
  }
  out->Assign(std::string_view(normal, n));
  return Normalized::kValid;
}

}  // namespace

bool NormalizeDosName(std::string_view name, Text<12>* out) {
  out->Clear();
  const Normalized ascii = NormalizeAsciiName(name, out);
  if (ascii != Normalized::kNotAscii) return ascii == Normalized::kValid;
  out->Clear();
  if (name == "." || name == "..") return false;
  std::string_view base, ext;
  SplitName(name, &base, &ext);
  if (base.empty()) return false;
  if (!TakePart(base, 8, out)) return false;
  if (name.size() > base.size()) {  // a dot stands behind the base
    if (!ext.empty()) {
      out->Append('.');
      if (!TakePart(ext, 3, out)) return false;
    }
  }
  // Bytes that are no Shift-JIS text (a lone lead byte, a code that no
  // character has) name nothing a host could hold; ASCII always can.
  if (IsAsciiText(out->View())) return true;
  std::string host;
  return SjisToHostName(out->View(), &host);
}

bool IsValidDosName(std::string_view name) {
  Text<12> normal;
  return NormalizeDosName(name, &normal) &&
         (normal.View() == name ||
          (name.size() == static_cast<size_t>(normal.Length()) + 1 && name.back() == '.'));
}

bool DosWildcardMatch(std::string_view pattern, std::string_view name) {
  std::string_view pbase, pext, nbase, next;
  SplitName(pattern, &pbase, &pext);
  SplitName(name, &nbase, &next);
  return MatchPart(pbase, nbase, 8) && MatchPart(pext, next, 3);
}

std::string CutDosPattern(std::string_view pattern) {
  auto cut = [](std::string_view part, size_t limit) {
    std::string out;
    for (SjisChar c : SjisChars(part)) {
      if (out.size() + c.size > limit) break;
      out.append(part.substr(c.pos, c.size));
    }
    return out;
  };
  std::string_view base, ext;
  SplitName(pattern, &base, &ext);
  if (base.size() == pattern.size()) return cut(base, 8);  // no dot
  return cut(base, 8) + "." + cut(ext, 3);
}

Text<12> DosUpperName(std::string_view name) {
  Text<12> upper(name);
  SjisUpperCase(upper);
  return upper;
}

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

std::string_view DosProgramBase(std::string_view path) {
  if (path.size() < 5 || path[path.size() - 4] != '.') return {};
  std::string_view ext = path.substr(path.size() - 3);
  for (std::string_view known : {"EXE", "COM", "BAT"}) {
    if (SameIgnoringAsciiCase(ext, known)) return path.substr(0, path.size() - 4);
  }
  return {};
}

}  // namespace pixo
