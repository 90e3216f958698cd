#pragma once
// The "New Campaign" tab: channel, recipients among the store's customers, an optional
// coupon, subject and message with placeholders and gallery pictures, and the send
// through the backend's message function, which fills the placeholders itself.
#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/marketing/campaign_rules.h"
#include "app/l10n/app_localizations.h"

class QDialog;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QToolButton;

namespace kestrio::marketing {

class CampaignTapCard;
class MarketingRemote;

struct CampaignComposeDeps {
  std::shared_ptr<MarketingRemote> remote;
  l10n::AppLocalizations texts;
  QString storeName;  // the cached store row's name, "Unnamed Store" without one
  QString orgId;      // the cached store row's org_id; empty: no coupons
  // The store gallery in multi mode; none when dismissed.
  std::function<QCoro::Task<std::optional<QStringList>>(QWidget* parent, QString storeId)> pickUrls;
  // Shows a dialog and returns once it is closed; the default runs it modally.
  std::function<void(QDialog*)> runDialog;
  std::function<void(const QString& text, int ms)> snack;
};

class CampaignCompose : public QWidget {
  Q_OBJECT
 public:
  CampaignCompose(QString storeId, CampaignComposeDeps deps, QWidget* parent = nullptr);

  QCoro::Task<> _loadRecipients();
  void setChannel(_Channel channel);
  std::vector<Json> _eligibleRecipients() const;
  std::vector<Json> _selectedRecipients() const;
  void _insertPlaceholder(const QString& text);
  QCoro::Task<> _pickGalleryImages();
  void _showRecipientPicker();
  QCoro::Task<> _showCouponPicker();
  QCoro::Task<> _send();
  void _handleResult(const Json& data);
  bool canSend() const;

  _Channel channel() const { return channel_; }
  bool loading() const { return loading_; }
  bool sending() const { return sending_; }
  const std::vector<int>& selection() const { return selection_; }
  const std::optional<Json>& coupon() const { return coupon_; }
  void attachCoupon(std::optional<Json> coupon);
  QLineEdit* subjectField() const { return subject_; }
  QPlainTextEdit* messageField() const { return message_; }
  QPushButton* sendButton() const { return send_; }
  QLabel* recipientsText() const { return recipientsText_; }
  QWidget* insertChips() const { return chips_; }
  QString lastSnack() const { return lastSnack_; }

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void refresh();
  void restyle();
  void showSnack(const QString& text, int ms = 3000);
  void runDialog(QDialog* dialog);
  bool ask(const QString& title, const QString& text, const QString& yes);

  QString storeId_;
  CampaignComposeDeps deps_;
  _Channel channel_ = _Channel::email;
  std::vector<Json> customers_;
  std::vector<int> selection_;
  bool loading_ = true;
  bool sending_ = false;
  // The last campaign sent whose answer did not come, and the key it was sent with.
  Json unansweredRequest_;
  std::string unansweredKey_;
  std::optional<Json> coupon_;
  QString lastSnack_;
  bool restyleQueued_ = false;

  QPushButton* emailSegment_ = nullptr;
  QPushButton* smsSegment_ = nullptr;
  CampaignTapCard* recipientsCard_ = nullptr;
  QLabel* recipientsIcon_ = nullptr;
  QLabel* recipientsText_ = nullptr;
  QProgressBar* recipientsProgress_ = nullptr;
  QPushButton* attachCoupon_ = nullptr;
  QWidget* couponCard_ = nullptr;
  QLabel* couponTitle_ = nullptr;
  QLabel* couponType_ = nullptr;
  QLabel* subjectLabel_ = nullptr;
  QLineEdit* subject_ = nullptr;
  QPlainTextEdit* message_ = nullptr;
  QWidget* chips_ = nullptr;
  QPushButton* couponChip_ = nullptr;
  QPushButton* imageChip_ = nullptr;
  QPushButton* send_ = nullptr;
};

}  // namespace kestrio::marketing
