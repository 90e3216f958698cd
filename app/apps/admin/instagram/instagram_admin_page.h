#pragma once
// The store's Instagram posting: connect the account through the Facebook login in
// the browser, publish a gallery picture with a caption, see the recent posts, and
// disconnect. The backend keeps the account; the page keeps nothing beyond itself.
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QWidget>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kestrio/json.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class AppBar;
class NetworkImageLoader;
class SnackBarHost;
class StoreSettingsSession;
class StoreShell;
class UrlLauncher;
struct AdminPageContext;
struct AppBarActions;

struct InstagramAdminPageDeps {
  StoreShell* shell = nullptr;
  supabase::SupabaseClient* client = nullptr;  // none: every refresh fails
  QString storeId;
  std::function<void()> back;  // to the admin home
  std::shared_ptr<AppBarActions> actions;
  const StoreSettingsSession* storeSettings = nullptr;
  QString facebookHost = QStringLiteral("https://www.facebook.com");  // the login dialog's web host
  UrlLauncher* launcher = nullptr;                                  // none: the system's
  NetworkImageLoader* images = nullptr;                             // none: the shared one
  std::function<QDateTime()> now;                                   // none: the clock
  // The dialogs' answers; the defaults ask over the page. Authorization: true for its
  // "Refresh"; disconnect: true for "Disconnect".
  std::function<bool(QWidget* page)> askAuthorization;
  std::function<bool(QWidget* page)> confirmDisconnect;
};

class InstagramAdminPage : public QWidget {
  Q_OBJECT
 public:
  explicit InstagramAdminPage(InstagramAdminPageDeps deps, QWidget* parent = nullptr);
  ~InstagramAdminPage() override;

  QCoro::Task<> _refresh();
  QCoro::Task<> _loadGalleryImages();
  QCoro::Task<> _connectInstagram();
  QCoro::Task<> _publish();
  QCoro::Task<> _disconnect();
  bool _connected() const;
  void choose(const QString& url);

  bool loading() const { return loading_; }
  bool publishing() const { return publishing_; }
  const std::optional<QString>& error() const { return error_; }
  const QString& username() const { return username_; }
  const QStringList& gallery() const { return gallery_; }
  const std::vector<Json>& postLog() const { return postLog_; }
  const QString& chosen() const { return chosen_; }
  QString lastSnack() const { return lastSnack_; }
  QWidget* content() const { return content_; }
  QPlainTextEdit* captionField() const { return caption_; }
  QLabel* counter() const { return counter_; }
  QToolButton* refreshButton() const { return refresh_; }
  QPushButton* connectButton() const { return connect_; }
  QPushButton* disconnectButton() const { return disconnect_; }
  QPushButton* postButton() const { return post_; }
  QLabel* errorLabel() const { return errorLabel_; }

 signals:
  void refreshed();

 private:
  void render();
  QWidget* _buildConnectionSection();
  QWidget* _buildPublishSection();
  QWidget* _buildPostLogSection();
  QWidget* _infoRow(const QString& label, const QString& value, QWidget* parent);
  QString _formatExpiry(const QString& expiry) const;
  void updatePostButton();
  void _showSnack(const QString& text);

  InstagramAdminPageDeps deps_;
  bool loading_ = true;
  bool publishing_ = false;
  bool disconnecting_ = false;
  std::optional<QString> error_;
  QString username_;
  QString userId_;
  QString expiry_;
  QString chosen_;
  QStringList gallery_;
  std::vector<Json> postLog_;
  QString lastSnack_;

  AppBar* bar_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* errorLabel_ = nullptr;
  QWidget* content_ = nullptr;
  QVBoxLayout* column_ = nullptr;
  QPlainTextEdit* caption_ = nullptr;  // kept across redraws
  QLabel* counter_ = nullptr;
  QPushButton* connect_ = nullptr;
  QPushButton* disconnect_ = nullptr;
  QPushButton* post_ = nullptr;
};

// The page over the open store; null outside an open store.
QWidget* buildInstagramAdminPage(const AdminPageContext& context);

}  // namespace kestrio
