#pragma once
// Dialogs that a tap outside closes. Window modality would swallow that tap before any
// widget sees it, so the dialog opens without it and a dimmed barrier over the owner's
// window stands in: it takes every press beside the dialog and rejects the dialog, as
// its Close button and Escape do.
#include <QWidget>

class QDialog;

namespace kestrio::ui {

class DialogBarrier : public QWidget {
 public:
  // Covers `owner`'s window and follows its size until `dialog` finishes. A barrier that
  // does not dismiss only dims: a press on it goes nowhere.
  DialogBarrier(QDialog* dialog, QWidget* owner, bool dismissOnTap = true);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;

 private:
  QDialog* dialog_;
  bool dismissOnTap_;
};

// Shows `dialog` over its parent's window with a barrier and returns at once; the
// barrier goes when the dialog finishes. A dialog without a parent opens window-modal,
// as QDialog::open does.
void openDismissible(QDialog* dialog);

// Dims the window of `dialog`'s parent until the dialog finishes, for a dialog that a tap
// beside it must not close (a payment in progress); nothing without a parent.
void dimBehind(QDialog* dialog);

}  // namespace kestrio::ui
