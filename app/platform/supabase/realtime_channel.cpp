/*
 * Carries one realtime topic through joining, receiving changes, rejoining after a failure and
 * leaving, over a socket owned by the client. The current state decides what a message, timer or
 * socket event may do, and the stored join and leave refs tie replies to the request they answer.
 * subscribe() sends the join at once or leaves it to handleSocketOpen; only an ok reply makes the
 * channel joined, and changes are dispatched only in that state. Listeners should be added before
 * subscribe(), since the join message lists the bindings present when it is sent.
 */
#include "app/platform/supabase/realtime_channel.h"

#include <qcoro/qcorosignal.h>
#include <QPointer>

#include "app/platform/supabase/realtime_client.h"
#include "app/utils/log.h"

namespace kestrio::supabase {
namespace {

const QString kRealtimeChannelTag = QStringLiteral("Realtime");

// Gives empty text when the value is no object, the key is missing or it holds no string, so
// callers handle malformed payloads without a separate check. A reply without a status, for
// example, reads as not ok.
QString realtimeChannelTextOf(const Json& json, const char* key) {
  if (!json.is_object()) return {};
  auto it = json.find(key);
  if (it == json.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// An empty or "*" filter name accepts anything; other names must match exactly, including case.
bool matchesName(const QString& wanted, const QString& actual) {
  return wanted.isEmpty() || wanted == QLatin1String("*") || wanted == actual;
}

}  // namespace

const char* channelStatusName(ChannelStatus status) {
  switch (status) {
    case ChannelStatus::subscribed:
      return "SUBSCRIBED";
    case ChannelStatus::channelError:
      return "CHANNEL_ERROR";
    case ChannelStatus::closed:
      return "CLOSED";
    case ChannelStatus::timedOut:
      return "TIMED_OUT";
  }
  return "UNKNOWN";
}

RealtimeChannel::RealtimeChannel(RealtimeClient& client, QString name)
    : client_(client), topic_(QStringLiteral("realtime:") + name) {
  joinTimer_.setSingleShot(true);
  connect(&joinTimer_, &QTimer::timeout, this, [this] {
    // Only a join still waiting for its answer can time out. The channel goes to closed, from
    // which subscribe() can start a new join.
    if (state_ != State::joining) return;
    state_ = State::closed;
    joinRef_.clear();  // a late answer to this join is ignored
    report(ChannelStatus::timedOut);
  });
  rejoinTimer_.setSingleShot(true);
  connect(&rejoinTimer_, &QTimer::timeout, this, [this] {
    // Both conditions are checked when the timer fires, because they may have changed during the
    // delay. If the socket is down, handleSocketOpen picks up the rejoin instead.
    if (wantsRejoin() && client_.isConnected()) startJoin();
  });
}

RealtimeChannel::~RealtimeChannel() = default;

// The server id stays empty until a join reply supplies it; until then changes are matched by
// name.
RealtimeChannel& RealtimeChannel::onPostgresChanges(PostgresChangesFilter filter, ChangeListener listener) {
  bindings_.push_back(Binding{std::move(filter), std::move(listener), std::nullopt});
  return *this;
}

void RealtimeChannel::setRejoin(bool enabled) {
  rejoin_ = enabled;
  // Also cancels a rejoin that is already scheduled.
  if (!enabled) rejoinTimer_.stop();
}

void RealtimeChannel::subscribe(StatusCallback callback) {
  // The callback is replaced even if the channel is already joining or joined; no second join is
  // sent, and the new callback hears only later status changes.
  statusCallback_ = std::move(callback);
  rejoinPending_ = false;
  rejoinTimer_.stop();
  if (state_ == State::joining || state_ == State::joined) return;
  if (client_.isConnected()) {
    startJoin();
  } else {
    // The state must be joining before the socket opens, because that is what makes
    // handleSocketOpen send the join. The join timer starts here, so its limit covers connecting
    // as well.
    beginJoining();
    client_.ensureConnected();
  }
}

// Drops any scheduled rejoin so that it cannot start a second join beside this one.
void RealtimeChannel::beginJoining() {
  rejoinTimer_.stop();
  rejoinPending_ = false;
  state_ = State::joining;
  joinTimer_.start(client_.joinTimeout());
}

void RealtimeChannel::startJoin() {
  beginJoining();
  sendJoin();
}

void RealtimeChannel::sendJoin() {
  Json changes = Json::array();
  // The order of the entries matters: onJoinReply assigns the server's ids to the bindings by
  // position.
  for (const Binding& binding : bindings_) {
    Json entry = Json::object();
    entry["event"] = binding.filter.event.toStdString();
    entry["schema"] = binding.filter.schema.toStdString();
    entry["table"] = binding.filter.table.toStdString();
    if (!binding.filter.filter.isEmpty()) entry["filter"] = binding.filter.filter.toStdString();
    changes.push_back(std::move(entry));
  }
  Json config = Json::object();
  config["broadcast"] = {{"ack", false}, {"self", false}};
  config["presence"] = {{"enabled", false}, {"key", ""}};
  config["postgres_changes"] = std::move(changes);
  config["private"] = false;
  Json payload = Json::object();
  payload["config"] = std::move(config);
  QString token = client_.joinAccessToken();
  if (!token.isEmpty()) payload["access_token"] = token.toStdString();

  // Each join gets a fresh ref, used both as message ref and as join ref. Replies and pushes that
  // carry an older one no longer match.
  joinRef_ = client_.nextRef();
  client_.push(PhoenixMessage{topic_, QStringLiteral("phx_join"), std::move(payload), joinRef_, joinRef_});
}

void RealtimeChannel::handleSocketOpen() {
  // The join was held back while offline and its timer is already running, so only the message is
  // sent.
  if (state_ == State::joining) {
    sendJoin();
  } else if (wantsRejoin()) {
    startJoin();
  }
}

void RealtimeChannel::handleSocketClosed(const QString& reason) {
  // A lost connection counts as having left, which wakes unsubscribe() without waiting for its
  // timeout.
  if (state_ == State::leaving) {
    finishLeave();
    return;
  }
  if (state_ != State::joining && state_ != State::joined) return;
  joinTimer_.stop();
  state_ = State::errored;
  // The client opens the socket again and calls handleSocketOpen.
  rejoinPending_ = true;
  // Reported last, because a callback may call subscribe() or unsubscribe(), and both clear
  // rejoinPending_; setting it afterwards would overwrite that choice.
  report(ChannelStatus::channelError,
         SupabaseError::make(SupabaseError::Kind::network, QStringLiteral("realtime connection lost: ") + reason));
}

void RealtimeChannel::finishLeave() {
  // The reply, the close and a dropped socket can each end one leave; the waiter is resumed
  // through a queued call, so a second emit would reach it after its frame is gone.
  if (state_ != State::leaving || leaveRef_.isEmpty()) return;
  // Cleared before the signal so that the check above turns away any further call for the same
  // leave.
  leaveRef_.clear();
  emit leaveFinished();
}

// Renews the token of a running join without joining again. In other states nothing is sent; a
// later join reads its token from the client.
void RealtimeChannel::pushAccessToken(const QString& token) {
  if (state_ != State::joined || token.isEmpty()) return;
  Json payload = Json::object();
  payload["access_token"] = token.toStdString();
  client_.push(PhoenixMessage{topic_, QStringLiteral("access_token"), std::move(payload), client_.nextRef(), joinRef_});
}

void RealtimeChannel::handleMessage(const PhoenixMessage& message) {
  const QString& event = message.event;
  if (event == QLatin1String("phx_reply")) {
    // The ref and the state must both fit, so a reply that comes after a timeout or belongs to an
    // earlier join is dropped.
    if (message.ref && !joinRef_.isEmpty() && *message.ref == joinRef_ && state_ == State::joining) {
      onJoinReply(message.payload);
    } else if (message.ref && !leaveRef_.isEmpty() && *message.ref == leaveRef_) {
      finishLeave();
    }
    return;
  }
  // Pushes of an earlier join of this topic are not ours.
  if (message.joinRef && !joinRef_.isEmpty() && *message.joinRef != joinRef_) return;
  if (event == QLatin1String("postgres_changes")) {
    if (state_ == State::joined) dispatchChange(message.payload);
  } else if (event == QLatin1String("system")) {
    if (realtimeChannelTextOf(message.payload, "status") == QLatin1String("error")) {
      state_ = State::errored;
      report(ChannelStatus::channelError,
             SupabaseError::make(SupabaseError::Kind::http, realtimeChannelTextOf(message.payload, "message")));
    }
  } else if (event == QLatin1String("phx_error")) {
    if (state_ == State::joining || state_ == State::joined) {
      joinTimer_.stop();
      state_ = State::errored;
      rejoinPending_ = true;
      // The status callback may destroy this channel, so the pointer is checked before any member
      // is used again. wantsRejoin() is asked afterwards because the callback may also have
      // changed the answer.
      QPointer<RealtimeChannel> self(this);
      report(ChannelStatus::channelError,
             SupabaseError::make(SupabaseError::Kind::http, QStringLiteral("the server's channel failed")));
      if (self && wantsRejoin()) rejoinTimer_.start(client_.reconnectDelay(rejoinAttempt_++));
    }
  } else if (event == QLatin1String("phx_close")) {
    // While leaving, the close only ends the wait; unsubscribe() then reports closed, so it is
    // reported once.
    if (state_ == State::leaving) {
      finishLeave();
    } else if (state_ != State::closed) {
      joinTimer_.stop();
      state_ = State::closed;
      report(ChannelStatus::closed);
    }
  }
}

void RealtimeChannel::onJoinReply(const Json& payload) {
  joinTimer_.stop();
  if (realtimeChannelTextOf(payload, "status") != QLatin1String("ok")) {
    state_ = State::errored;
    Json response = payload.is_object() && payload.contains("response") ? payload["response"] : Json::object();
    QString reason = realtimeChannelTextOf(response, "reason");
    // The error code is the part of the reason before the first colon: "Denied: no access" gives
    // "Denied", and a reason without a colon is used whole.
    report(ChannelStatus::channelError,
           SupabaseError::make(SupabaseError::Kind::http, reason.isEmpty() ? QStringLiteral("join refused") : reason, 0,
                               reason.section(QLatin1Char(':'), 0, 0)));
    return;
  }
  // The server answers the subscriptions in the order they were asked for.
  const Json& response = payload["response"];
  if (response.is_object() && response.contains("postgres_changes") && response["postgres_changes"].is_array()) {
    const Json& answered = response["postgres_changes"];
    // Pairs by position and stops at the shorter list, so an answer with fewer or more entries
    // than there are bindings is never read past its end.
    for (size_t i = 0; i < bindings_.size() && i < answered.size(); ++i) {
      if (answered[i].contains("id") && answered[i]["id"].is_number_integer()) {
        bindings_[i].serverId = answered[i]["id"].get<qint64>();
      }
    }
  }
  state_ = State::joined;
  // The next failure starts again from the first reconnect delay.
  rejoinAttempt_ = 0;
  report(ChannelStatus::subscribed);
}

void RealtimeChannel::dispatchChange(const Json& payload) {
  std::optional<RealtimeChange> change = RealtimeChange::fromPayload(payload);
  if (!change) {
    logw(kRealtimeChannelTag, QStringLiteral("Unreadable change on ") + topic_);
    return;
  }
  for (const Binding& binding : bindings_) {
    bool matches;
    // Ids decide when both sides have them, because names cannot tell apart two bindings on the
    // same table with different row filters: by name both would fire, by id only the one the
    // server meant.
    if (!change->ids.empty() && binding.serverId) {
      matches = std::find(change->ids.begin(), change->ids.end(), *binding.serverId) != change->ids.end();
    } else {
      matches = matchesName(binding.filter.event, change->type) && matchesName(binding.filter.schema, change->schema) &&
                matchesName(binding.filter.table, change->table);
    }
    if (matches && binding.listener) binding.listener(*change);
  }
}

void RealtimeChannel::report(ChannelStatus status, std::optional<SupabaseError> error) {
  logi(kRealtimeChannelTag, QStringLiteral("%1 %2").arg(topic_, QLatin1String(channelStatusName(status))),
       error ? error->toString() : QString());
  // Calls a copy, since the callback may call subscribe() and so replace the stored function while
  // it is still running.
  StatusCallback callback = statusCallback_;
  if (callback) callback(status, error);
}

QCoro::Task<void> RealtimeChannel::unsubscribe() {
  // Ends in closed from every state. A closed channel returns without reporting anything, and an
  // errored or offline one skips the leave message.
  State before = state_;
  joinTimer_.stop();
  rejoinTimer_.stop();
  rejoinPending_ = false;
  if (before == State::closed) co_return;
  if ((before == State::joined || before == State::joining) && client_.isConnected()) {
    state_ = State::leaving;
    // Set before the push so that the reply can be matched. The wait below is limited by the join
    // timeout, and the channel is closed afterwards whether or not the server answered.
    leaveRef_ = client_.nextRef();
    client_.push(PhoenixMessage{topic_, QStringLiteral("phx_leave"), Json::object(), leaveRef_, joinRef_});
    co_await qCoro(this, &RealtimeChannel::leaveFinished, client_.joinTimeout());
  }
  state_ = State::closed;
  joinRef_.clear();
  leaveRef_.clear();
  // The ids belong to the join that has just ended; kept, they could match changes against the
  // wrong binding after a new join.
  for (Binding& binding : bindings_) binding.serverId.reset();
  report(ChannelStatus::closed);
}

}  // namespace kestrio::supabase
