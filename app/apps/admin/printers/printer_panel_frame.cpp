/*
 * Hosts a panel's body with its add and upload controls and moves the same widgets between two
 * layouts. The constructor builds everything once and starts layered; showEvent() then looks at
 * the ancestors and calls applyLayout() if the choice changes. busy_ and column_ together decide
 * in refreshBusy() which upload control or progress bar is visible, and placeOverlays() positions
 * the floating ones. _uploadToServer() sets busy_ around the upload.
 */
#include "app/apps/admin/printers/printer_panel_frame.h"

#include <QHBoxLayout>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/admin/printers/settings_upload.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

std::optional<QString> PrinterPanelDeps::station() const {
  if (!context) return std::nullopt;
  return context->station();
}

PrinterPanelFrame::PrinterPanelFrame(PrinterPanelDeps deps, Parts parts, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), parts_(std::move(parts)) {
  setObjectName(QStringLiteral("printerPanelFrame"));
  outer_ = new QVBoxLayout(this);
  outer_->setContentsMargins(0, 0, 0, 0);
  outer_->setSpacing(8);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  outer_->addWidget(scroll_);

  addRow_ = new QWidget(this);
  auto* addLine = new QHBoxLayout(addRow_);
  addLine->setContentsMargins(0, 8, 8, 0);
  addLine->addStretch(1);
  inlineRow_ = new QWidget(this);
  auto* inlineLine = new QHBoxLayout(inlineRow_);
  inlineLine->setContentsMargins(0, 0, 16, 8);
  inlineLine->addStretch(1);
  // Without an upload id neither button exists, so later code checks both for null. The progress
  // bar is made in any case.
  if (!parts_.uploadId.isEmpty()) {
    fab_ = makeUploadButton(true);
    fab_->setObjectName(parts_.uploadId);
    if (parts_.inlineUpload) {
      inline_ = makeUploadButton(false);
      inline_->setObjectName(parts_.uploadId + QStringLiteral("_inline"));
      inlineLine->addWidget(inline_);
    }
  }
  progress_ = new QProgressBar(this);
  // A range of 0 to 0 makes Qt show a moving bar without a percentage.
  static_cast<QProgressBar*>(progress_)->setRange(0, 0);
  static_cast<QProgressBar*>(progress_)->setTextVisible(false);
  progress_->setObjectName(QStringLiteral("uploadProgress"));
  progress_->setFixedSize(48, 8);
  progress_->hide();
  // The ancestors may not be known yet, so this is a starting layout that showEvent() can change.
  applyLayout(false);
}

QWidget* PrinterPanelFrame::makeUploadButton(bool floating) {
  auto* button = new QPushButton(QStringLiteral("☁  ") + deps_.texts.text(QStringLiteral("footer_upload")), this);
  button->setCursor(Qt::PointingHandCursor);
  if (floating) {
    ui::setRole(button, "filled");
    button->setMinimumHeight(48);
    button->setStyleSheet(QStringLiteral("QPushButton{border-radius:16px;padding:0 20px;font-weight:600;}"));
  }
  // The returned task is dropped: a QCoro coroutine starts at once and runs on without being
  // awaited.
  connect(button, &QPushButton::clicked, this, [this] { _uploadToServer(); });
  return button;
}

// May be null, either without an upload id or in a column that offers no inline upload.
QWidget* PrinterPanelFrame::uploadControl() const { return column_ ? inline_ : fab_; }

void PrinterPanelFrame::applyLayout(bool column) {
  column_ = column;
  QWidget* body = parts_.body;
  if (body) {
    // takeWidget() hands the body back without deleting it, so it can move to the other layout.
    if (scroll_->widget() == body) scroll_->takeWidget();
    // The layered margins keep the content clear of the floating controls: with the defaults, 48 -
    // 12 = 36 on top and 80 - 12 = 68 below. A column has no overlays and needs none.
    body->setContentsMargins(0, column ? 0 : parts_.layeredTop - 12, 0, column ? 0 : parts_.layeredBottom - 12);
  }
  while (outer_->count() > 0) outer_->takeAt(0);
  if (column) {
    scroll_->hide();
    if (parts_.addControl) {
      parts_.addControl->setParent(addRow_);
      static_cast<QHBoxLayout*>(addRow_->layout())->addWidget(parts_.addControl);
      // setParent() hides a widget, so it has to be shown again after each move.
      parts_.addControl->show();
    }
    outer_->addWidget(addRow_);
    addRow_->setVisible(parts_.addControl != nullptr);
    if (body) {
      body->setParent(this);
      outer_->addWidget(body);
      body->show();
    }
    outer_->addWidget(inlineRow_);
    inlineRow_->setVisible(inline_ != nullptr);
    if (fab_) fab_->hide();
  } else {
    addRow_->hide();
    inlineRow_->hide();
    outer_->addWidget(scroll_);
    scroll_->show();
    if (body) scroll_->setWidget(body);
    if (parts_.addControl) {
      parts_.addControl->setParent(this);
      parts_.addControl->show();
    }
    if (fab_) fab_->show();
  }
  // Runs after the switch because the branch above shows the floating button even during an
  // upload; this hides it again.
  refreshBusy();
  // Still needed after refreshBusy(), which returns early when there is no upload control and
  // would leave the add control unplaced.
  placeOverlays();
}

// The floating controls belong to no layout, so they are placed by hand after a resize, a show or
// a change of state. In a panel 400 wide and 600 high, an upload button of 120 by 48 lands at 264,
// 536.
void PrinterPanelFrame::placeOverlays() {
  if (column_) return;
  if (parts_.addControl) {
    parts_.addControl->adjustSize();
    parts_.addControl->move(width() - parts_.addControl->width() - 8, 8);
    parts_.addControl->raise();
  }
  if (fab_) {
    fab_->adjustSize();
    fab_->move(width() - fab_->width() - 16, height() - fab_->height() - 16);
    fab_->raise();
  }
  if (progress_->isVisible() && fab_) {
    progress_->move(width() - progress_->width() - 32, height() - 40);
    progress_->raise();
  }
}

// Swaps the upload button for the progress bar while busy_ is set, and back afterwards.
void PrinterPanelFrame::refreshBusy() {
  QWidget* control = uploadControl();
  if (fab_) fab_->setVisible(!column_ && !busy_);
  if (inline_) inline_->setVisible(column_ && !busy_);
  if (!control) {
    progress_->hide();
    return;
  }
  if (column_) {
    if (busy_) {
      progress_->setParent(inlineRow_);
      static_cast<QHBoxLayout*>(inlineRow_->layout())->addWidget(progress_);
    }
  } else if (progress_->parentWidget() != this) {
    // Takes the bar back from the inline row, which is hidden in the layered layout and would hide
    // the bar with it.
    progress_->setParent(this);
  }
  progress_->setVisible(busy_);
  placeOverlays();
}

void PrinterPanelFrame::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  placeOverlays();
}

void PrinterPanelFrame::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  bool scrolls = false;
  // Walks up all ancestors, since the scrolling one need not be the direct parent. The panel's own
  // scroll area is a child and does not count.
  for (QWidget* up = parentWidget(); up; up = up->parentWidget()) {
    if (qobject_cast<QScrollArea*>(up)) scrolls = true;
  }
  if (scrolls != column_) applyLayout(scrolls);
  placeOverlays();
}

QCoro::Task<> PrinterPanelFrame::_uploadToServer() {
  // One upload at a time: a second call while one is running ends without a message.
  if (busy_) co_return;
  // The panel can be destroyed during the upload, so the guarded pointer is checked before any
  // member is used again.
  QPointer<PrinterPanelFrame> self(this);
  busy_ = true;
  refreshBusy();
  const QString message = co_await uploadSettingsDocument(
      deps_.sync, "printers", deps_.texts.text(QStringLiteral("hw_printers_uploaded")), deps_.texts);
  if (!self) co_return;
  if (deps_.snack) deps_.snack(message);
  busy_ = false;
  refreshBusy();
}

}  // namespace kestrio
