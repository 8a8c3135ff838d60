#include "platform/host_dir_cache.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dos_name.h"

namespace pixo {
namespace {

std::string ShortOf(const std::vector<HostEntry>& entries, const std::string& host) {
  for (const HostEntry& e : entries) {
    if (e.host == host) return e.short_name;
  }
  return "(missing)";
}

TEST(AssignShortNamesTest, ValidNamesKeepTheirUpperCaseForm) {
  std::vector<HostEntry> in = {
      {"readme.txt", "", false}, {"Tama", "", true}, {"\xe7\x8c\xab.mag", "", false}};
  std::vector<HostEntry> out = AssignShortNames(in);
  EXPECT_EQ(ShortOf(out, "readme.txt"), "README.TXT");
  EXPECT_EQ(ShortOf(out, "Tama"), "TAMA");
  EXPECT_EQ(ShortOf(out, "\xe7\x8c\xab.mag"), "\x94\x4c.MAG");
}

TEST(AssignShortNamesTest, OtherNamesGetValidMangledNames) {
  const char* names[] = {
      "A Portrait.jpeg", "two.dots.mag", ".profile",     "with space", "\xff\xfe.bin",
      "cat.mag",         "CAT.MAG",      "verylongname", "x[1].mag",   "."};
  std::vector<HostEntry> in;
  for (const char* n : names) in.push_back({n, "", false});
  std::vector<HostEntry> out = AssignShortNames(in);
  EXPECT_EQ(ShortOf(out, "CAT.MAG"), "CAT.MAG");  // first in host byte order
  for (const char* n : names) {
    std::string s = ShortOf(out, n);
    EXPECT_TRUE(IsValidDosName(s)) << n << " -> " << s;
    if (std::string(n) != "CAT.MAG") {
      EXPECT_NE(s.find('~'), std::string::npos) << n << " -> " << s;
    }
  }
  EXPECT_EQ(ShortOf(out, "A Portrait.jpeg").substr(0, 5), "APOR~");
  EXPECT_EQ(ShortOf(out, "A Portrait.jpeg").substr(8), ".JPE");
  EXPECT_EQ(ShortOf(out, "cat.mag").substr(0, 4), "CAT~");
  // Sorted by short name, all distinct.
  for (size_t i = 1; i < out.size(); ++i) EXPECT_LT(out[i - 1].short_name, out[i].short_name);
}

TEST(AssignShortNamesTest, ANameWithoutUtf8FormKeepsOnlyItsAsciiBytes) {
  // Not UTF-8, so no Shift-JIS either: 0x81 is a byte of its own here, not
  // the lead byte of "\x81@", and is left out like any byte above 0x7F.
  std::vector<HostEntry> out = AssignShortNames({{"\x81@b cd.mag", "", false}});
  EXPECT_EQ(out[0].short_name.substr(0, 5), "@BCD~");
  EXPECT_EQ(out[0].short_name.substr(8), ".MAG");
}

TEST(AssignShortNamesTest, NamesDoNotDependOnTheReadingOrder) {
  std::vector<HostEntry> in = {
      {"b long name", "", false}, {"cat.mag", "", false}, {"CAT.MAG", "", false}};
  std::vector<HostEntry> reversed(in.rbegin(), in.rend());
  std::vector<HostEntry> a = AssignShortNames(in), b = AssignShortNames(reversed);
  for (size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].host, b[i].host);
    EXPECT_EQ(a[i].short_name, b[i].short_name);
  }
}

TEST(AssignShortNamesTest, OfTwinsAlikeInTheirFirstBytesTheFirstByBytesKeepsThePlainName) {
  // The host order decides which twin keeps the name: here only the bytes
  // after the eighth tell the names apart.
  const std::vector<HostEntry> in = {{"ABCDEFGH.mAg", "", false},
                                     {"ABCDEFGH.Mag", "", false},
                                     {"ABCDEFGH.MAG", "", false},
                                     {"ABCDEFGH.MA", "", false}};
  for (const std::vector<HostEntry>& order : {in, std::vector<HostEntry>(in.rbegin(), in.rend())}) {
    const std::vector<HostEntry> out = AssignShortNames(order);
    EXPECT_EQ(ShortOf(out, "ABCDEFGH.MAG"), "ABCDEFGH.MAG");
    EXPECT_EQ(ShortOf(out, "ABCDEFGH.MA"), "ABCDEFGH.MA");
    EXPECT_NE(ShortOf(out, "ABCDEFGH.Mag"), "ABCDEFGH.MAG");
    EXPECT_NE(ShortOf(out, "ABCDEFGH.mAg"), "ABCDEFGH.MAG");
  }
}

TEST(PlainShortNameTest, OnlyANameThatIsItsOwn83FormHasOne) {
  const struct {
    const char* host;
    const char* plain;
  } cases[] = {
      {"abcdefgh.mag", "ABCDEFGH.MAG"},  // the longest base and extension
      {"Tama", "TAMA"},
      {"a.b", "A.B"},
      {"abcdefghi.mag", ""},  // a base of nine bytes
      {"abc.mags", ""},       // an extension of four
      {"abc.", ""},           // a dot with nothing after it
      {"a.b.c", ""},
      {".mag", ""},
      {"a b.mag", ""},
      {"a+b.mag", ""},
      {"", ""},
      {"\xe7\x8c\xab.mag", "\x94\x4c.MAG"},  // Japanese: its Shift-JIS bytes
      {"\xe7\x8c\xab\xe7\x8c\xab\xe7\x8c\xab\xe7\x8c\xab.mag",
       "\x94\x4c\x94\x4c\x94\x4c\x94\x4c.MAG"},
  };
  for (const auto& c : cases) EXPECT_EQ(PlainShortName(c.host), c.plain) << c.host;
}

TEST(AssignShortNamesTest, MangledNameNeverTakesAPlainOne) {
  // Find what "a long name" mangles to, then make a plain entry of that name.
  std::string mangled = AssignShortNames({{"a long name", "", false}})[0].short_name;
  std::vector<HostEntry> out = AssignShortNames({{"a long name", "", false}, {mangled, "", false}});
  EXPECT_EQ(ShortOf(out, mangled), mangled);
  EXPECT_NE(ShortOf(out, "a long name"), mangled);
  EXPECT_TRUE(IsValidDosName(ShortOf(out, "a long name")));
}

// More long names of one prefix and extension than three hash digits can
// tell apart (36^3 = 46,656), as a camera or a scanner makes them: every
// entry still gets a name of its own, the last ones with a shorter prefix
// and one more digit.
TEST(AssignShortNamesTest, AFullFormGoesOnWithOneMoreDigit) {
  std::vector<HostEntry> in;
  constexpr int kCount = 46656 + 300;
  for (int k = 0; k < kCount; ++k)
    in.push_back({"IMG1" + std::to_string(100000 + k) + ".MAG", "", false});
  std::vector<HostEntry> out = AssignShortNames(in);
  ASSERT_EQ(out.size(), in.size());
  size_t three = 0, four = 0;
  for (size_t i = 0; i < out.size(); ++i) {
    const std::string& s = out[i].short_name;
    if (i > 0) {
      EXPECT_LT(out[i - 1].short_name, s);  // distinct
    }
    ASSERT_TRUE(IsValidDosName(s)) << s;
    if (s.substr(0, 5) == "IMG1~") ++three;
    if (s.substr(0, 4) == "IMG~") ++four;
  }
  EXPECT_EQ(three, 46656u);
  EXPECT_EQ(four, 300u);
}

// The short names a directory of these entries shows. Collections filed
// earlier and the user's own notes hold these names: a change of the
// storage or the speed of the cache must give the very same ones.
TEST(AssignShortNamesTest, GivesTheNamesCollectionsAlreadyHold) {
  struct Case {
    const char* host;
    const char* short_name;
  };
  const Case cases[] = {
      {"a.b.c.d", "ABC~KDH.D"},
      {"ab~1.txt", "AB~1.TXT"},
      {"a+b.mag", "AB~1VC.MAG"},
      {"A Portrait.jpeg", "APOR~T5T.JPE"},
      {"CAT.MAG", "CAT.MAG"},
      {"cat.mag", "CAT~23U.MAG"},
      {"Cat.Mag", "CAT~VFU.MAG"},
      {"I000001.MAG", "I000001.MAG"},
      {"IMG_0001.JPG", "IMG_0001.JPG"},
      {"IMG_0002.JPG", "IMG_0002.JPG"},
      {"LONGFILENAME.TEXT", "LONG~P7B.TEX"},
      {"longfilename.text", "LONG~U8N.TEX"},
      {"name.", "NAME~KWO"},
      {"photo 2024-01-01.jpeg", "PHOT~327.JPE"},
      {".profile", "PROF~W6A"},
      {"readme.txt", "README.TXT"},
      {"Tama", "TAMA"},
      {"two.dots.mag", "TWOD~2NO.MAG"},
      {"\xC3\xA9t\xC3\xA9.gif", "T~H9V.GIF"},
      {"verylongname", "VERY~XV0"},
      {"with space", "WITH~5AF"},
      {"X", "X"},
      {"x[1].mag", "X1~BCN.MAG"},
      {"x", "X~KJR"},
      {"...", "_~049"},
      {"\xFF\xFE.bin", "_~N5Z.BIN"},
      {"\xE7\x8C\xAB.mag", "\x94L.MAG"},
      // 猫の写真です.jpeg
      {"\xE7\x8C\xAB\xE3\x81\xAE\xE5\x86\x99\xE7\x9C\x9F\xE3\x81\xA7\xE3\x81\x99.jpeg",
       "\x94L\x82\xCC~Q6J.JPE"},
  };
  std::vector<HostEntry> in;
  for (const Case& c : cases) in.push_back({c.host, "", false});
  const std::vector<HostEntry> out = AssignShortNames(in);
  for (const Case& c : cases) EXPECT_EQ(ShortOf(out, c.host), c.short_name) << c.host;

  // Past the 36^3 names of one form: which entries keep three digits and
  // what the others show is as fixed as the rest.
  const std::pair<int, const char*> wide[] = {
      {0, "IMG1~Z1R.MAG"},     {1, "IMG1~JFG.MAG"},     {2, "IMG1~4RT.MAG"},
      {777, "IMG1~86W.MAG"},   {46655, "IMG1~8C7.MAG"}, {46656, "IMG~A928.MAG"},
      {46700, "IMG~XSA4.MAG"}, {46955, "IMG~7QWK.MAG"},
  };
  std::vector<HostEntry> many;
  for (int k = 0; k < 46656 + 300; ++k)
    many.push_back({"IMG1" + std::to_string(100000 + k) + ".MAG", "", false});
  const std::vector<HostEntry> named = AssignShortNames(many);
  for (const auto& [k, short_name] : wide) {
    const std::string host = "IMG1" + std::to_string(100000 + k) + ".MAG";
    EXPECT_EQ(ShortOf(named, host), short_name) << host;
  }
}

constexpr int64_t kMs = 1000 * 1000;
constexpr int64_t kSecond = 1000 * kMs;
// Long enough for any test to finish within it.
constexpr int64_t kHour = 3600 * kSecond;

// A clock that stands still until the test moves it on.
class TestClock : public DirCacheClock {
 public:
  int64_t MonotonicNs() override { return monotonic_ns; }
  int64_t RealNs() override { return real_ns; }
  int64_t FileTimeTickNs() override { return 4 * kMs; }
  void Advance(int64_t ns) {
    monotonic_ns += ns;
    real_ns += ns;
  }
  int64_t monotonic_ns = kHour;
  int64_t real_ns = 0;
};

int64_t MtimeNs(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return -1;
  return int64_t{st.st_mtim.tv_sec} * kSecond + st.st_mtim.tv_nsec;
}

// The real time of the test's clock stands at the moment the directory was
// made: a listing read now is racy, however long the machine takes to run
// the test; after Age it is not.
class DirCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/pixo-cache-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    clock_.real_ns = MtimeNs(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Touch(const std::string& name) { std::ofstream(dir_ + "/" + name) << "x"; }
  // Touches name as a program of the same clock tick would: the
  // directory keeps its time.
  void TouchInTheSameTick(const std::string& name) {
    struct stat before;
    ASSERT_EQ(stat(dir_.c_str(), &before), 0);
    Touch(name);
    timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(utimensat(AT_FDCWD, dir_.c_str(), times, 0), 0);
  }
  // Makes the directory afresh: its time is the clock's real time or later.
  void Remake() {
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directory(dir_);
  }
  // Moves the directory's modification time a minute back, as for a
  // directory that has not changed lately.
  void Age() {
    timespec times[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
    utimensat(AT_FDCWD, dir_.c_str(), times, 0);
  }
  TestClock clock_;
  std::string dir_;
};

TEST_F(DirCacheTest, ListingIsReadOnceWhileTheDirectoryStaysTheSame) {
  Touch("a.txt");
  Age();
  DirCache cache(clock_);
  for (int i = 0; i < 5; ++i) EXPECT_TRUE(cache.FindShort(dir_, "A.TXT"));
  EXPECT_FALSE(cache.FindShort(dir_, "B.TXT"));
  EXPECT_EQ(cache.Reads(), 1);
}

TEST_F(DirCacheTest, ChangesOfTheDirectoryAreSeen) {
  // Right after the directory was made: a change in the same clock tick
  // is seen once the racy listing is no longer trusted.
  DirCache cache(clock_, 0);
  EXPECT_FALSE(cache.FindShort(dir_, "NEW.TXT"));
  Touch("new.txt");  // changes the directory's modification time
  clock_.Advance(kSecond);
  ASSERT_TRUE(cache.FindShort(dir_, "NEW.TXT"));
  EXPECT_EQ(cache.FindShort(dir_, "NEW.TXT")->host, "new.txt");
  EXPECT_EQ(cache.FindHost(dir_, "new.txt")->short_name, "NEW.TXT");
  Age();
  clock_.Advance(kSecond);
  cache.FindShort(dir_, "NEW.TXT");
  int reads = cache.Reads();
  cache.FindShort(dir_, "NEW.TXT");
  EXPECT_EQ(cache.Reads(), reads);
  cache.Changed(dir_);
  cache.FindShort(dir_, "NEW.TXT");
  EXPECT_EQ(cache.Reads(), reads + 1);
}

TEST_F(DirCacheTest, WhatTheLayerAddsJoinsTheListingWithoutARead) {
  Touch("b.txt");
  Age();
  DirCache cache(clock_, kHour, /*verify_ns=*/0);
  EXPECT_FALSE(cache.FindShort(dir_, "NEW.TXT"));
  Touch("NEW.TXT");
  cache.Added(dir_, "NEW.TXT", false);
  ASSERT_TRUE(cache.FindShort(dir_, "NEW.TXT"));
  EXPECT_EQ(cache.FindShort(dir_, "NEW.TXT")->host, "NEW.TXT");
  ASSERT_TRUE(cache.FindHost(dir_, "NEW.TXT"));
  EXPECT_EQ(cache.FindHost(dir_, "NEW.TXT")->short_name, "NEW.TXT");
  std::filesystem::create_directory(dir_ + "/A");
  cache.Added(dir_, "A", true);
  EXPECT_EQ(cache.Reads(), 1);
  // The whole listing comes in short-name order, additions merged in.
  std::vector<std::string> names;
  for (HostEntryRef e : cache.Entries(dir_)) names.emplace_back(e.short_name);
  EXPECT_EQ(names, (std::vector<std::string>{"A", "B.TXT", "NEW.TXT"}));
  EXPECT_TRUE(cache.FindShort(dir_, "A")->is_dir);
  EXPECT_EQ(cache.FindHost(dir_, "b.txt")->short_name, "B.TXT");
  EXPECT_EQ(cache.Reads(), 1);
  // A change from outside is still seen.
  Touch("c.txt");
  Age();
  EXPECT_TRUE(cache.FindShort(dir_, "C.TXT"));
  EXPECT_EQ(cache.Reads(), 2);
}

TEST_F(DirCacheTest, TheNextLookAfterAnAdditionTakesTheDirectorysNewTimeAsIt) {
  // The layer's cache: a search looks at the directory. After an addition
  // the directory's new time is the layer's own change; a directory put
  // in its place, or a later outside change, is another matter.
  for (bool replaced : {false, true}) {
    SCOPED_TRACE(replaced ? "another directory under the name" : "the same directory");
    Remake();
    Touch("old.txt");
    Age();
    DirCache cache(clock_, DirCache::kUntilChanged, DirCache::kUntilChanged);
    cache.Entries(dir_);
    Touch("NEW.TXT");
    cache.Added(dir_, "NEW.TXT", false);
    if (replaced) {
      ASSERT_EQ(rename(dir_.c_str(), (dir_ + ".old").c_str()), 0);
      std::filesystem::create_directory(dir_);
      Touch("other.txt");
    }
    const int reads = cache.Reads();
    cache.Verify(dir_);
    EXPECT_EQ(cache.FindShort(dir_, "NEW.TXT").has_value(), !replaced);
    EXPECT_EQ(cache.FindShort(dir_, "OTHER.TXT").has_value(), replaced);
    EXPECT_EQ(cache.Reads(), reads + (replaced ? 1 : 0));
    std::filesystem::remove_all(dir_ + ".old");
  }
  // Taken once: the next change of the time is not the layer's.
  Remake();
  Age();
  DirCache cache(clock_, DirCache::kUntilChanged, DirCache::kUntilChanged);
  cache.Entries(dir_);
  Touch("A.TXT");
  cache.Added(dir_, "A.TXT", false);
  cache.Verify(dir_);
  Touch("outside.txt");
  timespec later[2] = {{time(nullptr) + 5, 0}, {time(nullptr) + 5, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir_.c_str(), later, 0), 0);
  cache.Verify(dir_);
  EXPECT_TRUE(cache.FindShort(dir_, "OUTSIDE.TXT"));
}

// What "long name.text" shows as, alone in its directory.
std::string LongNameShort() {
  return AssignShortNames({{"long name.text", "", false}})[0].short_name;
}

TEST_F(DirCacheTest, AnAdditionJoinsTheListingUnderTheNameAReadWouldGiveIt) {
  struct Case {
    std::vector<std::string> present;  // before the listing is read
    std::string added;
    bool read_again;  // a first read would give another entry another name
  };
  const Case cases[] = {
      {{"a.txt"}, "NEW.TXT", false},
      // CAT.TXT sorts first of the twins: a first read gives it CAT.TXT,
      // which cat.txt keeps for the run.
      {{"cat.txt"}, "CAT.TXT", true},
      // cat.txt comes after the plain holder: a mangled name of its own.
      {{"CAT.TXT"}, "cat.txt", false},
      {{"a.txt", "b long name.text"}, "long name.text", false},
      // A plain name that a mangled one shows: the mangled one keeps it.
      {{"long name.text"}, LongNameShort(), true},
      // The other way round: the mangled name steps over the plain one.
      {{LongNameShort()}, "long name.text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    Remake();
    std::vector<HostEntry> all;
    for (const std::string& name : c.present) {
      Touch(name);
      all.push_back({name, "", false});
    }
    const std::vector<HostEntry> before = AssignShortNames(all);
    all.push_back({c.added, "", false});
    const std::vector<HostEntry> truth = AssignShortNames(all);
    DirCache cache(clock_, kHour);
    cache.Entries(dir_);
    std::string foreseen = cache.NameIfAdded(dir_, c.added);
    EXPECT_EQ(foreseen.empty(), c.read_again) << foreseen;
    if (!c.read_again) {
      EXPECT_EQ(foreseen, ShortOf(truth, c.added));
    }
    Touch(c.added);
    cache.Added(dir_, c.added, false);
    int reads = cache.Reads();
    const DirListing& listed = cache.Entries(dir_);
    EXPECT_EQ(cache.Reads(), reads + (c.read_again ? 1 : 0));
    ASSERT_EQ(listed.Size(), truth.size());
    // What was there keeps its name; the addition shows what a first read
    // gives it where that takes no name from another.
    for (const HostEntry& e : before) {
      ASSERT_TRUE(listed.FindHost(e.host));
      EXPECT_EQ(listed.FindHost(e.host)->short_name, e.short_name);
    }
    ASSERT_TRUE(listed.FindHost(c.added));
    const std::string shown(listed.FindHost(c.added)->short_name);
    EXPECT_EQ(listed.FindShort(shown)->host, c.added);
    if (!c.read_again) {
      EXPECT_EQ(shown, ShortOf(truth, c.added));
    }
    EXPECT_EQ(listed.AsFirstRead(), !c.read_again);
  }
}

TEST_F(DirCacheTest, NoNameIsForeseenForAnEntryThatIsThere) {
  Touch("a.txt");
  DirCache cache(clock_, kHour);
  EXPECT_EQ(cache.NameIfAdded(dir_, "a.txt"), "");
  EXPECT_EQ(cache.NameIfAdded(dir_, "b.txt"), "B.TXT");
  EXPECT_EQ(cache.NameIfAdded(dir_ + "/missing", "b.txt"), "");
}

TEST_F(DirCacheTest, ARacyListingIsTrustedUntilTheLayerRunsAProgram) {
  DirCache cache(clock_, kHour, /*verify_ns=*/0);
  EXPECT_FALSE(cache.FindShort(dir_, "NEW.TXT"));
  // As a program the layer runs would, in the same clock tick.
  TouchInTheSameTick("new.txt");
  int reads = cache.Reads();
  cache.FindShort(dir_, "OTHER.TXT");
  EXPECT_EQ(cache.Reads(), reads);
  cache.Forget(clock_.real_ns);
  ASSERT_TRUE(cache.FindShort(dir_, "NEW.TXT"));
  EXPECT_EQ(cache.Reads(), reads + 1);

  // A listing read long after the last change keeps through a program run:
  // what the program changes moves the directory's time.
  Age();
  cache.FindShort(dir_, "NEW.TXT");
  reads = cache.Reads();
  cache.Forget(clock_.real_ns);
  EXPECT_TRUE(cache.FindShort(dir_, "NEW.TXT"));
  EXPECT_EQ(cache.Reads(), reads);
  Touch("later.txt");
  timespec older[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
  utimensat(AT_FDCWD, dir_.c_str(), older, 0);  // a time other than the listing's
  cache.Forget(clock_.real_ns);
  EXPECT_TRUE(cache.FindShort(dir_, "LATER.TXT"));
  EXPECT_EQ(cache.Reads(), reads + 1);
}

TEST_F(DirCacheTest, ARacyListingOlderThanTheProgramKeepsThroughItsRun) {
  DirCache cache(clock_, kHour, /*verify_ns=*/0);
  cache.Entries(dir_);  // racy: the directory was just made
  int reads = cache.Reads();
  cache.Forget(clock_.real_ns + kSecond);  // a program started a second after the last change
  cache.Entries(dir_);
  EXPECT_EQ(cache.Reads(), reads);
}

TEST_F(DirCacheTest, AListingTheLayerAddsToIsReadAgainOnceItsTrustIsOver) {
  // Read right after a change, so an outside change of the same tick may be
  // missing from it: the layer's own additions do not read it again while
  // it is trusted, and the first lookup after that does.
  for (bool trusted : {true, false}) {
    SCOPED_TRACE(trusted ? "within the time of trust" : "after it");
    Remake();
    DirCache cache(clock_, trusted ? kHour : 0);
    EXPECT_FALSE(cache.FindShort(dir_, "OUTSIDE.TXT"));
    Touch("outside.txt");  // may fall in the tick of the read
    for (const char* name : {"A.TXT", "B.TXT", "C.TXT"}) {
      Touch(name);
      cache.Added(dir_, name, false);
    }
    if (!trusted) clock_.Advance(kSecond);
    int reads = cache.Reads();
    ASSERT_TRUE(cache.FindShort(dir_, "C.TXT"));
    if (trusted) {
      EXPECT_EQ(cache.Reads(), reads);
    } else {
      EXPECT_EQ(cache.Reads(), reads + 1);
      ASSERT_TRUE(cache.FindShort(dir_, "OUTSIDE.TXT"));
      EXPECT_EQ(cache.FindShort(dir_, "OUTSIDE.TXT")->host, "outside.txt");
    }
  }
}

TEST_F(DirCacheTest, ASearchSeesWhatAnotherProgramChangedInAListingTrustedUntilChanged) {
  // The host layer's cache: trusted until the layer changes it, no clock.
  DirCache cache(clock_, DirCache::kUntilChanged, DirCache::kUntilChanged);
  Touch("old.txt");
  Age();
  ASSERT_TRUE(cache.FindShort(dir_, "OLD.TXT"));
  // Another program's change moves the directory's time: the lookups
  // alone do not see it, a search's verification does.
  Touch("new.txt");
  timespec later[2] = {{time(nullptr) - 30, 0}, {time(nullptr) - 30, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, dir_.c_str(), later, 0), 0);
  EXPECT_FALSE(cache.FindShort(dir_, "NEW.TXT"));
  int reads = cache.Reads();
  cache.Verify(dir_);
  EXPECT_TRUE(cache.FindShort(dir_, "NEW.TXT"));
  EXPECT_EQ(cache.Reads(), reads + 1);
  // Unchanged, it is not read again.
  cache.Verify(dir_);
  EXPECT_TRUE(cache.FindShort(dir_, "OLD.TXT"));
  EXPECT_EQ(cache.Reads(), reads + 1);
}

TEST_F(DirCacheTest, ASearchReadsARacyListingAgainOnceASecondHasPassed) {
  // Read in the tick of the directory's last change: a change of that
  // tick would not move its time.
  DirCache cache(clock_, DirCache::kUntilChanged, DirCache::kUntilChanged);
  cache.Entries(dir_);
  TouchInTheSameTick("same.txt");
  int reads = cache.Reads();
  cache.Verify(dir_);  // still within its trust
  EXPECT_FALSE(cache.FindShort(dir_, "SAME.TXT"));
  EXPECT_EQ(cache.Reads(), reads);
  clock_.Advance(DirCache::kRacyTrustNs);
  cache.Verify(dir_);
  EXPECT_TRUE(cache.FindShort(dir_, "SAME.TXT"));
  EXPECT_EQ(cache.Reads(), reads + 1);
}

// Whatever the layer removes, the listing loses that entry alone, read
// again or not: every other entry keeps the name it showed.
TEST_F(DirCacheTest, WhatTheLayerRemovesLeavesEveryOtherNameAsItWas) {
  struct Case {
    std::vector<const char*> present;
    const char* removed;
    bool as_first_read;  // the others' names may be those of a first read
  };
  const Case cases[] = {
      {{"a.txt", "B.TXT", "c.txt"}, "B.TXT", true},
      // cat.txt showed a mangled name while CAT.TXT held the plain one.
      {{"CAT.TXT", "cat.txt"}, "CAT.TXT", false},
      // A mangled name: the others' names may depend on it.
      {{"a.txt", "long name.text"}, "long name.text", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.removed);
    for (bool read_again : {false, true}) {
      Remake();
      std::vector<HostEntry> all;
      for (const char* name : c.present) {
        Touch(name);
        all.push_back({name, "", false});
      }
      Age();
      DirCache cache(clock_, kHour, /*verify_ns=*/0);
      cache.Entries(dir_);
      int reads = cache.Reads();
      std::filesystem::remove(dir_ + "/" + c.removed);
      cache.Removed(dir_, c.removed);
      if (read_again) cache.Changed(dir_);
      const DirListing& listed = cache.Entries(dir_);
      EXPECT_EQ(cache.Reads(), reads + (read_again ? 1 : 0));
      EXPECT_EQ(listed.Size(), c.present.size() - 1);
      EXPECT_FALSE(listed.FindHost(c.removed));
      for (const HostEntry& e : AssignShortNames(all)) {
        if (e.host == c.removed) continue;
        ASSERT_TRUE(listed.FindHost(e.host)) << e.host;
        EXPECT_EQ(listed.FindHost(e.host)->short_name, e.short_name);
      }
      // Read again, it says what it is; otherwise it says what it may be.
      std::vector<HostEntry> rest;
      for (const HostEntry& e : all) {
        if (e.host != c.removed) rest.push_back(e);
      }
      bool as_first = true;
      for (const HostEntry& e : AssignShortNames(rest)) {
        as_first = as_first && listed.FindHost(e.host)->short_name == e.short_name;
      }
      EXPECT_EQ(listed.AsFirstRead(), read_again ? as_first : c.as_first_read);
    }
  }
}

TEST_F(DirCacheTest, AShortNameStaysItsEntrysForTheRun) {
  // The logic lists a directory, then files and erases its entries one by
  // one: a twin that a first read would now give the plain name is still
  // found, and searched, by the name it was listed under, also after the
  // directory is read again and after the cache has dropped its listing
  // for room. Another program's CAT.TXT takes no name either.
  Touch("CAT.TXT");
  Touch("cat.txt");
  Touch("long name.text");
  DirCache cache(clock_, kHour, /*verify_ns=*/0);
  const std::string twin(cache.FindHost(dir_, "cat.txt")->short_name);
  ASSERT_NE(twin, "CAT.TXT");
  std::filesystem::remove(dir_ + "/CAT.TXT");
  cache.Removed(dir_, "CAT.TXT");
  auto names = [&] {
    std::vector<std::string> shown;
    for (HostEntryRef e : cache.Entries(dir_)) shown.emplace_back(e.short_name);
    return shown;
  };
  const std::vector<std::string> listed = {twin, LongNameShort()};
  EXPECT_EQ(names(), listed);
  EXPECT_FALSE(cache.FindShort(dir_, "CAT.TXT"));
  cache.Changed(dir_);
  EXPECT_EQ(names(), listed);
  for (int k = 0; k < 300; ++k) cache.Entries(dir_ + "/d" + std::to_string(k));
  bool is_listed = false;
  ASSERT_TRUE(cache.FindShortIfListed(dir_, twin, &is_listed));
  EXPECT_TRUE(is_listed);
  EXPECT_EQ(names(), listed);
  // Once the entry is gone, so is the name.
  std::filesystem::remove(dir_ + "/cat.txt");
  cache.Removed(dir_, "cat.txt");
  EXPECT_FALSE(cache.FindShort(dir_, twin));
  // cat.txt, listed alone, shows CAT.TXT; a CAT.TXT that another program
  // saves takes a name of its own, though a new run gives it the plain one.
  Touch("cat.txt");
  cache.Changed(dir_);
  EXPECT_EQ(cache.FindShort(dir_, "CAT.TXT")->host, "cat.txt");
  Touch("CAT.TXT");
  cache.Changed(dir_);
  EXPECT_EQ(cache.FindShort(dir_, "CAT.TXT")->host, "cat.txt");
  ASSERT_TRUE(cache.FindHost(dir_, "CAT.TXT"));
  const std::string other(cache.FindHost(dir_, "CAT.TXT")->short_name);
  EXPECT_NE(other, "CAT.TXT");
  EXPECT_EQ(cache.FindShort(dir_, other)->host, "CAT.TXT");
  DirCache next_run(clock_, kHour);
  EXPECT_EQ(next_run.FindHost(dir_, "CAT.TXT")->short_name, "CAT.TXT");
}

// A large directory that the layer fills and empties while it is listed:
// every lookup answers as a fresh read of the directory would, and the
// additions and removals that move no other name read nothing again.
TEST_F(DirCacheTest, ALargeListingAnswersAsAReadAfterAdditionsAndRemovals) {
  auto host_of = [](const char* stem, int k, const char* ext) {
    return stem + std::to_string(10000 + k) + ext;
  };
  // Upper-case 8.3 names, lower-case ones, long ones that mangle, and
  // case twins of entries that stay (they show mangled names).
  for (int k = 0; k < 1500; ++k) {
    Touch(host_of("F", k, ".MAG"));
    if (k % 3 == 0) Touch(host_of("l", k, ".mag"));
    if (k % 5 == 0) Touch(host_of("a long name ", k, ".jpeg"));
    if (k % 50 == 1) Touch(host_of("f", k, ".mag"));
  }
  Age();
  DirCache cache(clock_, kHour, /*verify_ns=*/0);
  ASSERT_TRUE(cache.FindShort(dir_, "F10000.MAG"));
  for (int k = 0; k < 1500; ++k) {
    if (k % 2 == 0) {
      const std::string gone = host_of("F", k, ".MAG");
      std::filesystem::remove(dir_ + "/" + gone);
      cache.Removed(dir_, gone);
    }
    for (const std::string& added : {host_of("G", k, ".MAG"), host_of("n", k, ".pi")}) {
      Touch(added);
      cache.Added(dir_, added, false);
    }
    if (k % 10 == 5) {  // an addition, kept apart or merged in by now
      const std::string gone = host_of("G", k - 5, ".MAG");
      std::filesystem::remove(dir_ + "/" + gone);
      cache.Removed(dir_, gone);
    }
    // Looked up between the changes: the additions kept apart answer too.
    if (k % 100 == 0) {
      EXPECT_EQ(cache.FindHost(dir_, host_of("n", k, ".pi"))->short_name,
                "N" + std::to_string(10000 + k) + ".PI");
      EXPECT_FALSE(cache.FindHost(dir_, host_of("F", k, ".MAG")));
    }
  }
  EXPECT_EQ(cache.Reads(), 1);

  DirCache fresh(clock_);
  const DirListing& truth = fresh.Entries(dir_);
  ASSERT_EQ(truth.Size(), 750u + 500u + 300u + 30u + 3000u - 150u);
  const DirListing& listed = cache.Entries(dir_);
  ASSERT_EQ(listed.Size(), truth.Size());
  std::vector<std::pair<std::string, std::string>> want, got;
  for (HostEntryRef e : truth) want.emplace_back(e.host, e.short_name);
  for (HostEntryRef e : listed) got.emplace_back(e.host, e.short_name);
  EXPECT_EQ(got, want);
  for (HostEntryRef want : fresh.Entries(dir_)) {
    ASSERT_TRUE(cache.FindShort(dir_, want.short_name)) << want.short_name;
    EXPECT_EQ(cache.FindShort(dir_, want.short_name)->host, want.host);
    ASSERT_TRUE(cache.FindHost(dir_, want.host)) << want.host;
    EXPECT_EQ(cache.FindHost(dir_, want.host)->short_name, want.short_name);
  }
  EXPECT_FALSE(cache.FindShort(dir_, "F10000.MAG"));
  EXPECT_TRUE(cache.FindShort(dir_, "F10001.MAG"));
  EXPECT_EQ(cache.Reads(), 1);
}

TEST(DirListingTest, ShortNamesOfEveryLengthAreFoundAndOrderedByTheirBytes) {
  // Names that are prefixes of one another, of every length up to 12,
  // a half-width katakana one (bytes from 0xB1), and a case twin that
  // loses its plain name and shows a mangled one.
  const std::vector<std::string> hosts = {"A",
                                          "AB",
                                          "A.B",
                                          "AB.C",
                                          "ABCDEFGH",
                                          "ABCDEFG",
                                          "ABCDEFGH.T",
                                          "ABCDEFGH.TXT",
                                          "ABCDEFGH.TX",
                                          "B",
                                          "\xEF\xBD\xB1",
                                          "Z.Z",
                                          "abcdefgh.txt",
                                          "ABCDEFGH.TY"};
  DirListing listing;
  for (const std::string& h : hosts) listing.Read(h, false);
  listing.Seal();
  std::vector<std::string> order;
  for (HostEntryRef e : listing) order.emplace_back(e.short_name);
  ASSERT_EQ(order.size(), hosts.size());
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end(), NameLess))
      << ::testing::PrintToString(order);
  for (size_t k = 0; k < order.size(); ++k) {
    std::optional<HostEntryRef> e = listing.FindShort(order[k]);
    ASSERT_TRUE(e) << order[k];
    EXPECT_EQ(e->short_name, order[k]);
    DirListing::Iterator next = listing.After(order[k]);
    if (k + 1 < order.size()) {
      ASSERT_TRUE(next != listing.end()) << order[k];
      EXPECT_EQ((*next).short_name, order[k + 1]);
    } else {
      EXPECT_FALSE(next != listing.end());
    }
  }
  EXPECT_EQ(listing.FindShort("\xB1")->host, "\xEF\xBD\xB1");
  // The twin shows a mangled name, which finds it as any other name does.
  EXPECT_EQ(listing.FindShort("ABCDEFGH.TXT")->host, "ABCDEFGH.TXT");
  const auto twin = std::find_if(order.begin(), order.end(), [](const std::string& n) {
    return n.find('~') != std::string::npos;
  });
  ASSERT_NE(twin, order.end());
  EXPECT_EQ(listing.FindShort(*twin)->host, "abcdefgh.txt");
  for (const char* missing : {"", "AA", "ABC", "ABCDEFGH.", "ABCDEFGH.TXTX", "C"}) {
    EXPECT_FALSE(listing.FindShort(missing)) << missing;
  }
  // After a name that no entry shows: the first that sorts after it.
  EXPECT_EQ((*listing.After("ABC")).short_name, "ABCDEFG");
  EXPECT_EQ((*listing.After("")).short_name, order[0]);
}

}  // namespace
}  // namespace pixo
