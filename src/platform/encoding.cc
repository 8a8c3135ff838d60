/*
 * Converts text between CP932 and UTF-8 through iconv. The strict functions pass on the result of
 * one Convert run, the lenient one restarts Convert behind each byte it rejects, and the name
 * functions skip iconv for pure ASCII.
 */
#include "platform/encoding.h"

#include <iconv.h>

#include <cerrno>

namespace pixo {

namespace {

// One iconv run over the whole input. On an invalid or unconvertible
// sequence it stops and reports how far it got through *consumed.
bool Convert(const char* to, const char* from, std::string_view in, std::string* out,
             size_t* consumed) {
  out->clear();
  *consumed = 0;
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  char* src = const_cast<char*>(in.data());
  size_t src_left = in.size();
  char chunk[256];
  bool ok = true;
  // Each round fills at most one chunk while iconv moves src and src_left on. Empty input skips
  // the loop and succeeds.
  while (src_left > 0) {
    char* dst = chunk;
    size_t dst_left = sizeof chunk;
    size_t r = iconv(cd, &src, &src_left, &dst, &dst_left);
    // Appended before the error check, so that text converted ahead of a fault is kept.
    out->append(chunk, sizeof chunk - dst_left);
    // E2BIG only means the chunk is full; a character cut off at the end of the input does count
    // as a failure.
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      ok = false;
      break;
    }
  }
  *consumed = in.size() - src_left;
  iconv_close(cd);
  return ok;
}

}  // namespace

bool SjisToUtf8(std::string_view sjis, std::string* out) {
  size_t consumed;
  return Convert("UTF-8", "CP932", sjis, out, &consumed);
}

bool Utf8ToSjis(std::string_view utf8, std::string* out) {
  size_t consumed;
  return Convert("CP932", "UTF-8", utf8, out, &consumed);
}

std::string SjisToUtf8Lenient(std::string_view sjis) {
  std::string result;
  while (!sjis.empty()) {
    std::string part;
    size_t consumed;
    bool ok = Convert("UTF-8", "CP932", sjis, &part, &consumed);
    result += part;
    if (ok) break;
    // Pass the offending byte through and go on behind it.
    result += sjis[consumed];
    sjis.remove_prefix(consumed + 1);
  }
  return result;
}

bool IsAsciiText(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool HostNameToSjis(std::string_view host, std::string* sjis) {
  if (IsAsciiText(host)) {
    sjis->assign(host);
    return true;
  }
  return Utf8ToSjis(host, sjis);
}

bool SjisToHostName(std::string_view sjis, std::string* host) {
  if (IsAsciiText(sjis)) {
    host->assign(sjis);
    return true;
  }
  return SjisToUtf8(sjis, host);
}

}  // namespace pixo
