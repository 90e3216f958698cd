#pragma once
// A modal sheet from the bottom of the window: it opens at a fraction of the window's
// height, is dragged by its handle between a minimum and a maximum, and closes with a
// result, or with none when it is dragged below its minimum or a tap lands outside it.
#include <QCoro/QCoroTask>
#include <QObject>
#include <QWidget>
#include <any>
#include <memory>

namespace kestrio {

class BottomSheetOutcome : public QObject {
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

class BottomSheet : public QWidget {
  Q_OBJECT
 public:
  BottomSheet(QWidget* host, double initial, double minimum, double maximum);
  ~BottomSheet() override;
  QWidget* panel() const { return panel_; }
  QWidget* handle() const { return handle_; }
  // The content below the handle (replaces an earlier one).
  void setContent(QWidget* content);
  double fraction() const { return fraction_; }
  void setFraction(double f);
  // Closes with a result; an empty one is "none".
  void finish(std::any result = {});
  // Shows the sheet and waits until it closes; the result, empty for none.
  static QCoro::Task<std::any> run(BottomSheet* sheet);
  // The same, for a sheet without a result.
  static QCoro::Task<> open(BottomSheet* sheet);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;

 private:
  void place();

  QWidget* panel_;
  QWidget* handle_;
  QWidget* content_ = nullptr;
  double fraction_, min_, max_;
  int dragStartY_ = -1;
  double dragStartFraction_ = 0;
  std::shared_ptr<BottomSheetOutcome> outcome_;
};

}  // namespace kestrio
