#pragma once
// Stands in for a page that a later part of the program provides: it names the page
// and what it would be given, and offers the way back. Never a fake of the page.
#include <QStringList>
#include <QWidget>
#include <functional>

namespace kestrio {

class UnavailablePage : public QWidget {
  Q_OBJECT
 public:
  UnavailablePage(QString pageName, QStringList arguments, QString backLabel, std::function<void()> back,
                  QWidget* parent = nullptr);

  const QString& pageName() const { return pageName_; }
  const QStringList& arguments() const { return arguments_; }
  // Runs the way back (the button does the same).
  void goBack();

 private:
  QString pageName_;
  QStringList arguments_;
  std::function<void()> back_;
};

}  // namespace kestrio
