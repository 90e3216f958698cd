/*
 * Picks columns and rows from the body's width, then the largest square tile that fits both the
 * width share and 72% of the height.
 */
#include "app/pages/store/home_tile_grid.h"

#include <algorithm>

namespace kestrio {

HomeTileGrid homeTileGrid(QSizeF body) {
  HomeTileGrid g;
  double share = 0;
  if (body.width() < 400) {
    g.columns = 2, g.rows = 3, share = 0.92;
  } else if (body.width() < 600) {
    g.columns = 3, g.rows = 3, share = 0.88;
  } else {
    g.columns = 4, g.rows = 2, share = 0.80;
  }
  const double s = HomeTileGrid::spacing;
  // A 1000 x 700 body gives byWidth = (800 - 36) / 4 = 191 and byHeight = (504 - 12) / 2 = 246, so
  // side is 191 and box 800 x 394.
  const double byWidth = (body.width() * share - (g.columns - 1) * s) / g.columns;
  const double byHeight = (body.height() * 0.72 - (g.rows - 1) * s) / g.rows;
  // A body too small for the gaps alone would give a negative edge, so it is held at 0.
  g.side = std::max(0.0, std::min(byWidth, byHeight));
  g.box = QSizeF(g.columns * g.side + (g.columns - 1) * s, g.rows * g.side + (g.rows - 1) * s);
  return g;
}

}  // namespace kestrio
