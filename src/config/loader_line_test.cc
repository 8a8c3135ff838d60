#include "config/loader_line.h"

#include <gtest/gtest.h>

namespace pixo {
namespace {

struct LoaderCase {
  const char* line;
  const char* ext;
  const char* name;
  const char* args;
};

class LoaderLineTest : public ::testing::TestWithParam<LoaderCase> {};

TEST_P(LoaderLineTest, TakesThePartsByPosition) {
  const LoaderCase& c = GetParam();
  LoaderEntry entry;
  entry.ext = "OLD";
  entry.name = "OLD.EXE";
  entry.args = "old";
  ReadLoaderLine(Text255(c.line), entry);
  EXPECT_EQ(entry.ext, c.ext) << c.line;
  EXPECT_EQ(entry.name, c.name) << c.line;
  EXPECT_EQ(entry.args, c.args) << c.line;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, LoaderLineTest,
    ::testing::Values(
        // The usual three- and two-letter forms.
        LoaderCase{"*MAG=MLD.EXE /v", "MAG", "MLD.EXE", "/v"},
        LoaderCase{"*PI=PIL.EXE", "PI", "PIL.EXE", ""},
        // No separator before the arguments: the name takes the byte after.
        LoaderCase{"*MAG=MLD.EXE/v", "MAG", "MLD.EXE/", "v"},
        // One-letter extension: the name keeps only two bytes of its own.
        LoaderCase{"*P=PV.EXE", "P", "PV.EX", ""},
        // A space inside the extension costs room before it is removed.
        LoaderCase{"* MAG=MLD.EXE /v", "MA", "MLD.EXE/", "/v"},
        LoaderCase{"*MAG =MLD.EXE /v", "MAG", "MLD.EXE/", "/v"},
        // The first "." is the one in the extension.
        LoaderCase{"*.MAG=MLD.EXE", ".MA", "M", "MLD.EXE"},
        // Without ".": no name, arguments from position 5.
        LoaderCase{"*MAG=MLD", "MAG", "", "=MLD"},
        // Without "=": no extension; the name counts from the start.
        LoaderCase{"*MAGMLD.EXE /v", "", "*MAGMLD", "/v"}, LoaderCase{"*", "", "", ""},
        // Letter case stays.
        LoaderCase{"*mag=mld.exe", "mag", "mld.exe", ""},
        // Commas belong to the arguments.
        LoaderCase{"*MAG=MLD.EXE /a,b", "MAG", "MLD.EXE", "/a,b"},
        // Bounds: extension 3, name 12, arguments 24 bytes.
        LoaderCase{"*MAGIC=LONGVIEW.EXE -x", "MAG", "LONGVIEW.EXE", "-x"},
        LoaderCase{"*MAG=MLD.EXE 123456789012345678901234567890", "MAG", "MLD.EXE",
                   "123456789012345678901234"},
        LoaderCase{"*MAG=AVERYLONGNAMEOF.EXE /v", "MAG", "AVERYLONGNAM", "/v"}));

}  // namespace
}  // namespace pixo
