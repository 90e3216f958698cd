#pragma once
// The count badges of the order screens: a rounded box with a count that pops (grows to
// 1.35 and back in 300 ms) whenever the count changes. The pop itself is BadgePop, so
// painted tiles share it with the badge widgets.
#include <QColor>
#include <QFont>
#include <QWidget>
#include <cstdint>

class QVariantAnimation;

namespace kestrio {

// The scale at driver value t (0..1): eased with the cubic Bezier (0, 0, 0.58, 1), then
// 1.0 -> 1.35 over the first 40 % and back to 1.0 over the remaining 60 %.
double badgePopScale(double t);

// One badge's pop on a millisecond clock.
class BadgePop {
 public:
  static constexpr int kDurationMs = 300;
  // The first count starts the pop; a different count restarts it from scale 1.0.
  void setCount(std::int64_t count, std::int64_t nowMs);
  double scale(std::int64_t nowMs) const;
  bool running(std::int64_t nowMs) const;
  std::int64_t count() const { return count_; }

 private:
  bool shown_ = false;
  std::int64_t count_ = 0;
  std::int64_t startedMs_ = 0;
};

class AnimatedCountBadge : public QWidget {
  Q_OBJECT
 public:
  AnimatedCountBadge(std::int64_t count, QColor background, QColor text, QFont font, int radius,
                     QWidget* parent = nullptr);
  // New inputs; only a changed count replays the pop.
  void setInputs(std::int64_t count, QColor background, QColor text, QFont font);
  std::int64_t count() const { return count_; }
  double scale() const { return scale_; }
  bool animating() const;
  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  void restart();
  std::int64_t count_;
  QColor background_, text_;
  QFont font_;
  int radius_;
  double scale_ = 1.0;
  QVariantAnimation* ctrl_;
};

// The narrow page's cart badge (identity "cart-badge").
class _AnimatedBadge : public AnimatedCountBadge {
 public:
  _AnimatedBadge(std::int64_t count, QColor background, QColor text, QWidget* parent = nullptr);
};
// A modifier tile's badge on the item edit pane (identity "mod-badge-<modifier id>").
class _AnimatedModBadge : public AnimatedCountBadge {
 public:
  _AnimatedModBadge(std::int64_t count, QFont font, QWidget* parent = nullptr);
};

}  // namespace kestrio
