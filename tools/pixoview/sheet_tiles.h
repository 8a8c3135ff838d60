/// The tiles of a sheet, made on several threads: each picture is read,
/// decoded, reduced to its thumbnail and dropped, at most a few pictures
/// ahead of the one being drawn, so the memory a sheet takes does not grow
/// with the number of pictures.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "sheet_entries.h"
#include "summary.h"
#include "thumbnail.h"

namespace pixoview {

struct Tile {
  std::string name;     // the entry's name
  std::string path;     // and its host path
  bool shown = false;   // false: it could not be decoded
  std::string error;    // why, when not shown
  std::string reason;   // and in a few words, for its label
  std::string author;   // raw Shift-JIS bytes of the header
  std::string summary;  // SummaryLine of the picture
  RgbBitmap thumbnail;  // empty when no box was asked for
};

class TileMaker {
 public:
  /// Starts making the tiles of entries, thumbnails fitted to box (none
  /// when box is 0x0), summaries in form.
  TileMaker(std::vector<SheetEntry> entries, Extent box, TextOutput form);
  ~TileMaker();
  TileMaker(const TileMaker&) = delete;
  TileMaker& operator=(const TileMaker&) = delete;

  size_t Count() const { return entries_.size(); }
  /// The next tile in the order of the entries; Count() calls in all.
  Tile Next();

 private:
  void Work();
  Tile Make(size_t index) const;

  const std::vector<SheetEntry> entries_;
  const Extent box_;
  const TextOutput form_;
  size_t window_ = 1;
  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_job_ = 0;   // the next entry a worker takes
  size_t delivered_ = 0;  // tiles handed out by Next
  bool stopping_ = false;
  std::vector<std::optional<Tile>> ready_;  // by index % window_
  std::vector<std::thread> workers_;
};

}  // namespace pixoview
