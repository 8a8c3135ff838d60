#include "collection.h"

#include <algorithm>
#include <fstream>
#include <stdexcept>

#include "support/image_files.h"
#include "support/lzh_writer.h"
#include "support/zip_writer.h"

namespace samples {

namespace {

using test_support::FarImage;
using test_support::MagImage;
using test_support::PiImage;

// Authors in Shift-JIS.
const std::string kSakura = "\x82\xb3\x82\xad\x82\xe7";  // さくら (Sakura)
const std::string kHanako = "\x82\xcd\x82\xc8\x82\xb1";  // はなこ (Hanako, in kana)
const std::string kHanakoKanji = "\x89\xd4\x8e\x71";     // 花子 (Hanako, in kanji)
const std::string kFutaro = "\x95\x97\x91\xbe\x98\x59";  // 風太郎 (Futaro)

const char kReadme[] = "Sample pictures for pixo.\r\n";

SampleFile Plain(const std::string& name, const std::string& data) {
  SampleFile f;
  f.name = name;
  f.data = data;
  return f;
}

// Every member deflated, at one fixed date: the same collection every time.
std::string Zip(const std::vector<test_support::ZipMember>& members) {
  test_support::ZipOptions options;
  options.deflate = true;
  options.mtime = 946814400;  // 2000-01-02 12:00 UTC
  return test_support::MakeZip(members, options);
}

std::string Lzh(const std::vector<test_support::LzhEntry>& members) {
  return test_support::MakeLzh(members);
}

}  // namespace

std::vector<SampleFile> Collection() {
  std::vector<SampleFile> files = {
      // Plain images, one per author form the sort shows.
      Plain("CAT.MAG", MagImage("Tama", "a cat on the roof", 1)),
      Plain("NEKO.MAG", MagImage("neko", "sleeping", 2)),
      Plain("YAMADA.MAG", MagImage("Taro Yamada", "long name, cut to 8 bytes", 3)),
      Plain("HARU.MAG", MagImage(kSakura, "spring", 4)),
      Plain("BLANK.MAG", MagImage("", "no author given", 5)),
      Plain("HANA.PI", PiImage(kHanako, true, "flowers", 6)),
      Plain("KURO.PI", PiImage("Kuro", true, "night", 7)),
      Plain("NOTAG.PI", PiImage("", false, "no author tag", 8)),
      Plain("WIND.FAR", FarImage(kFutaro, "wind")),
      Plain("MOON.FAR", FarImage("Tama", "moon")),
      // Archives: the image inside decides where the archive goes.
      Plain("SAKURA.LZH",
            Lzh({{"SAKURA.MAG", MagImage(kSakura, "cherry trees", 9)}, {"README.DOC", kReadme}})),
      Plain("KITTEN.LZH", Lzh({{"KITTEN.PI", PiImage("tama", true, "kitten", 10)}})),
      // A MAG and a PI: the MAG line comes first in pixo.def, so the MAG
      // image decides the author.
      Plain("HANAKO.ZIP", Zip({{"FLOWER.PI", PiImage("Kuro", true, "night flower", 11)},
                               {"FLOWER.MAG", MagImage(kHanakoKanji, "flower", 12)}})),
      Plain("DOODLE.ZIP", Zip({{"DOODLE.PI", PiImage("", false, "a doodle", 13)}})),
  };
  std::sort(files.begin(), files.end(),
            [](const SampleFile& a, const SampleFile& b) { return a.name < b.name; });
  return files;
}

std::string CollectionDef() {
  return "; pixo.def for the sample collection\r\n"
         "*MAG=PIXOVIEW.EXE\r\n"
         "*PI=PIXOVIEW.EXE\r\n"
         "; Tama, tama and neko draw for one circle: their files go to CATS.\r\n"
         "CATS,Tama,tama,neko\r\n"
         "; Hanako signs in kana or in kanji: both go to the kanji name.\r\n" +
         kHanakoKanji + "," + kHanako + "\r\n";
}

bool WriteCollection(const std::string& dir, std::string* error) {
  std::vector<SampleFile> files;
  try {
    files = Collection();
  } catch (const std::exception& e) {
    *error = e.what();
    return false;
  }
  for (const SampleFile& f : files) {
    const std::string path = dir + "/" + f.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(f.data.data(), static_cast<std::streamsize>(f.data.size()));
    if (!out.flush()) {
      *error = path + ": cannot be written";
      return false;
    }
  }
  return true;
}

}  // namespace samples
