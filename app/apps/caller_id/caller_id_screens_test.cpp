// The caller-ID screens, offscreen: the banner over the store's screens (shown only while
// enabled, timed out, replaced by a newer call, tapped into a delivery order), the
// automatic reconnect, the "Calls" button's drag and look, and the history of calls.
#include <gtest/gtest.h>

#include <QApplication>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QVariantAnimation>
#include <utility>

#include "app/apps/caller_id/caller_id_history_dialog.h"
#include "app/apps/caller_id/caller_id_overlay.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

class CallerIdScreens : public ::testing::Test {
 protected:
  void SetUp() override { service.clearHistory(); }
  CallerIdOverlayContext context(bool* enabled) {
    CallerIdOverlayContext c;
    c.storeId = "s1";
    c.enabled = [enabled] { return *enabled; };
    c.navigate = [this](const QString& r) { routes << r; };
    return c;
  }
  CallerIdService service;
  QStringList routes;
};

TEST_F(CallerIdScreens, BannerOnlyWhenEnabledAndTapOpensDeliveryOrder) {
  bool enabled = false;
  CallerIdOverlay overlay(service, context(&enabled), new QWidget);
  overlay.resize(800, 600);
  EXPECT_EQ(service.history().size(), 1);  // the sample call
  emit service.callReceived(CallerIdData{"5551234567", std::nullopt, QDateTime::currentDateTime()});
  EXPECT_TRUE(overlay.currentCall().has_value());
  EXPECT_FALSE(overlay.bannerShown());
  EXPECT_FALSE(overlay.historyButtonShown());

  enabled = true;
  overlay.rebuild();
  EXPECT_TRUE(overlay.bannerShown());
  EXPECT_TRUE(overlay.historyButtonShown());  // the history is not empty
  overlay.tapBanner();
  EXPECT_FALSE(overlay.bannerShown());
  EXPECT_EQ(routes, QStringList{"/s/s1/orders/new?kind=delivery&payload=%7B%22phone%22%3A%225551234567%22%7D"});
  overlay.tapBanner();  // nothing shown: nothing opens
  EXPECT_EQ(routes.size(), 1);
}

TEST_F(CallerIdScreens, BannerTimesOutAndNewerCallReplaces) {
  bool enabled = true;
  CallerIdOverlay overlay(service, context(&enabled), new QWidget);
  overlay.setTimerScale(0.01);  // 15 s become 150 ms
  emit service.callReceived(CallerIdData{"111", std::nullopt, QDateTime::currentDateTime()});
  emit service.callReceived(CallerIdData{"222", std::nullopt, QDateTime::currentDateTime()});
  EXPECT_EQ(overlay.currentCall()->phoneNumber, "222");
  ASSERT_TRUE(testing::waitUntil([&] { return !overlay.bannerShown(); }));
}

TEST_F(CallerIdScreens, FailedAutoStartSchedulesReconnectAndDragStaysInBounds) {
  bool enabled = true;
  auto c = context(&enabled);
  c.readSavedPort = [] { return std::optional<QString>("/dev/kestrio-no-such-port"); };
  CallerIdService::Options fast;
  fast.modemPause = std::chrono::milliseconds(1);
  CallerIdService quick(fast);
  CallerIdOverlay overlay(quick, c, new QWidget);
  overlay.resize(800, 600);
  ASSERT_TRUE(testing::waitUntil([&] { return overlay.reconnectPending(); }));
  overlay.dragBy(QPoint(5000, -5000));
  EXPECT_EQ(overlay.buttonOffset(), QPoint(8, 8));
  overlay.dragBy(QPoint(-5000, 5000));
  EXPECT_EQ(overlay.buttonOffset(), QPoint(800 - 120, 600 - 60));
}

TEST_F(CallerIdScreens, HistoryListsCallsAndTapClosesBeforeOpening) {
  CallerIdHistoryDialog empty(service, "s1", std::nullopt, {});
  EXPECT_FALSE(empty.clearButton()->isVisibleTo(&empty));
  EXPECT_FALSE(empty.connectButton()->isVisibleTo(&empty));

  service.addSampleCall();
  CallerIdHistoryDialog dialog(service, "s1", QString("ttyUSB0"), [this](const QString& r) { routes << r; });
  dialog.show();
  EXPECT_EQ(dialog.list()->count(), 1);
  EXPECT_TRUE(dialog.clearButton()->isVisible());
  EXPECT_TRUE(dialog.connectButton()->isVisible());
  EXPECT_TRUE(dialog.connectButton()->text().endsWith("Connect ttyUSB0"));
  dialog.tapCall(0);
  EXPECT_FALSE(dialog.isVisible());
  ASSERT_EQ(routes.size(), 1);
  EXPECT_TRUE(routes[0].endsWith("%22" + CallerIdService::kSampleNumber + "%22%7D"));

  const QDateTime now(QDate(2026, 12, 16), QTime(10, 0));
  EXPECT_EQ(callTimeText(QDateTime(QDate(2026, 12, 15), QTime(23, 59, 1)), now), "23:59:01\n12/15");
  EXPECT_EQ(callTimeText(QDateTime(QDate(2026, 12, 16), QTime(8, 0)), now), "08:00:00");
}

// Close tapped as a finger taps it, inside the running event loop: the wait of the one
// who opened the list ends (a dialog deleted as it closed took that resumption along).
TEST_F(CallerIdScreens, ATappedCloseEndsTheOpenersWait) {
  QWidget host;
  host.show();
  testing::Answer<bool> closed(testing::ended(showCallerIdHistoryDialog(&host, service, "s1", std::nullopt, {})));
  QPushButton* close = nullptr;
  ASSERT_TRUE(testing::waitUntil([&] {
    for (auto* b : host.findChildren<QPushButton*>())
      if (b->text() == u"Close" && b->isVisible()) close = b;
    return close != nullptr;
  }));
  testing::tapInLoop(close);
  EXPECT_TRUE(closed.given());
}

// A modem line that hands over whatever the test puts in it.
class LinePort : public CallerIdPort {
 public:
  explicit LinePort(QByteArray* line) : line_(line) {}
  OpenStep open(const QString&, int*) override {
    open_ = true;
    return OpenStep::ok;
  }
  void close() override { open_ = false; }
  bool isOpen() const override { return open_; }
  qint64 waiting() override { return line_->size(); }
  QByteArray read(qint64) override { return std::exchange(*line_, {}); }
  void write(const QByteArray&) override {}

 private:
  QByteArray* line_;
  bool open_ = false;
};

TEST(CallerIdHistory, ARowOpensItsOwnCallWhenAnotherArrivesWhileOpen) {
  QByteArray line;
  CallerIdService::Options options;
  options.modemPause = std::chrono::milliseconds(0);
  options.pollInterval = std::chrono::milliseconds(1);
  options.makePort = [&line] { return std::make_unique<LinePort>(&line); };
  CallerIdService service(options);
  service.clearHistory();
  ASSERT_TRUE(QCoro::waitFor(service.start("ttyUSB0")));
  auto ring = [&](const QByteArray& number) {
    const auto before = service.history().size();
    line = "NMBR=" + number + "\r\n";
    ASSERT_TRUE(QTest::qWaitFor([&] { return service.history().size() > before; }, 5000));
  };
  ring("5550000001");

  QStringList routes;
  CallerIdHistoryDialog dialog(service, "s1", std::nullopt, [&](const QString& r) { routes << r; });
  dialog.show();
  ASSERT_EQ(dialog.list()->count(), 1);
  ring("5550000002");  // listed from the next rebuild on; the row on screen is the first call
  dialog.tapCall(0);
  ASSERT_EQ(routes.size(), 1);
  EXPECT_TRUE(routes[0].endsWith("%225550000001%22%7D")) << routes[0].toStdString();
  service.stop();
}

bool nearLook(const CallerIdOverlay::ButtonLook& a, const CallerIdOverlay::ButtonLook& b) {
  return std::abs(a.elevation - b.elevation) < 1e-9 && std::abs(a.opacity - b.opacity) < 1e-9 &&
         std::abs(a.scale - b.scale) < 1e-9;
}

TEST(CallerIdLook, PhoneRocksAndCallsButtonLiftsWhileDragged) {
  RingingPhoneIcon phone([](const ui::Palette& p) { return p.onPrimaryContainer; },
                         [](const ui::Palette& p) { return p.primaryContainer; });
  QVariantAnimation* rock = phone.rocking();
  EXPECT_EQ(rock->duration(), 2 * 100);  // a swing there, a swing back
  EXPECT_EQ(rock->loopCount(), -1);
  EXPECT_DOUBLE_EQ(rock->startValue().toReal(), -0.1);
  EXPECT_DOUBLE_EQ(rock->keyValueAt(0.5).toReal(), 0.1);
  EXPECT_DOUBLE_EQ(rock->endValue().toReal(), -0.1);
  EXPECT_NE(rock->state(), QAbstractAnimation::Running);  // only while shown
  phone.show();
  EXPECT_EQ(rock->state(), QAbstractAnimation::Running);
  ASSERT_TRUE(testing::waitUntil([&] { return std::abs(phone.angle()) > 0.05; }));
  EXPECT_LE(std::abs(phone.angle()), 0.1);

  CallerIdService service;
  CallerIdOverlayContext context;
  context.enabled = [] { return true; };
  CallerIdOverlay overlay(service, context, new QWidget);
  overlay.resize(800, 600);
  overlay.show();
  using Look = CallerIdOverlay::ButtonLook;
  EXPECT_TRUE(nearLook(overlay.buttonLook(), Look{4, 1, 1}));
  // A press and a move past the slop start the drag.
  QWidget* button = nullptr;
  for (QWidget* w : overlay.findChildren<QWidget*>())
    if (w->accessibleName() == QStringLiteral("Calls")) button = w;
  ASSERT_NE(button, nullptr);
  QTest::mousePress(button, Qt::LeftButton, {}, QPoint(20, 20));
  QMouseEvent move(QEvent::MouseMove, QPointF(40, 40), button->mapToGlobal(QPointF(40, 40)), Qt::LeftButton,
                   Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(button, &move);
  EXPECT_TRUE(overlay.dragging());
  ASSERT_TRUE(testing::waitUntil([&] { return nearLook(overlay.buttonLook(), Look{8, 0.8, 1.1}); }));
  QTest::mouseRelease(button, Qt::LeftButton, {}, QPoint(40, 40));
  EXPECT_FALSE(overlay.dragging());
  ASSERT_TRUE(testing::waitUntil([&] { return nearLook(overlay.buttonLook(), Look{4, 1, 1}); }));
}

}  // namespace
}  // namespace kestrio
