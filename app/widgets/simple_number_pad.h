#pragma once
// The on-screen numeric keypad. It keeps no value: each key is an intent its owner
// turns into text.
#include <QStringList>
#include <QWidget>

namespace kestrio {

struct NumberPadOptions {
  bool showDoubleZero = false;  // bottom-left "00" (wins over showDecimal)
  bool showDecimal = false;     // bottom-left "."
  bool showOk = false;          // bottom-right "OK"
  int keyHeight = 48;
  int keyRadius = 10;
  int keySpacing = 3;
  QString okLabel;  // what the "OK" key shows; empty: "OK"
};

// The 16 cells, row by row; "" is an empty cell.
QStringList numberPadLayout(const NumberPadOptions& options);

class SimpleNumberPad : public QWidget {
  Q_OBJECT
 public:
  explicit SimpleNumberPad(NumberPadOptions options = {}, QWidget* parent = nullptr);

 signals:
  void keyPressed(const QString& key);  // "0".."9", "00", "."
  void backspacePressed();
  void clearPressed();
  void okPressed();
};

}  // namespace kestrio
