#pragma once
// The frame of the order actions' dialogs: a card centred over the window of the screen
// that opened it, on a dimmed backdrop that closes it when tapped (as does Escape). The
// answer lives apart from the widgets, so a caller waiting for it is woken even when
// the window goes away with the dialog.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <any>
#include <memory>

#include "app/l10n/app_localizations.h"

class QBoxLayout;
class QFrame;
class QPushButton;

namespace kestrio {

class DialogOutcome : public QObject {
  Q_OBJECT
 public:
  void finish(std::any value);
  bool done() const { return done_; }
  const std::any& value() const { return value_; }
 signals:
  void finished();

 private:
  bool done_ = false;
  std::any value_;
};

class OrderDialogFrame : public QWidget {
  Q_OBJECT
 public:
  // Covers host's window; the card is at most maxWidth wide and 90 % of it high.
  OrderDialogFrame(QWidget* host, int maxWidth);
  ~OrderDialogFrame() override;

  // What the dialog lays its content on; it scrolls when the card reaches its height.
  QWidget* card() const { return content_; }
  const std::shared_ptr<DialogOutcome>& outcome() const { return outcome_; }
  // Closes with the answer (an empty one: no result). Only the first close counts.
  void finish(std::any value = {});
  // The language of its own "Cancel"; English unless the dialog knows the store's. Set
  // before the rows are added.
  void setTexts(l10n::AppLocalizations texts) { texts_ = texts; }
  // A row at the right of "Cancel" (closes with no result) and the confirm button,
  // which the caller connects. An empty cancelLabel is the frame's own "Cancel".
  QPushButton* addActions(QBoxLayout* layout, const QString& confirmLabel, const QString& cancelLabel = {});
  // The same row with "Cancel" alone, for dialogs that answer by a tap on their content.
  void addCancelRow(QBoxLayout* layout);
  // Shows the frame and waits until it closes; the answer, or empty.
  static QCoro::Task<std::any> run(OrderDialogFrame* frame);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  // Lays the card out again, e.g. after its content changed size.
  void placeCard();

 private:
  QFrame* card_;
  QWidget* content_;
  int maxWidth_;
  l10n::AppLocalizations texts_;
  std::shared_ptr<DialogOutcome> outcome_ = std::make_shared<DialogOutcome>();
};

}  // namespace kestrio
