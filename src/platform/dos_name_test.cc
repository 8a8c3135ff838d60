#include "platform/dos_name.h"

#include <gtest/gtest.h>

namespace pixo {
namespace {

TEST(NormalizeDosNameTest, CutsLongNamesAndRefusesInvalidOnes) {
  struct Row {
    const char* name;
    bool valid;
    const char* normal;
  };
  const Row rows[] = {
      {"CAT.MAG", true, "CAT.MAG"},
      {"Tama", true, "Tama"},  // case is kept
      {"LONGFILENAME.JPEG", true, "LONGFILE.JPE"},
      {"A.", true, "A"},
      {"$pixo$", true, "$pixo$"},
      {"\x82\xa0\x82\xa2\x82\xa4\x82\xa6\x82\xa8.MAG", true,
       "\x82\xa0\x82\xa2\x82\xa4\x82\xa6.MAG"},
      {"ABCDEFG\x82\xa0.MAG", true, "ABCDEFG.MAG"},  // never cut inside a character
      {"A.\x82\xa0\x82\xa2", true, "A.\x82\xa0"},
      {"\x95\x5C.MAG", true, "\x95\x5C.MAG"},  // the 0x5C is the second byte
      {"", false, ""},
      {".MAG", false, ""},
      {".", false, ""},
      {"..", false, ""},
      {"A.B.C", false, ""},
      {"A B", false, ""},
      {"A\x1f", false, ""},
      {"A*.MAG", false, ""},
      {"A?", false, ""},
      {"A\\B", false, ""},
      {"A|B", false, ""},
      {"A=B", false, ""},
      {"A[B]", false, ""},
      {"A;B", false, ""},
  };
  for (const Row& row : rows) {
    Text<12> out("junk");
    EXPECT_EQ(NormalizeDosName(row.name, &out), row.valid) << row.name;
    if (row.valid) {
      EXPECT_EQ(out, row.normal) << row.name;
    }
  }
}

TEST(NormalizeDosNameTest, ValidAsItStandsMeansNothingToCut) {
  EXPECT_TRUE(IsValidDosName("CAT.MAG"));
  EXPECT_TRUE(IsValidDosName("CAT."));
  EXPECT_FALSE(IsValidDosName("LONGFILENAME"));
  EXPECT_FALSE(IsValidDosName("CAT.JPEG"));
  EXPECT_FALSE(IsValidDosName("A B"));
}

TEST(DosWildcardMatchTest, MatchesNameAndExtensionApart) {
  struct Row {
    const char* pattern;
    const char* name;
    bool match;
  };
  const Row rows[] = {
      {"*.*", "CAT.MAG", true},
      {"*.*", "README", true},
      {"*.MAG", "CAT.MAG", true},
      {"*.MAG", "CAT.PI", false},
      {"*.mag", "CAT.MAG", true},
      {"*", "README", true},
      {"*", "CAT.MAG", false},
      {"C*.M*", "CAT.MAG", true},
      {"C*T.MAG", "CXY.MAG", true},  // `*` ends its part: the T is never looked at
      {"?AT.MAG", "CAT.MAG", true},
      {"CA?.MAG", "CA.MAG", true},  // `?` matches nothing at the end of a part
      {"C?T.MAG", "CT.MAG", false},
      {"CAT.M??", "CAT.M", true},
      {"CAT.MAG", "CAT.MAG", true},
      {"CAT.MAG", "CATS.MAG", false},
      {"CAT", "CAT.MAG", false},
      {"CAT.*", "CAT", true},
      {"????????.???", "ABCDEFGH.IJK", true},
      {"???.*", "ABCD", false},
      {"\x82\xa0*.*", "\x82\xa0\x82\xa2.MAG", true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DosWildcardMatch(row.pattern, row.name), row.match) << row.pattern << " " << row.name;
  }
}

TEST(DosWildcardMatchTest, SecondBytesOfCharactersMatchExactly) {
  // 0x83 0x41 and 0x83 0x61 are two different katakana; only ASCII letters
  // match without regard to case.
  EXPECT_FALSE(DosWildcardMatch("\x83\x61.MAG", "\x83\x41.MAG"));
  EXPECT_FALSE(DosWildcardMatch("\x83\x41.MAG", "\x83\x61.MAG"));
  EXPECT_TRUE(DosWildcardMatch("\x83\x61.MAG", "\x83\x61.mag"));
}

TEST(CutDosPatternTest, CutsBaseAndExtensionNeverInsideACharacter) {
  const struct {
    const char* pattern;
    const char* cut;
  } cases[] = {
      {"ABCDEFGHIJ.LZHX", "ABCDEFGH.LZH"},
      {"*.*", "*.*"},
      {"LONGNAME*", "LONGNAME"},
      {"A.", "A."},
      // The double-byte character at bytes 8 and 9 does not fit: it goes whole.
      {"ABCDEFG\x95\x5c.MAG", "ABCDEFG.MAG"},
      // The byte after a lead byte belongs to it, a dot too.
      {"\x95.X.MAGS", "\x95.X.MAG"},
  };
  for (const auto& c : cases) EXPECT_EQ(CutDosPattern(c.pattern), c.cut) << c.pattern;
}

TEST(DosMaskAdmitsTest, AdmitsHiddenSystemAndDirectoriesOnlyWhenAsked) {
  struct Row {
    uint16_t attr;
    bool files, dirs, all;  // masks 0x01, 0x10, 0x3F
  };
  const Row rows[] = {
      {0x20, true, true, true},   {0x00, true, true, true},   {0x21, true, true, true},
      {0x10, false, true, true},  {0x22, false, false, true}, {0x24, false, false, true},
      {0x12, false, false, true}, {0x08, false, false, true},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(DosMaskAdmits(0x01, row.attr), row.files) << row.attr;
    EXPECT_EQ(DosMaskAdmits(0x10, row.attr), row.dirs) << row.attr;
    EXPECT_EQ(DosMaskAdmits(0x3F, row.attr), row.all) << row.attr;
  }
  EXPECT_FALSE(DosMaskAdmits(0x16, 0x08));  // the volume label wants 0x08
  EXPECT_TRUE(DosMaskAdmits(0x12, 0x12));
}

TEST(DosUpperNameTest, UpperCasesAsciiOnly) {
  EXPECT_EQ(DosUpperName("cat.mag"), "CAT.MAG");
  EXPECT_EQ(DosUpperName("\x83\x61"
                         "a.pi"),
            "\x83\x61"
            "A.PI");
}

}  // namespace
}  // namespace pixo
