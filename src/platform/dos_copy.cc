// The data loop of a copy, as every DOS has it unless it knows a faster
// road: block reads of the source, each written to the target.
#include <algorithm>

#include "platform/dos.h"

namespace pixo {

DosDataCopy Dos::CopyData(DosHandle from, DosHandle to, void* buffer, uint16_t buffer_size,
                          int64_t count) {
  DosDataCopy copy;
  while (CopyBlock(from, to, buffer, buffer_size, count, &copy)) {
  }
  return copy;
}

bool Dos::CopyBlock(DosHandle from, DosHandle to, void* buffer, uint16_t buffer_size, int64_t count,
                    DosDataCopy* copy) {
  const int64_t left = count == kDosCopyToEnd ? buffer_size : count - copy->bytes;
  if (left <= 0) {
    copy->end = DosDataCopy::End::kComplete;
    return false;
  }
  uint16_t got = 0;
  int code = Read(from, buffer, static_cast<uint16_t>(std::min<int64_t>(left, buffer_size)), &got);
  if (code != kDosOk) {
    copy->end = DosDataCopy::End::kReadFailed;
    copy->code = code;
    return false;
  }
  if (got == 0) {
    copy->end = DosDataCopy::End::kComplete;
    return false;
  }
  uint16_t put = 0;
  code = Write(to, buffer, got, &put);
  copy->bytes += put;
  if (code != kDosOk) {
    copy->end = DosDataCopy::End::kWriteFailed;
    copy->code = code;
    return false;
  }
  if (put < got) {
    copy->end = DosDataCopy::End::kShortWrite;
    return false;
  }
  return true;
}

}  // namespace pixo
