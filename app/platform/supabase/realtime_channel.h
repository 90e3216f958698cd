#pragma once
// One realtime channel ("realtime:<name>") with its postgres_changes listeners. It
// reports its state through the status callback. When the socket drops or the server
// fails the channel, it joins again by itself (with back-off, with the current access
// token) unless rejoin is turned off; an owner that reconnects on its own turns it off.
// A refused join, a timed-out join and a close are final: the owner subscribes again.
#include <qcoro/qcorotask.h>
#include <QObject>
#include <QString>
#include <QTimer>
#include <functional>
#include <optional>
#include <vector>

#include "app/platform/supabase/phoenix_message.h"
#include "app/platform/supabase/supabase_error.h"

namespace kestrio::supabase {

class RealtimeClient;

enum class ChannelStatus { subscribed, channelError, closed, timedOut };
const char* channelStatusName(ChannelStatus status);  // SUBSCRIBED, CHANNEL_ERROR, CLOSED, TIMED_OUT

class RealtimeChannel : public QObject {
  Q_OBJECT
 public:
  using ChangeListener = std::function<void(const RealtimeChange&)>;
  using StatusCallback = std::function<void(ChannelStatus, const std::optional<SupabaseError>&)>;

  RealtimeChannel(RealtimeClient& client, QString name);
  ~RealtimeChannel() override;

  QString topic() const { return topic_; }
  bool isJoined() const { return state_ == State::joined; }
  void setRejoin(bool enabled);
  // Failed by a dropped socket or a server-side error, and waiting to join again.
  bool wantsRejoin() const { return rejoin_ && rejoinPending_; }

  // Listeners are part of the join; add them before subscribe().
  RealtimeChannel& onPostgresChanges(PostgresChangesFilter filter, ChangeListener listener);
  // Joins (opening the socket when needed) and reports every status change to `callback`.
  void subscribe(StatusCallback callback);
  // Leaves and waits for the server's answer (at most the join timeout); then reports closed.
  QCoro::Task<void> unsubscribe();

  // Called by the client.
  void handleMessage(const PhoenixMessage& message);
  void handleSocketOpen();
  void handleSocketClosed(const QString& reason);
  void pushAccessToken(const QString& token);

 signals:
  void leaveFinished();

 private:
  enum class State { closed, joining, joined, leaving, errored };
  struct Binding {
    PostgresChangesFilter filter;
    ChangeListener listener;
    std::optional<qint64> serverId;
  };

  RealtimeClient& client_;
  QString topic_;
  State state_ = State::closed;
  std::vector<Binding> bindings_;
  StatusCallback statusCallback_;
  QString joinRef_;
  QString leaveRef_;
  QTimer joinTimer_;
  QTimer rejoinTimer_;
  bool rejoin_ = true;
  bool rejoinPending_ = false;
  int rejoinAttempt_ = 0;

  void sendJoin();
  // Joining from here: the timers and the pending rejoin are reset; startJoin also sends.
  void beginJoining();
  void startJoin();
  void finishLeave();
  void report(ChannelStatus status, std::optional<SupabaseError> error = std::nullopt);
  void onJoinReply(const Json& payload);
  void dispatchChange(const Json& payload);
};

}  // namespace kestrio::supabase
