/*
 * Gathers what the function endpoints share: JSON failures, body fields, HTML pages, call limits
 * and the local checkout. The limits live in the process's memory, in one table behind one mutex,
 * and start empty with each run. Both take functions forget quiet keys, trim the window, then
 * count and record under a single lock, so two threads cannot both take the last place.
 * localCheckoutPage leaves the settling to the function it is handed.
 */
#include "backend/gateway/function_kit.h"

#include <QDateTime>
#include <QRandomGenerator>
#include <algorithm>
#include <deque>
#include <mutex>
#include <unordered_map>

namespace kestrio::gateway {

HttpResponse functionFailure(int status, const std::string& message) {
  return HttpResponse::json(status, Json{{"success", false}, {"error", message}});
}

// A missing key and a value that is not a string both read as "", so callers need only test for
// empty.
std::string bodyText(const Json& body, const char* key) {
  auto it = body.find(key);
  return it != body.end() && it->is_string() ? it->get<std::string>() : std::string();
}

std::string randomHex(int bytes) {
  static const char* digits = "0123456789abcdef";
  std::string out;
  for (int i = 0; i < bytes; ++i) {
    const quint32 b = QRandomGenerator::system()->bounded(256u);
    // The high four bits come first: 167 is written "a7", so the text is twice as long as the byte
    // count.
    out += digits[b >> 4];
    out += digits[b & 15];
  }
  return out;
}

// Both kinds of quote are escaped too, so the result also fits inside a quoted attribute. Text
// already escaped is escaped again: "&lt;" becomes "&amp;lt;".
std::string htmlEscape(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&#39;"; break;
      default: out += c;
    }
  }
  return out;
}

HttpResponse htmlPage(int status, const std::string& html) {
  HttpResponse r;
  r.status = status;
  r.body = QByteArray::fromStdString(html);
  r.setHeader("Content-Type", "text/html; charset=utf-8");
  r.setHeader("Cache-Control", "no-store");
  return r;
}

namespace {

// The call windows of every key, shared by every thread of the gateway.
struct CallWindows {
  struct Window {
    std::deque<qint64> times;
    qint64 length = 0;
  };
  std::mutex mutex;
  std::unordered_map<std::string, Window> calls;

  // Callers that have gone quiet are forgotten, each by its own window's length, so the
  // map stays as small as the traffic. Called with the mutex held, before of().
  void forgetQuiet(qint64 now) {
    // The scan walks the whole map, so it waits until there are more than 10000 keys. This is no
    // cap: keys with a recent call stay.
    if (calls.size() <= 10000) return;
    for (auto it = calls.begin(); it != calls.end();)
      it = it->second.times.empty() || it->second.times.back() <= now - it->second.length ? calls.erase(it)
                                                                                         : std::next(it);
  }
  // The key's calls within the window. Called with the mutex held.
  std::deque<qint64>& of(const std::string& key, qint64 now, qint64 windowMs) {
    // References into an unordered_map survive later insertions, which lets takeFromSharedWindow
    // hold two of these at once; erasing does not spare them, hence forgetQuiet first.
    Window& w = calls[key];
    w.length = std::max(w.length, windowMs);
    while (!w.times.empty() && w.times.front() <= now - windowMs) w.times.pop_front();
    return w.times;
  }
};

CallWindows& callWindows() {
  static CallWindows windows;
  return windows;
}

}  // namespace

bool takeFromWindow(const std::string& key, int limit, qint64 windowMs) {
  CallWindows& w = callWindows();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  std::lock_guard lock(w.mutex);
  w.forgetQuiet(now);
  std::deque<qint64>& times = w.of(key, now, windowMs);
  // A refused call is not recorded, so it does not prolong the wait. With limit 3 and a window of
  // 1000 ms, calls at 0, 400 and 900 are taken, one at 950 is refused, and one at 1000 is taken
  // because the first has dropped out.
  if (static_cast<int>(times.size()) >= limit) return false;
  times.push_back(now);
  return true;
}

WindowRefusal takeFromSharedWindow(const std::string& shared, int ceiling, const std::string& caller, int perCaller,
                                   qint64 windowMs) {
  CallWindows& w = callWindows();
  const qint64 now = QDateTime::currentMSecsSinceEpoch();
  std::lock_guard lock(w.mutex);
  w.forgetQuiet(now);
  std::deque<qint64>& all = w.of(shared, now, windowMs);
  std::deque<qint64>* own = caller.empty() ? nullptr : &w.of(caller, now, windowMs);
  // Tested before the ceiling, so a caller past its own limit is told so even when the shared
  // window is full.
  if (own && static_cast<int>(own->size()) >= perCaller) return WindowRefusal::Caller;
  // A caller with a call still in the window passes a full ceiling, which holds back only new or
  // unnamed callers. With ceiling 100 and 100 calls counted, a caller below its own limit is still
  // taken, and the shared count becomes 101.
  const bool known = own && !own->empty();
  if (!known && static_cast<int>(all.size()) >= ceiling) return WindowRefusal::Shared;
  all.push_back(now);
  if (own) own->push_back(now);
  return WindowRefusal::None;
}

HttpResponse localCheckoutPage(const HttpRequest& req, const LocalCheckoutShown& shown,
                               const std::function<std::optional<std::string>(bool approved)>& settle,
                               const HttpResponse& unsettled) {
  if (req.method == "POST") {
    const std::string answer = req.body.trimmed().toStdString();
    // The trimmed body must match exactly, so settle never runs on a missing or unknown answer.
    if (answer != "answer=approve" && answer != "answer=decline")
      return htmlPage(400, "<!doctype html><p>Choose Approve or Decline.</p>");
    const std::optional<std::string> status = settle(answer == "answer=approve");
    if (!status) return unsettled;
    return htmlPage(200, "<!doctype html><title>Payment</title><h1>Payment " + htmlEscape(*status) +
                             "</h1><p>You can close this window.</p>");
  }
  std::string html = "<!doctype html><meta charset=utf-8><title>Checkout</title><h1>Pay $" + htmlEscape(shown.amount) +
                     "</h1>";
  if (!shown.what.empty()) html += "<p>" + htmlEscape(shown.what) + "</p>";
  // Once the payment has left PENDING the page shows its status without the buttons.
  if (shown.status != "PENDING") return htmlPage(200, html + "<p>Payment " + htmlEscape(shown.status) + "</p>");
  html += "<form method=post><button name=answer value=approve>Approve</button> "
          "<button name=answer value=decline>Decline</button></form>";
  return htmlPage(200, html);
}

// The statement must take the session as $1 and "true" or "false" as $2 and return one row of JSON
// text. No connection, a failed statement or another row count gives nullopt, which the page
// answers with its unsettled response.
std::optional<std::string> settleLocalCheckout(Gateway& gw, const std::string& sql, const std::string& session,
                                               bool approved) {
  PgError err;
  PgConn* conn = gw.connection(&err);
  PgResult r;
  if (!conn || !conn->exec(sql, {session, std::string(approved ? "true" : "false")}, &r, &err) || r.rows() != 1)
    return std::nullopt;
  // Parsed without exceptions: text that is not JSON is no object and yields an empty status, not
  // nullopt.
  const Json settled = Json::parse(r.text(0, 0), nullptr, false);
  return settled.is_object() ? settled.value("status", "") : std::string();
}

}  // namespace kestrio::gateway
