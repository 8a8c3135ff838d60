#include "platform/host_names.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/overlay_dos.h"
#include "platform/temp_host_dos_test_maker.h"

namespace pixo {
namespace {

TEST(LocaleNameTest, TheFirstSetNameDecidesWhetherItIsInstalledOrNot) {
  struct Case {
    const char* lc_all;
    const char* lc_ctype;
    const char* lang;
    bool utf8;
  };
  const Case cases[] = {
      {nullptr, nullptr, "en_US.UTF-8", true},
      {nullptr, nullptr, "ja_JP.utf8", true},
      {nullptr, nullptr, "de_DE.UTF-8@euro", true},
      {nullptr, nullptr, "C.UTF-8", true},
      {nullptr, nullptr, "UTF-8", true},
      {"C", nullptr, "en_US.UTF-8", false},  // LC_ALL first
      {"", "ja_JP.UTF-8", "C", true},        // an empty value counts as unset
      {nullptr, "POSIX", "en_US.UTF-8", false},
      {nullptr, nullptr, "ja_JP.SJIS", false},
      {nullptr, nullptr, "ja_JP.eucJP", false},
      {nullptr, nullptr, nullptr, false},
      {nullptr, nullptr, "en_US.UTF-16", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LocaleNameIsUtf8(c.lc_all, c.lc_ctype, c.lang), c.utf8)
        << (c.lc_all ? c.lc_all : "-") << " " << (c.lc_ctype ? c.lc_ctype : "-") << " "
        << (c.lang ? c.lang : "-");
  }
}

// The names a search gives, in its order, or none.
std::vector<std::string> Found(Dos& dos, std::string_view pattern) {
  std::vector<std::string> names;
  DosSearchHit hit;
  for (int code = dos.FindFirst(pattern, kMaskFiles, &hit); code == kDosOk;
       code = dos.FindNext(&hit)) {
    names.emplace_back(hit.name.View());
  }
  return names;
}

// Case twins on the host: cat.mag shows a mangled name beside CAT.MAG.
// Once CAT.MAG is deleted, cat.mag keeps that name for the run, in the
// host layer and in the dry-run view over it: a search by its base name
// finds it, and CAT.MAG names nothing.
TEST(ShortNamesForTheRunTest, ATwinKeepsItsNameWhenTheOtherGoes) {
  for (bool dry : {false, true}) {
    SCOPED_TRACE(dry ? "dry run" : "host");
    TempHostDos host;
    host.tmp().Write("c/CAT.MAG", "upper");
    host.tmp().Write("c/cat.mag", "lower");
    host.tmp().Write("c/CAT.DOC", "doc");
    std::unique_ptr<OverlayDos> view;
    if (dry) view = std::make_unique<OverlayDos>(host.dos());
    Dos& dos = dry ? *view : host.dos();
    const std::vector<std::string> listed = Found(dos, "C:\\*.MAG");
    ASSERT_EQ(listed.size(), 2u);
    ASSERT_EQ(listed[0], "CAT.MAG");
    const std::string twin = listed[1];
    ASSERT_EQ(twin.rfind("CAT~", 0), 0u) << twin;
    ASSERT_EQ(dos.DeleteFile("C:\\CAT.MAG"), kDosOk);
    EXPECT_EQ(Found(dos, "C:\\*.MAG"), std::vector<std::string>{twin});
    EXPECT_EQ(Found(dos, "C:\\" + twin.substr(0, twin.find('.')) + ".*"),
              std::vector<std::string>{twin});
    uint16_t attr = 0;
    EXPECT_EQ(dos.GetAttr("C:\\CAT.MAG", &attr), kDosFileNotFound);
    DosHandle h = -1;
    ASSERT_EQ(dos.OpenRead("C:\\" + twin, &h), kDosOk);
    char bytes[8] = {};
    uint16_t done = 0;
    ASSERT_EQ(dos.Read(h, bytes, sizeof bytes, &done), kDosOk);
    EXPECT_EQ(std::string(bytes, done), "lower");
    EXPECT_EQ(dos.Close(h), kDosOk);
    EXPECT_EQ(Found(dos, "C:\\CAT.*"), std::vector<std::string>{"CAT.DOC"});
  }
}

}  // namespace
}  // namespace pixo
