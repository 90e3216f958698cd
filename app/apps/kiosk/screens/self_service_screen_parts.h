#pragma once
// Pieces both kiosk and tableside screens are built from: the count badge, the cart
// button that carries it, and a grid that builds its entries only as they scroll
// into view.
#include <QLabel>
#include <QScrollArea>
#include <QToolButton>
#include <functional>
#include <vector>

namespace kestrio {

// A small rounded badge in the error colour: the count, "99+" from 100; none for 0.
QLabel* selfServiceBadge(int count, QWidget* parent);

// One line of text cut with an ellipsis where the room ends.
class SelfServiceElidedLabel : public QLabel {
 public:
  explicit SelfServiceElidedLabel(QWidget* parent = nullptr);
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

// The cart's button: the cart symbol (filled look while open) and the count badge on
// its top right corner.
class SelfServiceCartButton : public QToolButton {
 public:
  // onBar: in an app bar, drawn in the bar's own foreground so it never takes the bar's
  // colour (the accent, in the light themes) and vanishes behind its badge.
  SelfServiceCartButton(int symbolPx, QWidget* parent = nullptr, bool onBar = false);
  void setState(int count, bool open);
  QString badgeText() const { return badge_ && !badge_->isHidden() ? badge_->text() : QString(); }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placeBadge();
  int symbolPx_;
  bool onBar_;
  QLabel* badge_ = nullptr;
};

// Fixed-height entries in columns; an entry is made when its row comes into view and
// kept until the next setEntries.
class SelfServiceLazyGrid : public QScrollArea {
 public:
  using Factory = std::function<QWidget*(int index, QWidget* parent)>;
  explicit SelfServiceLazyGrid(QWidget* parent = nullptr);

  // Drops every built entry; the scroll position stays where it can.
  void setEntries(int count, int columns, int rowHeight, int gap, Factory factory);
  // Fewer columns than asked where an entry would be narrower than `width`: an entry
  // cut at its side loses its buttons.
  void setLeastEntryWidth(int width);
  // The columns shown.
  int columns() const;
  // An entry's width at the columns shown.
  int entryWidth() const;
  // Entries whose look follows their width: `form` names the look for an entry width,
  // and the built entries are made again when a resize changes it (none: one look).
  void setEntryForm(std::function<int(int entryWidth)> form);
  int count() const { return count_; }
  // Built entries by index (null where not built yet).
  const std::vector<QWidget*>& built() const { return built_; }
  int builtCount() const;
  // A strip at the grid's foot where no entry ever shows, scrolled or not: a button
  // floating there covers none of them.
  void setFootClearance(int height);
  int footClearance() const { return footClearance_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void scrollContentsBy(int dx, int dy) override;

 private:
  void layoutEntries();
  void buildVisible();
  int formNow() const;
  QWidget* canvas_;
  Factory factory_;
  std::function<int(int)> form_;
  int builtForm_ = 0;
  std::vector<QWidget*> built_;
  int count_ = 0, columns_ = 1, rowHeight_ = 0, gap_ = 0, footClearance_ = 0, leastEntryWidth_ = 0;
};

}  // namespace kestrio
