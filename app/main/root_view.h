#pragma once
// The window's content: the application frame with our title bar, whose body is the
// router's root outlet once start-up has finished, or the start-up error.
#include <qcoro/qcorotask.h>
#include <QTimer>
#include <QWidget>
#include <memory>

namespace kestrio {
class AppFrame;
class BinaryMessenger;
class CallerIdService;
class OneTimeCodeClient;
class Router;
class StationSessionService;
class StoreBackend;
class StorePartsFactory;
struct AppServices;
struct StartedApp;
}  // namespace kestrio

namespace kestrio::app {

class RootView final : public QWidget {
  Q_OBJECT
 public:
  // `messenger` reaches the host's terminal bridge; none in tests.
  explicit RootView(QWidget* parent = nullptr, BinaryMessenger* messenger = nullptr);
  ~RootView() override;

  // Runs start-up, then the root view and the window-ready steps.
  QCoro::Task<void> start();

  // Where the window's size, place and maximised state are kept from one run to the next.
  static constexpr const char* kWindowWidthKey = "window_width";
  static constexpr const char* kWindowHeightKey = "window_height";
  static constexpr const char* kWindowXKey = "window_x";
  static constexpr const char* kWindowYKey = "window_y";
  static constexpr const char* kWindowMaximizedKey = "window_maximized";

 protected:
  void resizeEvent(QResizeEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  BinaryMessenger* messenger_ = nullptr;
  void setBody(QWidget* body);
  void windowReady();
  // Keeps the window's size and place once a resize or move has settled.
  void keepWindowSoon();
  void keepWindow();
  void createCallerId();
  // Lets "/s/<id>" open stores through the real store parts.
  void enableStores();

  std::unique_ptr<StartedApp> started_;
  std::unique_ptr<AppServices> services_;
  std::unique_ptr<CallerIdService> callerId_;
  std::unique_ptr<StoreBackend> storeBackend_;
  std::unique_ptr<StorePartsFactory> storeParts_;
  std::unique_ptr<StationSessionService> lastStore_;
  std::unique_ptr<OneTimeCodeClient> otp_;
  std::unique_ptr<Router> router_;
  AppFrame* frame_ = nullptr;
  bool windowShown_ = false;  // kept only once the window opened as it was left
  QTimer* keepWindow_ = nullptr;
};

}  // namespace kestrio::app
