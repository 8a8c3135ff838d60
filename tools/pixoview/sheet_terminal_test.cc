// The terminal sheet's layout and its labels.

#include "sheet_terminal.h"

#include <gtest/gtest.h>

#include <clocale>

namespace pixoview {
namespace {

TEST(TerminalSheetTest, TheLayoutFitsTheWidthAndThePage) {
  struct Case {
    int width, height, columns;
    int want_columns, want_tile_cols, want_image_rows, want_rows_per_page;
  };
  const Case cases[] = {
      {80, 20, 0, 4, 20, 7, 2},  // 19 cells of 10 pixels, 4:3: 142 pixels, 7 rows of 20
      {80, 20, 8, 8, 10, 3, 4}, {80, 20, 200, 40, 2, 1, 6},  // no more tiles than cells for them
      {80, 4, 0, 4, 20, 2, 1},                               // a short page holds one row of tiles
      {10, 20, 0, 1, 10, 3, 4},
  };
  for (const Case& c : cases) {
    const TerminalSheetLayout l = TerminalSheetLayout::For(c.width, c.height, 10, 20, c.columns);
    EXPECT_EQ(l.columns, c.want_columns) << c.width << "x" << c.height << " " << c.columns;
    EXPECT_EQ(l.tile_cols, c.want_tile_cols);
    EXPECT_EQ(l.image_rows, c.want_image_rows);
    EXPECT_EQ(l.rows_per_page, c.want_rows_per_page);
    EXPECT_EQ(l.box, (Extent{(l.tile_cols - 1) * 10, l.image_rows * 20}));
  }
}

TEST(TerminalSheetTest, LabelsAreCutToTheirColumnsAndPadded) {
  std::setlocale(LC_CTYPE, "C.UTF-8");
  constexpr TextOutput kUtf8 = TextOutput::kUtf8, kAscii = TextOutput::kAscii,
                       kShiftJis = TextOutput::kShiftJis;
  struct Case {
    const char* text;
    int width;
    TextOutput form;
    const char* want;
  };
  const Case cases[] = {
      {"CAT.MAG", 9, kUtf8, "CAT.MAG  "},
      {"CAT.MAG", 7, kUtf8, "CAT.MAG"},
      {"KITTEN.MAG", 7, kAscii, "KITTEN~"},
      // はなこ.PI in UTF-8: wide characters of two columns each
      {"\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93.PI", 9, kUtf8,
       "\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93.PI"},
      {"\xe3\x81\xaf\xe3\x81\xaa\xe3\x81\x93.PI", 6, kUtf8, "\xe3\x81\xaf\xe3\x81\xaa~ "},
      // and in Shift-JIS, never split between its two bytes
      {"\x82\xcd\x82\xc8\x82\xb1", 5, kShiftJis, "\x82\xcd\x82\xc8~"},
      {"\x82\xcd\x82\xc8\x82\xb1", 4, kShiftJis, "\x82\xcd~ "},
  };
  for (const Case& c : cases) EXPECT_EQ(FitToColumns(c.text, c.width, c.form), c.want) << c.text;
}

}  // namespace
}  // namespace pixoview
