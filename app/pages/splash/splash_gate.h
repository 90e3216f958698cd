#pragma once
// The page of "/": a progress indicator while it decides, once per showing, between
// the store kept on this station and the landing page.
#include <qcoro/qcorotask.h>
#include <QWidget>

namespace kestrio {

class AuthSessionSource;
class Router;
class StationSessionAccess;

class SplashGate : public QWidget {
  Q_OBJECT
 public:
  // `station` or `auth` may be null where the program has none: then no store is
  // kept, and nobody is signed in.
  SplashGate(StationSessionAccess* station, AuthSessionSource* auth, Router& router, QWidget* parent = nullptr);

 private:
  QCoro::Task<void> decide();

  StationSessionAccess* station_;
  AuthSessionSource* auth_;
  Router& router_;
};

}  // namespace kestrio
