#pragma once
// The page of "/s/<storeId>/app/<section>": the section's application in the store's
// theme, with an exit that asks the store for "<section>_exit" before it returns to
// the store home.
#include <qcoro/qcorotask.h>
#include <QVariant>
#include <QWidget>
#include <memory>
#include <string_view>

class QStackedLayout;

namespace kestrio {

class Router;
class SnackBarHost;
class StoreContext;
class StoreShell;
struct AppBarActions;

class StoreAppDynamic : public QWidget {
  Q_OBJECT
 public:
  StoreAppDynamic(StoreShell& shell, Router& router, QString storeId, QString section, QVariant extra,
                  QWidget* parent = nullptr);

  QString exitKey() const { return section_ + QStringLiteral("_exit"); }
  QWidget* page() const { return page_; }
  // The exit action: home when access is granted and the page is still shown.
  QCoro::Task<void> handleExit();

  // Pages the section opens lie over its page, the newest on top; leaving the section
  // drops them all.
  void pushPage(QWidget* page);
  // Drops the top page; the section's own page stays.
  void popPage();
  int stackDepth() const;
  QWidget* topPage() const;

 private:
  QWidget* loadPage();
  QWidget* fallbackPage();
  QWidget* kdsPage();
  // The terminal register over the open store; null without one.
  QWidget* ecrPage();
  // The time clock and the day's time cards over the open store; null without one.
  QWidget* timecardPage(bool home);
  // The store's reports over the open store; null without one.
  QWidget* reportsPage();
  // The store's sales analytics over the open store; null without one.
  QWidget* analyticsPage();
  // The marketing app over the open store; null without one.
  QWidget* marketingPage();
  // The waitlist's guest cover or the host's page over the open store; null without one.
  QWidget* waitlistPage(bool cover);
  // The VIP cover, which opens the check-in page, over the open store; null without one.
  QWidget* vipPage();
  // The customer display over the open store; null without one.
  QWidget* custDispPage();
  // The kiosk and tableside covers and order screens over the open store; null without one.
  QWidget* selfServicePage(std::string_view key);
  std::shared_ptr<AppBarActions> storeBarActions(StoreContext* context);
  // The handheld pay cover and order page over the open store; null without one.
  QWidget* handheldPayPage(bool cover);
  void applyStoreTheme();

  StoreShell& shell_;
  Router& router_;
  QString storeId_;
  QString section_;
  QVariant extra_;
  QWidget* page_;
  QStackedLayout* stack_;
  // Messages that stay over whichever page is on top, so a page that closes itself
  // leaves its last message to be read.
  SnackBarHost* snacks_ = nullptr;
  // The bar actions the kiosk and tableside screens point at.
  std::shared_ptr<AppBarActions> selfServiceActions_;
};

}  // namespace kestrio
