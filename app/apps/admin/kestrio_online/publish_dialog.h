#pragma once
// The publish dialog of the online channels page: each part's last publish, the store
// information a settings publish sends, the store icon and gallery, the public settings
// that live only in the published record, the payment gateway's masked credentials, and
// the three publishes (menu, order template, settings). Nothing is kept on the station.
#include <QColor>
#include <QCoro/QCoroTask>
#include <QDateTime>
#include <QDialog>
#include <QStringList>
#include <functional>
#include <optional>

#include "app/apps/admin/kestrio_online/publish_rules.h"
#include "app/l10n/app_localizations.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrio {

namespace supabase {
class SupabaseClient;
}
class StoreContext;

struct PublishDialogDeps {
  StoreContext* context = nullptr;             // the open store: its documents and id
  supabase::SupabaseClient* client = nullptr;  // none: loads find nothing, publishes fail
  QString storeId;                             // the store's id in the backend
  QString siteUrl;                             // the guest site's address, sent as site_url
  // The page's snacks.
  std::function<void(const QString& message, std::optional<QColor> background, int durationMs)> snack;
  // The store gallery picker: the chosen addresses, none when dismissed.
  std::function<QCoro::Task<std::optional<QStringList>>(QWidget* over, bool multiple)> pick;
  std::function<QDateTime()> now;  // the current time; the clock when none
  l10n::AppLocalizations texts;    // the store's language
};

class PublishDialog : public QDialog {
  Q_OBJECT
 public:
  explicit PublishDialog(PublishDialogDeps deps, QWidget* parent = nullptr);
  ~PublishDialog() override;

  void _loadWorkflowSettings();
  QCoro::Task<> _loadData();
  QCoro::Task<> _loadRemoteCodePaySettings();
  QCoro::Task<> _publishMenu();
  QCoro::Task<> _publishOrderTemplate();
  QCoro::Task<> _publishSettings();
  QCoro::Task<> _pickIcon();
  QCoro::Task<> _pickGallery();
  void _moveGalleryTile(int oldIndex, int newIndex);
  void _removeGalleryPicture(int index);
  void _addFee();
  void _removeFee(int index);
  void _setFee(int index, const char* field, Json value);

  // The settings object a publish would send now.
  Json settingsPayload() const;
  const online_admin::PublishValues& values() const { return values_; }
  online_admin::PublishValues& editValues() { return values_; }
  const online_admin::GatewayValues& gateway() const { return gateway_; }
  // The record's read has come back (with a row or none).
  bool loaded() const { return loaded_; }
  bool gatewayLoaded() const { return gatewayLoaded_; }
  bool gatewayDone() const { return gatewayDone_; }
  bool publishing(const char* part) const;
  std::optional<QDateTime> stamp(const char* part) const;
  QWidget* body() const { return body_; }
  // Draws the body again from the state.
  void rebuild();

 private:
  QWidget* buildPartRow(const QString& title, const QString& subtitle, const char* part);
  void buildStoreInfo(QVBoxLayout* column);
  void buildIconAndGallery(QVBoxLayout* column);
  void buildPublicSettings(QVBoxLayout* column);
  void buildGateway(QVBoxLayout* column);
  void say(const QString& message, bool ok);
  QString t(const char* entry) const;
  QString t(const char* entry, const QString& argument) const;
  QDateTime now() const;

  PublishDialogDeps deps_;
  online_admin::PublishValues values_;
  online_admin::GatewayValues gateway_;
  std::optional<QDateTime> menuStamp_;
  std::optional<QDateTime> templateStamp_;
  std::optional<QDateTime> settingsStamp_;
  Json recordSettings_;  // the public settings as published (the record's, or the last publish)
  bool menuPublishing_ = false;
  bool templatePublishing_ = false;
  bool settingsPublishing_ = false;
  bool loaded_ = false;
  bool recordRead_ = false;  // the record's row (or its absence) was answered
  bool gatewayLoaded_ = false;
  bool gatewayDone_ = false;
  QScrollArea* scroll_ = nullptr;
  QWidget* body_ = nullptr;
  QVBoxLayout* bodyColumn_ = nullptr;
};

}  // namespace kestrio
