// The contact sheet that README.md shows, docs/sample-sheet.png, is the
// sheet the viewer draws of the sample collection today.

#include <gtest/gtest.h>

#include "support/pictures.h"
#include "support/run.h"
#include "support/temp_dir.h"
#include "viewer_test_runs.h"

namespace pixoview {
namespace {

TEST(SampleSheetTest, TheReadmesSheetIsTheSheetOfTheSamples) {
  test_support::TempDir dir;
  const test_support::RunResult made =
      test_support::RunProgram(MAKE_SAMPLES_BINARY, {dir.Path("samples")});
  ASSERT_EQ(made.status, 0) << made.err;
  const test::Result r = test::RunViewer(
      {"--sheet", "--columns", "5", "--png", dir.Path("sheet.png"), dir.Path("samples")});
  EXPECT_EQ(r.status, 1) << r.err;  // the two FAR files
  test_support::PngPicture fresh, shown;
  ASSERT_TRUE(test_support::ReadPng(dir.Path("sheet.png"), &fresh));
  ASSERT_TRUE(test_support::ReadPng(SAMPLE_SHEET_PNG, &shown));
  EXPECT_EQ(fresh.width, shown.width);
  EXPECT_EQ(fresh.height, shown.height);
  EXPECT_TRUE(fresh.rgb == shown.rgb) << "run bash docs/make-sample-sheet";
}

}  // namespace
}  // namespace pixoview
