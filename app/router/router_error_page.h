#pragma once
#include <QWidget>

namespace kestrio {

// The router's own page for a location it cannot show.
class RouterErrorPage : public QWidget {
  Q_OBJECT
 public:
  RouterErrorPage(const QString& location, const QString& error, QWidget* parent = nullptr);

 signals:
  void homeRequested();
};

}  // namespace kestrio
