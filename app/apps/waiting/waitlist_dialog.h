#pragma once
// A dialog over a page: a scrim over the whole page with a card in its middle. A tap
// on the scrim closes it as a refusal unless it is kept open; it answers once.
#include <QCoro/QCoroTask>
#include <QWidget>

class QFrame;
class QHBoxLayout;
class QLabel;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class WaitlistDialog : public QWidget {
  Q_OBJECT
 public:
  // Covers host and follows its size; closesOnScrim: a tap outside the card refuses.
  WaitlistDialog(QWidget* host, const QString& title, bool closesOnScrim);

  QFrame* card() const { return card_; }
  QVBoxLayout* content() const { return content_; }
  // A button in the card's action row that closes the dialog with the given answer;
  // role: the control role it is drawn in.
  QPushButton* addAnswer(const QString& text, const char* role, bool answer);
  // A button in the action row that closes nothing by itself.
  QPushButton* addAction(const QString& text, const char* role);
  // The round close button over the card's upper right corner; it refuses.
  QToolButton* addFloatingClose(const QString& tooltip);
  // The card's width in pixels; by default its content's.
  void setCardWidth(int width);

  // Shows the dialog and waits for its answer; the dialog deletes itself after it.
  QCoro::Task<bool> ask();
  // Closes with the answer; later calls do nothing.
  void finish(bool answer);
  bool closesOnScrim() const { return closesOnScrim_; }
  // A tap at a point of the dialog (the scrim outside the card included), as a finger would.
  void tapAt(const QPoint& point);

 signals:
  void finished(bool answer);

 protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void place();

  bool closesOnScrim_;
  bool done_ = false;
  QFrame* card_;
  QVBoxLayout* content_;
  QHBoxLayout* actions_;
  QToolButton* close_ = nullptr;
};

}  // namespace kestrio
