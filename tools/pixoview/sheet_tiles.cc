#include "sheet_tiles.h"

#include <algorithm>

#include "decode_image.h"
#include "load_picture.h"

namespace pixoview {

namespace {

// Enough to keep a few cores busy; more adds memory, not speed.
constexpr unsigned kMaxWorkers = 8;

}  // namespace

TileMaker::TileMaker(std::vector<SheetEntry> entries, Extent box, TextOutput form)
    : entries_(std::move(entries)), box_(box), form_(form) {
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  const size_t workers =
      std::min<size_t>({cores, kMaxWorkers, std::max<size_t>(1, entries_.size())});
  window_ = workers * 2;
  ready_.resize(window_);
  for (size_t i = 0; i < workers; ++i) workers_.emplace_back([this] { Work(); });
}

TileMaker::~TileMaker() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void TileMaker::Work() {
  for (;;) {
    size_t index;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      changed_.wait(lock, [this] {
        return stopping_ || next_job_ >= entries_.size() || next_job_ < delivered_ + window_;
      });
      if (stopping_ || next_job_ >= entries_.size()) return;
      index = next_job_++;
    }
    Tile tile = Make(index);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      ready_[index % window_] = std::move(tile);
    }
    changed_.notify_all();
  }
}

Tile TileMaker::Make(size_t index) const {
  const SheetEntry& entry = entries_[index];
  Tile tile;
  tile.name = entry.name;
  tile.path = entry.path;
  Image image;
  tile.shown = LoadPicture(entry.path, &image, &tile.error);
  if (!tile.shown) {
    tile.reason = tile.error == kFarImage ? "FAR: no decoder" : "cannot be shown";
    return tile;
  }
  tile.author = image.author;
  tile.summary = SummaryLine(image, form_);
  if (box_.width > 0 && box_.height > 0) tile.thumbnail = MakeThumbnail(image, box_);
  return tile;
}

Tile TileMaker::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::optional<Tile>& slot = ready_[delivered_ % window_];
  changed_.wait(lock, [&] { return slot.has_value(); });
  Tile tile = std::move(*slot);
  slot.reset();
  ++delivered_;
  lock.unlock();
  changed_.notify_all();
  return tile;
}

}  // namespace pixoview
