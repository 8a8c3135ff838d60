/// The contract every implementation of Dos keeps, as one typed suite: the
/// same cases run on the in-memory DOS, on the host layer, and on whatever
/// implementation comes next, so that a unit test on one means the same as
/// a run on the other. docs/platform.md states the rules in words.
///
/// To hold an implementation to it, write a maker and instantiate the suite
/// in a test file of the binary:
///
///   struct MyDosMaker {
///     MyDosMaker();  // a fresh DOS as described below
///     Dos& dos();
///   };
///   INSTANTIATE_TYPED_TEST_SUITE_P(Mine, DosContractTest, MyDosMaker);
///
/// A maker's DOS has drive C: empty, current and at its root, reporting
/// kContractFreeBytes free, and drive D: empty and at its root; drive Q: is
/// not mapped. The cases set up everything else through the services
/// themselves, but for what no service makes: the maker's
/// `void MakeLinkedDir(std::string_view target, std::string_view link)`
/// makes the directory target (an absolute DOS path of C:) and, beside it,
/// a symbolic link link that leads to it; `void MakeLinkedFile(target,
/// link, bytes)` does the same for a file of those bytes.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace pixo {

inline constexpr int64_t kContractFreeBytes = 1048576;

// 2001-02-03 04:05:06, and a second date-time with odd fields.
inline constexpr uint32_t kContractTime =
    (21u << 25) | (2u << 21) | (3u << 16) | (4u << 11) | (5u << 5) | 3u;
inline constexpr uint32_t kContractOtherTime =
    (39u << 25) | (11u << 21) | (29u << 16) | (23u << 11) | (59u << 5) | 29u;

template <class Maker>
class DosContractTest : public testing::Test {
 protected:
  Dos& dos() { return maker_.dos(); }
  Maker& maker() { return maker_; }

  // A file with these bytes, made through Create, Write and Close.
  void MakeFile(std::string_view path, std::string_view bytes = "") {
    DosHandle h;
    ASSERT_EQ(dos().Create(path, &h), kDosOk) << path;
    uint16_t done = 0;
    if (!bytes.empty()) {
      ASSERT_EQ(dos().Write(h, bytes.data(), static_cast<uint16_t>(bytes.size()), &done), kDosOk);
    }
    ASSERT_EQ(done, bytes.size());
    ASSERT_EQ(dos().Close(h), kDosOk);
  }

  // The bytes of a file, or "(code N)" when it cannot be opened.
  std::string ReadAll(std::string_view path) {
    DosHandle h;
    int code = dos().OpenRead(path, &h);
    if (code != kDosOk) return "(code " + std::to_string(code) + ")";
    std::string bytes;
    char buffer[7];  // small, so that reads end short and go on
    uint16_t done;
    while (dos().Read(h, buffer, sizeof buffer, &done) == kDosOk && done > 0) {
      bytes.append(buffer, done);
    }
    EXPECT_EQ(dos().Close(h), kDosOk);
    return bytes;
  }

  // The names a search finds, sorted (the order of hits is no part of the
  // contract), or the code of a search that finds nothing.
  struct Found {
    int code = kDosOk;
    std::vector<std::string> names;
  };
  // names_only: the search for names (FindFirstName); with with_dir_bit,
  // each name is followed by "/" where its hit has the directory bit.
  Found Search(std::string_view pattern, uint8_t mask, bool names_only = false,
               bool with_dir_bit = false) {
    Found found;
    DosSearchHit hit;
    int code = names_only ? dos().FindFirstName(pattern, mask, &hit)
                          : dos().FindFirst(pattern, mask, &hit);
    if (code != kDosOk) {
      found.code = code;
      return found;
    }
    while (code == kDosOk) {
      found.names.push_back(std::string(hit.name.View()) +
                            (with_dir_bit && (hit.attr & kAttrDirectory) ? "/" : ""));
      code = dos().FindNext(&hit);
    }
    EXPECT_EQ(code, kDosNoMoreFiles);
    std::sort(found.names.begin(), found.names.end());
    return found;
  }

  // The one hit of a search for a single entry.
  DosSearchHit HitOf(std::string_view path, uint8_t mask = kMaskEverything) {
    DosSearchHit hit;
    EXPECT_EQ(dos().FindFirst(path, mask, &hit), kDosOk) << path;
    DosSearchHit more;
    EXPECT_EQ(dos().FindNext(&more), kDosNoMoreFiles) << path;
    return hit;
  }

  // The date-time a handle reports.
  uint32_t TimeOf(DosHandle h) {
    uint32_t date_time = 0;
    EXPECT_EQ(dos().GetFileTime(h, &date_time), kDosOk);
    return date_time;
  }

  // The date-time a handle opened now reports.
  uint32_t TimeOfNewHandle(std::string_view path) {
    DosHandle h;
    int code = dos().OpenRead(path, &h);
    EXPECT_EQ(code, kDosOk) << path;
    if (code != kDosOk) return 0;
    uint32_t date_time = TimeOf(h);
    EXPECT_EQ(dos().Close(h), kDosOk);
    return date_time;
  }

  uint16_t AttrOf(std::string_view path) {
    uint16_t attr = 0xFFFF;
    EXPECT_EQ(dos().GetAttr(path, &attr), kDosOk) << path;
    return attr;
  }

  std::string CurrentDir(uint8_t drive = 0) {
    Text255 path;
    EXPECT_EQ(dos().GetCurrentDir(drive, &path), kDosOk);
    return std::string(path.View());
  }

  int64_t FreeBytes(uint8_t drive) {
    DosDiskFree f = dos().DiskFree(drive);
    if (f.sectors_per_cluster == 0xFFFF) return -1;
    return int64_t{f.sectors_per_cluster} * f.free_clusters * f.bytes_per_sector;
  }

 private:
  Maker maker_;
};

TYPED_TEST_SUITE_P(DosContractTest);

// --- Directory search ------------------------------------------------------

// Every mask over one directory of each kind of entry: read-only and archive
// files are always found, hidden, system and directory entries only when the
// mask asks for them.
TYPED_TEST_P(DosContractTest, EachMaskFindsItsEntries) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\S"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\S\\SUB"), kDosOk);
  const struct {
    const char* name;
    uint16_t attr;
  } files[] = {{"A.MAG", kAttrArchive},
               {"PLAIN.MAG", 0},
               {"RO.MAG", kAttrReadOnly | kAttrArchive},
               {"HID.MAG", kAttrHidden | kAttrArchive},
               {"SYS.MAG", kAttrSystem | kAttrArchive}};
  for (const auto& f : files) {
    std::string path = std::string("C:\\S\\") + f.name;
    this->MakeFile(path, "x");
    ASSERT_EQ(d.SetAttr(path, f.attr), kDosOk) << path;
  }
  using Names = std::vector<std::string>;
  const struct {
    uint8_t mask;
    Names names;
  } cases[] = {
      {kMaskFiles, {"A.MAG", "PLAIN.MAG", "RO.MAG"}},
      {kMaskDirectories, {"A.MAG", "PLAIN.MAG", "RO.MAG", "SUB"}},
      {kAttrHidden, {"A.MAG", "HID.MAG", "PLAIN.MAG", "RO.MAG"}},
      {kAttrSystem, {"A.MAG", "PLAIN.MAG", "RO.MAG", "SYS.MAG"}},
      {kMaskEverything, {"A.MAG", "HID.MAG", "PLAIN.MAG", "RO.MAG", "SUB", "SYS.MAG"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(this->Search("C:\\S\\*.*", c.mask).names, c.names) << "mask " << int{c.mask};
  }
}

TYPED_TEST_P(DosContractTest, PatternsMatchAsDosMatchesThem) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\P"), kDosOk);
  for (const char* name : {"CAT.MAG", "COW.PI", "C.MAG", "DOG.MAG", "README", "ABCDEFGH.LZH"}) {
    this->MakeFile(std::string("C:\\P\\") + name);
  }
  using Names = std::vector<std::string>;
  const struct {
    const char* pattern;
    Names names;
  } cases[] = {
      {"C:\\P\\*.*", {"ABCDEFGH.LZH", "C.MAG", "CAT.MAG", "COW.PI", "DOG.MAG", "README"}},
      {"C:\\P\\*.MAG", {"C.MAG", "CAT.MAG", "DOG.MAG"}},
      {"C:\\P\\C*.*", {"C.MAG", "CAT.MAG", "COW.PI"}},
      {"C:\\P\\?.MAG", {"C.MAG"}},
      {"C:\\P\\C??.*", {"C.MAG", "CAT.MAG", "COW.PI"}},
      {"C:\\P\\*", {"README"}},                          // no extension
      {"C:\\P\\*.M*", {"C.MAG", "CAT.MAG", "DOG.MAG"}},  // a wildcard in the extension
      {"C:\\P\\READ????.*", {"README"}},  // `?` past the end of a name, `.*` for none
      {"C:\\P\\cat.mag", {"CAT.MAG"}},    // letter case does not matter
      {"C:\\P\\CAT.MAG", {"CAT.MAG"}},
      {"C:\\P\\ABCDEFGHIJ.LZHX", {"ABCDEFGH.LZH"}},  // cut to 8.3 as DOS cuts it
      {"P\\*.PI", {"COW.PI"}},                       // relative to the current directory
      {"C:P\\D*.*", {"DOG.MAG"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(this->Search(c.pattern, kMaskFiles).names, c.names) << c.pattern;
  }
}

// A hit tells the entry's name, attribute word, size and date-time.
TYPED_TEST_P(DosContractTest, AHitDescribesItsEntry) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\H"), kDosOk);
  DosHandle h;
  ASSERT_EQ(d.Create("C:\\H\\Tama.Mag", &h), kDosOk);
  uint16_t done;
  ASSERT_EQ(d.Write(h, "twelve bytes", 12, &done), kDosOk);
  ASSERT_EQ(d.SetFileTime(h, kContractTime), kDosOk);
  ASSERT_EQ(d.Close(h), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\H\\TAMA.MAG", kAttrReadOnly | kAttrArchive), kDosOk);

  DosSearchHit file = this->HitOf("C:\\H\\*.MAG");
  EXPECT_EQ(file.name.View(), "TAMA.MAG");  // upper case, whatever case it was made in
  EXPECT_EQ(file.attr, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(file.size, 12);
  EXPECT_EQ(file.date_time, kContractTime);

  DosSearchHit dir = this->HitOf("C:\\H", kMaskDirectories);
  EXPECT_EQ(dir.name.View(), "H");
  EXPECT_EQ(dir.attr, kAttrDirectory);
  EXPECT_EQ(dir.size, 0);
}

// A file deleted as soon as the search has given it, as a move of a file
// and its companions does, leaves the search to go on: every other match
// is given once, in the order of the search.
TYPED_TEST_P(DosContractTest, ASearchGoesOnPastTheFilesItGaveAndWereDeleted) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\M"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\OUT"), kDosOk);
  for (const char* name : {"E.MAG", "A.MAG", "D.PI", "C.MAG", "B.MAG"}) {
    this->MakeFile(std::string("C:\\M\\") + name, name);
  }
  std::vector<std::string> given;
  DosSearchHit hit;
  int code = d.FindFirst("C:\\M\\*.MAG", kMaskFiles, &hit);
  while (code == kDosOk) {
    const std::string name(hit.name.View());
    given.push_back(name);
    this->MakeFile("C:\\OUT\\" + name, name);
    ASSERT_EQ(d.DeleteFile("C:\\M\\" + name), kDosOk) << name;
    code = d.FindNext(&hit);
  }
  EXPECT_EQ(code, kDosNoMoreFiles);
  std::vector<std::string> sorted = given;
  std::sort(sorted.begin(), sorted.end());
  EXPECT_EQ(sorted, (std::vector<std::string>{"A.MAG", "B.MAG", "C.MAG", "E.MAG"}));
  EXPECT_EQ(this->Search("C:\\M\\*.*", kMaskFiles).names, (std::vector<std::string>{"D.PI"}));
}

// A search that finds nothing in a directory that exists ends with 18, as
// does the search that has run out; one whose directory is missing gives 3.
TYPED_TEST_P(DosContractTest, ASearchThatFindsNothingSaysWhy) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\E"), kDosOk);
  this->MakeFile("C:\\E\\HID.MAG");
  ASSERT_EQ(d.SetAttr("C:\\E\\HID.MAG", kAttrHidden), kDosOk);
  const struct {
    const char* pattern;
    uint8_t mask;
    int code;
  } cases[] = {
      {"C:\\E\\*.PI", kMaskEverything, kDosNoMoreFiles},
      {"C:\\E\\HID.MAG", kMaskFiles, kDosNoMoreFiles},  // there, but not for this mask
      {"C:\\E\\NONE", kMaskDirectories, kDosNoMoreFiles},
      {"C:\\E\\", kMaskEverything, kDosNoMoreFiles},  // no name at all
      {"C:\\MISSING\\*.*", kMaskEverything, kDosPathNotFound},
      {"C:\\E\\HID.MAG\\*.*", kMaskEverything, kDosPathNotFound},  // a file is no directory
      {"Q:\\*.*", kMaskEverything, kDosPathNotFound},              // not mapped
  };
  for (const auto& c : cases) {
    EXPECT_EQ(this->Search(c.pattern, c.mask).code, c.code) << c.pattern;
  }
  // A pattern without a name of its own names the current directory, whose
  // entry in its parent is no hit.
  ASSERT_EQ(d.ChangeDir("C:\\E"), kDosOk);
  for (const char* pattern : {"", ".", "C:", "..\\E\\."}) {
    EXPECT_EQ(this->Search(pattern, kMaskEverything).code, kDosNoMoreFiles) << pattern;
  }
  ASSERT_EQ(d.ChangeDir("C:\\"), kDosOk);
  DosSearchHit hit;
  ASSERT_EQ(d.FindFirst("C:\\E\\*.*", kMaskEverything, &hit), kDosOk);
  EXPECT_EQ(d.FindNext(&hit), kDosNoMoreFiles);
  EXPECT_EQ(d.FindNext(&hit), kDosNoMoreFiles);
}

// A search for names only finds what the whole search finds, for every
// mask and kind of pattern, and tells directories from files.
TYPED_TEST_P(DosContractTest, ASearchForNamesFindsWhatTheWholeSearchFinds) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\N"), kDosOk);
  for (const char* name : {"PLAIN.MAG", "HID.MAG", "SYS.MAG", "RO.MAG", "CAT.PI"}) {
    this->MakeFile(std::string("C:\\N\\") + name, name);
  }
  ASSERT_EQ(d.SetAttr("C:\\N\\HID.MAG", kAttrHidden | kAttrArchive), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\N\\SYS.MAG", kAttrSystem), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\N\\RO.MAG", kAttrReadOnly | kAttrArchive), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\N\\SUB"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\N\\HIDDIR.MAG"), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\N\\HIDDIR.MAG", kAttrDirectory | kAttrHidden), kDosOk);
  for (const char* pattern : {"C:\\N\\*.*", "C:\\N\\*.MAG", "C:\\N\\?O.MAG", "C:\\N\\HID.MAG",
                              "C:\\N\\SUB", "C:\\N\\NONE.MAG", "C:\\N\\", "C:\\NONE\\*.*"}) {
    for (uint8_t mask : {0x00, 0x01, 0x02, 0x04, 0x10, 0x16, 0x3F}) {
      const auto whole = this->Search(pattern, mask, false, true);
      const auto names = this->Search(pattern, mask, true, true);
      EXPECT_EQ(names.code, whole.code) << pattern << " mask " << int{mask};
      EXPECT_EQ(names.names, whole.names) << pattern << " mask " << int{mask};
    }
  }
}

// The directory bit alone is GetAttr's, with GetAttr's codes.
TYPED_TEST_P(DosContractTest, TheDirectoryBitAloneIsGetAttrs) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG");
  this->MakeFile("C:\\H.MAG");
  ASSERT_EQ(d.SetAttr("C:\\H.MAG", kAttrHidden | kAttrReadOnly), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\DIR"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\HDIR"), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\HDIR", kAttrDirectory | kAttrHidden), kDosOk);
  for (const char* path :
       {"C:\\F.MAG", "c:\\h.mag", "C:\\DIR", "C:\\DIR\\", "C:\\HDIR", "C:\\", "C:\\NONE.MAG",
        "C:\\NO\\F.MAG", "C:\\F.MAG\\", "C:\\F.MAG\\X", "Q:\\F.MAG", "C:\\BAD*.MAG"}) {
    uint16_t attr = 0;
    const int attr_code = d.GetAttr(path, &attr);
    bool is_dir = true;
    EXPECT_EQ(d.GetDirBit(path, &is_dir), attr_code) << path;
    EXPECT_EQ(is_dir, (attr & kAttrDirectory) != 0) << path;
  }
}

// --- Attributes ------------------------------------------------------------

TYPED_TEST_P(DosContractTest, AttributesAreSetAndReadBack) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG");
  EXPECT_EQ(this->AttrOf("C:\\F.MAG"), kAttrArchive);  // a new file
  for (uint16_t attr : {0x00, 0x01, 0x02, 0x04, 0x20, 0x21, 0x23, 0x27, 0x06, 0x20}) {
    ASSERT_EQ(d.SetAttr("C:\\F.MAG", attr), kDosOk) << attr;
    EXPECT_EQ(this->AttrOf("C:\\F.MAG"), attr);
  }
  ASSERT_EQ(d.MakeDir("C:\\DIR"), kDosOk);
  EXPECT_EQ(this->AttrOf("C:\\DIR"), kAttrDirectory);
  EXPECT_EQ(this->AttrOf("c:\\dir"), kAttrDirectory);
  EXPECT_EQ(this->AttrOf("C:\\"), kAttrDirectory);
  ASSERT_EQ(d.SetAttr("C:\\DIR", kAttrDirectory | kAttrHidden), kDosOk);
  EXPECT_EQ(this->AttrOf("C:\\DIR"), kAttrDirectory | kAttrHidden);
  // A directory keeps an archive bit it is given, as a file does.
  ASSERT_EQ(d.SetAttr("C:\\DIR", kAttrDirectory | kAttrArchive), kDosOk);
  EXPECT_EQ(this->AttrOf("C:\\DIR"), kAttrDirectory | kAttrArchive);
}

TYPED_TEST_P(DosContractTest, AttributeRefusalsGiveTheirCodes) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG");
  const struct {
    const char* path;
    int code;
  } gets[] = {
      {"C:\\NONE.MAG", kDosFileNotFound}, {"C:\\NODIR\\F.MAG", kDosPathNotFound},
      {"C:\\F.MAG\\X", kDosPathNotFound}, {"Q:\\F.MAG", kDosPathNotFound},
      {"C:\\A+B.MAG", kDosPathNotFound},  // no DOS name, so nothing of that name
      {"C:\\F.MAG\\", kDosPathNotFound},  // "NAME\" names a directory
  };
  for (const auto& c : gets) {
    uint16_t attr = 0xFFFF;
    EXPECT_EQ(d.GetAttr(c.path, &attr), c.code) << c.path;
    EXPECT_EQ(attr, 0) << c.path;
    EXPECT_EQ(d.SetAttr(c.path, kAttrArchive), c.code) << c.path;
  }
  EXPECT_EQ(d.SetAttr("C:\\", kAttrArchive), kDosAccessDenied);  // the root has no word
}

// A symbolic link to a directory is no directory to write into: its word
// says read-only, its target's word is never set through it, and no
// directory is made over it. It still leads to its directory for reading.
TYPED_TEST_P(DosContractTest, ALinkToADirectoryShowsAsReadOnly) {
  Dos& d = this->dos();
  this->maker().MakeLinkedDir("C:\\REAL", "C:\\LINK");
  EXPECT_EQ(this->AttrOf("C:\\LINK"), kAttrLinkedDir);
  EXPECT_EQ(this->AttrOf("C:\\link\\"), kAttrLinkedDir);
  EXPECT_EQ(d.SetAttr("C:\\LINK", kAttrDirectory), kDosAccessDenied);
  EXPECT_EQ(d.SetAttr("C:\\LINK", kAttrDirectory | kAttrHidden), kDosAccessDenied);
  EXPECT_EQ(d.MakeDir("C:\\LINK"), kDosAccessDenied);
  EXPECT_EQ(this->AttrOf("C:\\REAL"), kAttrDirectory) << "the target keeps its word";
  DosFileIdentity link, real;
  bool is_link = false;
  ASSERT_EQ(d.IdentifyDir("C:\\LINK", &link, &is_link), kDosOk);
  EXPECT_TRUE(is_link);
  ASSERT_EQ(d.IdentifyDir("C:\\REAL", &real, &is_link), kDosOk);
  EXPECT_FALSE(is_link);
  EXPECT_EQ(link.file, real.file);
  EXPECT_EQ(this->Search("C:\\LINK\\*.*", kMaskEverything).code, kDosNoMoreFiles);
  for (const char* path : {"C:\\LINK", "c:\\link", "C:\\LINK\\"}) EXPECT_TRUE(d.IsLinkEntry(path));
  for (const char* path : {"C:\\REAL", "C:\\", "C:\\NONE", "C:\\LINK\\NONE", "Q:\\LINK"})
    EXPECT_FALSE(d.IsLinkEntry(path)) << path;
}

// A link at a file's name is known by the one look that decides whether a
// target's name is free: it is taken, whatever it leads to. Read, it
// leads to its file.
TYPED_TEST_P(DosContractTest, TheLookAtANameSaysWhetherALinkStandsThere) {
  Dos& d = this->dos();
  this->maker().MakeLinkedFile("C:\\REAL.MAG", "C:\\LINK.MAG", "bytes");
  this->maker().MakeLinkedDir("C:\\DIR", "C:\\DIRLINK");
  const struct {
    const char* path;
    int code;
    bool is_dir;
    bool is_link;
  } cases[] = {
      {"C:\\LINK.MAG", kDosOk, false, true},  {"c:\\link.mag", kDosOk, false, true},
      {"C:\\REAL.MAG", kDosOk, false, false}, {"C:\\DIRLINK", kDosOk, true, true},
      {"C:\\DIR", kDosOk, true, false},       {"C:\\NONE.MAG", kDosFileNotFound, false, false},
  };
  for (const auto& c : cases) {
    bool is_dir = !c.is_dir;
    bool is_link = !c.is_link;
    EXPECT_EQ(d.GetDirBitAndLink(c.path, &is_dir, &is_link), c.code) << c.path;
    EXPECT_EQ(is_dir, c.is_dir) << c.path;
    EXPECT_EQ(is_link, c.is_link) << c.path;
    EXPECT_EQ(d.IsLinkEntry(c.path), c.is_link) << c.path;
  }
  EXPECT_EQ(this->ReadAll("C:\\LINK.MAG"), "bytes");
}

// --- Files -----------------------------------------------------------------

TYPED_TEST_P(DosContractTest, WhatIsWrittenIsReadBack) {
  Dos& d = this->dos();
  DosHandle h;
  ASSERT_EQ(d.Create("C:\\F.BIN", &h), kDosOk);
  uint16_t done = 0;
  ASSERT_EQ(d.Write(h, "hello, ", 7, &done), kDosOk);
  EXPECT_EQ(done, 7);
  ASSERT_EQ(d.Write(h, "world", 5, &done), kDosOk);
  int32_t size = -1;
  ASSERT_EQ(d.FileSize(h, &size), kDosOk);
  EXPECT_EQ(size, 12);
  ASSERT_EQ(d.Close(h), kDosOk);

  ASSERT_EQ(d.OpenRead("c:\\f.bin", &h), kDosOk);
  ASSERT_EQ(d.FileSize(h, &size), kDosOk);
  EXPECT_EQ(size, 12);
  char buffer[32] = {};
  ASSERT_EQ(d.Read(h, buffer, 5, &done), kDosOk);
  EXPECT_EQ(std::string(buffer, done), "hello");
  ASSERT_EQ(d.Read(h, buffer, sizeof buffer, &done), kDosOk);  // a short count, no error
  EXPECT_EQ(std::string(buffer, done), ", world");
  ASSERT_EQ(d.Read(h, buffer, sizeof buffer, &done), kDosOk);
  EXPECT_EQ(done, 0);                                      // at the end
  EXPECT_EQ(d.Write(h, "x", 1, &done), kDosAccessDenied);  // opened for reading
  EXPECT_EQ(done, 0);
  ASSERT_EQ(d.Close(h), kDosOk);
  EXPECT_EQ(this->ReadAll("C:\\F.BIN"), "hello, world");

  // Two handles on one file read independently.
  DosHandle a, b;
  ASSERT_EQ(d.OpenRead("C:\\F.BIN", &a), kDosOk);
  ASSERT_EQ(d.OpenRead("C:\\F.BIN", &b), kDosOk);
  EXPECT_NE(a, b);
  ASSERT_EQ(d.Read(a, buffer, 6, &done), kDosOk);
  ASSERT_EQ(d.Read(b, buffer, 5, &done), kDosOk);
  EXPECT_EQ(std::string(buffer, done), "hello");
  EXPECT_EQ(d.Close(a), kDosOk);
  EXPECT_EQ(d.Close(b), kDosOk);
}

// A write of no bytes sets the end of the file where the handle stands.
TYPED_TEST_P(DosContractTest, AWriteOfNoBytesEndsTheFileThere) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.BIN", "0123456789");
  DosHandle h;
  ASSERT_EQ(d.Create("C:\\F.BIN", &h), kDosOk);
  uint16_t done = 9;
  ASSERT_EQ(d.Write(h, "abcdef", 6, &done), kDosOk);
  ASSERT_EQ(d.Write(h, "", 0, &done), kDosOk);
  EXPECT_EQ(done, 0);
  int32_t size = -1;
  ASSERT_EQ(d.FileSize(h, &size), kDosOk);
  EXPECT_EQ(size, 6);
  ASSERT_EQ(d.Close(h), kDosOk);
  EXPECT_EQ(this->ReadAll("C:\\F.BIN"), "abcdef");
  // It also lengthens the file up to the position, where another handle
  // emptied the file meanwhile.
  DosHandle emptied;
  ASSERT_EQ(d.Create("C:\\F.BIN", &h), kDosOk);
  ASSERT_EQ(d.Write(h, "abcdef", 6, &done), kDosOk);
  ASSERT_EQ(d.Create("C:\\F.BIN", &emptied), kDosOk);
  ASSERT_EQ(d.Close(emptied), kDosOk);
  ASSERT_EQ(d.Write(h, "", 0, &done), kDosOk);
  ASSERT_EQ(d.FileSize(h, &size), kDosOk);
  EXPECT_EQ(size, 6);
  ASSERT_EQ(d.Close(h), kDosOk);
  EXPECT_EQ(this->ReadAll("C:\\F.BIN"), std::string(6, '\0'));
}

// Create empties a file that is there; it keeps nothing of the old one, not
// its hidden and system bits either.
TYPED_TEST_P(DosContractTest, CreateEmptiesAFileThatIsThere) {
  this->MakeFile("C:\\F.BIN", "old and longer contents");
  ASSERT_EQ(this->dos().SetAttr("C:\\F.BIN", kAttrHidden | kAttrSystem), kDosOk);
  this->MakeFile("c:\\F.bin", "new");
  EXPECT_EQ(this->AttrOf("C:\\F.BIN"), kAttrArchive);
  EXPECT_EQ(this->ReadAll("C:\\F.BIN"), "new");
  EXPECT_EQ(this->AttrOf("C:\\F.BIN"), kAttrArchive);  // an ordinary file again
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).names, std::vector<std::string>{"F.BIN"});
}

TYPED_TEST_P(DosContractTest, FileRefusalsGiveTheirCodes) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\DIR"), kDosOk);
  this->MakeFile("C:\\RO.MAG", "kept");
  ASSERT_EQ(d.SetAttr("C:\\RO.MAG", kAttrReadOnly), kDosOk);
  const struct {
    const char* path;
    int open_code;
    int create_code;
  } cases[] = {
      {"C:\\NONE.MAG", kDosFileNotFound, kDosOk},
      {"C:\\NODIR\\F.MAG", kDosPathNotFound, kDosPathNotFound},
      {"C:\\RO.MAG\\F.MAG", kDosPathNotFound, kDosPathNotFound},
      {"Q:\\F.MAG", kDosPathNotFound, kDosPathNotFound},
      {"C:\\DIR", kDosAccessDenied, kDosAccessDenied},
      {"C:\\", kDosAccessDenied, kDosAccessDenied},
      {"C:\\RO.MAG", kDosOk, kDosAccessDenied},             // read-only, whoever runs
      {"C:\\A B.MAG", kDosPathNotFound, kDosPathNotFound},  // no DOS name
      {"C:\\A+B.MAG", kDosPathNotFound, kDosPathNotFound},
      {"C:\\RO.MAG\\", kDosPathNotFound, kDosPathNotFound},  // "NAME\" names a directory
      {"C:\\NEW.MAG\\", kDosPathNotFound, kDosPathNotFound},
      // Shift-JIS that no host name can hold: a lone lead byte, a code
      // that no character has.
      {"C:\\A\x81", kDosPathNotFound, kDosPathNotFound},
      {"C:\\\x85\x40.MAG", kDosPathNotFound, kDosPathNotFound},
      // A colon after no letter names no drive that could exist; after a
      // lead byte it is that character's second byte, no drive at all.
      {"1:F.MAG", kDosPathNotFound, kDosPathNotFound},
      {"\x81:F.MAG", kDosPathNotFound, kDosPathNotFound},
  };
  for (const auto& c : cases) {
    DosHandle h = 99;
    EXPECT_EQ(d.OpenRead(c.path, &h), c.open_code) << c.path;
    if (c.open_code == kDosOk) {
      EXPECT_EQ(d.Close(h), kDosOk);
    } else {
      EXPECT_EQ(h, -1) << c.path;
    }
    h = 99;
    EXPECT_EQ(d.Create(c.path, &h), c.create_code) << c.path;
    if (c.create_code == kDosOk) {
      EXPECT_EQ(d.Close(h), kDosOk);
    } else {
      EXPECT_EQ(h, -1) << c.path;
    }
  }
  EXPECT_EQ(this->ReadAll("C:\\RO.MAG"), "kept");
}

// A handle that was never opened or is closed already gives 6 everywhere.
TYPED_TEST_P(DosContractTest, AClosedHandleIsInvalid) {
  Dos& d = this->dos();
  DosHandle h;
  ASSERT_EQ(d.Create("C:\\F.BIN", &h), kDosOk);
  ASSERT_EQ(d.Close(h), kDosOk);
  for (DosHandle bad : {h, DosHandle{12345}, DosHandle{-1}}) {
    char buffer[4];
    uint16_t done = 7;
    EXPECT_EQ(d.Read(bad, buffer, sizeof buffer, &done), kDosInvalidHandle);
    EXPECT_EQ(done, 0);
    done = 7;
    EXPECT_EQ(d.Write(bad, "x", 1, &done), kDosInvalidHandle);
    EXPECT_EQ(done, 0);
    int32_t size = 7;
    EXPECT_EQ(d.FileSize(bad, &size), kDosInvalidHandle);
    uint32_t date_time = 7;
    EXPECT_EQ(d.GetFileTime(bad, &date_time), kDosInvalidHandle);
    EXPECT_EQ(date_time, 0u);
    EXPECT_EQ(d.SetFileTime(bad, kContractTime), kDosInvalidHandle);
    EXPECT_EQ(d.Close(bad), kDosInvalidHandle);
  }
}

// A file made under a new name shows nothing until Close gives it the name,
// with the date-time and attribute word set on the handle already there.
TYPED_TEST_P(DosContractTest, ANewFileAppearsWholeAtClose) {
  Dos& d = this->dos();
  DosHandle h;
  ASSERT_EQ(d.Create("C:\\N.MAG", &h), kDosOk);
  uint16_t done;
  ASSERT_EQ(d.Write(h, "whole", 5, &done), kDosOk);
  ASSERT_EQ(d.SetFileTime(h, kContractTime), kDosOk);
  ASSERT_EQ(d.SetFileAttr(h, kAttrReadOnly | kAttrArchive), kDosOk);
  ASSERT_EQ(d.SyncFile(h), kDosOk);
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).code, kDosNoMoreFiles);
  uint16_t attr;
  EXPECT_EQ(d.GetAttr("C:\\N.MAG", &attr), kDosFileNotFound);
  ASSERT_EQ(d.Close(h), kDosOk);
  DosSearchHit hit = this->HitOf("C:\\N.MAG");
  EXPECT_EQ(hit.attr, kAttrReadOnly | kAttrArchive);
  EXPECT_EQ(hit.date_time, kContractTime);
  EXPECT_EQ(hit.size, 5);
  EXPECT_EQ(this->ReadAll("C:\\N.MAG"), "whole");
}

// A file written while another is open for reading (a copy) keeps the
// attribute word set on its handle, whatever the other file's is.
TYPED_TEST_P(DosContractTest, ACopyKeepsTheAttributeWordSetOnIt) {
  Dos& d = this->dos();
  struct Case {
    uint16_t source_attr;
    uint16_t set_on_copy;
  };
  const Case cases[] = {
      {kAttrArchive, kAttrArchive | kAttrReadOnly},
      {kAttrArchive | kAttrReadOnly, kAttrArchive},
      {kAttrArchive | kAttrReadOnly, kAttrArchive | kAttrReadOnly},
      {kAttrArchive, kAttrArchive | kAttrHidden},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(n);
    std::string source = "C:\\S" + std::to_string(n) + ".MAG";
    std::string copy = "C:\\T" + std::to_string(n) + ".MAG";
    ++n;
    this->MakeFile(source, "bytes");
    ASSERT_EQ(d.SetAttr(source, c.source_attr), kDosOk);
    DosHandle in, out;
    ASSERT_EQ(d.OpenRead(source, &in), kDosOk);
    ASSERT_EQ(d.Create(copy, &out), kDosOk);
    char bytes[8];
    uint16_t got = 0, done = 0;
    ASSERT_EQ(d.Read(in, bytes, sizeof bytes, &got), kDosOk);
    ASSERT_EQ(d.Write(out, bytes, got, &done), kDosOk);
    uint32_t date_time = 0;
    ASSERT_EQ(d.GetFileTime(in, &date_time), kDosOk);
    ASSERT_EQ(d.SetFileTime(out, date_time), kDosOk);
    ASSERT_EQ(d.SetFileAttr(out, c.set_on_copy), kDosOk);
    ASSERT_EQ(d.Close(out), kDosOk);
    ASSERT_EQ(d.Close(in), kDosOk);
    EXPECT_EQ(this->AttrOf(copy), c.set_on_copy);
    EXPECT_EQ(this->AttrOf(source), c.source_attr);
  }
  // A copy given its source's time but no attribute word has the word of
  // a new file, though its source is read-only.
  {
    this->MakeFile("C:\\RO.MAG", "bytes");
    ASSERT_EQ(d.SetAttr("C:\\RO.MAG", kAttrArchive | kAttrReadOnly), kDosOk);
    DosHandle in, out;
    ASSERT_EQ(d.OpenRead("C:\\RO.MAG", &in), kDosOk);
    ASSERT_EQ(d.Create("C:\\ROCOPY.MAG", &out), kDosOk);
    uint32_t date_time = 0;
    ASSERT_EQ(d.GetFileTime(in, &date_time), kDosOk);
    ASSERT_EQ(d.SetFileTime(out, date_time), kDosOk);
    ASSERT_EQ(d.Close(out), kDosOk);
    ASSERT_EQ(d.Close(in), kDosOk);
    EXPECT_EQ(this->AttrOf("C:\\ROCOPY.MAG"), kAttrArchive);
    EXPECT_EQ(d.DeleteFile("C:\\ROCOPY.MAG"), kDosOk);
  }
  // A word set on the file meanwhile through its name, or through another
  // handle of it, holds too.
  for (bool by_name : {true, false}) {
    SCOPED_TRACE(by_name);
    this->MakeFile("C:\\SRC.MAG", "bytes");
    this->MakeFile("C:\\DST.MAG", "old");
    DosHandle in, out, other;
    ASSERT_EQ(d.OpenRead("C:\\SRC.MAG", &in), kDosOk);
    ASSERT_EQ(d.Create("C:\\DST.MAG", &out), kDosOk);
    uint16_t done = 0;
    ASSERT_EQ(d.Write(out, "bytes", 5, &done), kDosOk);
    if (by_name) {
      ASSERT_EQ(d.SetAttr("C:\\DST.MAG", kAttrArchive | kAttrReadOnly), kDosOk);
    } else {
      ASSERT_EQ(d.OpenRead("C:\\DST.MAG", &other), kDosOk);
      ASSERT_EQ(d.SetFileAttr(other, kAttrArchive | kAttrReadOnly), kDosOk);
      ASSERT_EQ(d.Close(other), kDosOk);
    }
    ASSERT_EQ(d.Close(out), kDosOk);
    ASSERT_EQ(d.Close(in), kDosOk);
    EXPECT_EQ(this->AttrOf("C:\\DST.MAG"), kAttrArchive | kAttrReadOnly);
    ASSERT_EQ(d.SetAttr("C:\\DST.MAG", kAttrArchive), kDosOk);
  }
  // The copy's own read-only word holds though a word was set on another
  // file before it was closed.
  {
    this->MakeFile("C:\\FROM.MAG", "bytes");
    this->MakeFile("C:\\ELSE.MAG", "else");
    DosHandle in, out;
    ASSERT_EQ(d.OpenRead("C:\\FROM.MAG", &in), kDosOk);
    ASSERT_EQ(d.Create("C:\\RONEW.MAG", &out), kDosOk);
    ASSERT_EQ(d.SetFileAttr(out, kAttrArchive | kAttrReadOnly), kDosOk);
    ASSERT_EQ(d.SetAttr("C:\\ELSE.MAG", kAttrArchive | kAttrHidden), kDosOk);
    ASSERT_EQ(d.Close(out), kDosOk);
    ASSERT_EQ(d.Close(in), kDosOk);
    EXPECT_EQ(this->AttrOf("C:\\RONEW.MAG"), kAttrArchive | kAttrReadOnly);
    ASSERT_EQ(d.SetAttr("C:\\RONEW.MAG", kAttrArchive), kDosOk);
  }
}

// Discard leaves nothing of a new file; of two new files of one name, the
// one closed first takes it and the other is refused with 80 and gone.
TYPED_TEST_P(DosContractTest, DiscardAndATakenNameLeaveNoPartOfAFile) {
  Dos& d = this->dos();
  DosHandle h;
  uint16_t done;
  ASSERT_EQ(d.Create("C:\\GONE.MAG", &h), kDosOk);
  ASSERT_EQ(d.Write(h, "part", 4, &done), kDosOk);
  ASSERT_EQ(d.Discard(h), kDosOk);
  EXPECT_EQ(d.Close(h), kDosInvalidHandle);
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).code, kDosNoMoreFiles);

  DosHandle first, second;
  ASSERT_EQ(d.Create("C:\\TWICE.MAG", &first), kDosOk);
  ASSERT_EQ(d.Create("C:\\TWICE.MAG", &second), kDosOk);
  ASSERT_EQ(d.Write(first, "first", 5, &done), kDosOk);
  ASSERT_EQ(d.Write(second, "second", 6, &done), kDosOk);
  EXPECT_EQ(d.Close(first), kDosOk);
  EXPECT_EQ(d.Close(second), kDosFileExists);
  EXPECT_EQ(this->ReadAll("C:\\TWICE.MAG"), "first");
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).names, std::vector<std::string>{"TWICE.MAG"});
}

// Two handles on one file are told from handles on two files, and the real
// size comes with them.
TYPED_TEST_P(DosContractTest, IdentifyTellsOneFileFromAnother) {
  Dos& d = this->dos();
  this->MakeFile("C:\\A.MAG", "four");
  this->MakeFile("C:\\B.MAG", "four");
  DosHandle a1, a2, b;
  ASSERT_EQ(d.OpenRead("C:\\A.MAG", &a1), kDosOk);
  ASSERT_EQ(d.OpenRead("c:\\a.mag", &a2), kDosOk);
  ASSERT_EQ(d.OpenRead("C:\\B.MAG", &b), kDosOk);
  DosFileIdentity ia1, ia2, ib;
  ASSERT_EQ(d.Identify(a1, &ia1), kDosOk);
  ASSERT_EQ(d.Identify(a2, &ia2), kDosOk);
  ASSERT_EQ(d.Identify(b, &ib), kDosOk);
  EXPECT_EQ(ia1.volume, ia2.volume);
  EXPECT_EQ(ia1.file, ia2.file);
  EXPECT_FALSE(ia1.volume == ib.volume && ia1.file == ib.file);
  EXPECT_EQ(ia1.size, 4);
  for (DosHandle open : {a1, a2, b}) EXPECT_EQ(d.Close(open), kDosOk);
  DosFileIdentity none;
  EXPECT_EQ(d.Identify(a1, &none), kDosInvalidHandle);
  EXPECT_EQ(d.SyncFile(a1), kDosInvalidHandle);
  EXPECT_EQ(d.SetFileAttr(a1, kAttrArchive), kDosInvalidHandle);
  EXPECT_EQ(d.Discard(a1), kDosInvalidHandle);
}

// CopyData takes the source from where it stands to its end, or the count
// asked for, and leaves both files where the copy ended; a source at its
// end, or an empty one, copies nothing. The source is longer than two of
// the copy's blocks and starts with bytes read already, so that a DOS that
// copies another way than block by block takes over in the middle.
TYPED_TEST_P(DosContractTest, CopyDataCopiesTheRestOfTheSource) {
  Dos& d = this->dos();
  std::string bytes(40000, '\0');
  for (size_t k = 0; k < bytes.size(); ++k) bytes[k] = static_cast<char>(k * 7 % 251);
  this->MakeFile("C:\\SRC.BIN", bytes);
  this->MakeFile("C:\\EMPTY.BIN");
  char buffer[16384];
  struct Case {
    const char* source;
    uint16_t read_first;  // with Read, before the copy
    int64_t count;
    std::string copied;
  };
  const Case cases[] = {
      {"C:\\SRC.BIN", 0, kDosCopyToEnd, bytes},
      {"C:\\SRC.BIN", 1000, kDosCopyToEnd, bytes.substr(1000)},
      {"C:\\SRC.BIN", 20000, 5, bytes.substr(20000, 5)},
      {"C:\\SRC.BIN", 1000, 35000, bytes.substr(1000, 35000)},
      {"C:\\SRC.BIN", 0, 90000, bytes},  // more than there is
      {"C:\\SRC.BIN", 0, 0, ""},
      {"C:\\EMPTY.BIN", 0, kDosCopyToEnd, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.read_first) + " read, count " + std::to_string(c.count));
    DosHandle from, to;
    ASSERT_EQ(d.OpenRead(c.source, &from), kDosOk);
    uint16_t done = 0;
    if (c.read_first > 0) {
      std::string first(c.read_first, '\0');
      ASSERT_EQ(d.Read(from, first.data(), c.read_first, &done), kDosOk);
      ASSERT_EQ(done, c.read_first);
    }
    const std::string target = "C:\\DST" + std::to_string(&c - cases) + ".BIN";
    ASSERT_EQ(d.Create(target, &to), kDosOk);
    const DosDataCopy copy = d.CopyData(from, to, buffer, sizeof buffer, c.count);
    EXPECT_EQ(copy.end, DosDataCopy::End::kComplete);
    EXPECT_EQ(copy.code, kDosOk);
    EXPECT_EQ(copy.bytes, static_cast<int64_t>(c.copied.size()));
    // Both go on from where the copy ended.
    ASSERT_EQ(d.Read(from, buffer, 3, &done), kDosOk);
    const std::string all = std::string_view(c.source) == "C:\\SRC.BIN" ? bytes : "";
    const size_t next = std::min(all.size(), c.read_first + c.copied.size());
    EXPECT_EQ(std::string(buffer, done), all.substr(next, 3));
    ASSERT_EQ(d.Write(to, "end", 3, &done), kDosOk);
    ASSERT_EQ(d.Close(from), kDosOk);
    ASSERT_EQ(d.Close(to), kDosOk);
    EXPECT_EQ(this->ReadAll(target), c.copied + "end");
  }
}

// What fails in a copy says which side it was on, with the code a Read or a
// Write of it gives: a target open for reading only, a handle that is not
// open. The bytes copied before stay written.
TYPED_TEST_P(DosContractTest, CopyDataSaysWhichSideFailed) {
  Dos& d = this->dos();
  this->MakeFile("C:\\SRC.BIN", std::string(30000, 's'));
  char buffer[16384];
  DosHandle from, read_only, to;
  ASSERT_EQ(d.OpenRead("C:\\SRC.BIN", &from), kDosOk);
  ASSERT_EQ(d.OpenRead("C:\\SRC.BIN", &read_only), kDosOk);
  DosDataCopy copy = d.CopyData(from, read_only, buffer, sizeof buffer);
  EXPECT_EQ(copy.end, DosDataCopy::End::kWriteFailed);
  EXPECT_EQ(copy.code, kDosAccessDenied);
  EXPECT_EQ(copy.bytes, 0);
  ASSERT_EQ(d.Create("C:\\DST.BIN", &to), kDosOk);
  copy = d.CopyData(DosHandle{12345}, to, buffer, sizeof buffer);
  EXPECT_EQ(copy.end, DosDataCopy::End::kReadFailed);
  EXPECT_EQ(copy.code, kDosInvalidHandle);
  EXPECT_EQ(copy.bytes, 0);
  ASSERT_EQ(d.Close(read_only), kDosOk);
  copy = d.CopyData(from, read_only, buffer, sizeof buffer);
  EXPECT_EQ(copy.end, DosDataCopy::End::kWriteFailed);
  EXPECT_EQ(copy.code, kDosInvalidHandle);
  ASSERT_EQ(d.Close(from), kDosOk);
  ASSERT_EQ(d.Close(to), kDosOk);
  EXPECT_EQ(this->ReadAll("C:\\DST.BIN"), "");
}

// --- Date-times ------------------------------------------------------------

TYPED_TEST_P(DosContractTest, ADateTimeSetStaysWithTheFile) {
  Dos& d = this->dos();
  for (uint32_t when : {kContractTime, kContractOtherTime}) {
    DosHandle h;
    ASSERT_EQ(d.Create("C:\\T.MAG", &h), kDosOk);
    uint16_t done;
    ASSERT_EQ(d.Write(h, "data", 4, &done), kDosOk);
    ASSERT_EQ(d.SetFileTime(h, when), kDosOk);
    uint32_t got = 0;
    ASSERT_EQ(d.GetFileTime(h, &got), kDosOk);
    EXPECT_EQ(got, when);
    ASSERT_EQ(d.Close(h), kDosOk);

    ASSERT_EQ(d.OpenRead("C:\\T.MAG", &h), kDosOk);
    ASSERT_EQ(d.GetFileTime(h, &got), kDosOk);
    EXPECT_EQ(got, when);
    ASSERT_EQ(d.Close(h), kDosOk);
    EXPECT_EQ(this->HitOf("C:\\T.MAG").date_time, when);
    EXPECT_EQ(this->ReadAll("C:\\T.MAG"), "data");
  }
  // The time set on one handle is the file's when that handle closes,
  // though another handle of the same file wrote to it since.
  this->MakeFile("C:\\TWO.MAG", "old");
  DosHandle timed, writer;
  ASSERT_EQ(d.Create("C:\\TWO.MAG", &timed), kDosOk);
  ASSERT_EQ(d.Create("C:\\TWO.MAG", &writer), kDosOk);
  ASSERT_EQ(d.SetFileTime(timed, kContractOtherTime), kDosOk);
  uint16_t done;
  ASSERT_EQ(d.Write(writer, "new", 3, &done), kDosOk);
  ASSERT_EQ(d.Close(timed), kDosOk);
  ASSERT_EQ(d.Close(writer), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\TWO.MAG").date_time, kContractOtherTime);
  EXPECT_EQ(this->ReadAll("C:\\TWO.MAG"), "new");
  // A search while the file is still open, after writes that came after
  // the time was set, reports the time set too.
  ASSERT_EQ(d.Create("C:\\TWO.MAG", &timed), kDosOk);
  ASSERT_EQ(d.SetFileTime(timed, kContractTime), kDosOk);
  ASSERT_EQ(d.Write(timed, "more", 4, &done), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\TWO.MAG").date_time, kContractTime);
  uint32_t got = 0;
  ASSERT_EQ(d.GetFileTime(timed, &got), kDosOk);
  EXPECT_EQ(got, kContractTime);
  ASSERT_EQ(d.Close(timed), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\TWO.MAG").date_time, kContractTime);
  // A handle open for reading tells the file's size and time as they are
  // now, after the file was made anew through another handle.
  DosHandle reader;
  ASSERT_EQ(d.OpenRead("C:\\TWO.MAG", &reader), kDosOk);
  ASSERT_EQ(d.Create("C:\\COPY.MAG", &timed), kDosOk);
  ASSERT_EQ(d.Close(timed), kDosOk);
  ASSERT_EQ(d.Create("C:\\TWO.MAG", &writer), kDosOk);
  ASSERT_EQ(d.SetFileTime(writer, kContractOtherTime), kDosOk);
  ASSERT_EQ(d.Write(writer, "longer bytes", 12, &done), kDosOk);
  ASSERT_EQ(d.Close(writer), kDosOk);
  int32_t size = 0;
  ASSERT_EQ(d.FileSize(reader, &size), kDosOk);
  EXPECT_EQ(size, 12);
  ASSERT_EQ(d.GetFileTime(reader, &got), kDosOk);
  EXPECT_EQ(got, kContractOtherTime);
  ASSERT_EQ(d.Close(reader), kDosOk);
  // A file emptied and written through a second handle after the time was
  // set on the first takes that time again when the first closes last.
  ASSERT_EQ(d.Create("C:\\TWO.MAG", &timed), kDosOk);
  ASSERT_EQ(d.SetFileTime(timed, kContractTime), kDosOk);
  ASSERT_EQ(d.Create("C:\\TWO.MAG", &writer), kDosOk);
  ASSERT_EQ(d.Write(writer, "last", 4, &done), kDosOk);
  ASSERT_EQ(d.Close(writer), kDosOk);
  ASSERT_EQ(d.Close(timed), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\TWO.MAG").date_time, kContractTime);
  EXPECT_EQ(this->ReadAll("C:\\TWO.MAG"), "last");
}

// --- Directories -----------------------------------------------------------

TYPED_TEST_P(DosContractTest, DirectoriesAreMadeAndRemoved) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\Tama"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\TAMA\\SUB"), kDosOk);
  EXPECT_EQ(this->Search("C:\\*.*", kMaskDirectories).names, std::vector<std::string>{"TAMA"});
  EXPECT_EQ(d.RemoveDir("C:\\TAMA"), kDosAccessDenied);  // not empty
  EXPECT_EQ(d.RemoveDir("C:\\tama\\sub"), kDosOk);
  this->MakeFile("C:\\TAMA\\F.MAG");
  EXPECT_EQ(d.RemoveDir("C:\\TAMA"), kDosAccessDenied);  // a file in it
  ASSERT_EQ(d.SetAttr("C:\\TAMA\\F.MAG", kAttrHidden), kDosOk);
  EXPECT_EQ(d.RemoveDir("C:\\TAMA"), kDosAccessDenied);  // a hidden one too
  ASSERT_EQ(d.SetAttr("C:\\TAMA\\F.MAG", kAttrArchive), kDosOk);
  ASSERT_EQ(d.DeleteFile("C:\\TAMA\\F.MAG"), kDosOk);
  EXPECT_EQ(d.RemoveDir("C:\\TAMA"), kDosOk);
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).code, kDosNoMoreFiles);
  // A name made again after its removal is a new, empty directory.
  ASSERT_EQ(d.MakeDir("C:\\TAMA"), kDosOk);
  EXPECT_EQ(this->Search("C:\\TAMA\\*.*", kMaskEverything).code, kDosNoMoreFiles);
}

TYPED_TEST_P(DosContractTest, MakeDirRefusalsGiveTheirCodes) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\DIR"), kDosOk);
  this->MakeFile("C:\\F.MAG");
  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"C:\\DIR", kDosAccessDenied},                                          // there already
      {"C:\\dir", kDosAccessDenied},        {"C:\\F.MAG", kDosAccessDenied},  // a file of that name
      {"C:\\", kDosAccessDenied},           {"C:\\NODIR\\SUB", kDosPathNotFound},
      {"C:\\F.MAG\\SUB", kDosPathNotFound}, {"C:\\A B", kDosPathNotFound},       // no DOS name
      {"Q:\\DIR", kDosPathNotFound},        {"C:\\\x85\x40", kDosPathNotFound},  // no host name
      {"1:\\DIR", kDosPathNotFound},  // no drive has that name
  };
  for (const auto& c : cases) EXPECT_EQ(d.MakeDir(c.path), c.code) << c.path;
}

// What DOS refuses to remove: a directory that is not there or is a file
// (3), the root, a read-only directory (5), a current directory of any
// drive (16).
TYPED_TEST_P(DosContractTest, RemoveDirRefusalsGiveTheirCodes) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\HERE"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\RO"), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\RO", kAttrDirectory | kAttrReadOnly), kDosOk);
  ASSERT_EQ(d.MakeDir("D:\\THERE"), kDosOk);
  this->MakeFile("C:\\F.MAG");
  ASSERT_EQ(d.ChangeDir("C:\\HERE"), kDosOk);
  ASSERT_EQ(d.ChangeDir("D:\\THERE"), kDosOk);  // and D: is now the current drive
  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"C:\\NONE", kDosPathNotFound},      {"C:\\NODIR\\SUB", kDosPathNotFound},
      {"C:\\F.MAG", kDosPathNotFound},     {"Q:\\DIR", kDosPathNotFound},
      {"C:\\", kDosAccessDenied},          {"C:\\RO", kDosAccessDenied},
      {"C:\\HERE", kDosCurrentDirectory},  // current on C:, which is not the current drive
      {"D:\\THERE", kDosCurrentDirectory}, {".", kDosCurrentDirectory},
  };
  for (const auto& c : cases) EXPECT_EQ(d.RemoveDir(c.path), c.code) << c.path;
  EXPECT_EQ(this->AttrOf("C:\\RO"), kAttrDirectory | kAttrReadOnly);
  EXPECT_EQ(this->AttrOf("C:\\HERE"), kAttrDirectory);
  EXPECT_EQ(this->AttrOf("C:\\F.MAG"), kAttrArchive);
  // Once the directory is writable again, or no longer current, it goes.
  ASSERT_EQ(d.SetAttr("C:\\RO", kAttrDirectory), kDosOk);
  EXPECT_EQ(d.RemoveDir("C:\\RO"), kDosOk);
  ASSERT_EQ(d.ChangeDir("C:\\"), kDosOk);
  EXPECT_EQ(d.RemoveDir("C:\\HERE"), kDosOk);
}

// The ownership test and the removal of a whole tree, as the work
// directory needs them: everything below goes, whatever its attributes; a
// tree that holds a current directory stays.
TYPED_TEST_P(DosContractTest, RemoveTreeTakesEverythingBelow) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\W"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\W\\SUB"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\W\\SUB\\RO"), kDosOk);
  this->MakeFile("C:\\W\\A.MAG");
  this->MakeFile("C:\\W\\RO.MAG");
  this->MakeFile("C:\\W\\SUB\\H.MAG");
  this->MakeFile("C:\\F.MAG");
  ASSERT_EQ(d.SetAttr("C:\\W\\RO.MAG", kAttrArchive | kAttrReadOnly), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\W\\SUB\\H.MAG", kAttrArchive | kAttrHidden | kAttrSystem), kDosOk);
  ASSERT_EQ(d.SetAttr("C:\\W\\SUB\\RO", kAttrDirectory | kAttrReadOnly), kDosOk);
  EXPECT_EQ(d.CheckOwnDir("C:\\W"), kDosOk);
  EXPECT_EQ(d.CheckOwnDir("C:\\NONE"), kDosFileNotFound);
  EXPECT_EQ(d.CheckOwnDir("C:\\F.MAG"), kDosAccessDenied);
  EXPECT_EQ(d.CheckOwnDir("C:\\NODIR\\SUB"), kDosPathNotFound);

  ASSERT_EQ(d.ChangeDir("C:\\W\\SUB"), kDosOk);
  EXPECT_EQ(d.RemoveTree("C:\\W"), kDosCurrentDirectory);
  EXPECT_EQ(this->AttrOf("C:\\W\\A.MAG"), kAttrArchive);
  ASSERT_EQ(d.ChangeDir("C:\\"), kDosOk);
  EXPECT_EQ(d.RemoveTree("C:\\W"), kDosOk);
  EXPECT_EQ(d.CheckOwnDir("C:\\W"), kDosFileNotFound);
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).names, std::vector<std::string>{"F.MAG"});
  EXPECT_EQ(d.RemoveTree("C:\\W"), kDosOk);  // nothing there: nothing to do
}

TYPED_TEST_P(DosContractTest, ChangeDirMovesTheCurrentDirectoryOfItsDrive) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\PICS"), kDosOk);
  ASSERT_EQ(d.MakeDir("C:\\PICS\\NEW"), kDosOk);
  ASSERT_EQ(d.MakeDir("D:\\OUT"), kDosOk);
  EXPECT_EQ(this->CurrentDir(), "C:\\");
  ASSERT_EQ(d.ChangeDir("pics"), kDosOk);
  EXPECT_EQ(this->CurrentDir(), "C:\\PICS");
  ASSERT_EQ(d.ChangeDir("NEW"), kDosOk);
  EXPECT_EQ(this->CurrentDir(3), "C:\\PICS\\NEW");
  ASSERT_EQ(d.ChangeDir(".."), kDosOk);
  EXPECT_EQ(this->CurrentDir(), "C:\\PICS");
  this->MakeFile("HERE.MAG", "rel");  // relative names are in the current directory
  EXPECT_EQ(this->ReadAll("C:\\PICS\\HERE.MAG"), "rel");

  // A drive letter selects that drive first; the other keeps its directory.
  ASSERT_EQ(d.ChangeDir("D:\\OUT"), kDosOk);
  EXPECT_EQ(this->CurrentDir(), "D:\\OUT");
  EXPECT_EQ(this->CurrentDir(3), "C:\\PICS");
  EXPECT_EQ(this->ReadAll("C:HERE.MAG"), "rel");
  ASSERT_EQ(d.ChangeDir("C:"), kDosOk);
  EXPECT_EQ(this->CurrentDir(), "C:\\PICS");
  EXPECT_EQ(this->CurrentDir(4), "D:\\OUT");
}

TYPED_TEST_P(DosContractTest, ChangeDirRefusalsKeepTheDriveItSelected) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\PICS"), kDosOk);
  this->MakeFile("C:\\F.MAG");
  ASSERT_EQ(d.ChangeDir("C:\\PICS"), kDosOk);
  const struct {
    const char* path;
    int code;
    const char* current_after;
  } cases[] = {
      {"C:\\NONE", kDosPathNotFound, "C:\\PICS"},
      {"C:\\F.MAG", kDosPathNotFound, "C:\\PICS"},
      {"Q:\\", kDosPathNotFound, "C:\\PICS"},
      // The drive stays selected when the directory part fails.
      {"D:\\NONE", kDosPathNotFound, "D:\\"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(d.ChangeDir(c.path), c.code) << c.path;
    EXPECT_EQ(this->CurrentDir(), c.current_after) << c.path;
  }
  EXPECT_EQ(this->CurrentDir(3), "C:\\PICS");
  Text255 path("unchanged");
  EXPECT_EQ(d.GetCurrentDir(17, &path), kDosInvalidDrive);  // Q: is not mapped
  EXPECT_EQ(path.View(), "");
  EXPECT_EQ(d.GetCurrentDir(27, &path), kDosInvalidDrive);
}

// --- Deleting --------------------------------------------------------------

TYPED_TEST_P(DosContractTest, DeleteFileRemovesFilesOnly) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\DIR"), kDosOk);
  this->MakeFile("C:\\DIR\\F.MAG", "x");
  this->MakeFile("C:\\RO.MAG", "kept");
  ASSERT_EQ(d.SetAttr("C:\\RO.MAG", kAttrReadOnly | kAttrArchive), kDosOk);
  this->MakeFile("C:\\HID.MAG");
  ASSERT_EQ(d.SetAttr("C:\\HID.MAG", kAttrHidden), kDosOk);
  const struct {
    const char* path;
    int code;
  } cases[] = {
      {"C:\\dir\\f.mag", kDosOk},
      {"C:\\DIR\\F.MAG", kDosFileNotFound},  // gone
      {"C:\\NODIR\\F.MAG", kDosPathNotFound},
      {"Q:\\F.MAG", kDosPathNotFound},
      {"C:\\DIR", kDosAccessDenied},
      {"C:\\RO.MAG", kDosAccessDenied},
      {"C:\\HID.MAG", kDosOk},  // hidden is no protection
      {"C:\\A+B.MAG", kDosPathNotFound},
      {"C:\\HID.MAG\\", kDosPathNotFound},  // "NAME\" names a directory
  };
  for (const auto& c : cases) EXPECT_EQ(d.DeleteFile(c.path), c.code) << c.path;
  EXPECT_EQ(this->ReadAll("C:\\RO.MAG"), "kept");
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).names,
            (std::vector<std::string>{"DIR", "RO.MAG"}));
}

// A file being created holds its place: its directory cannot be removed,
// and one name never shows two entries, whatever the letter case: either
// the name is taken at Create, or Close finds it taken and leaves nothing.
TYPED_TEST_P(DosContractTest, AFileBeingCreatedHoldsItsPlace) {
  Dos& d = this->dos();
  ASSERT_EQ(d.MakeDir("C:\\DIR"), kDosOk);
  DosHandle h;
  ASSERT_EQ(d.Create("C:\\DIR\\F.MAG", &h), kDosOk);
  EXPECT_EQ(d.RemoveDir("C:\\DIR"), kDosAccessDenied);
  ASSERT_EQ(d.Close(h), kDosOk);
  EXPECT_EQ(this->Search("C:\\DIR\\*.*", kMaskEverything).names, std::vector<std::string>{"F.MAG"});

  ASSERT_EQ(d.Create("C:\\cat.mag", &h), kDosOk);
  const int made = d.MakeDir("C:\\CAT.MAG");
  EXPECT_EQ(d.Close(h), made == kDosOk ? kDosFileExists : kDosOk);
  EXPECT_EQ(this->Search("C:\\C*.*", kMaskEverything).names, std::vector<std::string>{"CAT.MAG"});
  EXPECT_EQ(this->AttrOf("C:\\CAT.MAG"), made == kDosOk ? kAttrDirectory : kAttrArchive);
}

// The handle services act on the open file, not on a name: a file deleted
// while it is open still takes an attribute word through its handle.
TYPED_TEST_P(DosContractTest, HandleServicesActOnTheOpenFile) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG", "old");
  DosHandle h;
  ASSERT_EQ(d.Create("C:\\F.MAG", &h), kDosOk);
  ASSERT_EQ(d.DeleteFile("C:\\F.MAG"), kDosOk);
  EXPECT_EQ(d.SetFileAttr(h, kAttrArchive | kAttrReadOnly), kDosOk);
  EXPECT_EQ(d.Close(h), kDosOk);
  EXPECT_EQ(this->Search("C:\\*.*", kMaskEverything).code, kDosNoMoreFiles);
  // A file opened for reading takes a date-time too, before any read.
  this->MakeFile("C:\\G.MAG", "bytes");
  ASSERT_EQ(d.OpenRead("C:\\G.MAG", &h), kDosOk);
  EXPECT_EQ(d.SetFileTime(h, kContractTime), kDosOk);
  EXPECT_EQ(d.SyncFile(h), kDosOk);
  EXPECT_EQ(d.Close(h), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\G.MAG").date_time, kContractTime);
  // A file open for reading and deleted before its first read still reads
  // as it was.
  this->MakeFile("C:\\H.MAG", "kept bytes");
  EXPECT_EQ(this->HitOf("C:\\H.MAG").size, 10);  // what a search saw of it may serve the open
  ASSERT_EQ(d.OpenRead("C:\\H.MAG", &h), kDosOk);
  ASSERT_EQ(d.DeleteFile("C:\\H.MAG"), kDosOk);
  char bytes[16];
  uint16_t got = 0;
  EXPECT_EQ(d.Read(h, bytes, sizeof bytes, &got), kDosOk);
  EXPECT_EQ(std::string(bytes, got), "kept bytes");
  EXPECT_EQ(d.Close(h), kDosOk);
}

// A date-time set through one handle stays the file's when another handle
// empties and reads it again while the first is still open.
TYPED_TEST_P(DosContractTest, ADateTimeSetOutlastsACreateThroughAnotherHandle) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG", "old bytes");
  DosHandle timed;
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &timed), kDosOk);
  ASSERT_EQ(d.SetFileTime(timed, kContractTime), kDosOk);
  DosHandle again;
  ASSERT_EQ(d.Create("C:\\F.MAG", &again), kDosOk);
  uint32_t seen = 0;
  EXPECT_EQ(d.GetFileTime(timed, &seen), kDosOk);
  EXPECT_EQ(seen, kContractTime);
  EXPECT_EQ(this->ReadAll("C:\\F.MAG"), "");
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractTime);
  EXPECT_EQ(d.Close(timed), kDosOk);
  EXPECT_EQ(d.Close(again), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractTime);
  // Two handles set a date-time each: the handle closed last gives its own.
  DosHandle first;
  DosHandle second;
  const auto open_two_timed = [&] {
    ASSERT_EQ(d.Create("C:\\F.MAG", &first), kDosOk);
    ASSERT_EQ(d.Create("C:\\F.MAG", &second), kDosOk);
    ASSERT_EQ(d.SetFileTime(first, kContractOtherTime), kDosOk);
    ASSERT_EQ(d.SetFileTime(second, kContractTime), kDosOk);
  };
  open_two_timed();
  EXPECT_EQ(d.Close(second), kDosOk);
  EXPECT_EQ(d.Close(first), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractOtherTime);
  // The same, closed in the order they were timed: the time the first
  // close gives the file is a change the second one's close undoes. The
  // handle still open reports the time it set meanwhile.
  open_two_timed();
  EXPECT_EQ(d.Close(first), kDosOk);
  EXPECT_EQ(d.GetFileTime(second, &seen), kDosOk);
  EXPECT_EQ(seen, kContractTime);
  EXPECT_EQ(d.Close(second), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractTime);
  // A write through one of them sets both times again; the handle closed
  // last still gives its own.
  open_two_timed();
  uint16_t done = 0;
  ASSERT_EQ(d.Write(second, "", 0, &done), kDosOk);
  EXPECT_EQ(d.Close(second), kDosOk);
  EXPECT_EQ(d.Close(first), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractOtherTime);
  // Discard of a file that had its name already closes it, its time too.
  open_two_timed();
  EXPECT_EQ(d.Close(second), kDosOk);
  EXPECT_EQ(d.Discard(first), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractOtherTime);
}

// A write once no handle of the file holds a set date-time is a change
// like any other: the file takes the clock's time, not the one a closed
// handle gave it.
TYPED_TEST_P(DosContractTest, AWriteAfterTheTimedHandleClosedTakesTheClock) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG", "old");
  DosHandle writer, timed;
  ASSERT_EQ(d.Create("C:\\F.MAG", &writer), kDosOk);
  ASSERT_EQ(d.Create("C:\\F.MAG", &timed), kDosOk);
  ASSERT_EQ(d.SetFileTime(timed, kContractTime), kDosOk);
  ASSERT_EQ(d.Close(timed), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractTime);
  uint16_t done = 0;
  ASSERT_EQ(d.Write(writer, "new", 3, &done), kDosOk);
  const uint32_t seen = this->TimeOf(writer);
  EXPECT_NE(seen, kContractTime);
  EXPECT_EQ(d.Close(writer), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, seen);
}

// A file opened after a write or a date-time set through another handle
// shows the file as it is now, though a search saw it before.
TYPED_TEST_P(DosContractTest, AnOpenAfterAChangeThroughAnotherHandleSeesIt) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG", "old");
  DosHandle writer, reader;
  ASSERT_EQ(d.Create("C:\\F.MAG", &writer), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").size, 0);
  uint16_t done = 0;
  ASSERT_EQ(d.Write(writer, "longer", 6, &done), kDosOk);
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &reader), kDosOk);
  int32_t size = 0;
  EXPECT_EQ(d.FileSize(reader, &size), kDosOk);
  EXPECT_EQ(size, 6);
  EXPECT_EQ(d.Close(reader), kDosOk);
  EXPECT_EQ(d.Close(writer), kDosOk);
  // The same for a time set through a handle open for reading.
  EXPECT_EQ(this->HitOf("C:\\F.MAG").size, 6);
  DosHandle timed;
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &timed), kDosOk);
  ASSERT_EQ(d.SetFileTime(timed, kContractTime), kDosOk);
  EXPECT_EQ(this->TimeOfNewHandle("C:\\F.MAG"), kContractTime);
  EXPECT_EQ(d.Close(timed), kDosOk);
}

// The time the close of one timed handle gives the file is what a handle
// opened before and a handle opened after it report.
TYPED_TEST_P(DosContractTest, TheTimeAClosedHandleGaveIsSeenByTheOthers) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG", "bytes");
  DosHandle first, second, before;
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &first), kDosOk);
  ASSERT_EQ(d.SetFileTime(first, kContractOtherTime), kDosOk);
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &second), kDosOk);
  ASSERT_EQ(d.SetFileTime(second, kContractTime), kDosOk);
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &before), kDosOk);
  EXPECT_EQ(this->TimeOf(before), kContractTime);
  EXPECT_EQ(d.Close(first), kDosOk);
  EXPECT_EQ(this->TimeOf(before), kContractOtherTime);
  EXPECT_EQ(this->TimeOfNewHandle("C:\\F.MAG"), kContractOtherTime);
  EXPECT_EQ(d.Close(second), kDosOk);
  EXPECT_EQ(this->TimeOf(before), kContractTime);
  EXPECT_EQ(this->TimeOfNewHandle("C:\\F.MAG"), kContractTime);
  EXPECT_EQ(d.Close(before), kDosOk);
}

// SyncFile puts a timed handle's date-time on the disk with its data, as
// its close would: the file shows it until another handle gives its own.
TYPED_TEST_P(DosContractTest, SyncFileGivesTheFileTheHandlesTime) {
  Dos& d = this->dos();
  this->MakeFile("C:\\F.MAG", "bytes");
  DosHandle writer, reader;
  ASSERT_EQ(d.Create("C:\\F.MAG", &writer), kDosOk);
  ASSERT_EQ(d.SetFileTime(writer, kContractOtherTime), kDosOk);
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &reader), kDosOk);
  ASSERT_EQ(d.SetFileTime(reader, kContractTime), kDosOk);
  EXPECT_EQ(d.SyncFile(writer), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractOtherTime);
  // A handle open for reading too, after the close of another gave that
  // one's time.
  EXPECT_EQ(d.Close(writer), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractOtherTime);
  EXPECT_EQ(d.SyncFile(reader), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractTime);
  EXPECT_EQ(this->TimeOfNewHandle("C:\\F.MAG"), kContractTime);
  EXPECT_EQ(d.Close(reader), kDosOk);
  EXPECT_EQ(this->HitOf("C:\\F.MAG").date_time, kContractTime);
}

// An erase by identity takes the file that was read, and only that file:
// one created again under the name, or changed, stays.
TYPED_TEST_P(DosContractTest, DeleteIfSameErasesOnlyTheFileThatWasRead) {
  Dos& d = this->dos();
  const auto identity_of = [&d](std::string_view path) {
    DosFileIdentity id;
    EXPECT_EQ(d.IdentifyEntry(path, &id), kDosOk) << path;
    return id;
  };
  this->MakeFile("C:\\F.MAG", "read");
  DosHandle h;
  ASSERT_EQ(d.OpenRead("C:\\F.MAG", &h), kDosOk);
  DosFileIdentity read;
  ASSERT_EQ(d.Identify(h, &read), kDosOk);
  ASSERT_EQ(d.Close(h), kDosOk);
  EXPECT_TRUE(identity_of("C:\\F.MAG").SameStateAs(read));
  // Made again under the name: another file.
  ASSERT_EQ(d.DeleteFile("C:\\F.MAG"), kDosOk);
  this->MakeFile("C:\\F.MAG", "new");
  EXPECT_EQ(d.DeleteIfSame("C:\\F.MAG", read), kDosChangedSinceRead);
  EXPECT_EQ(this->ReadAll("C:\\F.MAG"), "new");
  // Changed in place: the same file, another state.
  const DosFileIdentity shown = identity_of("C:\\F.MAG");
  ASSERT_EQ(d.Create("C:\\F.MAG", &h), kDosOk);
  uint16_t done = 0;
  ASSERT_EQ(d.Write(h, "longer", 6, &done), kDosOk);
  ASSERT_EQ(d.Close(h), kDosOk);
  EXPECT_EQ(d.DeleteIfSame("C:\\F.MAG", shown), kDosChangedSinceRead);
  EXPECT_EQ(this->ReadAll("C:\\F.MAG"), "longer");
  // Unchanged, it goes; what DeleteFile refuses, it refuses too.
  EXPECT_EQ(d.DeleteIfSame("C:\\F.MAG", identity_of("C:\\F.MAG")), kDosOk);
  EXPECT_EQ(d.DeleteIfSame("C:\\F.MAG", read), kDosFileNotFound);
  this->MakeFile("C:\\RO.MAG", "kept");
  ASSERT_EQ(d.SetAttr("C:\\RO.MAG", kAttrReadOnly), kDosOk);
  EXPECT_EQ(d.DeleteIfSame("C:\\RO.MAG", identity_of("C:\\RO.MAG")), kDosAccessDenied);
  EXPECT_EQ(this->ReadAll("C:\\RO.MAG"), "kept");
  // Directories have identities of their own.
  ASSERT_EQ(d.MakeDir("C:\\DIR"), kDosOk);
  EXPECT_TRUE(identity_of("C:\\DIR").SameFileAs(identity_of("C:\\DIR\\.")));
  EXPECT_FALSE(identity_of("C:\\DIR").SameFileAs(identity_of("C:\\")));
  DosFileIdentity none;
  EXPECT_EQ(d.IdentifyEntry("C:\\NONE.MAG", &none), kDosFileNotFound);
  EXPECT_EQ(d.IdentifyEntry("C:\\NODIR\\F.MAG", &none), kDosPathNotFound);
}

// --- Free space ------------------------------------------------------------

TYPED_TEST_P(DosContractTest, DiskFreeReportsTheDriveOrInvalid) {
  EXPECT_EQ(this->FreeBytes(0), kContractFreeBytes);  // the current drive, C:
  EXPECT_EQ(this->FreeBytes(3), kContractFreeBytes);
  EXPECT_GT(this->FreeBytes(4), 0);
  EXPECT_EQ(this->FreeBytes(17), -1);  // Q: is not mapped
  EXPECT_EQ(this->FreeBytes(27), -1);
  ASSERT_EQ(this->dos().ChangeDir("D:"), kDosOk);
  EXPECT_EQ(this->FreeBytes(0), this->FreeBytes(4));
}

REGISTER_TYPED_TEST_SUITE_P(
    DosContractTest, EachMaskFindsItsEntries, PatternsMatchAsDosMatchesThem, AHitDescribesItsEntry,
    ASearchGoesOnPastTheFilesItGaveAndWereDeleted, ASearchThatFindsNothingSaysWhy,
    ASearchForNamesFindsWhatTheWholeSearchFinds, TheDirectoryBitAloneIsGetAttrs,
    AttributesAreSetAndReadBack, AttributeRefusalsGiveTheirCodes, WhatIsWrittenIsReadBack,
    AWriteOfNoBytesEndsTheFileThere, CreateEmptiesAFileThatIsThere, FileRefusalsGiveTheirCodes,
    AClosedHandleIsInvalid, ANewFileAppearsWholeAtClose, ACopyKeepsTheAttributeWordSetOnIt,
    DiscardAndATakenNameLeaveNoPartOfAFile, IdentifyTellsOneFileFromAnother,
    ADateTimeSetStaysWithTheFile, DirectoriesAreMadeAndRemoved, MakeDirRefusalsGiveTheirCodes,
    RemoveDirRefusalsGiveTheirCodes, ChangeDirMovesTheCurrentDirectoryOfItsDrive,
    ChangeDirRefusalsKeepTheDriveItSelected, DeleteFileRemovesFilesOnly,
    AFileBeingCreatedHoldsItsPlace, HandleServicesActOnTheOpenFile,
    ADateTimeSetOutlastsACreateThroughAnotherHandle, DeleteIfSameErasesOnlyTheFileThatWasRead,
    DiskFreeReportsTheDriveOrInvalid, RemoveTreeTakesEverythingBelow,
    ALinkToADirectoryShowsAsReadOnly, TheLookAtANameSaysWhetherALinkStandsThere,
    AWriteAfterTheTimedHandleClosedTakesTheClock, AnOpenAfterAChangeThroughAnotherHandleSeesIt,
    TheTimeAClosedHandleGaveIsSeenByTheOthers, SyncFileGivesTheFileTheHandlesTime,
    CopyDataCopiesTheRestOfTheSource, CopyDataSaysWhichSideFailed);

}  // namespace pixo
