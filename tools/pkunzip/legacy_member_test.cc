// The legacy decoders against real archives of PKZIP and later encoders:
// every member decodes whole with its CRC-32, and where Info-ZIP's unzip
// also reads the method, to the same bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "legacy.h"
#include "legacy_test_util.h"

namespace pkunzip {
namespace {

struct ArchiveCase {
  const char* file;
  int legacy_members;  // members of methods 1 to 6 in it
  bool oracle_reads;   // unzip reads its methods (all but reduce)
};

class LegacyArchiveTest : public testing::TestWithParam<ArchiveCase> {};

TEST_P(LegacyArchiveTest, EveryLegacyMemberDecodesWholeWithItsCrc) {
  const ArchiveCase& c = GetParam();
  std::string path = DataPath(c.file);
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ReadZipDirectory(path, &members, &error)) << error;
  int decoded = 0;
  for (const ZipMember& member : members) {
    if (!IsLegacyMethod(member.method)) continue;
    std::vector<uint8_t> out;
    ASSERT_TRUE(DecodeLegacyMember(path, member, &out, &error)) << member.name << ": " << error;
    EXPECT_EQ(out.size(), member.size) << member.name;
    if (c.oracle_reads) {
      EXPECT_TRUE(out == UnzipOracle(path, member.name)) << member.name << " differs from unzip";
    }
    ++decoded;
  }
  EXPECT_EQ(decoded, c.legacy_members);
}

INSTANTIATE_TEST_SUITE_P(
    RealArchives, LegacyArchiveTest,
    testing::Values(ArchiveCase{"defacto2_PKZ80B1.ZIP", 8, false},
                    ArchiveCase{"oldunzip_example-r.zip", 1, false},
                    ArchiveCase{"commonscompress_SHRUNK.ZIP", 2, true},
                    ArchiveCase{"defacto2a_HWSHRINK.ZIP", 3, true},
                    ArchiveCase{"zip2_legacy_shrink.zip", 1, true},
                    ArchiveCase{"commonscompress_imploding-8Kdict-3trees.zip", 1, true},
                    ArchiveCase{"commonscompress_lorem-ipsum-implode.zip", 1, true},
                    ArchiveCase{"defacto2_IMPLODE.ZIP", 5, true},
                    ArchiveCase{"defacto2a_HWIMPODE.ZIP", 3, true},
                    ArchiveCase{"zip2_legacy_implode.zip", 1, true}),
    [](const testing::TestParamInfo<ArchiveCase>& info) {
      std::string name;
      for (const char* p = info.param.file; *p && *p != '.'; ++p) {
        name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
      }
      return name;
    });

}  // namespace
}  // namespace pkunzip
