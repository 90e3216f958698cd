#pragma once
// One command tab of the console: the request pane, where the group's request table
// is edited, and the response pane, which shows the last reply's table; side by side
// in landscape, or as two pages under a Request / Response selector in portrait.
#include <QHash>
#include <QPointer>
#include <QWidget>

#include "app/poslink2/field_tables/command_group.h"
#include "app/poslink2/field_tables/field_table.h"

class QPropertyAnimation;
class QScrollArea;
class QStackedWidget;
class QTabBar;
class QVBoxLayout;

namespace kestrio::poslink {

class BaseViewModel;
class MainPageViewModel;
class RequestDataBase;
class ResponseDataBase;

// The stores and page flags a tab's panes share; owned by the console's host.
struct PaneStores {
  RequestDataBase* requests = nullptr;
  ResponseDataBase* responses = nullptr;
  MainPageViewModel* mainPage = nullptr;
};

inline constexpr int kRequestSide = 1;
inline constexpr int kResponseSide = 2;

// The list of one pane: a row per shown entry, by its kind, then the closing row.
class BaseRequestWidget : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kClosingRowHeight = 60;
  BaseRequestWidget(int side, BaseViewModel* model, PaneStores stores, QWidget* parent = nullptr);

  void scrollToTop();
  // One step further: the screen's height less 300, stopping at the end.
  void scroll();
  // A fresh default request table of the group (request side).
  void forceRefresh();

  int side() const { return side_; }
  // True while the pane shows the error view of a refused handshake.
  bool showsError() const { return errorView_ != nullptr; }
  QWidget* errorView() const { return errorView_; }
  QScrollArea* list() const { return list_; }
  QPropertyAnimation* scrollAnimation() const { return animation_; }
  // The row widgets in order, the closing row last.
  QList<QWidget*> rows() const;
  // The shown row with that kID's widget, or null.
  QWidget* rowFor(const QString& kID) const;
  // Opens the signature page of the pane's first shown "signatureData" row.
  QWidget* openSignature();

 private:
  void redraw();
  QWidget* makeRow(const EntryPtr& entry);
  // A text row's kID and what else it was made from; nothing for other kinds.
  static void rowIdentity(const Entry& entry, QString& identity, QString& signature);
  void drawErrorView(const QString& code, const QString& message);
  int side_;
  BaseViewModel* model_;
  PaneStores stores_;
  QVBoxLayout* outer_;
  QScrollArea* list_;
  QVBoxLayout* rows_;
  QWidget* errorView_ = nullptr;
  QPropertyAnimation* animation_;
  // Rows with an identity keep their editor while shown with the same values.
  struct KeptRow {
    QPointer<QWidget> widget;
    QString signature;
  };
  QHash<QString, KeptRow> kept_;
};

// One pane: its own view model of the group, made with it.
class BaseView : public QWidget {
  Q_OBJECT
 public:
  BaseView(int side, Command command, PaneStores stores, QWidget* parent = nullptr);
  ~BaseView() override;

  void scrollToTop() { list_->scrollToTop(); }
  void scroll() { list_->scroll(); }
  void forceRefresh() { list_->forceRefresh(); }
  BaseViewModel* model() const { return model_; }
  BaseRequestWidget* list() const { return list_; }

 private:
  BaseViewModel* model_;
  BaseRequestWidget* list_;
  QPointer<ResponseDataBase> responses_;
  Command command_;
};

class CommonHomeView : public QWidget {
  Q_OBJECT
 public:
  // Laid out by the console's orientation flag as it is when made.
  CommonHomeView(Command command, PaneStores stores, QWidget* parent = nullptr);

  Command command() const { return command_; }
  // Selects the Response side.
  void updateTab();
  // Resets the request pane to the group's default command.
  void refresh();
  void scrollToTopRequest();
  void scrollToTopResponse();
  void scrollUpRequest();
  void scrollUpResponse();

  QTabBar* selector() const { return selector_; }
  // Null until the pane has been shown.
  BaseView* requestPane() const { return request_; }
  BaseView* responsePane() const { return response_; }
  bool portrait() const { return portrait_; }

 private:
  void select(int index);
  void ensurePane(int index);
  Command command_;
  PaneStores stores_;
  bool portrait_;
  QTabBar* selector_;
  QStackedWidget* pages_ = nullptr;
  QPointer<BaseView> request_;
  QPointer<BaseView> response_;
};

}  // namespace kestrio::poslink
