#pragma once
// The store's marketing app: the composer of SMS and e-mail campaigns and the history
// of past campaigns, as two tabs that keep their state while the other is shown.
#include <QWidget>
#include <functional>
#include <memory>

#include "app/apps/marketing/campaign_compose.h"
#include "app/apps/marketing/campaign_history.h"

class QTabWidget;

namespace kestrio {
class SnackBarHost;
}

namespace kestrio::marketing {

struct MarketingAppDeps {
  CampaignComposeDeps compose;  // its snack goes to the app's bar when not given
  std::function<QDateTime()> now;  // the history's clock; none: the system clock
};

class MarketingApp : public QWidget {
  Q_OBJECT
 public:
  MarketingApp(QString storeId, MarketingAppDeps deps, std::function<void()> back, QWidget* parent = nullptr);

  QTabWidget* tabs() const { return tabs_; }
  CampaignCompose* compose() const { return compose_; }
  CampaignHistory* history() const { return history_; }
  SnackBarHost* snacks() const { return snacks_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void styleTabs();

  std::function<void()> back_;
  QTabWidget* tabs_ = nullptr;
  CampaignCompose* compose_ = nullptr;
  CampaignHistory* history_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  bool restyleQueued_ = false;
};

}  // namespace kestrio::marketing
