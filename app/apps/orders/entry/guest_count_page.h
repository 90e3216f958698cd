#pragma once
// The guest-count stage of a new dine-in order: adults and kids on two pads side by
// side, "Skip" and "Continue". The pad is also the change-guest-count dialog's.
#include <QWidget>

class QLabel;
class QPushButton;

namespace kestrio {

struct AppBarActions;
struct ThemeData;

// One labelled pad: the value in large figures over a digit pad (0 to 999). It keeps no
// value of its own; its owner sets it from valueChanged.
class _GuestPinPad : public QWidget {
  Q_OBJECT
 public:
  _GuestPinPad(const QString& label, int value, QWidget* parent = nullptr);
  void setValue(int value);
  int value() const { return value_; }
  QLabel* valueLabel() const { return valueLabel_; }

 signals:
  void valueChanged(int value);

 private:
  void _onDigit(const QString& digit);
  void _onBackspace();
  void _onClear();

  int value_;
  QLabel* valueLabel_;
};

class GuestCountPage : public QWidget {
  Q_OBJECT
 public:
  GuestCountPage(int initialAdults, int initialKids, const ThemeData& theme, std::shared_ptr<const AppBarActions> actions = nullptr,
                 QWidget* parent = nullptr);

  int adults() const { return adults_; }
  int kids() const { return kids_; }
  _GuestPinPad* adultsPad() const { return adultsPad_; }
  _GuestPinPad* kidsPad() const { return kidsPad_; }
  QPushButton* continueButton() const { return continue_; }
  QPushButton* skipButton() const { return skip_; }

  void _setAdults(int value);
  void _setKids(int value);

 signals:
  void backRequested();
  void nextRequested(int adults, int kids);
  void skipRequested();

 private:
  void update_();

  int adults_;
  int kids_;
  _GuestPinPad* adultsPad_;
  _GuestPinPad* kidsPad_;
  QPushButton* skip_;
  QPushButton* continue_;
};

}  // namespace kestrio
