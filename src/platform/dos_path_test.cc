#include "platform/dos_path.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/memory_dos.h"

namespace pixo {
namespace {

TEST(SplitPathTest, SplitsIntoDirectoryNameAndExtension) {
  struct Row {
    std::string path;
    std::string dir, name, ext;
  };
  const Row rows[] = {
      {"A:\\NEW\\CAT.MAG", "A:\\NEW\\", "CAT", ".MAG"},
      {"D:CAT.MAG", "D:", "CAT", ".MAG"},
      {"CAT.MAG", "", "CAT", ".MAG"},
      {"C:\\TMP\\README", "C:\\TMP\\", "README", ""},
      {"C:\\A.B\\NOEXT", "C:\\A.B\\", "NOEXT", ""},  // a dot in the directory is no extension
      {"C:\\DIR\\", "C:\\DIR\\", "", ""},
      {"*.MAG", "", "*", ".MAG"},
      {"C:\\LONGFILENAME.JPEG", "C:\\", "LONGFILE", ".JPE"},
      // 0x95 0x5C is one character: its 0x5C is no separator.
      {"C:\\\x95\x5C"
       "A.MAG",
       "C:\\",
       "\x95\x5C"
       "A",
       ".MAG"},
      {"C:\\\x95\x5C\\B.PI", "C:\\\x95\x5C\\", "B", ".PI"},
      {"C:\\" + std::string(70, 'D') + "\\X.MAG", "C:\\" + std::string(64, 'D'), "X", ".MAG"},
  };
  for (const Row& row : rows) {
    PathParts parts = SplitPath(row.path);
    EXPECT_EQ(parts.dir, row.dir) << row.path;
    EXPECT_EQ(parts.name, row.name) << row.path;
    EXPECT_EQ(parts.ext, row.ext) << row.path;
  }
}

TEST(SplitSearchPatternTest, GivesTheDirectorySearchedAndTheNameSought) {
  struct Row {
    std::string pattern;
    bool drive;  // StartsWithDrive
    std::string dir, name;
  };
  const Row rows[] = {
      {"C:\\PICS\\*.MAG", true, "C:\\PICS\\", "*.MAG"},
      {"d:*.*", true, "d:.", "*.*"},
      {"C:", true, "C:.", ""},
      {"*.MAG", false, ".", "*.MAG"},
      {"", false, ".", ""},
      {"1:X", true, "1:.", "X"},  // a drive, if no valid one: the caller refuses it
      {"\x95\x5C*.MAG", false, ".", "\x95\x5C*.MAG"},  // 表: its 0x5C ends no directory
      {"\x81:X", false, ".", "\x81:X"},                // the colon is a second byte
  };
  for (const Row& row : rows) {
    EXPECT_EQ(StartsWithDrive(row.pattern), row.drive) << row.pattern;
    SearchParts parts = SplitSearchPattern(row.pattern);
    EXPECT_EQ(parts.dir, row.dir) << row.pattern;
    EXPECT_EQ(parts.name, row.name) << row.pattern;
  }
}

TEST(ExpandPathTest, GivesTheAbsoluteUpperCasePath) {
  MemoryDos dos;
  dos.SetCurrentDir("D:\\PICS\\NEW");
  dos.SetCurrentDir("C:\\PIXO");
  struct Row {
    const char* path;
    const char* full;
  };
  const Row rows[] = {
      {"cat.mag", "C:\\PIXO\\CAT.MAG"},
      {"sub\\cat.mag", "C:\\PIXO\\SUB\\CAT.MAG"},
      {"..\\cat.mag", "C:\\CAT.MAG"},
      {"..\\..\\..\\cat.mag", "C:\\CAT.MAG"},  // ".." stops at the root
      {".\\a\\.\\b", "C:\\PIXO\\A\\B"},
      {"\\x\\y", "C:\\X\\Y"},
      {"d:cat.mag", "D:\\PICS\\NEW\\CAT.MAG"},  // the current directory of D:
      {"D:..", "D:\\PICS"},
      {"d:\\a/b/c.pi", "D:\\A\\B\\C.PI"},  // a single-byte slash is a separator
      {"D:", "D:\\PICS\\NEW"},
      {"C:\\", "C:\\"},
      {"tmp\\", "C:\\PIXO\\TMP\\"},  // a trailing separator stays
      {"C:\\TMP\\..\\", "C:\\"},
      {"e:\\x", "E:\\X"},  // a drive that is not there still expands
      // Double-byte characters stay as they are, the ASCII around them is
      // upper-cased, and a 0x5C inside a character is no separator.
      {"\x82\x61"
       "a\\b",
       "C:\\PIXO\\\x82\x61"
       "A\\B"},
      {"\x95\x5C", "C:\\PIXO\\\x95\x5C"},
      {"\x95\x5C\\..\\x", "C:\\PIXO\\X"},
      {"\x95\x5C\\*.mag", "C:\\PIXO\\\x95\x5C\\*.MAG"},  // the separator after it stays
      {"d:\\\x95\x5C\\\x95\x5C\\a", "D:\\\x95\x5C\\\x95\x5C\\A"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ExpandPath(dos, row.path), row.full) << row.path;
  }
}

}  // namespace
}  // namespace pixo

namespace pixo {
namespace {

TEST(EndsWithSeparatorTest, OnlyASingleByteBackslashEndsAPath) {
  struct Case {
    const char* path;
    bool ends;
  };
  const Case cases[] = {
      {"", false},
      {"C:", false},
      {"C:\\", true},
      {"C:\\PICS", false},
      {"C:\\PICS\\", true},
      {"C:\\\x95\x5c", false},  // 表: its second byte is 0x5C
      {"C:\\\x95\x5c\\", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EndsWithSeparator(c.path), c.ends) << c.path;
}

}  // namespace
}  // namespace pixo
