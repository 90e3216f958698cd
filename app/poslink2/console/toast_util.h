#pragma once
// The terminal console's short messages: one toast at a time at the bottom of the
// screen last bound; before any screen is bound they only go to the console output.
#include <QPointer>
#include <QString>
#include <chrono>
#include <functional>

class QLabel;
class QObject;
class QWidget;

namespace kestrio::poslink {

enum class ToastLength { SHORT, LONG };

class ToastUtil {
 public:
  // Starts a toast's time; tests put a fake clock in its place.
  using Scheduler = std::function<void(std::chrono::milliseconds, QObject* context, std::function<void()> done)>;

  static void init(QWidget* screen);
  static void showToast(const QString& message, ToastLength length = ToastLength::SHORT);
  static std::chrono::milliseconds durationOf(ToastLength length);
  // Empty for Qt's own timers.
  static void setScheduler(Scheduler scheduler);
  // The toast on screen, or null.
  static QLabel* shownToast();

 private:
  static QPointer<QWidget> screen_;
  static QPointer<QLabel> toast_;
  static Scheduler scheduler_;
};

}  // namespace kestrio::poslink
