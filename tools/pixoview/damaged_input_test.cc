// Damaged copies of every real image: the decoders must refuse them with a
// reason or, where the damage leaves a well-formed file, decode it; never
// read out of bounds (the tests run under the sanitizers).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "decode_image.h"
#include "real_images.h"

namespace pixoview {
namespace {

const char* const kImages[] = {"PAT16.MAG",   "PAT256.MAG",  "PC98VN.MAG",    "SJISUSR.MAG",
                               "SMALL40.MAG", "SMALL64.MAG", "pc98vn_e004.pi"};

// The last cut leaves 8 bytes off: a PI stream may end a byte or so before
// its file does, and a cut into that padding leaves the picture whole.
std::vector<size_t> CutLengths(size_t size) {
  return {0, 1, 2, 7, 40, 100, size / 4, size / 2, size - 64, size - 8};
}

// Each real image, damaged in the ways below.
class DamagedImageTest : public ::testing::TestWithParam<const char*> {
 protected:
  std::vector<uint8_t> file_ = test::ReadRealImage(GetParam());
};

TEST_P(DamagedImageTest, CutShortIsRefused) {
  ASSERT_GT(file_.size(), 200u);
  for (size_t length : CutLengths(file_.size())) {
    Image img;
    std::string error;
    EXPECT_FALSE(DecodeImage(std::span(file_.data(), length), &img, &error)) << "cut to " << length;
    EXPECT_FALSE(error.empty()) << "cut to " << length;
  }
}

TEST_P(DamagedImageTest, FlippedBytesAreRefusedOrDecodeWithinBounds) {
  for (size_t at = 0; at < file_.size(); at += 1 + file_.size() / 60) {
    for (uint8_t mask : {uint8_t{0x01}, uint8_t{0xFF}}) {
      auto file = file_;
      file[at] ^= mask;
      Image img;
      std::string error;
      if (DecodeImage(file, &img, &error)) {
        EXPECT_EQ(img.pixels.size(), static_cast<size_t>(img.width) * img.height);
        for (uint8_t px : img.pixels) ASSERT_LT(px, img.colors) << "at " << at;
      } else {
        EXPECT_FALSE(error.empty()) << "at " << at;
      }
    }
  }
}

// The test names take the image's name, its dot as an underscore.
INSTANTIATE_TEST_SUITE_P(RealImages, DamagedImageTest, ::testing::ValuesIn(kImages),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           std::string name = info.param;
                           for (char& c : name) {
                             if (c == '.') c = '_';
                           }
                           return name;
                         });

TEST(DamagedInputTest, FlippedSignatureOrSizeFieldsAreRefused) {
  struct Case {
    const char* name;
    size_t at;
  };
  // Signatures; the MAG area offsets (binary header at 72 in PAT16); the PI
  // plane count.
  for (const Case c : {Case{"PAT16.MAG", 0}, Case{"PAT16.MAG", 5}, Case{"PAT16.MAG", 72 + 27},
                       Case{"PAT16.MAG", 72 + 31}, Case{"PAT16.MAG", 72 + 19},
                       Case{"pc98vn_e004.pi", 1}, Case{"pc98vn_e004.pi", 7}}) {
    auto file = test::ReadRealImage(c.name);
    file[c.at] ^= 0xFF;
    Image img;
    std::string error;
    EXPECT_FALSE(DecodeImage(file, &img, &error)) << c.name << " at " << c.at;
  }
}

}  // namespace
}  // namespace pixoview
