#include "display_options.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace pixoview {

namespace {

bool ParseCount(std::string_view text, int* value) {
  if (text.empty() || text[0] == '+' || text[0] == '-') return false;
  const char* end = text.data() + text.size();
  auto [stop, err] = std::from_chars(text.data(), end, *value);
  return err == std::errc() && stop == end && *value >= 1 && *value <= kMaxCells;
}

// The value of the name in the table; false, with *value untouched, for a
// name it does not hold.
template <typename T, size_t N>
bool ParseName(std::string_view text, const std::pair<std::string_view, T> (&names)[N], T* value) {
  for (const auto& [name, named] : names) {
    if (text == name) {
      *value = named;
      return true;
    }
  }
  return false;
}

}  // namespace

bool ParseFormat(std::string_view text, Format* format) {
  static constexpr std::pair<std::string_view, Format> kNames[] = {
      {"symbols", Format::kSymbols},
      {"sixels", Format::kSixels},
      {"kitty", Format::kKitty},
      {"iterm", Format::kIterm},
  };
  return ParseName(text, kNames, format);
}

bool ParseColors(std::string_view text, Colors* colors) {
  static constexpr std::pair<std::string_view, Colors> kNames[] = {
      {"none", Colors::kNone},
      {"16", Colors::k16},
      {"256", Colors::k256},
      {"full", Colors::kFull},
  };
  return ParseName(text, kNames, colors);
}

bool ParseSize(std::string_view text, int* cols, int* rows) {
  const size_t x = text.find('x');
  if (x == std::string_view::npos) return false;
  int c = 0, r = 0;
  if (!ParseCount(text.substr(0, x), &c) || !ParseCount(text.substr(x + 1), &r)) return false;
  *cols = c;
  *rows = r;
  return true;
}

bool AttributesListSixels(std::string_view answer) {
  const size_t start = answer.find("\x1b[?");
  if (start == std::string_view::npos) return false;
  std::string_view rest = answer.substr(start + 3);
  const size_t end = rest.find('c');
  if (end == std::string_view::npos) return false;
  rest = rest.substr(0, end);
  while (!rest.empty()) {
    const size_t semi = rest.find(';');
    if (rest.substr(0, semi) == "4") return true;
    if (semi == std::string_view::npos) break;
    rest.remove_prefix(semi + 1);
  }
  return false;
}

bool PlainTextWanted(const char* term, const char* no_color) {
  if (term != nullptr && std::strcmp(term, "dumb") == 0) return true;
  return no_color != nullptr && no_color[0] != '\0';
}

}  // namespace pixoview
