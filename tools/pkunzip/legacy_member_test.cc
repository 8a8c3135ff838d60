// The legacy decoders against real archives of PKZIP and later encoders:
// every member decodes whole with its CRC-32, and where Info-ZIP's unzip
// also reads the method, to the same bytes.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "legacy.h"
#include "legacy_codecs.h"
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

const ArchiveCase kArchives[] = {
    ArchiveCase{"defacto2_PKZ80B1.ZIP", 8, false},
    ArchiveCase{"oldunzip_example-r.zip", 1, false},
    ArchiveCase{"commonscompress_SHRUNK.ZIP", 2, true},
    ArchiveCase{"defacto2a_HWSHRINK.ZIP", 3, true},
    ArchiveCase{"zip2_legacy_shrink.zip", 1, true},
    ArchiveCase{"commonscompress_imploding-8Kdict-3trees.zip", 1, true},
    ArchiveCase{"commonscompress_lorem-ipsum-implode.zip", 1, true},
    ArchiveCase{"defacto2_IMPLODE.ZIP", 5, true},
    ArchiveCase{"defacto2a_HWIMPODE.ZIP", 3, true},
    ArchiveCase{"zip2_legacy_implode.zip", 1, true}};

std::string CaseName(const testing::TestParamInfo<ArchiveCase>& info) {
  std::string name;
  for (const char* p = info.param.file; *p && *p != '.'; ++p) {
    name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
  }
  return name;
}

INSTANTIATE_TEST_SUITE_P(RealArchives, LegacyArchiveTest, testing::ValuesIn(kArchives), CaseName);

TEST(DecodeLegacyMemberTest, RefusesEncryptedOtherMethodsAndMissingFiles) {
  std::string path = DataPath("commonscompress_SHRUNK.ZIP");
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ReadZipDirectory(path, &members, &error)) << error;
  std::vector<uint8_t> out;
  ZipMember encrypted = members[0];
  encrypted.flags |= 1;
  EXPECT_FALSE(DecodeLegacyMember(path, encrypted, &out, &error));
  EXPECT_EQ(error, "encrypted member");
  ZipMember deflated = members[0];
  deflated.method = 8;
  EXPECT_FALSE(DecodeLegacyMember(path, deflated, &out, &error));
  EXPECT_EQ(error, "not a legacy compression method");
  ZipMember wrong_crc = members[0];
  wrong_crc.crc32 ^= 1;
  EXPECT_FALSE(DecodeLegacyMember(path, wrong_crc, &out, &error));
  EXPECT_EQ(error, "CRC-32 mismatch");
  EXPECT_TRUE(out.empty());
  EXPECT_FALSE(DecodeLegacyMember(path + ".missing", members[0], &out, &error));
  EXPECT_FALSE(ReadZipDirectory(path + ".missing", &members, &error));
  EXPECT_FALSE(error.empty());
}

// Damaged copies of the real archives: a member whose compressed data is cut
// short never decodes, and a member with a flipped byte either fails with a
// reason or (a flip in unused trailing bits) still gives its exact bytes.
class LegacyDamageTest : public testing::TestWithParam<ArchiveCase> {};

TEST_P(LegacyDamageTest, CutAndFlippedMembersFailCleanly) {
  std::vector<uint8_t> archive = ReadData(GetParam().file);
  MemorySource source(archive);
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ParseZipDirectory(source, &members, &error)) << error;
  for (const ZipMember& member : members) {
    if (!IsLegacyMethod(member.method)) continue;
    std::vector<uint8_t> data, out, good;
    ASSERT_TRUE(ReadMemberData(source, member, &data, &error)) << error;
    ASSERT_TRUE(DecodeLegacyMemberFrom(source, member, &good, &error)) << error;

    for (size_t cut : {size_t{0}, size_t{1}, data.size() / 3, data.size() / 2, data.size() - 1}) {
      std::span<const uint8_t> part(data.data(), cut);
      error.clear();
      EXPECT_FALSE(DecodeLegacyStream(member.method, member.flags, part, member.size, &out, &error))
          << member.name << " cut to " << cut;
      EXPECT_FALSE(error.empty());
    }

    // Flips spread over the data, the first bytes (trees, follower sets) densest.
    // The data lies after the local header and its name and extra field.
    size_t header = static_cast<size_t>(member.local_header_offset);
    size_t data_start = header + 30 + (archive[header + 26] | archive[header + 27] << 8) +
                        (archive[header + 28] | archive[header + 29] << 8);
    std::vector<size_t> positions = {0, 1, 2, 3, 5, 8, 13, 21};
    for (int i = 1; i <= 12; ++i) positions.push_back(data.size() * i / 13);
    for (size_t position : positions) {
      if (position >= data.size()) continue;
      std::vector<uint8_t> damaged = archive;
      damaged[data_start + position] ^= 0x55;
      MemorySource damaged_source(damaged);
      error.clear();
      if (DecodeLegacyMemberFrom(damaged_source, member, &out, &error)) {
        EXPECT_TRUE(out == good) << member.name << " flipped at " << position;
      } else {
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(out.empty());
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(RealArchives, LegacyDamageTest, testing::ValuesIn(kArchives), CaseName);

}  // namespace
}  // namespace pkunzip
