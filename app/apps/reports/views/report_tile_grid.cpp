/*
 * Lays order tiles out by hand, without a QLayout, in a grid whose column count follows the
 * widget's width. heightForWidth and resizeEvent use the same column rule, so the height asked for
 * fits the rows that are placed.
 */
#include "app/apps/reports/views/report_tile_grid.h"

#include <algorithm>

#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_kinds.h"
#include "app/l10n/app_localizations.h"

namespace kestrio::reports {

int reportTileColumns(int width) { return std::clamp(width / 260, 1, 5); }

ReportTileGrid::ReportTileGrid(const std::vector<RecallTileData>& tiles, int padding, const QString& languageCode,
                               QWidget* parent)
    : QWidget(parent), padding_(padding) {
  setObjectName(QStringLiteral("reportTileGrid"));
  QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Fixed);
  // Lets a parent layout ask heightForWidth, since fewer columns mean more rows.
  policy.setHeightForWidth(true);
  setSizePolicy(policy);
  const l10n::AppLocalizations l10n = l10n::localizationsForCode(languageCode);
  for (const RecallTileData& data : tiles) {
    auto* tile = new RecallOrderTile(data, QColor::fromRgba(orderKindColor(data.kind)), l10n, this);
    tiles_.push_back(tile);
  }
}

int ReportTileGrid::heightForWidth(int width) const {
  if (tiles_.empty()) return 2 * padding_;
  const int cols = reportTileColumns(width);
  // Rounds up so that a part-filled row counts: 7 tiles in 3 columns give (7 + 2) / 3 = 3 rows,
  // which are 3 * 160 + 2 * 12 = 504 high without padding.
  const int rows = (static_cast<int>(tiles_.size()) + cols - 1) / cols;
  return 2 * padding_ + rows * kTileHeight + (rows - 1) * kGap;
}

void ReportTileGrid::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int inner = width() - 2 * padding_;
  columns_ = reportTileColumns(width());
  // A very narrow widget would give zero or a negative width; 1 is the floor.
  const int tileWidth = std::max(1, (inner - kGap * (columns_ - 1)) / columns_);
  for (std::size_t i = 0; i < tiles_.size(); ++i) {
    const int col = static_cast<int>(i) % columns_, row = static_cast<int>(i) / columns_;
    tiles_[i]->setGeometry(padding_ + col * (tileWidth + kGap), padding_ + row * (kTileHeight + kGap), tileWidth,
                           kTileHeight);
  }
  const int h = heightForWidth(width());
  // Set only when it differs, so that a resize to the same height does not start another layout
  // pass.
  if (minimumHeight() != h) setMinimumHeight(h);
}

}  // namespace kestrio::reports
