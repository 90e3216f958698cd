#pragma once
// Resolves an order whose save met a real conflict: the server copy (the merged copy to
// push) beside the station's kept copy, with lines, payments and new split tickets
// carried across by hand, then "Push". Both versions are shown through ephemeral
// orders of the order session, which every way out of the screen removes again.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/apps/orders/recall/recall_env.h"
#include "app/domain/orders/conflict_merge.h"

class QVBoxLayout;

namespace kestrio {

class AppBar;
class OrderSession;

class _SplitSquareButton : public QPushButton {
  Q_OBJECT
 public:
  _SplitSquareButton(const QString& label, bool selected, std::function<void()> onTap, QWidget* parent = nullptr);
  bool selected() const { return selected_; }

 private:
  bool selected_;
};

class OrderConflictReviewPage : public QWidget {
  Q_OBJECT
 public:
  // `onClose`: takes the screen away (the page is deleted after it).
  OrderConflictReviewPage(const RecallEnv& env, std::string orderId, std::function<void()> onClose,
                          QWidget* parent = nullptr);
  ~OrderConflictReviewPage() override;

  const std::string& _serverViewOrderId() const { return serverViewId_; }
  const std::string& _localViewOrderId() const { return localViewId_; }
  const std::optional<Json>& merged() const { return merged_; }
  const std::optional<Json>& local() const { return local_; }
  int selectedMergedIdx() const { return selMerged_; }
  int selectedLocalIdx() const { return selLocal_; }
  QPushButton* pushButton() const { return push_; }
  QWidget* body() const { return body_; }

  // The panels' actions, as the controls run them.
  void selectMerged(int idx);
  void selectLocal(int idx);
  void carryLine(const std::string& lineId);
  // "Add to server" on a local payment; `choice` answers the Payment Conflict dialog
  // in tests ("cancel", "add_new", "overwrite"); none: the dialog asks.
  QCoro::Task<> carryPayment(Json pay, std::optional<std::string> choice = std::nullopt);
  void addSplit();
  QCoro::Task<> _pushMerged();
  void back();

 private:
  void _loadFromSession();
  void _syncEphemerals();
  void redraw();
  QWidget* _serverTicketPanel(QWidget* parent);
  QWidget* _localTicketPanel(QWidget* parent);
  QWidget* _splitSelectorRow(QWidget* parent, std::function<void(int)> onSelect, int selected, int count,
                             bool allowAdd = false, std::function<void()> onAdd = {});
  void message(const QString& text) const;
  QString said(const char* key) const;
  void close();

  RecallEnv env_;
  std::string orderId_;
  std::function<void()> onClose_;
  std::string serverViewId_, localViewId_;
  QPointer<OrderSession> remembered_;
  std::optional<Json> loaded_, local_, merged_;
  std::int64_t baseVersion_ = -1;
  int selMerged_ = -1, selLocal_ = -1;
  std::map<int, std::string> selectedLocalPayment_;
  AppBar* bar_;
  QPushButton* push_;
  QVBoxLayout* holder_;
  QWidget* body_ = nullptr;
  bool closing_ = false;
  bool pushing_ = false;
};

}  // namespace kestrio
