#pragma once
// Rows of chips: a layout that wraps its widgets onto the next row, and the chip itself.
#include <QLayout>
#include <QList>

class QPushButton;

namespace kestrio {

class ChipFlowLayout : public QLayout {
 public:
  ChipFlowLayout(QWidget* parent, int margin, int hSpacing, int vSpacing);
  ~ChipFlowLayout() override;

  void addItem(QLayoutItem* item) override;
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override { return minimumSize(); }
  void setGeometry(const QRect& rect) override;

 private:
  // Places the items (or only measures) and gives the height used.
  int arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> items_;
  int h_;
  int v_;
};

// A checkable chip that shows filled while selected.
QPushButton* makeChoiceChip(const QString& label, QWidget* parent);

}  // namespace kestrio
