// PKUNZIP.EXE run as pixo runs it, on the real archives of the shared data,
// against Info-ZIP's unzip as the oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "testing/run.h"

namespace pkunzip {
namespace {

namespace fs = std::filesystem;
using archivers_testing::AllEntries;
using archivers_testing::FlatFiles;
using archivers_testing::RunOptions;
using archivers_testing::RunProgram;
using archivers_testing::RunResult;
using archivers_testing::TempDir;

const std::string kPkunzip = PKUNZIP_PROGRAM;
const std::string kData = std::string(ARCHIVERS_SHARED_DATA) + "/zip";

RunResult Extract(const std::string& archive, const std::string& dest, RunOptions o = {}) {
  return RunProgram(kPkunzip, {"e", dest + "/", archive + ">null"}, o);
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

std::vector<std::string> SharedArchives() {
  std::vector<std::string> names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(kData, ec)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SharedZipTest : public testing::TestWithParam<std::string> {};

TEST_P(SharedZipTest, ExtractsWhatTheOracleExtracts) {
  const std::string& name = GetParam();
  TempDir tmp;
  std::string archive = kData + "/" + name;
  fs::create_directory(tmp.Path("oracle"));
  RunResult oracle = RunProgram("/usr/bin/unzip", {"-qq", "-o", archive, "-d", tmp.Path("oracle")});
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

INSTANTIATE_TEST_SUITE_P(Archives, SharedZipTest, testing::ValuesIn(SharedArchives()),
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

TEST(PkunzipTest, OrdinaryOrderPrintsALinePerFile) {
  TempDir tmp;
  RunResult r = RunProgram(kPkunzip, {"-o", kData + "/zip2_data_descriptor.zip", tmp.Path("work")});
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
  RunResult t = RunProgram(kPkunzip, {"-t", kData + "/zip2_legacy_shrink.zip"});
  EXPECT_EQ(t.status, 0) << t.err;
  EXPECT_NE(t.out.find(" - OK"), std::string::npos);
  RunResult l = RunProgram(kPkunzip, {"-v", kData + "/libarchive_zip_msdos.zip"});
  EXPECT_EQ(l.status, 0);
  EXPECT_NE(l.out.find("def/foo"), std::string::npos) << l.out;
  EXPECT_NE(l.out.find("6 members"), std::string::npos);
  RunResult h = RunProgram(kPkunzip, {"--help"});
  EXPECT_EQ(h.status, 0);
  EXPECT_EQ(h.out.rfind("usage: PKUNZIP.EXE", 0), 0u);
  RunResult missing = RunProgram(kPkunzip, {"/nonexistent/a.zip"});
  EXPECT_EQ(missing.status, 2);
}

}  // namespace
}  // namespace pkunzip
