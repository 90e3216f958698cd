#pragma once
// The pieces the analytics tabs are laid out from: a titled card, a table over a list
// model, the "No data" text, two cards side by side from 720 pixels (stacked when
// narrower), cards that flow and wrap, and the scrolling page with its 16-pixel margin.
#include <QTableView>
#include <QWidget>
#include <vector>

class QBoxLayout;
class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace kestrio::ui {
struct Palette;
}

namespace kestrio::analytics {

inline constexpr int kAnalyticsSideBySide = 720;
inline constexpr int kAnalyticsMargin = 16;

// A table that shows all its rows (the page scrolls) and shares its width by the
// model's ShareRole.
class AnalyticsTable : public QTableView {
  Q_OBJECT
 public:
  // Takes the model; draws in the tab's palette.
  AnalyticsTable(QAbstractItemModel* model, const ui::Palette& palette, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;
};

// A card with a bold title; its column takes what follows.
QWidget* analyticsCard(const QString& title, QVBoxLayout** column, QWidget* parent = nullptr);
// The centred "No data".
QLabel* analyticsNoData(QWidget* parent = nullptr);

// Two cards side by side with equal widths (gap 16) when at least 720 wide, else stacked.
class AnalyticsPair : public QWidget {
  Q_OBJECT
 public:
  AnalyticsPair(QWidget* first, QWidget* second, QWidget* parent = nullptr);
  bool sideBySide() const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QBoxLayout* layout_;
};

// Fixed-width cards in rows that wrap (gap 10 both ways): 180 wide from 720, else 140.
class AnalyticsCardFlow : public QWidget {
  Q_OBJECT
 public:
  explicit AnalyticsCardFlow(std::vector<QWidget*> cards, QWidget* parent = nullptr);
  int cardWidth() const;
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;
  QSize sizeHint() const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  int place(int width, bool move) const;
  std::vector<QWidget*> cards_;
};

// The tab's scrolling page: `content` within a margin of 16.
QScrollArea* analyticsPage(QWidget* content, QWidget* parent = nullptr);

}  // namespace kestrio::analytics
