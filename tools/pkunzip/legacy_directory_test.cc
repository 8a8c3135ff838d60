#include <gtest/gtest.h>

#include <cstring>

#include "legacy_codecs.h"
#include "legacy_test_util.h"

namespace pkunzip {
namespace {

void Put16(std::vector<uint8_t>* out, uint32_t value) {
  out->push_back(static_cast<uint8_t>(value));
  out->push_back(static_cast<uint8_t>(value >> 8));
}
void Put32(std::vector<uint8_t>* out, uint32_t value) {
  Put16(out, value & 0xffff);
  Put16(out, value >> 16);
}

// A ZIP of stored members "A" = "hello" and "B" = "zip!", built field by
// field; the knobs damage one field of the directory.
struct ZipBuilder {
  size_t stub = 0;
  uint32_t claimed_entries = 2;
  uint32_t name_length_extra = 0;  // added to the second name's length
  uint32_t offset_shift = 0;       // added to the directory offset
  std::string comment;

  std::vector<uint8_t> Build() const {
    std::vector<uint8_t> zip(stub, 'S');
    struct Entry {
      const char* name;
      const char* data;
      uint32_t offset;
    } entries[] = {{"A", "hello", 0}, {"B", "zip!", 0}};
    for (Entry& e : entries) {
      e.offset = static_cast<uint32_t>(zip.size() - stub);
      Put32(&zip, 0x04034b50);
      Put16(&zip, 10), Put16(&zip, 0), Put16(&zip, 0), Put32(&zip, 0x5a2e7000);
      Put32(&zip, 0), Put32(&zip, static_cast<uint32_t>(strlen(e.data)));
      Put32(&zip, static_cast<uint32_t>(strlen(e.data)));
      Put16(&zip, 1), Put16(&zip, 0);
      zip.push_back(static_cast<uint8_t>(e.name[0]));
      zip.insert(zip.end(), e.data, e.data + strlen(e.data));
    }
    uint32_t directory = static_cast<uint32_t>(zip.size() - stub);
    for (const Entry& e : entries) {
      Put32(&zip, 0x02014b50);
      Put16(&zip, 0x000a), Put16(&zip, 10), Put16(&zip, 0), Put16(&zip, 0);
      Put32(&zip, 0x5a2e7000), Put32(&zip, 0);
      Put32(&zip, static_cast<uint32_t>(strlen(e.data)));
      Put32(&zip, static_cast<uint32_t>(strlen(e.data)));
      Put16(&zip, 1 + (e.name[0] == 'B' ? name_length_extra : 0));
      Put16(&zip, 0), Put16(&zip, 0), Put16(&zip, 0), Put16(&zip, 0);
      Put32(&zip, 0x20), Put32(&zip, e.offset);
      zip.push_back(static_cast<uint8_t>(e.name[0]));
    }
    uint32_t directory_size = static_cast<uint32_t>(zip.size() - stub) - directory;
    Put32(&zip, 0x06054b50);
    Put16(&zip, 0), Put16(&zip, 0), Put16(&zip, claimed_entries), Put16(&zip, claimed_entries);
    Put32(&zip, directory_size), Put32(&zip, directory + offset_shift);
    Put16(&zip, static_cast<uint32_t>(comment.size()));
    zip.insert(zip.end(), comment.begin(), comment.end());
    return zip;
  }
};

// A builder with one field changed.
template <typename Change>
ZipBuilder Zip(Change change) {
  ZipBuilder zip;
  change(zip);
  return zip;
}

std::string MemberData(const ByteSource& source, const ZipMember& member) {
  std::vector<uint8_t> data;
  std::string error;
  if (!ReadMemberData(source, member, &data, &error)) return "error: " + error;
  return std::string(data.begin(), data.end());
}

TEST(ZipDirectoryTest, ReadsEveryFieldOfAMember) {
  std::vector<uint8_t> zip = ZipBuilder{}.Build();
  MemorySource source(zip);
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ParseZipDirectory(source, &members, &error)) << error;
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(members[1].name, "B");
  EXPECT_EQ(members[1].method, 0);
  EXPECT_EQ(members[1].size, 4u);
  EXPECT_EQ(members[1].compressed_size, 4u);
  EXPECT_EQ(members[1].dos_date_time, 0x5a2e7000u);
  EXPECT_EQ(members[1].made_by_system, 0);
  EXPECT_EQ(members[1].external_attributes, 0x20u);
  EXPECT_EQ(MemberData(source, members[0]), "hello");
  EXPECT_EQ(MemberData(source, members[1]), "zip!");
}

struct GoodLayout {
  const char* name;
  ZipBuilder zip;
};

class ZipDirectoryLayoutTest : public testing::TestWithParam<GoodLayout> {};

TEST_P(ZipDirectoryLayoutTest, FindsTheMembersWhereTheyAre) {
  std::vector<uint8_t> zip = GetParam().zip.Build();
  MemorySource source(zip);
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ParseZipDirectory(source, &members, &error)) << error;
  ASSERT_EQ(members.size(), 2u);
  EXPECT_EQ(MemberData(source, members[0]), "hello");
  EXPECT_EQ(MemberData(source, members[1]), "zip!");
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ZipDirectoryLayoutTest,
    testing::Values(
        GoodLayout{"StubInFront", Zip([](ZipBuilder& z) { z.stub = 1000; })},
        GoodLayout{"Comment", Zip([](ZipBuilder& z) { z.comment = "an archive comment"; })},
        // A comment that holds an end signature of its own.
        GoodLayout{"CommentWithEndSignature", Zip([](ZipBuilder& z) {
                     z.comment = std::string("x PK\x05\x06", 6) + std::string(30, 'y');
                   })},
        GoodLayout{"StubAndComment", Zip([](ZipBuilder& z) { z.stub = 77, z.comment = "c"; })}),
    [](const testing::TestParamInfo<GoodLayout>& info) { return info.param.name; });

struct BadLayout {
  const char* name;
  std::vector<uint8_t> zip;
  const char* real = nullptr;  // a real archive instead, read when the test runs
};

class ZipDirectoryRejectTest : public testing::TestWithParam<BadLayout> {};

TEST_P(ZipDirectoryRejectTest, FailsWithAReason) {
  const std::vector<uint8_t> zip = GetParam().real ? ReadData(GetParam().real) : GetParam().zip;
  MemorySource source(zip);
  std::vector<ZipMember> members;
  std::string error;
  EXPECT_FALSE(ParseZipDirectory(source, &members, &error));
  EXPECT_FALSE(error.empty());
  EXPECT_TRUE(members.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Layouts, ZipDirectoryRejectTest,
    testing::Values(BadLayout{"Empty", {}},
                    BadLayout{"NoEndRecord", std::vector<uint8_t>(4000, 'x')},
                    BadLayout{"MoreMembersThanTheDirectoryHolds",
                              Zip([](ZipBuilder& z) { z.claimed_entries = 0xfffe; }).Build()},
                    BadLayout{"NameRunsPastTheDirectory",
                              Zip([](ZipBuilder& z) { z.name_length_extra = 40; }).Build()},
                    BadLayout{"DirectoryOffsetPastItsEnd",
                              Zip([](ZipBuilder& z) { z.offset_shift = 5000; }).Build()},
                    BadLayout{"RealMalformed", {}, "libarchive_zip_malformed1.zip"},
                    BadLayout{"RealInvalidOffset", {}, "zip2_invalid_offset.zip"}),
    [](const testing::TestParamInfo<BadLayout>& info) { return info.param.name; });

// A cut into the comment leaves every member whole, so only a cut before the
// end of the end record loses the archive.
TEST(ZipDirectoryTest, EveryTruncationBeforeTheCommentIsRejected) {
  std::vector<uint8_t> zip = Zip([](ZipBuilder& z) { z.comment = "tail"; }).Build();
  for (size_t cut = 0; cut < zip.size() - 4; ++cut) {
    MemorySource source(std::span<const uint8_t>(zip.data(), cut));
    std::vector<ZipMember> members;
    std::string error;
    EXPECT_FALSE(ParseZipDirectory(source, &members, &error)) << "cut at " << cut;
  }
}

TEST(ZipDirectoryTest, MembersBeyondTheDataAreRejectedOnRead) {
  std::vector<uint8_t> zip = ZipBuilder{}.Build();
  MemorySource source(zip);
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ParseZipDirectory(source, &members, &error));
  ZipMember member = members[1];
  member.compressed_size = 1u << 30;
  EXPECT_EQ(MemberData(source, member), "error: compressed data runs past the end of the file");
  member = members[1];
  member.local_header_offset = 3;
  EXPECT_EQ(MemberData(source, member), "error: local header missing");
}

struct RealArchive {
  const char* file;
  size_t members;
  const char* first_name;
  bool unzip_finds_names = true;  // unzip cannot select names with a 0x5c trail byte
};

class ZipDirectoryRealTest : public testing::TestWithParam<RealArchive> {};

// Stored members are where unzip finds them too, stub or Zip64 records
// in front or not.
TEST_P(ZipDirectoryRealTest, ListsTheMembersAndFindsTheirData) {
  std::string path = DataPath(GetParam().file);
  std::vector<ZipMember> members;
  std::string error;
  ASSERT_TRUE(ReadZipDirectory(path, &members, &error)) << error;
  ASSERT_EQ(members.size(), GetParam().members);
  if (!members.empty()) {
    EXPECT_EQ(members[0].name, GetParam().first_name);
  }
  std::vector<uint8_t> bytes = ReadData(GetParam().file);
  MemorySource source(bytes);
  for (const ZipMember& member : members) {
    if (!GetParam().unzip_finds_names || member.method != 0 || member.name.ends_with("/")) {
      continue;
    }
    std::vector<uint8_t> oracle = UnzipOracle(path, member.name);
    EXPECT_EQ(MemberData(source, member), std::string(oracle.begin(), oracle.end())) << member.name;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, ZipDirectoryRealTest,
    testing::Values(RealArchive{"libarchive_zip_sfx.bin", 2, "file0"},
                    RealArchive{"zip2_zip64_demo.zip", 1, "-"},
                    RealArchive{"zip2_comment_garbage.zip", 0, ""},
                    RealArchive{"libarchive_zip_filename_cp932.zip", 2,
                                "\x95\x5c\x82\xbe\x82\xe6/\x88\xea\x97\x97\x95\x5c.txt", false},
                    RealArchive{"defacto2_PKZ80B1.ZIP", 15, "TEST.ANS"}));

}  // namespace
}  // namespace pkunzip
