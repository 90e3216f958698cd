#pragma once
// What the delivery managers' tests share: readers over inputs the test sets, each
// manager with what it is built over (its side), and a fixture that counts the
// manager's notifications and keeps the lines it logs.
#include <gtest/gtest.h>

#include <QStringList>
#include <coroutine>
#include <memory>
#include <vector>

#include "app/platform/supabase/supabase_client.h"
#include "app/platform/supabase/supabase_options.h"
#include "app/services/delivery/kh_manager.h"
#include "app/services/delivery/zelmora_manager.h"
#include "app/services/delivery/zelmora_web_socket_session.h"
#include "app/services/events/store_events_service.h"
#include "app/utils/log.h"

namespace kestrio::delivery_test {

// Holds the coroutines that wait on it until it is opened; open() resumes them there and
// then, and later waits go straight through.
class Gate {
 public:
  auto wait() {
    struct Awaiter {
      Gate& gate;
      bool await_ready() const { return gate.open_; }
      void await_suspend(std::coroutine_handle<> h) { gate.waiting_.push_back(h); }
      void await_resume() const {}
    };
    return Awaiter{*this};
  }
  void open() {
    open_ = true;
    std::vector<std::coroutine_handle<>> waiting = std::move(waiting_);
    waiting_.clear();
    for (std::coroutine_handle<> h : waiting) h.resume();
  }
  std::size_t waiting() const { return waiting_.size(); }

 private:
  bool open_ = false;
  std::vector<std::coroutine_handle<>> waiting_;
};

struct Inputs {
  std::optional<Json> settings;
  std::optional<QString> station;
};

// Reads `in` afresh at each call, so a test changes the inputs between calls.
inline DeliveryReaders readersOf(const Inputs& in) {
  return {[&in] { return in.settings; }, [&in] { return in.station; }};
}

// Stands in for the feed, which reports the connection through setConnected and hands
// its messages to the subscribers through deliver.
class FeedSession final : public ZelmoraWebSocketSession {
 public:
  using ZelmoraWebSocketSession::deliver;
  using ZelmoraWebSocketSession::setConnected;
};

// Never reached: the events service is started at most, never subscribed for real.
inline std::unique_ptr<supabase::SupabaseClient> offlineClient() {
  supabase::SupabaseOptions options;
  options.url = QStringLiteral("http://127.0.0.1:9");
  options.anonKey = QStringLiteral("anon");
  return std::make_unique<supabase::SupabaseClient>(options);
}

struct ZelmoraSide {
  using Manager = ZelmoraManager;
  static constexpr const char* kTag = "ZelmoraManager";
  struct Rig {
    explicit Rig(const Inputs& in) : manager(readersOf(in), socket) {}
    FeedSession socket;
    ZelmoraManager manager;
  };
};

struct KhSide {
  using Manager = KhManager;
  static constexpr const char* kTag = "KhManager";
  // The events service outlives the manager, which detaches from it on dispose.
  struct Rig {
    explicit Rig(const Inputs& in) : manager(readersOf(in), nullptr) {}
    std::unique_ptr<supabase::SupabaseClient> client = offlineClient();
    StoreEventsService events{QStringLiteral("s1"), *client};
    KhManager manager;
  };
};

template <typename Side>
class DeliveryManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    setLogSink([this](LogLevel level, const QString& tag, const QString& message, const QString&) {
      if (tag == QLatin1String(Side::kTag)) (level == LogLevel::debug ? debugLines : lines) << message;
      logged(tag, message);
    });
    QObject::connect(&manager, &Side::Manager::changed, [this] { ++notified; });
  }
  void TearDown() override { setLogSink({}); }
  // Sees every line logged, for a test that follows another tag too.
  virtual void logged(const QString& /*tag*/, const QString& /*message*/) {}

  Inputs in;
  typename Side::Rig rig{in};
  typename Side::Manager& manager = rig.manager;
  int notified = 0;
  QStringList lines;  // the manager's, but its debug lines
  QStringList debugLines;
};

}  // namespace kestrio::delivery_test
