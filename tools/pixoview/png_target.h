/// Where --png writes, made safe against the mistakes a command line makes
/// easy (`--png *.MAG` names a picture as the output) and against other
/// users of a shared directory: the output is never an input, never a link
/// and never a file other than a PNG this viewer wrote; it is written under
/// a temporary name in its directory and put in place only when complete,
/// by a rename that cannot replace a file that was not checked.
#pragma once

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <vector>

namespace pixoview {

/// The keyword and text of the tEXt chunk that marks the viewer's PNGs.
inline constexpr const char kPngSoftwareKey[] = "Software";
inline constexpr const char kPngSoftware[] = "PIXOVIEW.EXE";

/// True when the bytes begin a PNG whose chunks before the image data hold
/// the viewer's mark.
bool IsViewerPng(const std::string& head);

class PngTarget {
 public:
  explicit PngTarget(std::string path) : path_(std::move(path)) {}
  ~PngTarget();
  PngTarget(const PngTarget&) = delete;
  PngTarget& operator=(const PngTarget&) = delete;

  /// Checks the output against the inputs (host paths) before anything is
  /// written; false with *error set when it may not be written.
  bool Check(const std::vector<std::string>& inputs, std::string* error);

  /// Creates the temporary file beside the output; its stream, or null
  /// with *error set.
  FILE* Create(std::string* error);

  /// Puts the finished temporary file in the output's place: under a name
  /// that was free only if it still is, over the checked PNG only if it is
  /// still that file. False with *error set, the temporary file removed.
  bool Place(std::string* error);

 private:
  bool PlaceOverChecked(std::string* error);
  bool PlaceUnderFreeName(std::string* error);

  std::string path_;
  std::string temp_;
  FILE* file_ = nullptr;
  bool existed_ = false;
  dev_t dev_ = 0;  // the checked PNG, when existed_
  ino_t ino_ = 0;
  int checked_fd_ = -1;  // and open, so that its inode number stays its own
};

}  // namespace pixoview
