#include "author/author_tags.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pixo {
namespace {

// A 128-byte header of lower-case filler (no tag can occur by chance) with
// the given tags placed at 1-based positions.
struct Placed {
  int pos;
  std::string bytes;
};

std::string Header(const std::vector<Placed>& placed) {
  std::string h(128, ' ');
  for (int i = 0; i < 128; ++i) h[i] = static_cast<char>('a' + i % 26);
  for (const Placed& p : placed) h.replace(static_cast<size_t>(p.pos - 1), p.bytes.size(), p.bytes);
  return h;
}

struct TagCase {
  const char* what;
  std::vector<Placed> placed;
  int start;  // 1-based start of the author text; 0 when no tag occurs
};

TEST(FindAuthorTextTest, FirstTagInOrderDecidesWhereTheTextStarts) {
  const TagCase cases[] = {
      {"MAKI02 at the start: 13 bytes after its first byte", {{1, "MAKI02"}}, 14},
      {"PiUser: the byte right after the tag", {{1, "Pi"}, {20, "PiUser:"}}, 27},
      {"MAKI02 wins over an earlier PiUser:", {{1, "PiUser:"}, {40, "MAKI02"}}, 53},
      {"MAKI02 wins over a later PiUser:", {{1, "MAKI02"}, {40, "PiUser:"}}, 14},
      {"PiUser: wins over FALDTA", {{1, "FALDTA "}, {30, "PiUser:"}}, 37},
      {"FALDTA without FLADTA starts at 9", {{1, "FALDTA "}}, 9},
      {"FALDTA anywhere still starts at 9", {{60, "FALDTA "}}, 9},
      {"FLADTA moves the start", {{1, "FALDTA "}, {20, "FLADTA "}}, 29},
      {"the first MAKI02 counts", {{30, "MAKI02"}, {60, "MAKI02"}}, 43},
      {"FLADTA alone is no tag", {{1, "FLADTA "}}, 0},
      {"FALDTA without its space is no tag", {{1, "FALDTAx"}}, 0},
      {"tags are case-sensitive", {{1, "maki02"}, {20, "Piuser:"}}, 0},
      {"no tag at all", {}, 0},
      {"MAKI02 at 115 leaves the last byte", {{115, "MAKI02"}}, 128},
      {"MAKI02 at 116 leaves nothing", {{116, "MAKI02"}}, 129},
      {"PiUser: at 121 leaves the last byte", {{121, "PiUser:"}}, 128},
      {"PiUser: at its last place leaves nothing", {{122, "PiUser:"}}, 129},
      {"FLADTA at its last place leaves nothing", {{1, "FALDTA "}, {122, "FLADTA "}}, 131},
  };
  for (const TagCase& c : cases) {
    std::string h = Header(c.placed);
    Text<79> author = "untouched";
    bool found = FindAuthorText(h, &author);
    EXPECT_EQ(found, c.start != 0) << c.what;
    if (c.start == 0) {
      EXPECT_EQ(author, "untouched") << c.what;
    } else {
      std::string expected = c.start <= 128 ? h.substr(static_cast<size_t>(c.start - 1), 79) : "";
      EXPECT_EQ(std::string(author.View()), expected) << c.what;
    }
  }
}

TEST(FindAuthorTextTest, TextIsTakenRawWithControlAndNulBytes) {
  std::string h(128, '\0');
  h.replace(0, 8, "MAKI02  ");
  h.replace(13, 9, "Ta\r\nma\x1a\x1b[");
  Text<79> author;
  ASSERT_TRUE(FindAuthorText(h, &author));
  EXPECT_EQ(author.Length(), 79);
  EXPECT_EQ(std::string(author.View()), h.substr(13, 79));
}

}  // namespace
}  // namespace pixo
