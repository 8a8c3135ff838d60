/// Bounded byte texts: the one text type of the logic.
///
/// A Text<N> holds at most N bytes (N <= 255) in a length byte followed by N
/// byte places, laid out as DOS programs laid out their strings; the debug
/// file writes a Text<79> exactly as it lies in memory. Storing a longer text
/// keeps its first N bytes, joining is cut at 255 bytes, positions are
/// 1-based, comparisons are exact byte comparisons. Nothing here allocates.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace pixo {

inline constexpr int kMaxText = 255;

#ifdef PIXO_TRACE_TEXT_CUTS
/// Fuzz builds only: told what a text kept whenever it had to cut; passes
/// it on to the observer when one is set.
void NoteTextCut(std::string_view kept);
extern void (*g_text_cut_observer)(std::string_view kept);
#endif

template <int N>
struct Text {
  static_assert(N >= 1 && N <= kMaxText, "a text holds 1 to 255 bytes");

  uint8_t length = 0;
  char bytes[N] = {};

  Text() = default;
  Text(std::string_view s) { Assign(s); }               // NOLINT: texts convert like strings
  Text(const char* s) { Assign(std::string_view(s)); }  // NOLINT
  template <int M>
  Text(const Text<M>& other) {  // NOLINT
    Assign(other.View());
  }

  Text& operator=(std::string_view s) {
    Assign(s);
    return *this;
  }
  Text& operator=(const char* s) {
    Assign(std::string_view(s));
    return *this;
  }
  template <int M>
  Text& operator=(const Text<M>& other) {
    Assign(other.View());
    return *this;
  }

  static constexpr int Capacity() { return N; }
  int Length() const { return length; }
  bool Empty() const { return length == 0; }
  std::string_view View() const { return std::string_view(bytes, length); }
  const char* Data() const { return bytes; }

  /// The byte at a 1-based position; 0 for a position outside the text.
  uint8_t At(int pos) const {
    return pos >= 1 && pos <= length ? static_cast<uint8_t>(bytes[pos - 1]) : 0;
  }
  /// Overwrites the byte at a 1-based position inside the text.
  void Set(int pos, uint8_t b) {
    if (pos >= 1 && pos <= length) bytes[pos - 1] = static_cast<char>(b);
  }
  uint8_t Last() const { return At(length); }

  void Clear() { length = 0; }

  /// Stores s, keeping its first N bytes.
  void Assign(std::string_view s) {
    size_t n = s.size() < static_cast<size_t>(N) ? s.size() : static_cast<size_t>(N);
    if (n > 0) std::memmove(bytes, s.data(), n);
    length = static_cast<uint8_t>(n);
#ifdef PIXO_TRACE_TEXT_CUTS
    if (n < s.size()) NoteTextCut(View());
#endif
  }

  /// Appends s; what does not fit is cut.
  void Append(std::string_view s) {
    size_t room = static_cast<size_t>(N) - length;
    size_t n = s.size() < room ? s.size() : room;
    if (n > 0) std::memmove(bytes + length, s.data(), n);
    length = static_cast<uint8_t>(length + n);
#ifdef PIXO_TRACE_TEXT_CUTS
    if (n < s.size()) NoteTextCut(View());
#endif
  }
  void Append(char c) {
    Append(std::string_view(&c, 1));
  }

  /// Keeps the first n bytes (no change when n is not shorter).
  void Truncate(int n) {
    if (n < 0) n = 0;
    if (n < length) length = static_cast<uint8_t>(n);
  }

  /// 1-based position of the first occurrence of needle; 0 when it does not
  /// occur (an empty needle never occurs).
  int Pos(std::string_view needle) const {
    if (needle.empty() || needle.size() > length) return 0;
    size_t at = View().find(needle);
    return at == std::string_view::npos ? 0 : static_cast<int>(at) + 1;
  }
  int Pos(char c) const {
    return Pos(std::string_view(&c, 1));
  }
  bool Contains(std::string_view needle) const {
    return Pos(needle) != 0;
  }

  /// count bytes from the 1-based position pos. A position past the end
  /// gives an empty text, a count of 0 or less takes nothing, a position
  /// below 1 counts from 1.
  std::string_view Sub(int pos, int count) const {
    if (pos < 1) pos = 1;
    if (count <= 0 || pos > length) return {};
    int avail = length - pos + 1;
    return std::string_view(bytes + pos - 1, static_cast<size_t>(count < avail ? count : avail));
  }
  /// The bytes from the 1-based position pos to the end.
  std::string_view From(int pos) const {
    return Sub(pos, kMaxText);
  }

  /// Deletes count bytes from the 1-based position pos (fewer at the end).
  void Delete(int pos, int count) {
    if (pos < 1 || pos > length || count <= 0) return;
    int avail = length - pos + 1;
    if (count > avail) count = avail;
    std::memmove(bytes + pos - 1, bytes + pos - 1 + count, static_cast<size_t>(avail - count));
    length = static_cast<uint8_t>(length - count);
  }

  /// Removes every occurrence of the byte c.
  void RemoveAll(char c) {
    int out = 0;
    for (int i = 0; i < length; ++i) {
      if (bytes[i] != c) bytes[out++] = bytes[i];
    }
    length = static_cast<uint8_t>(out);
  }

  bool StartsWith(std::string_view prefix) const {
    return View().substr(0, prefix.size()) == prefix;
  }
};

/// The widest text: what a join gives before it is stored in a field.
using Text255 = Text<kMaxText>;

template <int N, int M>
bool operator==(const Text<N>& a, const Text<M>& b) {
  return a.View() == b.View();
}
template <int N>
bool operator==(const Text<N>& a, std::string_view b) {
  return a.View() == b;
}
template <int N>
bool operator==(const Text<N>& a, const char* b) {
  return a.View() == std::string_view(b);
}

/// Joins texts; the result is cut at 255 bytes.
template <int N>
Text255 operator+(const Text<N>& a, std::string_view b) {
  Text255 r(a.View());
  r.Append(b);
  return r;
}
template <int N>
Text255 operator+(const Text<N>& a, const char* b) {
  return a + std::string_view(b);
}
template <int N, int M>
Text255 operator+(const Text<N>& a, const Text<M>& b) {
  return a + b.View();
}
template <int N>
Text255 operator+(std::string_view a, const Text<N>& b) {
  Text255 r(a);
  r.Append(b.View());
  return r;
}
template <int N>
Text255 operator+(const char* a, const Text<N>& b) {
  return std::string_view(a) + b;
}
template <int N>
Text255 operator+(const Text<N>& a, char c) {
  return a + std::string_view(&c, 1);
}

/// The decimal form of a signed number, with a minus sign when negative.
Text<12> DecimalText(int64_t value);

}  // namespace pixo
