#pragma once
// One line of text that ends in an ellipsis where its room ends, whatever room the
// layout gives it; the whole text stays its text and its tooltip.
#include <QLabel>

namespace kestrio {

class ElidedLabel : public QLabel {
 public:
  explicit ElidedLabel(const QString& text = QString(), QWidget* parent = nullptr);
  // No least width: the text gives way instead of widening the row.
  QSize minimumSizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace kestrio
