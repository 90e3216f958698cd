#pragma once
// How many of the next item are added: "1" to "9" and a "more" button with its digit
// pad dialog.
#include <QWidget>
#include <functional>
#include <optional>
#include <qcoro/qcorotask.h>

class QLabel;
class QPushButton;

namespace kestrio {

class QuickCountBar : public QWidget {
  Q_OBJECT
 public:
  QuickCountBar(int count, std::function<void(int)> onTap, QWidget* parent = nullptr);
  void setCount(int count);
  int count() const { return count_; }
  QPushButton* numButton(int number) const;  // 1..9
  QPushButton* moreButton() const { return more_; }
  QCoro::Task<> _showMoreDialog();

 private:
  void restyle();
  int count_;
  std::function<void(int)> onTap_;
  std::vector<QPushButton*> numbers_;
  QPushButton* more_;
};

inline constexpr int kQuickCountDigits = 4;  // 9999 of one item at most

// The digit pad of the quick count; closes with a positive integer or with nothing.
class _QuickCountPadDialog : public QWidget {
  Q_OBJECT
 public:
  _QuickCountPadDialog(std::optional<int> initial, QWidget* parent = nullptr);
  const QString& typed() const { return typed_; }
  void press(const QString& key);  // "0".."9", "←", "CC", "OK"
  // The number "OK" would close with; none leaves the dialog open.
  std::optional<int> _submit() const;
 signals:
  void submitted(int count);

 private:
  QString typed_;
  QLabel* display_;
};

// Opens the pad over `over` and waits; the number, or none.
QCoro::Task<std::optional<int>> showQuickCountPad(QWidget* over, std::optional<int> initial);

}  // namespace kestrio
