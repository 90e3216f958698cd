#pragma once
// The home screen of an open store: the station and store in the title, one tile per
// app or order kind of the station's home list with live counters, the pin, language
// and theme switches, the status bar and the cash drawer. It also holds the station
// requirement: a store is never worked without a station.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/pages/store/station_select_dialog.h"
#include "app/pages/store/store_home_figures.h"
#include "app/services/access/auth_manager.h"
#include "app/widgets/pinpad_auth.h"
#include "kestrio/result.h"

class QScrollArea;
class QGridLayout;

class QToolButton;

namespace kestrio {

class AuthSessionSource;
struct AppBarActions;
class CashDrawerButton;
class MenuTile;
class OneTimeCodeClient;
class Preferences;
class SnackBarHost;
class SnackSink;
class StationSessionService;
class StoreContext;
class StoreHomeHeader;
class StoreProviders;
class StoreShell;
class StoreStatusBar;
enum class ExitStoreResult;

enum class DrawerOutcome { opened, noPrinter, failed };
using DrawerResult = Result<DrawerOutcome, std::monostate>;

// What the home asks of the user; each defaults to the store's own dialog over the
// page, and tests script them.
struct StoreHomePrompts {
  PinPadPrompt accessPad;                                          // the PIN pad for an app key
  std::function<QCoro::Task<std::optional<QString>>()> serverPad;  // "Pin Server"
  // "Clock-in required": true when "Time Card" was chosen.
  std::function<QCoro::Task<bool>()> clockInRequired;
  std::function<QCoro::Task<std::optional<StationChoice>>(QStringList ids, QString current, bool required)> station;
  std::function<QCoro::Task<ExitStoreResult>()> exitStore;
};

struct StoreHomeDeps {
  StoreShell* shell = nullptr;             // the store's theme and catalogue
  StoreContext* context = nullptr;         // the open store
  StoreProviders* providers = nullptr;     // the store's sessions; each may be absent
  std::function<void(const QString&)> go;  // replaces the location
  // Replaces the location with a route and its extra value; none: order codes are not read.
  std::function<void(const QString&, const Json&)> goWithExtra;
  AuthSessionSource* auth = nullptr;           // signs out on "Full Logout"
  OneTimeCodeClient* otp = nullptr;            // the exit check and the PIN pad's fallback
  SnackSink* snacks = nullptr;                 // none: the page's own bar
  StationSessionService* lastStore = nullptr;  // none: the station's own
  Preferences* preferences = nullptr;          // none: the station's own
  // Sends the drawer kick to this station's receipt printer.
  std::function<QCoro::Task<DrawerResult>()> openDrawer;
  StoreHomePrompts prompts;
};

// The PIN pad's view of the open store: its users, their hashed codes and cards.
PinPadAccess storePinPadAccess(const StoreContext& context, OneTimeCodeClient* otp);

class StoreInitPage : public QWidget {
  Q_OBJECT
 public:
  explicit StoreInitPage(StoreHomeDeps deps, QWidget* parent = nullptr);
  ~StoreInitPage() override;

  // The tap rule of the tiles, the admin action and the cash-drawer button.
  QCoro::Task<> onTileTap(QString key);
  QCoro::Task<bool> ensureClockedIn(QString serverId);
  QCoro::Task<> openCashDrawer();
  QCoro::Task<> onPinPressed();
  QCoro::Task<> onStationTap();
  QCoro::Task<> onLanguage();
  // What the language and theme buttons act on in this store.
  AppBarActions appBarActions();
  QCoro::Task<> onPower(QString value);
  // A receipt's order code from the scanner: opens that order at payment.
  QCoro::Task<> onOrderCode(QString code);

  // What the page shows now.
  const std::vector<MenuTile*>& tiles() const { return tiles_; }
  const HomeFigures& figures() const { return figures_; }
  StoreHomeHeader* header() const { return header_; }
  StoreStatusBar* statusBar() const { return statusBar_; }
  CashDrawerButton* cashDrawerButton() const { return cashDrawer_; }
  QString lastSnack() const { return lastSnack_; }
  bool stationPromptScheduled() const { return stationPromptScheduled_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void rebuild();
  void rebuildTiles();
  void layoutGrid();
  void placeMoreBelow();
  // The cash drawer riding over the status bar, and the page's own snacks above both.
  void placeOverStatusBar();
  HomeSnapshot snapshot() const;
  bool narrow() const;
  void snack(const QString& message, int durationMs = 4000);
  void checkStationSelection();
  QCoro::Task<> showStationSelectionRequired();
  QCoro::Task<> exitStore();
  void connectSources();

  StoreHomeDeps deps_;
  // The one thing kept between builds: the station prompt is scheduled at most once.
  bool stationPromptScheduled_ = false;
  HomeFigures figures_;
  QString lastSnack_;
  StoreHomeHeader* header_;
  QWidget* body_;
  QScrollArea* scroll_;
  // Shown over the foot of the tiles while more of them lie below; a tap scrolls on.
  QToolButton* moreBelow_;
  QWidget* grid_;
  QGridLayout* gridLayout_;
  std::vector<MenuTile*> tiles_;
  StoreStatusBar* statusBar_;
  CashDrawerButton* cashDrawer_ = nullptr;
  SnackBarHost* ownSnacks_ = nullptr;
  bool rebuildQueued_ = false;
};

}  // namespace kestrio
