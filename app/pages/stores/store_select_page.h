#pragma once
// "/store/login": the stores the signed-in user may open, searchable, each opening
// "/s/<storeId>". A single store opens by itself once, until "suppress_store_auto_nav"
// is cleared by signing out here.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>

#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;

namespace kestrio {

class AuthSessionSource;
class Preferences;
class Router;
class StoreDirectory;
class StoreGrid;

class StoreSelectPage : public QWidget {
  Q_OBJECT
 public:
  static inline const QString kSuppressAutoNavKey = QStringLiteral("suppress_store_auto_nav");

  enum class State { loading, failed, empty, stores, noMatch };

  // Deletes the kept store id; false when the secure storage could not be written.
  using ClearLastStore = std::function<QCoro::Task<bool>()>;

  // Everything but `auth` (null: nobody to sign out) must outlive the page.
  StoreSelectPage(StoreDirectory& directory, AuthSessionSource* auth, ClearLastStore clearLastStore,
                  Preferences& preferences, Router& router, QWidget* parent = nullptr);
  ~StoreSelectPage() override;

  State state() const { return state_; }
  const Json& rows() const { return rows_; }
  int shownCards() const;

  // "Refresh" and "Retry".
  QCoro::Task<void> loadStores();
  // "Sign Out" of the empty list.
  QCoro::Task<void> signOut();

 private:
  void showRows();
  void setState(State state);

  StoreDirectory& directory_;
  AuthSessionSource* auth_;
  ClearLastStore clearLastStore_;
  Preferences& preferences_;
  Router& router_;

  State state_ = State::loading;
  Json rows_ = Json::array();
  QString term_;
  int loadSerial_ = 0;
  bool loaded_ = false;  // rows_ is the result of the last load

  QLineEdit* search_ = nullptr;
  QPushButton* clear_ = nullptr;
  QStackedWidget* stack_ = nullptr;
  QLabel* errorText_ = nullptr;
  QLabel* noMatchText_ = nullptr;
  StoreGrid* grid_ = nullptr;
};

}  // namespace kestrio
