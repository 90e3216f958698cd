#pragma once
// The frame of the guest's tip and signature dialogs: the order dialogs' frame, except
// that neither a tap beside the card nor the back key closes it. Its one-second
// countdown runs on a timer seam, so tests need not wait.
#include <QLayout>
#include <QList>
#include <functional>
#include <memory>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/state/store/clock.h"

namespace kestrio {

class GuestDialogFrame : public OrderDialogFrame {
  Q_OBJECT
 public:
  // timers: none gives Qt's.
  GuestDialogFrame(QWidget* host, int maxWidth, TimerFactory* timers);
  ~GuestDialogFrame() override;

  int secondsLeft() const { return secondsLeft_; }
  // Back to 60 seconds; the ticks run on unchanged.
  void resetTimer();

 protected:
  // Starts the countdown at 60; onTick runs after each second's step, onEnd once at 0.
  void startCountdown(std::function<void()> onTick, std::function<void()> onEnd);
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;

 private:
  std::unique_ptr<Timer> timer_;
  int secondsLeft_ = 60;
  std::function<void()> onTick_;
};

}  // namespace kestrio

namespace kestrio {

// Widgets in rows, each row centred, wrapping when the width runs out.
class GuestCentredWrap : public QLayout {
 public:
  GuestCentredWrap(int hSpacing, int vSpacing);
  ~GuestCentredWrap() override;
  void addItem(QLayoutItem* item) override { items_.append(item); }
  int count() const override { return static_cast<int>(items_.size()); }
  QLayoutItem* itemAt(int index) const override { return items_.value(index); }
  QLayoutItem* takeAt(int index) override;
  Qt::Orientations expandingDirections() const override { return {}; }
  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override { return arrange(QRect(0, 0, width, 0), false); }
  QSize minimumSize() const override;
  QSize sizeHint() const override;
  void setGeometry(const QRect& rect) override;

 private:
  int arrange(const QRect& rect, bool place) const;
  QList<QLayoutItem*> items_;
  int h_, v_;
};

}  // namespace kestrio
