#pragma once
// The page of "/s/<storeId>/app/<section>": the section's application in the store's
// theme, with an exit that asks the store for "<section>_exit" before it returns to
// the store home.
#include <qcoro/qcorotask.h>
#include <QVariant>
#include <QWidget>

namespace kestrio {

class Router;
class StoreShell;

class StoreAppDynamic : public QWidget {
  Q_OBJECT
 public:
  StoreAppDynamic(StoreShell& shell, Router& router, QString storeId, QString section, QVariant extra,
                  QWidget* parent = nullptr);

  QString exitKey() const { return section_ + QStringLiteral("_exit"); }
  QWidget* page() const { return page_; }
  // The exit action: home when access is granted and the page is still shown.
  QCoro::Task<void> handleExit();

 private:
  QWidget* loadPage();
  QWidget* fallbackPage();
  QWidget* kdsPage();
  // The terminal register over the open store; null without one.
  QWidget* ecrPage();
  void applyStoreTheme();

  StoreShell& shell_;
  Router& router_;
  QString storeId_;
  QString section_;
  QVariant extra_;
  QWidget* page_;
};

}  // namespace kestrio
