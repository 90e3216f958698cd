#pragma once
// The view that turns a store id into an open store: a progress page while the store
// opens, an error page when a step fails, then the store shell with the store's
// objects provided to it. Runs the idle exit and the business-day dialog.
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>
#include <memory>

#include "app/store/store_session.h"

class QLabel;
class QStackedLayout;

namespace kestrio {

class IdleExitTimer;
class PointerActivityFilter;
class SnackSink;
class StoreProviders;
class BizDayDialog;

class StoreBoundary : public QWidget {
  Q_OBJECT
 public:
  struct Navigation {
    std::function<QString()> currentLocation;  // path and query
    std::function<void(const QString&)> go;
  };
  // Builds the store shell over the provided objects.
  using ShellFactory = std::function<QWidget*(StoreProviders& providers, QWidget* parent)>;
  // Adds entries made on first read (gift cards, coupons, the terminal SDK's models).
  using ExtraProviders = std::function<void(StoreProviders& providers, StoreSession& session)>;

  StoreBoundary(QString storeId, StoreSession::Deps deps, ShellFactory shell, Navigation navigation, SnackSink* snacks,
                ExtraProviders extra = {}, QWidget* parent = nullptr);
  ~StoreBoundary() override;

  // A new store id closes the open store and opens the new one from scratch.
  void setStoreId(const QString& storeId);
  const QString& storeId() const { return storeId_; }

  StoreSession* session() const { return session_.get(); }
  StoreProviders* providers() const { return providers_.get(); }
  // The boundary that frames the widget or object (its nearest ancestor), or null.
  static StoreBoundary* above(QObject* object);
  QWidget* shell() const { return shell_; }
  // The page text while opening or after a failure.
  QString pageText() const;
  IdleExitTimer* idleTimer() const { return idle_.get(); }
  // How long leaving the store waits for a money operation still running; by default the
  // longest time limit of the station's terminals.
  void setFinishLimit(std::chrono::milliseconds limit) { finishLimit_ = limit; }

 private:
  void openStore();
  void closeStore();
  void onStageChanged();
  void buildStore();
  void resetIdleTimer();
  void maybeShowBizDayDialog();

  QString storeId_;
  StoreSession::Deps deps_;
  ShellFactory makeShell_;
  Navigation navigation_;
  SnackSink* snacks_;
  ExtraProviders extra_;
  QStackedLayout* stack_;
  QWidget* progressPage_;
  QLabel* errorLabel_;
  QLabel* offlineBanner_;
  QWidget* storePage_;
  QPointer<QWidget> shell_;
  // Declared so the providers and the shell go before the session they read.
  std::unique_ptr<StoreSession> session_;
  std::unique_ptr<StoreProviders> providers_;
  std::unique_ptr<IdleExitTimer> idle_;
  std::unique_ptr<PointerActivityFilter> activity_;
  QPointer<BizDayDialog> bizDayDialog_;
  std::optional<std::chrono::milliseconds> finishLimit_;
};

}  // namespace kestrio
