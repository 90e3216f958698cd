#pragma once
// Store cards in columns at most 300 px wide, 16 px apart, each card 1.2 times as wide
// as high. A tap on a card emits its store id.
#include <QWidget>

#include "kestrio/json.h"

namespace kestrio {

class StoreGrid : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kMaxColumnWidth = 300;
  static constexpr int kGap = 16;

  explicit StoreGrid(QWidget* parent = nullptr);
  void setRows(const Json& rows);
  int cardCount() const { return cards_.size(); }
  int heightForWidth(int width) const override;
  bool hasHeightForWidth() const override { return true; }

 signals:
  void storeTapped(const QString& storeId);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  struct Geometry {
    int columns;
    int cardWidth;
    int cardHeight;
  };
  static Geometry geometryFor(int width);
  void place();

  QList<QWidget*> cards_;
};

}  // namespace kestrio
