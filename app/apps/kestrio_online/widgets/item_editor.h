#pragma once
// The guest's editor of one order line: modifier groups, size, pictures. Every choice
// is written to the order at once through the guest session; OK only checks the
// groups' requirements, Cancel undoes nothing.
#include <QCoro/QCoroTask>
#include <QDialog>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/apps/kestrio_online/utils/guest_menu_rules.h"
#include "kestrio/json.h"

class QLabel;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class NetworkImageLoader;
class OnlineOrderSession;
class PublicStoreContext;
class SnackBarHost;

class ScanAndOrderItemEditor : public QWidget {
 public:
  ScanAndOrderItemEditor(OnlineOrderSession& session, PublicStoreContext& store, std::string orderId,
                         std::string detailId, std::function<void()> onDone, std::function<void()> onCancel,
                         QWidget* parent = nullptr, NetworkImageLoader* loader = nullptr);

  const std::map<std::string, int>& selections() const { return selections_; }
  const std::optional<std::string>& selectedSubPriceId() const { return selectedSubPriceId_; }
  // The shown groups, as last drawn.
  const std::vector<guest_menu::GuestModGroup>& groups() const { return groups_; }
  QString title() const;
  QPushButton* okButton() const { return ok_; }
  QPushButton* cancelButton() const { return cancel_; }
  // A modifier's chip in a group, a size chip by sub-price id; null when not shown.
  QPushButton* chip(const std::string& groupId, const std::string& modId) const;
  QPushButton* sizeChip(const std::string& subPriceId) const;
  QStringList pictureUrls() const { return pictures_; }
  QStringList texts() const;  // every label shown, for the tests
  SnackBarHost* snacks() const { return snacks_; }

  QCoro::Task<> toggleModifier(std::string groupId, std::string modId);
  QCoro::Task<> selectSubPrice(Json subPrice);
  void ok();

 protected:
  // The colours are read when drawing: a new palette (the page's theme) redraws.
  void changeEvent(QEvent* event) override;

 private:
  void loadCurrentSelections();
  const Json& line() const;
  void redraw();
  bool repaintPending_ = false;

  OnlineOrderSession& session_;
  PublicStoreContext& store_;
  std::string orderId_;
  std::string detailId_;
  std::function<void()> onDone_;
  std::function<void()> onCancel_;
  NetworkImageLoader* loader_;
  std::map<std::string, int> selections_;
  std::optional<std::string> selectedSubPriceId_;
  std::vector<guest_menu::GuestModGroup> groups_;
  QLabel* title_;
  QPushButton* ok_;
  QPushButton* cancel_;
  QWidget* body_ = nullptr;
  class QScrollArea* scroll_;
  std::map<std::pair<std::string, std::string>, QPushButton*> chips_;
  std::map<std::string, QPushButton*> sizeChips_;
  QStringList pictures_;
  SnackBarHost* snacks_;
};

// The editor's dialog: ends its wait when it closes or goes with its window.
class ScanAndOrderItemEditorDialog : public QDialog {
  Q_OBJECT
 public:
  explicit ScanAndOrderItemEditorDialog(QWidget* parent);
  ~ScanAndOrderItemEditorDialog() override;
  ScanAndOrderItemEditor* editor = nullptr;
 signals:
  void ended();

 private:
  void end();
  bool ended_ = false;
};

// The editor in its 400 × 600 dialog on the page's window; closes on OK or Cancel and
// completes then.
QCoro::Task<> openScanAndOrderItemEditor(QWidget* context, OnlineOrderSession& session, PublicStoreContext& store,
                                         std::string orderId, std::string detailId);

}  // namespace kestrio
