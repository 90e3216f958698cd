#pragma once
// Order tiles in a grid of as many 260-wide columns as fit (1 to 5), 160 high, 12 apart;
// the tiles show their orders only and take no taps.
#include <QWidget>
#include <vector>

#include "app/apps/orders/ticket/recall_tile_data.h"

namespace kestrio::reports {

// floor(width / 260), held to 1..5.
int reportTileColumns(int width);

class ReportTileGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kTileHeight = 160;
  static constexpr int kGap = 12;

  // `padding` surrounds the tiles; the columns come from the whole width. The kinds show
  // under their labels in the language of `languageCode`.
  ReportTileGrid(const std::vector<RecallTileData>& tiles, int padding, const QString& languageCode = QStringLiteral("en"),
                 QWidget* parent = nullptr);
  int columns() const { return columns_; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override { return {width(), heightForWidth(width())}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  std::vector<QWidget*> tiles_;
  int padding_;
  int columns_ = 1;
};

}  // namespace kestrio::reports
