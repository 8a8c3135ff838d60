#include "platform/host_names.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pixo
