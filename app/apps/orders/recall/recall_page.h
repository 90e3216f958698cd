#pragma once
// The recall section of the store app: Live (today's open orders), Today (all of
// today's orders) and Search (any business day from the backend), with the kind and
// source filters and the sort orders the panes use. Order codes read by a scanner open
// that order at payment. The conflict review opens above it.
#include <QPointer>
#include <QWidget>
#include <optional>
#include <string>

#include "app/apps/orders/recall/recall_env.h"

class QStackedWidget;
class QToolButton;

namespace kestrio {

class AppBar;
class RecallLivePane;
class RecallSearchPane;

class RecallPage : public QWidget {
  Q_OBJECT
 public:
  enum Tab { Live = 0, Today = 1, Search = 2 };

  explicit RecallPage(RecallEnv env, QWidget* parent = nullptr);

  Tab tab() const { return tab_; }
  bool liveAscending() const { return liveAscending_; }
  bool searchAscending() const { return searchAscending_; }
  const std::optional<std::string>& kindFilter() const { return kind_; }
  const std::optional<std::string>& sourceFilter() const { return source_; }
  bool compact() const;

  void selectTab(Tab tab);
  void _goLive();
  void _toggleKind(const std::string& kind);
  void _toggleSource(const std::string& source);
  void _showFilterSheet();
  void toggleSort();
  void back();
  void openConflictReview(const std::string& orderId);
  void scanned(const QString& code);

  RecallLivePane* livePane() const { return live_; }
  RecallSearchPane* searchPane() const { return search_; }
  QToolButton* filterButton() const { return filter_; }
  QToolButton* sortButton() const { return sort_; }
  QToolButton* tabButton(Tab tab) const { return tabs_[tab]; }
  QWidget* reviewPage() const { return review_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void redraw();

  RecallEnv env_;
  Tab tab_ = Live;
  bool liveAscending_ = true;
  bool searchAscending_ = true;
  std::optional<std::string> kind_, source_;
  QStackedWidget* screens_;
  AppBar* bar_;
  QToolButton* tabs_[3];
  QToolButton* filter_;
  QToolButton* sort_;
  QWidget* toggles_[2];
  QStackedWidget* panes_;
  RecallLivePane* live_;
  RecallSearchPane* search_;
  QWidget* review_ = nullptr;
  QPointer<QWidget> sheet_;
};

}  // namespace kestrio
