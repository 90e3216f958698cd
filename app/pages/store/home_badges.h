#pragma once
// The corner badges of the home tiles: count pills, status chips and the pulsing
// attention badge.
#include <QWidget>
#include <vector>

#include "app/pages/store/store_home_figures.h"

class QVariantAnimation;

namespace kestrio {

namespace ui {
struct Palette;
}

// Pulses between 40 % and 100 % opacity, once every 1.6 s, while it exists.
class BlinkingAttentionBadge : public QWidget {
  Q_OBJECT
 public:
  explicit BlinkingAttentionBadge(QString count, QWidget* parent = nullptr);
  const QString& count() const { return count_; }
  double opacity() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QString count_;
  QVariantAnimation* ctrl_;
};

// The chips in a row (spacing between them), or null when there are none.
QWidget* makeTileBadge(const std::vector<BadgeChip>& chips, int spacing, const ui::Palette& palette);

}  // namespace kestrio
