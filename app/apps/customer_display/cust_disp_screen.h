#pragma once
// The guest-facing screen of a customer display station: a welcome while no order is
// open at the paired POS station, else the order's lines and totals, with the payment's
// state over them. It follows the station's "cust_disp" messages and has no input but
// the back arrow.
#include <QWidget>
#include <functional>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QVBoxLayout;

namespace kestrio {

class AppBar;
class CustDispSession;
class MsgSession;
class StoreContext;

struct CustDispScreenDeps {
  MsgSession* messages = nullptr;  // none: the welcome view for good
  StoreContext* store = nullptr;   // this station's welcome text and the lines' language
  QString title = QStringLiteral("Customer Display");
  l10n::AppLocalizations texts;  // the totals' labels: the store's language, as the POS ticket shows them
};

class CustDispScreen : public QWidget {
  Q_OBJECT
 public:
  enum class View { loading, welcome, order };

  CustDispScreen(QString storeId, std::function<void()> back, CustDispScreenDeps deps, QWidget* parent = nullptr);
  ~CustDispScreen() override;

  View view() const { return view_; }
  CustDispSession* session() const { return session_; }
  AppBar* appBar() const { return bar_; }
  // This station's `welcome_msg`; "Welcome!" when anything on the way is missing.
  QString welcomeText() const;

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void rebuild();
  QWidget* _buildWelcome();
  QWidget* _buildActiveOrder();
  QWidget* _buildItemsList(const Json& copy);
  QWidget* _buildSummary(const Json& copy);
  QWidget* _buildOverlay(const QString& status);

  QString storeId_;
  std::function<void()> back_;
  CustDispScreenDeps deps_;
  CustDispSession* session_ = nullptr;  // a child of the screen
  View view_ = View::welcome;
  AppBar* bar_ = nullptr;
  QVBoxLayout* root_ = nullptr;
  QWidget* body_ = nullptr;
  QColor builtPrimary_;
  QColor builtSurface_;
  bool redrawQueued_ = false;
};

}  // namespace kestrio
