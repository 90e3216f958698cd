#pragma once
// "/landing", the account-level home. Signed out: the product, "Sign In", "Try Demo"
// and the downloads with the version. Signed in: the profile in the title bar with
// its editor, cards for the pages the user may open, and the user's store requests.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <optional>

#include "kestrio/json.h"

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class LandingBackend;
class Router;

class LandingPage : public QWidget {
  Q_OBJECT
 public:
  // Builds the store-request list of the signed-in body and wires it to the page
  // (requestsLoaded in, reloads and messages out).
  using RequestListFactory = std::function<QWidget*(LandingPage& page)>;

  // `backend` and `router` must outlive the page.
  LandingPage(LandingBackend& backend, Router& router, RequestListFactory requestList = {}, QWidget* parent = nullptr);
  ~LandingPage() override;

  bool signedIn() const { return signedIn_; }
  bool loading() const { return loading_; }
  bool isSuperAdmin() const { return isSuperAdmin_; }
  bool editingProfile() const { return editingProfile_; }
  const std::optional<QString>& downloadVersion() const { return downloadVersion_; }
  QString identity() const;
  QString initial() const;
  // The titles of the page cards shown, in order.
  QStringList pageCardTitles() const;

  QCoro::Task<void> loadUserData();
  QCoro::Task<void> saveProfile();
  QCoro::Task<void> fetchDownloadVersion();
  QCoro::Task<void> signOut();
  void toggleProfileEditor();

 signals:
  // After each load: the request rows, and what the list needs to know of the viewer
  // ({user_id, is_super_admin, orgs, email, phone}).
  void requestsLoaded(const Json& rows, const Json& viewer);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QWidget* buildTitleBar();
  QWidget* buildBranding();
  QWidget* buildSignedIn();
  void rebuild();
  void rebuildCards();
  void openDownload(const QString& file);

  LandingBackend& backend_;
  Router& router_;
  RequestListFactory requestListFactory_;

  bool signedIn_ = false;
  bool loading_ = true;
  bool isSuperAdmin_ = false;
  std::optional<QString> email_;
  std::optional<QString> phone_;
  std::optional<QString> displayName_;
  bool editingProfile_ = false;
  bool savingProfile_ = false;
  Json orgs_ = Json::array();
  Json stores_ = Json::array();
  Json requests_ = Json::array();
  std::optional<QString> downloadVersion_;

  QWidget* actions_ = nullptr;
  QToolButton* profileButton_ = nullptr;
  QLabel* profileName_ = nullptr;
  QLabel* profileIdentity_ = nullptr;
  QLabel* avatar_ = nullptr;
  QStackedWidget* body_ = nullptr;
  QLabel* versionLabel_ = nullptr;
  QWidget* editor_ = nullptr;
  QLineEdit* displayNameField_ = nullptr;
  QPushButton* saveButton_ = nullptr;
  QGridLayout* cards_ = nullptr;
  QWidget* requestList_ = nullptr;
  int cardColumns_ = 0;
};

}  // namespace kestrio
