/*
 * Compresses rows in worker tasks while the calling thread keeps everything that depends on order.
 * Add queues a task at the back of pending_ and WriteOldest takes results from the front, so
 * pieces reach the sink in row order whichever finishes first. Since the tasks own their rows and
 * never touch the object, adler_ and ok_ need no lock. Finish comes once, after the last Add.
 */
#include "png_image_data.h"

#include <zlib.h>

#include <algorithm>
#include <thread>

namespace pixoview {

namespace {

// Parts compressed at once; each holds a part and its output.
size_t InFlight() {
  // hardware_concurrency may return 0, hence the lower bound; at 1, Add waits for the part it has
  // just queued.
  return std::clamp<size_t>(std::thread::hardware_concurrency(), 1, 8);
}

}  // namespace

PngImageData::~PngImageData() {
  for (auto& p : pending_) p.wait();
}

PngImageData::Piece PngImageData::Compress(std::vector<uint8_t> rows, size_t row_bytes, bool last) {
  // Each row: the filter type 1 (Sub), then every byte less the byte of
  // the pixel to its left.
  const size_t count = row_bytes == 0 ? 0 : rows.size() / row_bytes;
  std::vector<uint8_t> part(count * (row_bytes + 1));
  for (size_t r = 0; r < count; ++r) {
    const uint8_t* from = rows.data() + r * row_bytes;
    uint8_t* to = part.data() + r * (row_bytes + 1);
    to[0] = 1;
    // The difference wraps modulo 256: pixels 10 20 30 and 12 25 28 become 10 20 30 2 5 254.
    for (size_t i = 0; i < row_bytes; ++i)
      to[i + 1] = static_cast<uint8_t>(from[i] - (i >= 3 ? from[i - 3] : 0));
  }
  rows.clear();
  rows.shrink_to_fit();
  Piece piece;
  piece.length = part.size();
  piece.adler = static_cast<uint32_t>(adler32(1, part.data(), static_cast<uInt>(part.size())));
  z_stream z{};
  // Raw deflate: the zlib header and checksum are the whole stream's.
  if (deflateInit2(&z, 1, Z_DEFLATED, -15, 8, Z_RLE) != Z_OK) return piece;
  // The extra bytes leave room for the sync flush marker, as a single deflate call must fit all
  // its output.
  piece.deflated.resize(deflateBound(&z, static_cast<uLong>(part.size())) + 16);
  z.next_in = part.data();
  z.avail_in = static_cast<uInt>(part.size());
  z.next_out = piece.deflated.data();
  z.avail_out = static_cast<uInt>(piece.deflated.size());
  deflate(&z, last ? Z_FINISH : Z_SYNC_FLUSH);
  piece.deflated.resize(piece.deflated.size() - z.avail_out);
  deflateEnd(&z);
  return piece;
}

bool PngImageData::WriteOldest() {
  Piece piece = pending_.front().get();
  pending_.pop_front();
  adler_ = static_cast<uint32_t>(adler32_combine(adler_, piece.adler, piece.length));
  ok_ = ok_ && sink_(piece.deflated);
  return ok_;
}

bool PngImageData::Add(std::vector<uint8_t> rows) {
  if (!header_written_) {
    header_written_ = true;
    ok_ = sink_({0x78, 0x9C});  // deflate, 32 KiB window, default level
  }
  pending_.push_back(std::async(std::launch::async, Compress, std::move(rows), row_bytes_, false));
  while (ok_ && pending_.size() >= InFlight()) WriteOldest();
  return ok_;
}

bool PngImageData::Finish() {
  // Without any rows, this still gets the zlib header written first.
  if (!header_written_) Add({});
  pending_.push_back(
      std::async(std::launch::async, Compress, std::vector<uint8_t>(), row_bytes_, true));
  while (ok_ && !pending_.empty()) WriteOldest();
  const std::vector<uint8_t> checksum = {
      static_cast<uint8_t>(adler_ >> 24), static_cast<uint8_t>(adler_ >> 16),
      static_cast<uint8_t>(adler_ >> 8), static_cast<uint8_t>(adler_)};
  ok_ = ok_ && sink_(checksum);
  return ok_;
}

}  // namespace pixoview
