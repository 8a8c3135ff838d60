#include "config/def_encoding.h"

#include <cstdint>
#include <string>
#include <vector>

#include "config/def_reader.h"
#include "state/diagnostic.h"

namespace pixo {

void Utf8Check::Add(unsigned char b) {
  if (!valid_) return;
  if (pending_ > 0) {
    if (b < low_ || b > high_) {
      valid_ = false;
      return;
    }
    --pending_;
    low_ = 0x80;
    high_ = 0xBF;
    return;
  }
  if (b < 0x80) return;
  multi_byte_ = true;
  // Overlong forms, surrogates and code points past U+10FFFF are refused
  // through the range of the first continuation byte.
  if (b >= 0xC2 && b <= 0xDF) {
    pending_ = 1;
  } else if (b >= 0xE0 && b <= 0xEF) {
    pending_ = 2;
    if (b == 0xE0) low_ = 0xA0;
    if (b == 0xED) high_ = 0x9F;
  } else if (b >= 0xF0 && b <= 0xF4) {
    pending_ = 3;
    if (b == 0xF0) low_ = 0x90;
    if (b == 0xF4) high_ = 0x8F;
  } else {
    valid_ = false;
  }
}

namespace {

// As long as the longest UTF-8 line pixo.def is read with.
constexpr size_t kLineBytes = 4 * kMaxText;
constexpr size_t kLinesNamed = 10;

// The bytes beyond ASCII in the lines of each kind, and those lines.
struct LineKinds {
  size_t utf8_bytes = 0;
  size_t other_bytes = 0;
  std::vector<int> utf8_lines;
  std::vector<int> other_lines;
};

void CountLine(std::string_view line, int number, LineKinds* kinds) {
  Utf8Check check;
  size_t beyond_ascii = 0;
  for (char c : line) {
    const auto b = static_cast<unsigned char>(c);
    check.Add(b);
    if (b >= 0x80) ++beyond_ascii;
  }
  if (beyond_ascii == 0) return;
  if (check.Complete()) {
    kinds->utf8_bytes += beyond_ascii;
    kinds->utf8_lines.push_back(number);
  } else {
    kinds->other_bytes += beyond_ascii;
    kinds->other_lines.push_back(number);
  }
}

std::string LineNumbers(const std::vector<int>& lines) {
  std::string text = lines.size() == 1 ? "line " : "lines ";
  for (size_t k = 0; k < lines.size() && k < kLinesNamed; ++k) {
    text += (k == 0 ? "" : ", ") + std::to_string(lines[k]);
  }
  if (lines.size() > kLinesNamed) {
    text += " and " + std::to_string(lines.size() - kLinesNamed) + " more";
  }
  return text;
}

const char* Verb(const std::vector<int>& lines) {
  return lines.size() == 1 ? " is" : " are";
}

int ReadLineKinds(Dos& dos, std::string_view path, LineKinds* kinds) {
  DefReader reader;
  int code = OpenDefReader(reader, dos, path);
  if (code != kDosOk) return code;
  for (;;) {
    bool at_end = false;
    code = DefReaderAtEnd(reader, &at_end);
    if (code != kDosOk || at_end) break;
    char bytes[kLineBytes];
    size_t length = 0;
    code = ReadDefLineBytes(reader, bytes, sizeof bytes, &length);
    if (code != kDosOk) break;
    CountLine(std::string_view(bytes, length), reader.lines_read, kinds);
  }
  int closed = CloseDefReader(reader);
  return code != kDosOk ? code : closed;
}

}  // namespace

int DecideDefEncoding(RunState& rs, std::string_view path, bool* utf8) {
  *utf8 = false;
  LineKinds kinds;
  int code = ReadLineKinds(*rs.dos, path, &kinds);
  if (code != kDosOk) return code;
  *utf8 = kinds.utf8_bytes > kinds.other_bytes;
  if (kinds.utf8_lines.empty() || kinds.other_lines.empty()) return kDosOk;
  const std::string file = DosAndHostPath(rs, path);
  if (*utf8) {
    Diagnose(rs, file + " mixes encodings: it is read as UTF-8, as most of it is written; " +
                     LineNumbers(kinds.other_lines) + Verb(kinds.other_lines) + " no UTF-8");
  } else {
    Diagnose(rs, file + " mixes encodings: it is read as Shift-JIS, as most of it is written; " +
                     LineNumbers(kinds.utf8_lines) + Verb(kinds.utf8_lines) +
                     " UTF-8 and read as Shift-JIS");
  }
  return kDosOk;
}

}  // namespace pixo
