#pragma once
// Reads a GS v 0 raster block back for tests: its size fields and its dots.
#include <QByteArray>

namespace kestrio::testing {

struct RasterBlock {
  explicit RasterBlock(const QByteArray& bytes) : bytes_(bytes) {}
  bool headerOk() const {
    return bytes_.size() >= 8 && bytes_.startsWith(QByteArray("\x1D\x76\x30\x00", 4)) &&
           bytes_.size() == 8 + qsizetype(bytesPerRow()) * rows();
  }
  int bytesPerRow() const { return byte(4) | (byte(5) << 8); }
  int rows() const { return byte(6) | (byte(7) << 8); }
  bool black(int x, int y) const { return byte(8 + y * bytesPerRow() + x / 8) & (0x80 >> (x % 8)); }
  int blackInRow(int y) const {
    int n = 0;
    for (int x = 0; x < bytesPerRow() * 8; ++x) n += black(x, y);
    return n;
  }
  // The first and last column with a dot of the given colour in rows [top, bottom), -1 when none.
  std::pair<int, int> span(bool colour, int top, int bottom) const {
    int first = -1, last = -1;
    for (int y = top; y < bottom; ++y)
      for (int x = 0; x < bytesPerRow() * 8; ++x)
        if (black(x, y) == colour) {
          if (first < 0 || x < first) first = x;
          last = std::max(last, x);
        }
    return {first, last};
  }

 private:
  int byte(qsizetype i) const { return static_cast<unsigned char>(bytes_.at(i)); }
  QByteArray bytes_;
};

}  // namespace kestrio::testing
