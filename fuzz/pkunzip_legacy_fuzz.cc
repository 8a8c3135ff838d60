// Arbitrary bytes into the legacy ZIP code of PKUNZIP.EXE. Built once per
// target (PKUNZIP_FUZZ_TARGET): the central directory reader, which then
// decodes every legacy member it lists, or one decoder on a raw stream whose
// first four bytes give the flags (or reduce factor) and the recorded size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "legacy_codecs.h"

#define PKUNZIP_FUZZ_DIRECTORY 0
#define PKUNZIP_FUZZ_SHRINK 1
#define PKUNZIP_FUZZ_REDUCE 2
#define PKUNZIP_FUZZ_IMPLODE 3

namespace {

// Recorded sizes up to 1 MiB keep each run fast; the decoders must stop there.
constexpr uint64_t kMaxFuzzSize = 1 << 20;

[[maybe_unused]] void FuzzDirectory(std::span<const uint8_t> bytes) {
  pkunzip::MemorySource source(bytes);
  std::vector<pkunzip::ZipMember> members;
  std::string error;
  if (!pkunzip::ParseZipDirectory(source, &members, &error)) return;
  for (const pkunzip::ZipMember& member : members) {
    if (!pkunzip::IsLegacyMethod(member.method) || member.size > kMaxFuzzSize) continue;
    std::vector<uint8_t> out;
    pkunzip::DecodeLegacyMemberFrom(source, member, &out, &error);
  }
}

[[maybe_unused]] void FuzzStream(uint16_t method, std::span<const uint8_t> bytes) {
  if (bytes.size() < 4) return;
  uint16_t flags = bytes[0];
  if (method == 2) method = static_cast<uint16_t>(2 + flags % 4);
  uint64_t size = bytes[1] | bytes[2] << 8 | bytes[3] << 16;
  if (size > kMaxFuzzSize) return;
  std::vector<uint8_t> out;
  std::string error;
  bool ok = pkunzip::DecodeLegacyStream(method, flags, bytes.subspan(4), size, &out, &error);
  // Success means exactly the recorded size; failure always gives a reason.
  if (ok ? out.size() != size : error.empty()) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::span<const uint8_t> bytes(data, size);
#if PKUNZIP_FUZZ_TARGET == PKUNZIP_FUZZ_DIRECTORY
  FuzzDirectory(bytes);
#elif PKUNZIP_FUZZ_TARGET == PKUNZIP_FUZZ_SHRINK
  FuzzStream(1, bytes);
#elif PKUNZIP_FUZZ_TARGET == PKUNZIP_FUZZ_REDUCE
  FuzzStream(2, bytes);
#else
  FuzzStream(6, bytes);
#endif
  return 0;
}
