#pragma once
// The terminal console's short messages: once bound to a screen they show there as
// snacks; before that they only go to the console output.
#include <QPointer>
#include <QString>
#include <QWidget>

namespace kestrio {
class SnackSink;
}

namespace kestrio::poslink {

class ToastUtil {
 public:
  // `screen` shows the toasts through `sink` while it is open.
  static void init(QWidget* screen, SnackSink* sink);
  static void show(const QString& text);

 private:
  static QPointer<QWidget> screen_;
  static SnackSink* sink_;
};

}  // namespace kestrio::poslink
