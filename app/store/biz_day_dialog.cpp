/*
 * Shows the rollover countdown as a modal prompt and turns its two buttons into calls on the
 * controller. Each changed() signal runs refresh(), which rewrites the text, relabels the main
 * button and closes the dialog once the prompt is no longer visible. The controller is held
 * weakly, so both button handlers and refresh() check it before use.
 */
#include "app/store/biz_day_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "app/state/store/biz_day_rollover_controller.h"
#include "app/state/store/snack.h"

namespace kestrio {

BizDayDialog::BizDayDialog(BizDayRolloverController& controller, SnackSink* snacks, QWidget* parent)
    : QDialog(parent), controller_(&controller), snacks_(snacks) {
  setWindowTitle(QStringLiteral("New business day started"));
  setModal(true);
  // Closed by its buttons; no close box.
  setWindowFlags((windowFlags() | Qt::CustomizeWindowHint) & ~Qt::WindowCloseButtonHint);
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("New business day started"), this);
  QFont f = title->font();
  f.setBold(true);
  title->setFont(f);
  text_ = new QLabel(this);
  text_->setWordWrap(true);
  delay_ = new QPushButton(QStringLiteral("Delay"), this);
  delay_->setFlat(true);
  main_ = new QPushButton(this);
  main_->setDefault(true);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(delay_);
  buttons->addWidget(main_);
  layout->addWidget(title);
  layout->addWidget(text_);
  layout->addLayout(buttons);
  connect(delay_, &QPushButton::clicked, this, &BizDayDialog::pressDelay);
  connect(main_, &QPushButton::clicked, this, &BizDayDialog::pressMain);
  connect(&controller, &BizDayRolloverController::changed, this, &BizDayDialog::refresh);
  refresh();
}

QString BizDayDialog::text() const { return text_->text(); }
QString BizDayDialog::mainButtonText() const { return main_->text(); }

void BizDayDialog::refresh() {
  if (!controller_) return;
  // Kept so that pressMain() does what the label promised at the last refresh, even if the
  // controller's state has moved on since.
  pendingWhenBuilt_ = controller_->pending();
  text_->setText(
      QStringLiteral("Switching in %1s. You can delay if you need more time.").arg(controller_->secondsLeft()));
  main_->setText(pendingWhenBuilt_ ? QStringLiteral("Switch now") : QStringLiteral("OK"));
  // Posted to the event loop because refresh() also runs inside the constructor, where accept()
  // would come before the dialog is shown and close nothing.
  if (!controller_->promptVisible()) QTimer::singleShot(0, this, &QDialog::accept);
}

void BizDayDialog::pressDelay() {
  if (!controller_) return;
  controller_->delay();
  // Copied to locals so that nothing after accept() reads a member of the closing dialog.
  QPointer<BizDayRolloverController> controller = controller_;
  SnackSink* snacks = snacks_;
  accept();
  if (snacks && controller && controller->delayedUntil()) {
    SnackBar snack;
    snack.message = QStringLiteral("Business day rollover delayed until %1")
                        .arg(controller->delayedUntil()->time().toString(QStringLiteral("HH:mm")));
    snack.persistent = true;
    snack.actionLabel = QStringLiteral("Show");
    // The persistent snack can outlast the controller; the weak pointer then turns its action into
    // a no-op.
    snack.onAction = [controller] {
      if (controller) controller->showPromptNow();
    };
    snacks->showSnackBar(std::move(snack));
  }
}

void BizDayDialog::pressMain() {
  // Tied to the controller, not to the dialog, which closes on the next line while the switch may
  // still be running. With the "OK" label this call is skipped.
  if (controller_ && pendingWhenBuilt_) QCoro::connect(controller_->rolloverNow(), controller_.data(), [] {});
  accept();
}

}  // namespace kestrio
