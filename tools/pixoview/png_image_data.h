/// The image data of a large RGB PNG, filtered and compressed on several
/// threads: the rows come in parts, each row gets PNG's Sub filter, each
/// part is deflated on its own and ended on a byte boundary (a sync
/// flush), and the parts are joined into the one zlib stream that the IDAT
/// chunks hold, its checksum combined from the parts' own. libpng does all
/// of this in one thread only, where a sheet spends most of its time.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <future>
#include <vector>

namespace pixoview {

class PngImageData {
 public:
  /// Writes each finished piece of the stream, in order; false stops.
  using Sink = std::function<bool(const std::vector<uint8_t>& bytes)>;

  /// Rows of row_bytes bytes, 3 a pixel.
  PngImageData(size_t row_bytes, Sink sink) : row_bytes_(row_bytes), sink_(std::move(sink)) {}
  ~PngImageData();

  /// Hands over the next rows, raw pixels. False when the sink failed.
  bool Add(std::vector<uint8_t> rows);
  /// Ends the stream; false when the sink failed.
  bool Finish();

 private:
  struct Piece {
    std::vector<uint8_t> deflated;
    uint32_t adler = 1;
    size_t length = 0;
  };
  static Piece Compress(std::vector<uint8_t> rows, size_t row_bytes, bool last);
  bool WriteOldest();

  size_t row_bytes_;
  Sink sink_;
  std::deque<std::future<Piece>> pending_;
  bool header_written_ = false;
  uint32_t adler_ = 1;
  bool ok_ = true;
};

}  // namespace pixoview
