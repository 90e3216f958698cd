#pragma once
// "New business day started": the rollover controller's prompt, rebuilt on every
// notification, closing itself once the prompt is no longer wanted.
#include <QDialog>
#include <QPointer>

class QLabel;
class QPushButton;

namespace kestrio {

class BizDayRolloverController;
class SnackSink;

class BizDayDialog : public QDialog {
  Q_OBJECT
 public:
  BizDayDialog(BizDayRolloverController& controller, SnackSink* snacks, QWidget* parent);

  QString text() const;
  QString mainButtonText() const;
  void pressDelay();
  void pressMain();

 private:
  void refresh();
  QPointer<BizDayRolloverController> controller_;
  SnackSink* snacks_;
  QLabel* text_;
  QPushButton* delay_;
  QPushButton* main_;
  bool pendingWhenBuilt_ = false;
};

}  // namespace kestrio
