#pragma once
// The layer over every store screen: keeps the caller-ID service running on the
// station's port, shows a banner for each call (a tap starts a delivery order) and a
// draggable "Calls" button with a connection dot that opens the history.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/services/caller_id/caller_id_data.h"
#include "kestrio/json.h"

class QLabel;
class QFrame;
class QTimer;

namespace kestrio {

class CallerIdService;
class CallsButton;

// True only when the users document's data.<station>.caller_id is the boolean true.
bool callerIdEnabled(const Json& usersData, const QString& station);

struct CallerIdOverlayContext {
  QString storeId;
  std::function<bool()> enabled;                          // evaluated at every rebuild
  std::function<std::optional<QString>()> readSavedPort;  // "caller_id_port"; none when unset or failing
  std::function<void(const QString& route)> navigate;
};

class CallerIdOverlay : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kBannerSeconds = 15;
  static constexpr int kReconnectSeconds = 120;
  static constexpr int kDragLookMs = 150;

  // How the "Calls" button looks: raised higher, fainter and larger while dragged.
  struct ButtonLook {
    qreal elevation = 4;
    qreal opacity = 1;
    qreal scale = 1;
  };

  CallerIdOverlay(CallerIdService& service, CallerIdOverlayContext context, QWidget* child, QWidget* parent = nullptr);
  ~CallerIdOverlay() override;

  std::optional<CallerIdData> currentCall() const { return currentCall_; }
  bool bannerShown() const;
  bool historyButtonShown() const;
  QPoint buttonOffset() const { return buttonOffset_; }  // from the right edge, from the top
  bool dragging() const { return dragging_; }
  ButtonLook buttonLook() const;
  bool reconnectPending() const;
  // The tap on the banner, the dismiss button and the drag steps.
  void tapBanner();
  void dismiss();
  void dragBy(QPoint delta);
  // Shortens the timers (tests).
  void setTimerScale(double scale) { timerScale_ = scale; }
  // Re-runs the enabled test and the automatic start.
  void rebuild();

 signals:
  void historyRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void onIncomingCall(const CallerIdData& call);
  void onStatusChanged(bool running);
  void scheduleReconnect();
  void placeOverlays();
  int ms(int seconds) const { return static_cast<int>(seconds * 1000 * timerScale_); }

  CallerIdService& service_;
  CallerIdOverlayContext context_;
  QWidget* child_;
  std::optional<CallerIdData> currentCall_;
  std::optional<QString> savedPort_;
  bool settingsLoaded_ = false;
  bool autoStartAttempted_ = false;
  bool enabled_ = false;
  bool dragging_ = false;
  QPoint pressPos_;
  bool moved_ = false;
  QPoint buttonOffset_{16, 80};
  double timerScale_ = 1.0;
  // Null until built: the banner's filter runs while the constructor is still going.
  QTimer* bannerTimer_ = nullptr;
  QTimer* reconnectTimer_ = nullptr;
  QFrame* banner_ = nullptr;
  QLabel* bannerNumber_ = nullptr;
  QLabel* bannerName_ = nullptr;
  CallsButton* button_ = nullptr;
};

}  // namespace kestrio
