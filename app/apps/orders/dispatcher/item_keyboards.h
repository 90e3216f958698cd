#pragma once
// The item editor's on-screen keyboards, whose keys never take the focus: the letter
// keyboard (also on the delivery customer page) and the number pad of the price,
// quantity and tax fields.
#include <QList>
#include <QWidget>

class QPushButton;

namespace kestrio {

class ItemTextKeyboard : public QWidget {
  Q_OBJECT
 public:
  // spaceLabel: what the space bar shows.
  ItemTextKeyboard(int keyHeight, int keyRadius, QWidget* parent = nullptr,
                   const QString& spaceLabel = QStringLiteral("Space"));

  // Letters show (and type) in upper case while shift is on; the owner keeps the state.
  void setShift(bool on);
  bool shift() const { return shift_; }
  void setKeyHeight(int height);

  // What a key types: a single letter in upper case while shift is on, " " for the
  // space key, anything else unchanged.
  static QString _effective_char(const QString& key, bool shift);

 signals:
  void shiftPressed();
  void keyPressed(const QString& text);
  void backspacePressed();

 private:
  bool shift_ = false;
  QPushButton* shiftKey_ = nullptr;
  QList<QPushButton*> letterKeys_;
  QList<QPushButton*> keys_;
};

class SimpleNumberPad;

class ItemNumberPad : public QWidget {
  Q_OBJECT
 public:
  // Cents mode (the price) offers "00", the others ".".
  ItemNumberPad(int keyHeight, int keyRadius, bool centsMode, QWidget* parent = nullptr);
  bool centsMode() const { return centsMode_; }

 signals:
  void keyPressed(const QString& text);
  void backspacePressed();
  void clearPressed();

 private:
  bool centsMode_;
};

}  // namespace kestrio
