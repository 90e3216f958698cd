#pragma once
// The square tile grid of the store home, sized from the body it fills.
#include <QSizeF>

namespace kestrio {

struct HomeTileGrid {
  int columns = 0;
  int rows = 0;     // rows that fit; further tiles scroll
  double side = 0;  // tile edge
  QSizeF box;       // the centred block holding `rows` rows
  static constexpr double spacing = 12;
  static constexpr double margin = 8;
};

// Narrow bodies get fewer, larger columns; the side fits both width and height shares.
HomeTileGrid homeTileGrid(QSizeF body);

}  // namespace kestrio
