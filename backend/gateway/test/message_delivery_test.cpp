// Beside a hosted project the functions server delivers e-mail by SMTP submission and
// texts through an SMS HTTP gateway, here stand-ins written in the test: a receipt by each
// channel arrives with the functions server's link, a provider's refusal is answered 502
// with its reason, and the credentials appear in no reply.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>

#include <atomic>
#include <functional>
#include <mutex>
#include <thread>

#include "backend/gateway/test/fixtures.h"

using namespace kestrio::backend::testing;

namespace {

// A loopback listener that serves each connection, one at a time, on a thread of its own.
class StandIn {
 public:
  // Ownership of each accepted descriptor stays here: serve gets it open, may return at any point,
  // and the accept loop closes it afterwards.
  explicit StandIn(std::function<void(int)> serve) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    // sin_port keeps the zero from the braces, so the kernel picks a free port and runs in
    // parallel don't collide. getsockname then reads back the port it chose.
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), len) != 0 || ::listen(fd_, 8) != 0 ||
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) != 0)
      return;
    port_ = ntohs(a.sin_port);
    // The thread starts last, once port_ is set. It holds this, so the object has to stay where it
    // was built.
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        // A failed accept ends the loop, and so does a connection that comes in after stop_ was
        // set. That late connection is closed here without being served.
        if (c < 0 || stop_) {
          if (c >= 0) ::close(c);
          return;
        }
        serve_(c);
        ::close(c);
      }
    });
  }
  ~StandIn() {
    // The flag goes up before the socket is shut down, so a thread woken from accept already sees
    // it.
    stop_ = true;
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    // Waits for a serve_ call still in progress, so the peer has to quit or close its connection
    // for this to return. The joinable check covers a constructor that never started the thread.
    if (thread_.joinable()) thread_.join();
  }
  int port() const { return port_; }

 private:
  std::function<void(int)> serve_;
  int fd_ = -1, port_ = 0;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

// MSG_NOSIGNAL turns a write to a closed connection into an error return. Without it SIGPIPE would
// end the whole test process.
void say(int fd, const std::string& text) { ::send(fd, text.data(), text.size(), MSG_NOSIGNAL); }

// Reads up to and including the end marker; what came, or less when the peer went.
std::string readUntil(int fd, std::string& buffer, const std::string& end) {
  char chunk[4096];
  size_t at;
  // The buffer belongs to the caller and outlives the call, because one recv may bring several
  // lines or the start of the next one. The search comes before the first recv, so text already
  // buffered is used without blocking.
  while ((at = buffer.find(end)) == std::string::npos) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    // On a close or an error the leftover is handed out and the buffer emptied, so the next call
    // returns an empty string. serveSmtp takes that as the end of the session.
    if (n <= 0) return std::exchange(buffer, {});
    buffer.append(chunk, static_cast<size_t>(n));
  }
  std::string out = buffer.substr(0, at + end.size());
  buffer.erase(0, at + end.size());
  return out;
}

// What the stand-ins were told, for the checks.
struct Heard {
  std::mutex mutex;
  std::vector<std::string> auth, messages, requests;
};

// An SMTP submission server: any AUTH PLAIN is taken, a recipient whose address holds
// "refused" is rejected, every message is kept.
void serveSmtp(int fd, Heard& heard) {
  std::string buffer;
  say(fd, "220 stand-in ESMTP\r\n");
  for (;;) {
    const std::string line = readUntil(fd, buffer, "\r\n");
    if (line.empty()) return;
    // Four letters are enough to tell the commands apart, and a shorter line simply matches none
    // of them. MAIL and an accepted RCPT both fall through to the plain 250 at the end.
    const std::string verb = line.substr(0, 4);
    if (verb == "EHLO") {
      say(fd, "250-stand-in\r\n250 AUTH PLAIN\r\n");
    } else if (verb == "AUTH") {
      std::lock_guard<std::mutex> lock(heard.mutex);
      // "AUTH PLAIN " is 11 characters and the line ends in CR LF, so 13 characters are not
      // payload. For "AUTH PLAIN AGtl\r\n", 17 long, this keeps the 4 characters "AGtl". The
      // credentials must therefore come on the same line as the command.
      heard.auth.push_back(line.substr(11, line.size() - 13));
      say(fd, "235 2.7.0 Authentication successful\r\n");
    } else if (verb == "RCPT" && line.find("refused") != std::string::npos) {
      say(fd, "550 5.1.1 Recipient address rejected: no such mailbox\r\n");
    } else if (verb == "DATA") {
      say(fd, "354 End data with <CR><LF>.<CR><LF>\r\n");
      // Reads with the same buffer as the commands, since the client's first message bytes may
      // have arrived along with DATA. The kept text includes the closing dot line.
      const std::string message = readUntil(fd, buffer, "\r\n.\r\n");
      std::lock_guard<std::mutex> lock(heard.mutex);
      // Recorded before the 250 goes out, so once the client has its answer the message is already
      // in the list and the test needs no waiting.
      heard.messages.push_back(message);
      say(fd, "250 2.0.0 queued\r\n");
    } else if (verb == "STAR") {
      // Matches STARTTLS by its first four letters. The wording of this refusal is what the
      // STARTTLS part of the test looks for in the HTTP answer.
      say(fd, "454 4.7.0 TLS not available due to temporary reason\r\n");
    } else if (verb == "QUIT") {
      say(fd, "221 2.0.0 bye\r\n");
      return;
    } else {
      say(fd, "250 2.0.0 ok\r\n");
    }
  }
}

// An SMS gateway: a POST whose "to" ends in 9999 is refused with its reason.
void serveSms(int fd, Heard& heard) {
  std::string buffer;
  const std::string head = readUntil(fd, buffer, "\r\n\r\n");
  std::string lower = head;
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Header names ignore case, so the search runs on a lowered copy. Lowering keeps the length, so
  // the offset fits head as well. The name with its colon is 15 characters, and stoul skips the
  // space after it and stops at the CR. Without the header the length is 0 and no body is awaited.
  const size_t at = lower.find("content-length:");
  const size_t length = at == std::string::npos ? 0 : std::stoul(head.substr(at + 15));
  char chunk[4096];
  // readUntil may already have pulled part of the body into buffer, so only the remainder is
  // received.
  while (buffer.size() < length) {
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) break;
    buffer.append(chunk, static_cast<size_t>(n));
  }
  {
    std::lock_guard<std::mutex> lock(heard.mutex);
    heard.requests.push_back(head + buffer);
  }
  // The closing quote ties the digits to the end of a JSON string: "+15550199999" is refused,
  // while "+15550199001" passes.
  const bool refused = buffer.find("9999\"") != std::string::npos;
  const std::string body = refused ? R"({"error":"The number cannot receive texts"})" : R"({"id":"zq-sms-1"})";
  say(fd, std::string(refused ? "HTTP/1.1 400 Bad Request" : "HTTP/1.1 200 OK") +
              "\r\nContent-Type: application/json\r\nConnection: close\r\nContent-Length: " +
              std::to_string(body.size()) + "\r\n\r\n" + body);
}

// The base64 body of a kept message, decoded.
std::string bodyOf(const std::string& message) {
  const size_t at = message.find("\r\n\r\n");
  if (at == std::string::npos) return {};
  // fromBase64 skips characters outside its alphabet by default, so the line breaks and the final
  // dot of the kept message do no harm.
  return QByteArray::fromBase64(QByteArray::fromStdString(message.substr(at + 4))).toStdString();
}

}  // namespace

TEST(MessageDelivery, BesideAProjectReceiptsGoThroughTheProviders) {
  Heard heard;
  StandIn smtp([&](int fd) { serveSmtp(fd, heard); });
  StandIn sms([&](int fd) { serveSms(fd, heard); });
  ASSERT_GT(smtp.port(), 0);
  ASSERT_GT(sms.port(), 0);
  QTemporaryDir secrets;
  ASSERT_TRUE(secrets.isValid());
  const QString password = secrets.filePath("smtp-password"), token = secrets.filePath("sms-token");
  for (const auto& [path, secret] : {std::pair{password, "zq-smtp-secret"}, std::pair{token, "zq-sms-secret"}}) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // The secrets are written with a line end, yet the checks below expect them without it, so
    // this also covers the trimming of the files.
    f.write(QByteArray(secret) + "\n");
  }
  kestrio::backend::BackendHarness::Server server =
      harness().startFunctionsServer({{"KESTRIO_SMTP_HOST", "127.0.0.1"},
                                      {"KESTRIO_SMTP_PORT", std::to_string(smtp.port())},
                                      {"KESTRIO_SMTP_STARTTLS", "off"},
                                      {"KESTRIO_SMTP_USERNAME", "kestrio"},
                                      {"KESTRIO_SMTP_PASSWORD_FILE", password.toStdString()},
                                      {"KESTRIO_SMTP_FROM", "receipts@kestrio.test"},
                                      {"KESTRIO_SMS_URL", "http://127.0.0.1:" + std::to_string(sms.port()) + "/send"},
                                      {"KESTRIO_SMS_TOKEN_FILE", token.toStdString()},
                                      {"KESTRIO_SMS_FROM", "+15550000000"}});
  ASSERT_GT(server.pid, 0) << server.output.toStdString();

  // A taken order and the receipt the functions server lays out for it.
  const QString store = tenants().storeA;
  // The time in milliseconds keeps the order's id apart from those of earlier runs against the
  // same database.
  const QString uuid = QStringLiteral("zq-delivered-%1").arg(QDateTime::currentMSecsSinceEpoch());
  const Json order{{"uuid", uuid.toStdString()},
                   {"kind", "pickup"},
                   {"daily_seq", 42},
                   {"data",
                    {{"details", Json::array({Json{{"id", "l1"}, {"name", "Ramen"}, {"qty", 1}, {"price", "7.25"}}})},
                     {"order", {{"grand_total", "7.25"}}}}}};
  Json made = harness().query(
      "INSERT INTO app_public.online_order_tb (uuid, store_id, status, data, submitted_at) "
      "VALUES ($1, $2::uuid, 'submitted', $3::jsonb, now())",
      {uuid, store, QString::fromStdString(order.dump())});
  ASSERT_FALSE(made.is_object() && made.contains("error")) << made.dump();
  const Headers service = with(serviceHeaders(), "Content-Type", "application/json");
  auto call = [&](const char* function, const Json& body) {
    return request(server.url, "POST", QStringLiteral("/functions/v1/") + function,
                   QByteArray::fromStdString(body.dump()), service);
  };
  const Reply laid = call("guest-receipt", Json{{"store_id", store.toStdString()}, {"order_id", uuid.toStdString()}});
  ASSERT_EQ(laid.status, 200) << laid.body.toStdString();
  // A missing link becomes an empty string, which then fails the prefix check. rfind with position
  // 0 matches at the start only, so the link has to begin with this server's own address.
  const std::string link = laid.json().value("link", "");
  ASSERT_EQ(link.rfind(server.url.toStdString() + "/receipt/", 0), 0u) << link;

  auto email = [&](const std::string& to) {
    return call("send-email", Json{{"type", "receipt"},
                                   {"store_id", store.toStdString()},
                                   {"to", to},
                                   {"subject", "Your receipt from Store A (#42)"},
                                   {"html", "<p><a href=\"" + link + "\">View Receipt</a></p>"},
                                   {"order_id", uuid.toStdString()}});
  };
  auto text = [&](const std::string& to) {
    return call("send-sms", Json{{"type", "receipt"},
                                 {"store_id", store.toStdString()},
                                 {"to", Json::array({to})},
                                 {"body", "Your #42 receipt from Store A: " + link},
                                 {"order_id", uuid.toStdString()}});
  };
  const Reply mailed = email("guest@mail.test");
  EXPECT_EQ(mailed.status, 200) << mailed.body.toStdString();
  const Reply texted = text("+15550199001");
  EXPECT_EQ(texted.status, 200) << texted.body.toStdString();
  {
    std::lock_guard<std::mutex> lock(heard.mutex);
    // Exactly one message: a second would mean the receipt was delivered twice.
    ASSERT_EQ(heard.messages.size(), 1u);
    EXPECT_NE(heard.messages[0].find("To: <guest@mail.test>"), std::string::npos) << heard.messages[0];
    EXPECT_NE(heard.messages[0].find("From: <receipts@kestrio.test>"), std::string::npos) << heard.messages[0];
    EXPECT_NE(bodyOf(heard.messages[0]).find(link), std::string::npos) << bodyOf(heard.messages[0]);
    ASSERT_EQ(heard.auth.size(), 1u);
    // AUTH PLAIN carries an empty authorization identity, the user and the password, each split by
    // a NUL: 1 + 7 + 1 + 14 = 23 bytes. The length is passed explicitly because the leading NUL
    // would otherwise end the string at once.
    EXPECT_EQ(QByteArray::fromBase64(QByteArray::fromStdString(heard.auth[0])),
              QByteArray("\0kestrio\0zq-smtp-secret", 23));
    ASSERT_EQ(heard.requests.size(), 1u);
    const std::string& r = heard.requests[0];
    // The space after the path makes this an exact match of /send, with nothing appended.
    EXPECT_EQ(r.rfind("POST /send ", 0), 0u) << r;
    EXPECT_NE(r.find("Authorization: Bearer zq-sms-secret"), std::string::npos) << r;
    const Json sent = Json::parse(r.substr(r.find("\r\n\r\n") + 4), nullptr, false);
    EXPECT_EQ(sent.value("to", ""), "+15550199001") << r;
    EXPECT_EQ(sent.value("from", ""), "+15550000000") << r;
    EXPECT_EQ(sent.value("body", ""), "Your #42 receipt from Store A: " + link) << r;
  }

  // A provider's refusal is the answer, in its own words.
  const Reply bounced = email("refused@mail.test");
  EXPECT_EQ(bounced.status, 502) << bounced.body.toStdString();
  EXPECT_NE(bounced.body.indexOf("Recipient address rejected: no such mailbox"), -1) << bounced.body.toStdString();
  const Reply undelivered = text("+15550199999");
  EXPECT_EQ(undelivered.status, 502) << undelivered.body.toStdString();
  EXPECT_NE(undelivered.body.indexOf("The number cannot receive texts"), -1) << undelivered.body.toStdString();
  // Successes and refusals are both searched, since a refusal passes on provider text and could
  // carry more than intended.
  for (const Reply* r : {&mailed, &texted, &bounced, &undelivered}) {
    EXPECT_EQ(r->body.indexOf("zq-smtp-secret"), -1);
    EXPECT_EQ(r->body.indexOf("zq-sms-secret"), -1);
  }

  // A priced campaign pays for the texts the gateway took, not for the one it refused.
  harness().query("INSERT INTO app_public.service_pricing (id, category, label, points_cost) "
                  "VALUES ('sms_campaign', 'SMS', 'Campaign SMS', 2) ON CONFLICT (id) DO UPDATE SET points_cost = 2");
  // Sums the store's POINTS wallets, with 0 when there are none. The cast keeps the sum an integer
  // that get can read.
  auto points = [&] {
    const Json w = harness().query("SELECT coalesce(sum(balance), 0)::bigint AS b FROM app_public.store_wallets "
                                   "WHERE store_id = $1::uuid AND wallet_type = 'POINTS'",
                                   {store});
    return w[0]["b"].get<long long>();
  };
  const long long before = points();
  const Reply campaign = call("send-sms", Json{{"store_id", store.toStdString()},
                                               {"to", Json::array({"+15550199011", "+15550199999", "+15550199012"})},
                                               {"names", Json::array({"Ann", "Bo", "Cy"})},
                                               {"body", "Two for one tonight"},
                                               {"campaign_key", "zq-campaign-" + uuid.toStdString()}});
  // The price is removed before the assertions, because a failing ASSERT leaves the test at once
  // and would leave the row behind in the database.
  harness().query("DELETE FROM app_public.service_pricing WHERE id = 'sms_campaign'");
  ASSERT_EQ(campaign.status, 200) << campaign.body.toStdString();
  EXPECT_EQ(campaign.json().value("sent", -1), 2) << campaign.body.toStdString();
  EXPECT_EQ(campaign.json().value("failed", -1), 1) << campaign.body.toStdString();
  // Two texts taken at 2 points each cost 4; charging for the refused one too would make it 6.
  EXPECT_EQ(points(), before - 2 * 2) << "sent times the price";
  const Json used = harness().query("SELECT status, points_used FROM app_public.email_log "
                                    "WHERE recipient IN ('+15550199011', '+15550199999', '+15550199012') "
                                    "ORDER BY recipient");
  // Sorted by recipient the rows end in 9011, 9012 and 9999, so the refused number is at index 2
  // although it was second in the request.
  ASSERT_EQ(used.size(), 3u) << used.dump();
  EXPECT_EQ(used[2]["status"], "failed");
  EXPECT_EQ(used[2]["points_used"], 0);
  EXPECT_EQ(used[0]["points_used"], 2);
  harness().stopServer(server);

  // With STARTTLS asked of a server that cannot start it, nothing is sent and the
  // credentials are never written in the clear.
  kestrio::backend::BackendHarness::Server tls =
      harness().startFunctionsServer({{"KESTRIO_SMTP_HOST", "127.0.0.1"},
                                      {"KESTRIO_SMTP_PORT", std::to_string(smtp.port())},
                                      {"KESTRIO_SMTP_USERNAME", "kestrio"},
                                      {"KESTRIO_SMTP_PASSWORD_FILE", password.toStdString()},
                                      {"KESTRIO_SMTP_FROM", "receipts@kestrio.test"}});
  // This server's settings leave out KESTRIO_SMTP_STARTTLS, which the first one set to "off". The
  // checks below thus also hold that encryption is asked for by default.
  ASSERT_GT(tls.pid, 0) << tls.output.toStdString();
  // The lists still hold what the first server sent, so the check compares sizes before and after
  // instead of expecting empty lists.
  size_t authBefore = 0, messagesBefore = 0;
  {
    std::lock_guard<std::mutex> lock(heard.mutex);
    authBefore = heard.auth.size();
    messagesBefore = heard.messages.size();
  }
  // Built by hand because the call helper is bound to the first server's address, and that server
  // has been stopped.
  const Reply clear = request(tls.url, "POST", "/functions/v1/send-email",
                              QByteArray::fromStdString(Json{
                                  {"type", "receipt"},
                                  {"store_id", store.toStdString()},
                                  {"to", "guest2@mail.test"},
                                  {"subject", "Your receipt"},
                                  {"html", "<p>x</p>"},
                                  {"order_id",
                                   uuid.toStdString()}}.dump()),
                              service);
  EXPECT_EQ(clear.status, 502) << clear.body.toStdString();
  EXPECT_NE(clear.body.indexOf("TLS not available"), -1) << clear.body.toStdString();
  {
    std::lock_guard<std::mutex> lock(heard.mutex);
    EXPECT_EQ(heard.auth.size(), authBefore) << "credentials sent without encryption";
    EXPECT_EQ(heard.messages.size(), messagesBefore);
  }
  harness().stopServer(tls);

  // Without the providers the functions server still says no delivery is set up.
  kestrio::backend::BackendHarness::Server bare = harness().startFunctionsServer({});
  ASSERT_GT(bare.pid, 0) << bare.output.toStdString();
  const Reply none = request(bare.url, "POST", "/functions/v1/send-sms",
                             QByteArray::fromStdString(Json{
                                 {"type", "receipt"},
                                 {"store_id", store.toStdString()},
                                 {"to", Json::array({"+15550199002"})},
                                 {"body", "x"},
                                 {"order_id",
                                  uuid.toStdString()}}.dump()),
                             service);
  // 503 tells a channel that was never configured apart from the 502 of a provider that was
  // reached and refused.
  EXPECT_EQ(none.status, 503) << none.body.toStdString();
  harness().stopServer(bare);
}
