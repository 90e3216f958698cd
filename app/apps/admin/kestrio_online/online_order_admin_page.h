#pragma once
// The store's own guest channels ("/s/<storeId>/admin/kestrio_online_admin"): the online
// ordering and scan-and-order switches over the published record, the auto station and
// its options of the "scan_and_order_admin" document, the way to the publish dialog,
// and each table's scan-and-order link with its QR code.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/apps/admin/common/options_page_frame.h"
#include "kestrio/json.h"

class QCheckBox;
class QComboBox;
class QDialog;
class QLabel;
class QLineEdit;
class QTabWidget;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class HouseSettingsSession;
class UsersSettingsSession;

// The confirmation of a channel switch: true to go on.
using OnlineToggleConfirm =
    std::function<bool(QWidget* page, const QString& title, const QString& text, const QString& action)>;

struct OnlineOrderAdminPageDeps {
  AdminPageDeps page;  // over the "scan_and_order_admin" document
  const HouseSettingsSession* house = nullptr;
  const UsersSettingsSession* users = nullptr;
  supabase::SupabaseClient* client = nullptr;  // none: the channels show open and cannot change
  QString storeId;
  QString webBase;  // the public guest site's address
  OnlineToggleConfirm confirm;  // the default asks in a dialog
  std::function<void(QWidget* page)> publish;  // opens the publish dialog; none: the card does nothing
};

class OnlineOrderAdminPage : public OptionsPageFrame {
  Q_OBJECT
 public:
  explicit OnlineOrderAdminPage(OnlineOrderAdminPageDeps deps, QWidget* parent = nullptr);
  ~OnlineOrderAdminPage() override;

  void _hydrate();
  QCoro::Task<> _fetchOnlineToggles();
  // Each table's token for its link, made by the backend on first ask; the cards' codes
  // are drawn again with it.
  QCoro::Task<> _fetchTableTokens();
  // Withdraws the links of the given tables after staff confirm: the backend makes each
  // a new token, the old codes stop working at once, and the cards show the new codes.
  // True when new links were made.
  QCoro::Task<bool> _renewTableLinks(std::vector<std::string> tableIds);
  // The counter's link is made and withdrawn like a table's, with a token of its own.
  QCoro::Task<> _fetchCounterToken();
  QCoro::Task<bool> _renewCounterLink();
  QCoro::Task<> _confirmToggle(std::string key, bool current);
  QCoro::Task<bool> _save();
  // Shows the table's QR dialog; it deletes itself when closed.
  QDialog* _showQrCodeDialog(const QString& tableId);
  QDialog* _showCounterQrDialog();

  QTabWidget* tabs() const { return tabs_; }
  const std::vector<std::string>& tableIds() const { return tableIds_; }
  const std::vector<std::string>& stationIds() const { return stationIds_; }
  const QString& linkBase() const { return linkBase_; }
  QString tableLink(const QString& tableId) const;
  QString counterLink() const;
  QString tableName(const QString& tableId) const;
  bool onlineOpen() const { return onlineOpen_; }
  bool scanOrderOpen() const { return scanOrderOpen_; }
  bool loadingToggles() const { return loadingToggles_; }
  const QString& autoStation() const { return autoStation_; }
  int prepTime() const { return prepTime_; }
  int holdTime() const { return holdTime_; }

  QComboBox* stationBox() const { return stationBox_; }
  QLineEdit* prepField() const { return prepField_; }
  QLineEdit* holdField() const { return holdField_; }
  QCheckBox* autoReceipt() const { return autoReceipt_; }
  QCheckBox* autoDeliveryReceipt() const { return autoDeliveryReceipt_; }
  QCheckBox* alert() const { return alert_; }
  QCheckBox* onlineSwitch() const { return onlineSwitch_; }
  QCheckBox* scanSwitch() const { return scanSwitch_; }
  QWidget* qrSection() const { return qrSection_; }

 private:
  QWidget* buildOnlineOrderTab();
  QWidget* buildScanAndOrderTab();
  QWidget* buildChannelCard(QWidget* parent, const std::string& key);
  QWidget* buildTableCard(QWidget* parent, const QString& tableId);
  QWidget* buildCounterCard(QWidget* parent);
  // A link's card: its code, title and caption, and its view, copy and renew buttons.
  QWidget* buildLinkCard(QWidget* parent, const char* qrName, const QString& link, const QString& title,
                         const QString& caption, std::function<void()> onOpen, std::function<void()> onCopy,
                         std::function<void()> onRenew);
  QDialog* showQrDialog(const QString& title, const QString& link);
  void showChannels();
  void copyLink(const QString& link, const QString& message);
  // False, with a message and a new ask, while a link's token is not known.
  bool tableLinkReady(const QString& tableId);
  bool counterLinkReady();
  void linkNotReady();
  void drawTableCode(const QString& tableId);
  void drawCounterCode();

  OnlineOrderAdminPageDeps deps_;
  QTabWidget* tabs_ = nullptr;
  std::vector<std::string> tableIds_;
  std::vector<std::string> stationIds_;
  QString linkBase_;
  std::map<QString, QString> tableTokens_;
  QString counterToken_;
  bool counterAsked_ = false;
  QString autoStation_;
  int prepTime_ = 30;
  bool autoReceiptOn_ = false;
  bool autoDeliveryReceiptOn_ = false;
  int holdTime_ = 0;
  bool alertOn_ = false;
  bool onlineOpen_ = true;
  bool scanOrderOpen_ = true;
  bool loadingToggles_ = false;
  bool hydrating_ = false;

  QComboBox* stationBox_ = nullptr;
  QLineEdit* prepField_ = nullptr;
  QLineEdit* holdField_ = nullptr;
  QCheckBox* autoReceipt_ = nullptr;
  QCheckBox* autoDeliveryReceipt_ = nullptr;
  QCheckBox* alert_ = nullptr;
  QCheckBox* onlineSwitch_ = nullptr;
  QCheckBox* scanSwitch_ = nullptr;
  QLabel* onlineSubtitle_ = nullptr;
  QLabel* scanSubtitle_ = nullptr;
  QWidget* onlineRow_ = nullptr;
  QWidget* scanRow_ = nullptr;
  QWidget* onlineSpinner_ = nullptr;
  QWidget* scanSpinner_ = nullptr;
  QWidget* qrSection_ = nullptr;
};

// The page over the open store; null outside an open store.
QWidget* buildOnlineOrderAdminPage(const AdminPageContext& context);

}  // namespace kestrio
