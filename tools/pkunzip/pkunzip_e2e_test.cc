// PKUNZIP.EXE run as pixo runs it, on the real archives of tests/data,
// against Info-ZIP's unzip as the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "support/tree.h"
#include "support/zip_writer.h"
#include "testing/archiver_run.h"
#include "testing/test_data.h"

namespace pkunzip {
namespace {

namespace fs = std::filesystem;
using namespace test_support;  // the temporary trees, the runs and their results
using archive_common::RunArchiver;

const std::string kPkunzip = ARCHIVER_PROGRAM;
const std::string kData = pixo_testing::TestDataPath("zip");

RunResult Extract(const std::string& archive, const std::string& dest, RunOptions o = {}) {
  return RunArchiver(kPkunzip, {"e", dest + "/", archive, ">null"}, o);
}

std::vector<std::string> Contents(const std::map<std::string, std::string>& files) {
  std::vector<std::string> v;
  for (const auto& [name, bytes] : files) v.push_back(bytes);
  std::sort(v.begin(), v.end());
  return v;
}

bool Contains(const std::string& name, std::initializer_list<const char*> parts) {
  for (const char* p : parts) {
    if (name.find(p) != std::string::npos) return true;
  }
  return false;
}

TEST(ZipDataTest, HoldsArchives) {
  EXPECT_FALSE(pixo_testing::TestDataFiles("zip").empty());
}

class RealZipTest : public testing::TestWithParam<std::string> {};

TEST_P(RealZipTest, ExtractsWhatTheOracleExtracts) {
  const std::string& name = GetParam();
  TempDir tmp;
  std::string archive = kData + "/" + name;
  fs::create_directory(tmp.Path("oracle"));
  RunResult oracle =
      RunArchiver("/usr/bin/unzip", {"-qq", "-o", archive, "-d", tmp.Path("oracle")});
  RunResult ours = Extract(archive, tmp.Path("ours"));
  auto expected = FlatFiles(tmp.Path("oracle"));
  auto got = fs::exists(tmp.Path("ours")) ? FlatFiles(tmp.Path("ours"))
                                          : std::map<std::string, std::string>{};
  EXPECT_EQ(ours.out, "");  // the output was meant for null

  if (Contains(name, {"malformed", "invalid_offset"})) {  // no readable directory
    EXPECT_EQ(ours.status, 2);
    EXPECT_EQ(ours.err.rfind("PKUNZIP.EXE: " + archive + ": ", 0), 0u) << ours.err;
    EXPECT_TRUE(got.empty());
  } else if (Contains(name, {"encryption"})) {
    EXPECT_EQ(ours.status, 1);
    EXPECT_NE(ours.err.find("encrypted member: not extracted"), std::string::npos) << ours.err;
    EXPECT_TRUE(got.empty());
  } else if (oracle.status == 81) {  // reduce, which unzip does not read
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_FALSE(got.empty());
  } else {
    ASSERT_LE(oracle.status, 2) << oracle.err;
    EXPECT_EQ(ours.status, 0) << ours.err;
    EXPECT_EQ(ours.err, "");
    // unzip keeps names without the UTF-8 flag as raw bytes (and takes the
    // 0x5C of a Shift-JIS character for a separator); ours are Shift-JIS
    // converted, so only the contents can be compared there.
    if (Contains(name, {"msdos"})) {
      // "def" and "jkl" carry the DOS directory attribute without a trailing
      // '/': unzip makes empty files of them, they are directories here.
      EXPECT_EQ(got, (std::map<std::string, std::string>{{"abc", ""}, {"foo", ""}}));
    } else if (Contains(name, {"cp932", "non_utf8", "7075"})) {
      EXPECT_EQ(Contents(got), Contents(expected));
    } else {
      EXPECT_EQ(got, expected);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Archives, RealZipTest,
                         testing::ValuesIn(pixo_testing::TestDataFiles("zip")),
                         [](const testing::TestParamInfo<std::string>& info) {
                           std::string n = info.param;
                           for (char& c : n) {
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           }
                           return n;
                         });

TEST(PkunzipTest, ShiftJisNamesBecomeUtf8WithTheirSeparatorByteIntact) {
  TempDir tmp;
  RunResult r = Extract(kData + "/libarchive_zip_filename_cp932.zip", tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  // "一覧表.txt" and "漢字.txt"; "表" is 0x95 0x5C, stored under the
  // directory "表だよ", which is dropped.
  EXPECT_EQ(AllEntries(tmp.Path("work")),
            (std::vector<std::string>{"\xe4\xb8\x80\xe8\xa6\xa7\xe8\xa1\xa8.txt",
                                      "\xe6\xbc\xa2\xe5\xad\x97.txt"}));
}

TEST(PkunzipTest, UnicodePathFieldNamesTheFileWhenItBelongsToTheName) {
  TempDir tmp;
  RunResult r = Extract(kData + "/libarchive_zip_7075_utf8_paths.zip", tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  auto files = FlatFiles(tmp.Path("work"));
  EXPECT_TRUE(files.count("File 1.txt"));
  EXPECT_TRUE(files.count("File 4 - \xc3\xa5.txt"));  // "å" from the field
  // Fields whose CRC does not match the stored name are not used.
  EXPECT_FALSE(files.count("File 2 - \xc3\xb6.txt"));
  EXPECT_EQ(files.size(), 4u);
}

TEST(PkunzipTest, PathsLeadingOutAreExtractedFlatInside) {
  TempDir tmp;
  std::string archive = tmp.Write(
      "a.zip", MakeRawZip({{"../../EVIL.MAG", "e"}, {"/abs/X.PI", "x"}, {"C:\\DOS\\Y.MAG", "y"}}));
  fs::create_directories(tmp.Path("run/work"));
  RunResult r = Extract(archive, tmp.Path("run/work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AllEntries(tmp.Path("run")),
            (std::vector<std::string>{"work", "work/EVIL.MAG", "work/X.PI", "work/Y.MAG"}));
  EXPECT_EQ(r.err,
            "PKUNZIP.EXE: ../../EVIL.MAG: stored path leads out of the destination; extracted "
            "as EVIL.MAG\n"
            "PKUNZIP.EXE: /abs/X.PI: stored path leads out of the destination; extracted as X.PI\n"
            "PKUNZIP.EXE: C:\\DOS\\Y.MAG: stored path leads out of the destination; extracted "
            "as Y.MAG\n");
}

TEST(PkunzipTest, NamesAreShiftJisUnlessFlaggedUtf8) {
  TempDir tmp;
  RawZipEntry flagged{"DIR\\\xe8\xa1\xa8.MAG", "u"};
  flagged.utf8 = true;
  std::string archive = tmp.Write("a.zip", MakeRawZip({{"A\\\x95\x5c.PI", "s"}, flagged}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(FlatFiles(tmp.Path("work")), (std::map<std::string, std::string>{
                                             {"\xe8\xa1\xa8.MAG", "u"}, {"\xe8\xa1\xa8.PI", "s"}}));
}

TEST(PkunzipTest, LinksDevicesAndDirectoriesAreSkipped) {
  TempDir tmp;
  RawZipEntry link{"LINK", "../../etc/passwd"};
  link.unix_mode = 0120777;
  RawZipEntry device{"DEV", ""};
  device.unix_mode = 0020644;
  RawZipEntry dir{"SUB", ""};
  dir.unix_mode = 0040755;
  RawZipEntry dos_dir{"DOSDIR", ""};
  dos_dir.dos_attributes = 0x10;
  RawZipEntry piped{"-", "from a pipe"};  // zip records the FIFO it read
  piped.unix_mode = 0010600;
  RawZipEntry read_only{"RO.MAG", "ro"};
  read_only.dos_attributes = 0x21;
  std::string archive =
      tmp.Write("a.zip", MakeRawZip({link, device, dir, dos_dir, piped, read_only, {"SUB/", ""}}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(AllEntries(tmp.Path("work")), (std::vector<std::string>{"-", "RO.MAG"}));
  EXPECT_EQ(fs::status(tmp.Path("work/RO.MAG")).permissions() & fs::perms::owner_write,
            fs::perms::owner_write);
}

TEST(PkunzipTest, RefusedAndEncryptedMembersFailAloneAndLaterNamesWin) {
  TempDir tmp;
  RawZipEntry secret{"SECRET.MAG", "xx"};
  secret.encrypted = true;
  std::string archive = tmp.Write(
      "a.zip", MakeRawZip({{"A/CAT.MAG", "one"}, {"..", "dots"}, secret, {"B/CAT.MAG", "two"}}));
  RunResult r = Extract(archive, tmp.Path("work"));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err,
            "PKUNZIP.EXE: ..: not extracted: name is not a file name\n"
            "PKUNZIP.EXE: SECRET.MAG: encrypted member: not extracted (no password support)\n");
  EXPECT_EQ(FlatFiles(tmp.Path("work")), (std::map<std::string, std::string>{{"CAT.MAG", "two"}}));
}

// A member libarchive refuses without saying why (its local header claims an
// encrypted central directory) is refused in one line, whatever the order.
TEST(PkunzipTest, AMemberRefusedWithoutAReasonIsRefusedInOneLine) {
  const std::string archive =
      pixo_testing::TestDataPath("fuzz-found/zip_flags_strong_encryption.zip");
  ASSERT_TRUE(fs::is_regular_file(archive)) << archive;
  for (bool extract : {true, false}) {
    TempDir tmp;
    fs::create_directory(tmp.Path("work"));
    RunResult r = extract ? Extract(archive, tmp.Path("work"))
                          : RunArchiver(kPkunzip, {"-t", archive, ">null"});
    EXPECT_EQ(r.status, 1) << extract;
    EXPECT_EQ(r.err, "PKUNZIP.EXE: A.TXT: damaged entry: cannot be decoded\n") << extract;
    EXPECT_TRUE(AllEntries(tmp.Path("work")).empty());
  }
}

TEST(PkunzipTest, OrdinaryOrderPrintsALinePerFile) {
  TempDir tmp;
  RunResult r =
      RunArchiver(kPkunzip, {"-o", kData + "/zip2_data_descriptor.zip", tmp.Path("work")});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "hello.txt - extracted\n");
  EXPECT_EQ(AllEntries(tmp.Path("work")), std::vector<std::string>{"hello.txt"});
}

TEST(PkunzipTest, FullDiskDropsTheMemberAndGoesOn) {
  TempDir tmp;
  // IMPLODE.ZIP holds five images of several kilobytes each and more.
  std::string archive = kData + "/defacto2_IMPLODE.ZIP";
  fs::create_directory(tmp.Path("all"));
  ASSERT_EQ(Extract(archive, tmp.Path("all")).status, 0);
  auto all = FlatFiles(tmp.Path("all"));
  size_t smallest = SIZE_MAX, largest = 0;
  for (const auto& [n, b] : all) {
    smallest = std::min(smallest, b.size());
    largest = std::max(largest, b.size());
  }
  ASSERT_LT(smallest, largest);
  RunOptions o;
  o.file_size_limit = static_cast<long>(largest) - 1;
  RunResult r = Extract(archive, tmp.Path("work"), o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find(": disk full\n"), std::string::npos) << r.err;
  auto got = FlatFiles(tmp.Path("work"));
  EXPECT_LT(got.size(), all.size());
  EXPECT_FALSE(got.empty());
  for (const auto& [n, b] : got) EXPECT_EQ(b, all[n]) << n;  // no partial file
}

TEST(PkunzipTest, TestAndListAndHelp) {
  RunResult t = RunArchiver(kPkunzip, {"-t", kData + "/zip2_legacy_shrink.zip"});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find(" - OK"), std::string::npos);
  RunResult l = RunArchiver(kPkunzip, {"-v", kData + "/libarchive_zip_msdos.zip"});
  EXPECT_EQ(l.status, 0);
  EXPECT_NE(l.out.find("def/foo"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("6 members"), std::string::npos);
  RunResult h = RunArchiver(kPkunzip, {"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out.rfind("usage: PKUNZIP.EXE", 0), 0u);
  RunResult missing = RunArchiver(kPkunzip, {"/nonexistent/a.zip"});
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace pkunzip
