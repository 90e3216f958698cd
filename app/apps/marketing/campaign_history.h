#pragma once
// The "History" tab: the store's past campaigns, grouped from the message log, newest
// first, with a "Refresh" button above the list where a touch screen would pull.
#include <qcoro/qcorotask.h>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <vector>

#include "app/apps/marketing/campaign_rules.h"
#include "app/l10n/app_localizations.h"

class QLabel;
class QPushButton;
class QStackedWidget;
class QVBoxLayout;

namespace kestrio::marketing {

class MarketingRemote;

struct CampaignHistoryDeps {
  std::shared_ptr<MarketingRemote> remote;
  l10n::AppLocalizations texts;
  std::function<QDateTime()> now;  // none: the system clock
};

class CampaignHistory : public QWidget {
  Q_OBJECT
 public:
  CampaignHistory(QString storeId, CampaignHistoryDeps deps, QWidget* parent = nullptr);

  QCoro::Task<> _load();
  bool loading() const { return loading_; }
  const std::vector<_Campaign>& campaigns() const { return campaigns_; }
  QPushButton* refreshButton() const { return refresh_; }
  QPushButton* retryButton() const { return retry_; }
  // The page shown now: "progress", "empty" or "list".
  QString shownPage() const;
  // The cards' widgets, in list order.
  std::vector<QWidget*> cards() const;

 private:
  void showBody();

  QString storeId_;
  CampaignHistoryDeps deps_;
  std::vector<_Campaign> campaigns_;
  bool loading_ = true;
  // The last read failed: with nothing to show, "No campaigns yet" would not be true.
  bool failed_ = false;
  QStackedWidget* body_ = nullptr;
  QWidget* progress_ = nullptr;
  QWidget* empty_ = nullptr;
  QWidget* list_ = nullptr;
  QWidget* cardsHost_ = nullptr;
  QVBoxLayout* cardsColumn_ = nullptr;
  QPushButton* refresh_ = nullptr;
  QLabel* emptyText_ = nullptr;
  QPushButton* retry_ = nullptr;
};

}  // namespace kestrio::marketing
