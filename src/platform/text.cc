#include "platform/text.h"

namespace pixo {

#ifdef PIXO_TRACE_TEXT_CUTS
void (*g_text_cut_observer)(std::string_view kept) = nullptr;

void NoteTextCut(std::string_view kept) {
  if (g_text_cut_observer) g_text_cut_observer(kept);
}
#endif

Text<12> DecimalText(int64_t value) {
  char digits[24];
  int n = 0;
  uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  do {
    digits[n++] = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  Text<12> out;
  if (value < 0) out.Append('-');
  while (n > 0) out.Append(digits[--n]);
  return out;
}

}  // namespace pixo
