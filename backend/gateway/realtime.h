#pragma once
// /realtime/v1/websocket: the Phoenix channel protocol with postgres_changes
// subscriptions, in both encodings the socket address's vsn parameter chooses: 1.0.0
// (JSON objects, the default) and 2.0.0 (JSON arrays [join_ref, ref, topic, event,
// payload]). Changes arrive by LISTEN/NOTIFY from the triggers
// that `migrate` attaches to the tables of the realtime publication; each change is
// re-read as every distinct subscriber's role and claims, so row-level security decides
// who receives it.
#include <QObject>
#include <QPointer>
#include <QThreadPool>
#include <QWebSocket>
#include <deque>
#include <map>
#include <memory>

#include "backend/gateway/gateway.h"

class QSocketNotifier;
class QTimer;

namespace kestrio::gateway {

struct ChangeFilter {
  std::string column;
  std::string op;  // eq, neq, lt, lte, gt, gte, in
  std::vector<std::string> values;
};
// "col=op.value" (several joined by commas are ANDed; commas inside in.(...) do not split).
bool parseChangeFilter(const std::string& text, std::vector<ChangeFilter>* out);
bool changeFilterMatches(const std::vector<ChangeFilter>& filters, const Json& record);

// The top-level schema, table and type of a change notification, read by scanning the
// text without building its document; false when one of them is missing.
struct ChangeHead {
  std::string schema;
  std::string table;
  std::string type;
};
bool readChangeHead(const std::string& payload, ChangeHead* out);

// The message encoding a socket speaks, from its vsn parameter ("" is 1.0.0); false
// for a version this server does not speak.
enum class PhoenixEncoding { Objects, Arrays };
bool phoenixEncodingFor(const std::string& vsn, PhoenixEncoding* out);
// One message in the socket's encoding, and back. Decoding gives the object form
// (topic, event, payload, ref, join_ref) or null for text that is no message.
std::string encodePhoenix(PhoenixEncoding enc, const std::string& topic, const std::string& event, const Json& payload,
                          const Json& ref, const Json& joinRef);
Json decodePhoenix(PhoenixEncoding enc, const std::string& text);

class Realtime : public QObject {
  Q_OBJECT
 public:
  explicit Realtime(Gateway& gw, QObject* parent = nullptr);
  ~Realtime() override;
  bool start(std::string* error);
  void accept(std::unique_ptr<QWebSocket> ws);

 private:
  struct Subscription {
    long long id = 0;
    std::string event;
    std::string schema;
    std::string table;
    std::string filterText;
    std::vector<ChangeFilter> filters;
  };
  // A change's place in a channel's queue, taken in commit order when the change is
  // heard; sent once it and every change before it are re-read.
  struct Outgoing {
    std::uint64_t seq = 0;
    bool ready = false;
    std::string text;  // empty: nothing to send (hidden, or filtered out)
  };
  struct Channel {
    std::string topic;
    std::string joinRef;
    std::vector<Subscription> subs;
    Caller caller;
    std::string identity;  // what the policies read of the caller (identityOf)
    qint64 exp = 0;        // 0: no expiry
    std::deque<Outgoing> outbox;
  };
  struct Client {
    std::unique_ptr<QWebSocket> ws;
    std::map<std::string, Channel> channels;
    qint64 lastSeenMs = 0;
    Caller keyCaller;
    PhoenixEncoding encoding = PhoenixEncoding::Objects;
  };

  void onMessage(QWebSocket* ws, const QString& text);
  void send(Client& c, const std::string& topic, const std::string& event, const Json& payload, const Json& ref,
            const Json& joinRef = Json());
  void join(Client& c, const Json& msg);
  void onNotify();
  // Whether some subscription could take the change in payload, before it is parsed.
  bool anySubscriberFor(const std::string& payload) const;
  void handleChange(const Json& change);
  struct Reread;
  // Queues a change's re-read behind the others of its lane (a store, or a table). The
  // workers take the lanes in turn, a slice of a change's callers at a time, so one
  // store's many callers are re-read side by side without making another store wait.
  void enqueue(std::shared_ptr<Reread> job);
  void pump();
  void startSlice(std::shared_ptr<Reread> job);
  void deliver(std::shared_ptr<Reread> job, const std::vector<std::optional<std::string>>& rows);
  // Sends re-read changes a slice of targets at a time, so a change for a thousand
  // devices does not hold up another store's between its sends.
  void drainDeliveries();
  void flush(Client& c, Channel& ch);
  void sweep();
  bool callerFromToken(const std::string& token, Caller* caller, qint64* exp, std::string* reason);
  void reconnectListener();

  Gateway& gw_;
  std::map<QWebSocket*, std::unique_ptr<Client>> clients_;
  std::map<std::string, int> perAddress_;  // open sockets by addressBucket
  std::unique_ptr<PgConn> listen_;
  QSocketNotifier* notifier_ = nullptr;
  QTimer* sweepTimer_ = nullptr;
  QThreadPool pool_;  // the re-read workers, each with its own database connection
  std::map<std::string, std::deque<std::shared_ptr<Reread>>> lanes_;  // front: running
  std::string lastLane_;  // the lane the last slice was taken from
  size_t slicesRunning_ = 0;
  std::uint64_t nextSeq_ = 1;
  std::deque<std::shared_ptr<Reread>> deliveries_;
  bool drainScheduled_ = false;
  std::uint64_t sends_ = 0;  // targets taken by the drain, counted for the stats
  long long nextSubscriptionId_ = 1000;
};

}  // namespace kestrio::gateway
