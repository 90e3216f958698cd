#pragma once
// "/dev/clear": signs out and wipes the station's secure storage (the kept store
// included), then goes to the landing page.
#include <qcoro/qcorotask.h>
#include <QWidget>

class QPushButton;

namespace kestrio {

class AuthSessionSource;
class Router;
class StationSessionAccess;

class ClearSessionPage : public QWidget {
  Q_OBJECT
 public:
  ClearSessionPage(AuthSessionSource* auth, StationSessionAccess* station, Router& router, QWidget* parent = nullptr);

  QCoro::Task<void> clearAll();

 private:
  AuthSessionSource* auth_;
  StationSessionAccess* station_;
  Router& router_;
  QPushButton* button_;
};

}  // namespace kestrio
