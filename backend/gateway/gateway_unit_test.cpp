// The gateway's pure parts: tokens, query strings, the query grammar, object paths,
// form uploads and realtime filters and messages.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <thread>
#include <vector>

#include "backend/gateway/body_budget.h"
#include "backend/gateway/client_address.h"
#include "backend/gateway/function_kit.h"
#include "backend/gateway/functions_handler.h"
#include "backend/gateway/guest_receipt.h"
#include "backend/gateway/response_compression.h"
#include "backend/gateway/gateway.h"
#include "backend/gateway/guest_orders.h"
#include "backend/gateway/guest_site.h"
#include "backend/gateway/server.h"
#include "backend/gateway/http_types.h"
#include "backend/gateway/jwt.h"
#include "backend/gateway/multipart.h"
#include "backend/gateway/pg.h"
#include "backend/gateway/realtime.h"
#include "backend/gateway/request_head.h"
#include "backend/gateway/rest_query.h"
#include "backend/gateway/storage_handler.h"
#include "backend/gateway/token_verifier.h"

using namespace kestrio::gateway;

// The verifier takes the current time as an argument, so one token with exp 2000 is valid at 1000
// and expired at 3000 without any waiting. Each kind of refusal has its own JwtError, and the
// checks name the exact one.
TEST(Jwt, SignedTokenVerifiesAndTamperingFails) {
  QByteArray secret = "0123456789abcdef0123456789abcdef";
  QByteArray token = signJwt(Json{{"sub", "u1"}, {"role", "authenticated"}, {"exp", 2000}}, secret);
  JwtError e;
  Json claims = verifyJwt(token, secret, 1000, &e);
  ASSERT_EQ(e, JwtError::None);
  EXPECT_EQ(claims["sub"], "u1");
  // Asked at 1000, while the token has not expired, so the refusal can come from the key alone.
  verifyJwt(token, "another secret that is long enough!!", 1000, &e);
  EXPECT_EQ(e, JwtError::BadSignature);
  verifyJwt(token, secret, 3000, &e);
  EXPECT_EQ(e, JwtError::Expired);
  // alg "none" is refused whatever the payload says.
  QByteArray none = base64Url(R"({"alg":"none","typ":"JWT"})") + "." + token.split('.')[1] + ".";
  // The payload is the middle part of the signed token and the signature is left empty. The
  // trailing dot keeps the three parts of a token, so the refusal is about the algorithm and not
  // the shape.
  verifyJwt(none, secret, 1000, &e);
  EXPECT_EQ(e, JwtError::BadAlgorithm);
  // There is no dot in this text, so it cannot be split into header, payload and signature.
  verifyJwt("not-a-token", secret, 1000, &e);
  EXPECT_EQ(e, JwtError::Malformed);
}

namespace {
// Replaces the whole content and returns false when the file cannot be opened or takes fewer bytes
// than given. The file is closed when f goes out of scope, so the bytes are written out before a
// caller lets the verifier read them.
bool tokenVerifierWriteSecret(const QString& path, const QByteArray& secret) {
  QFile f(path);
  return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(secret) == secret.size();
}
}  // namespace

TEST(TokenVerifier, AChangedSecretFileRefusesTokensOfTheOldSecret) {
  QTemporaryDir dir;
  const QString file = dir.filePath("jwt_secret");
  const QByteArray oldSecret = "old-secret-old-secret-old-secret-0001";
  const QByteArray newSecret = "new-secret-new-secret-new-secret-new-secret-02";
  // The file ends in a line feed while the constructor gets the bare secret. The later check that
  // v.secret() equals newSecret holds only if the line feed is not counted as part of the secret.
  ASSERT_TRUE(tokenVerifierWriteSecret(file, oldSecret + "\n"));
  // With 0 as the last argument the test expects a changed file to count on the very next call,
  // with no waiting between the write and the verify.
  TokenVerifier v(oldSecret, file, 0);
  const QByteArray oldKey = signJwt(Json{{"role", "anon"}, {"exp", 5000}}, oldSecret);
  const QByteArray newKey = signJwt(Json{{"role", "anon"}, {"exp", 5000}}, newSecret);
  JwtError e;
  for (int i = 0; i < 2; ++i) {  // the second time from what was remembered
    EXPECT_EQ(v.verify(oldKey.toStdString(), 1000, &e, true)["role"], "anon");
    EXPECT_EQ(e, JwtError::None);
  }
  ASSERT_TRUE(tokenVerifierWriteSecret(file, newSecret + "\n"));
  // The loop above had this key verified and remembered, so the refusal shows that a remembered
  // token does not outlive the secret it was checked with.
  EXPECT_TRUE(v.verify(oldKey.toStdString(), 1000, &e, true).is_null());
  EXPECT_EQ(e, JwtError::BadSignature);
  EXPECT_EQ(v.verify(newKey.toStdString(), 1000, &e, true)["role"], "anon");
  EXPECT_EQ(v.secret(), newSecret) << "new tokens are signed with the new secret";
  // A secret too short to be safe is not taken.
  ASSERT_TRUE(tokenVerifierWriteSecret(file, "short"));
  // The last usable secret stays in force while the file holds the short one, so tokens signed
  // with it are still accepted.
  EXPECT_EQ(v.verify(newKey.toStdString(), 1000, &e, true)["role"], "anon");
  EXPECT_EQ(v.secret(), newSecret);
}

TEST(TokenVerifier, ARememberedTokenStillExpires) {
  const QByteArray secret = "0123456789abcdef0123456789abcdef";
  // No secret file here, so the answers below can change only through the token's text and the
  // time passed in.
  TokenVerifier v(secret, QString());
  const std::string key = signJwt(Json{{"role", "anon"}, {"exp", 2000}}, secret).toStdString();
  JwtError e;
  EXPECT_FALSE(v.verify(key, 1000, &e, true).is_null());
  EXPECT_TRUE(v.verify(key, 3000, &e, true).is_null());
  EXPECT_EQ(e, JwtError::Expired);
  // The clock steps back to 1500, before exp 2000, to show that the refusal at 3000 left no mark
  // on the token.
  EXPECT_FALSE(v.verify(key, 1500, &e, true).is_null()) << "expiry is checked, not remembered";
  // A remembered bearer past its expiry is refused every time it comes, and a tampered
  // copy of it is never taken for it.
  const std::string user = signJwt(Json{{"role", "authenticated"}, {"sub", "u1"}, {"exp", 2000}}, secret).toStdString();
  EXPECT_EQ(v.verify(user, 1000, &e, true)["sub"], "u1");
  std::string forged = user;
  char& mid = forged[forged.size() - 10];  // inside the signature, clear of its spare bits
  // Choosing B when the character is already A makes sure the copy differs from the original,
  // whatever the signature happens to be.
  mid = mid == 'A' ? 'B' : 'A';
  // The genuine token was remembered just before, and this copy differs from it in one signature
  // character. A match on the header and payload alone would accept it.
  EXPECT_TRUE(v.verify(forged, 1000, &e, true).is_null());
  EXPECT_EQ(e, JwtError::BadSignature);
  for (int i = 0; i < 3; ++i) {
    EXPECT_TRUE(v.verify(user, 3000 + i, &e, true).is_null());
    EXPECT_EQ(e, JwtError::Expired);
  }
  // A token that is not remembered is verified in full every time.
  const std::string bearer = signJwt(Json{{"role", "authenticated"}, {"exp", 2000}}, secret).toStdString();
  EXPECT_FALSE(v.verify(bearer, 1000, &e, false).is_null());
  std::string tampered = bearer;
  tampered.back() = tampered.back() == 'A' ? 'B' : 'A';
  EXPECT_TRUE(v.verify(tampered, 1000, &e, false).is_null());
  EXPECT_EQ(e, JwtError::BadSignature);
}

// Threads verifying side by side while the secret changes: once the change is seen, no
// thread takes a token of the old secret, remembered or not.
TEST(TokenVerifier, ThreadsSideBySideSeeTheChangedSecret) {
  QTemporaryDir dir;
  const QString file = dir.filePath("jwt_secret");
  const QByteArray oldSecret = "old-secret-old-secret-old-secret-0001";
  const QByteArray newSecret = "new-secret-new-secret-new-secret-new-secret-02";
  ASSERT_TRUE(tokenVerifierWriteSecret(file, oldSecret + "\n"));
  TokenVerifier v(oldSecret, file, 0);
  const std::string oldKey = signJwt(Json{{"role", "anon"}, {"exp", 5000}}, oldSecret).toStdString();
  const std::string newKey = signJwt(Json{{"role", "anon"}, {"exp", 5000}}, newSecret).toStdString();
  std::atomic<bool> changed{false};
  // The threads only count, and the totals are checked after the join, so a failure is reported
  // once and not from inside up to 8000 rounds.
  std::atomic<int> oldTakenAfter{0}, newRefusedAfter{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&]() {
      // Each thread has its own error variable, because a shared one would be written by several
      // threads at once.
      JwtError e;
      for (int i = 0; i < 2000; ++i) {
        // The flag is read before the two verifies. Read after them, a thread could take the old
        // key while it was still good, then find the flag set and count a failure that never was.
        const bool after = changed.load();
        const bool oldTaken = !v.verify(oldKey, 1000, &e, true).is_null();
        const bool newTaken = !v.verify(newKey, 1000, &e, true).is_null();
        if (after && oldTaken) ++oldTakenAfter;
        if (after && !newTaken) ++newRefusedAfter;
      }
    });
  ASSERT_TRUE(tokenVerifierWriteSecret(file, newSecret + "\n"));
  // A look lost to another thread's goes on with the secret as it is; that look reads it.
  bool seen = false;
  // The loop has a bound, so a change that is never noticed ends in a failed check and not in a
  // test that hangs.
  for (int i = 0; i < 1000000 && !seen; ++i) seen = v.secret() == newSecret;
  ASSERT_TRUE(seen);
  // Set only after this thread has seen the new secret. A round that loads true therefore starts
  // after the change was noticed, and must refuse the old key and take the new one.
  changed = true;
  for (auto& t : threads) t.join();
  EXPECT_EQ(oldTakenAfter.load(), 0);
  EXPECT_EQ(newRefusedAfter.load(), 0);
  JwtError e;
  EXPECT_TRUE(v.verify(oldKey, 1000, &e, true).is_null());
  EXPECT_EQ(e, JwtError::BadSignature);
}

// How many threads may wait awake for the database after a look at the machine (floor 3,
// most 13, two CPUs kept idle where only the idle time is known).
TEST(AwakeWait, FollowsTheStallTimeOrElseTheIdleCpus) {
  struct Case {
    int allowed;
    int wanted;  // the most threads that wanted to wait at once; 0 when none found no room
    double idle;
    double stalled;  // below 0: the kernel does not tell
    int next;
  };
  // The rows use a floor of 3, a most of 13 and 2 CPUs in reserve. With 12 allowed and a stall of
  // 0.5 the next value is half, 6; with 4 allowed and 0.9 half would be 2, so the floor gives 3.
  // Without the stall time, 10 idle CPUs lift 3 to 4, 2.5 leave 8 as it is and 1.5 lower it to 7.
  const Case cases[] = {
      // The stall time known: the idle CPUs, which the waits themselves use, do not count.
      {3, 8, 0.5, 0.05, 8},   // hardly a wait for a CPU: as many as wanted at once
      {3, 0, 10.0, 0.0, 3},   // room nobody asked for is not added
      {8, 20, 1.0, 0.0, 13},  // never past most
      {8, 9, 10.0, 0.12, 8},  // between the marks: stays
      {8, 9, 10.0, 0.2, 7},   // threads waiting for CPUs: one fewer
      {12, 13, 0.0, 0.5, 6},  // waiting long: half
      {4, 8, 0.0, 0.9, 3},    // never below the floor
      {20, 0, 3.0, 0.0, 13},  // outside the bounds: brought inside
      // Not known: one thread a look by the idle CPUs.
      {3, 8, 10.0, -1, 4},     // room, and asked for: one more
      {3, 0, 10.0, -1, 3},     // room nobody asked for is not kept
      {13, 14, 10.0, -1, 13},  // never past most
      {8, 9, 2.5, -1, 8},      // between the reserve and one more: stays
      {8, 0, 1.5, -1, 7},      // below the reserve: one fewer
      {4, 8, 1.0, -1, 3},      // never below the floor
      {9, 9, 0.2, -1, 3},      // the machine full: the floor at once
      {1, 0, 2.5, -1, 3},      // outside the bounds: brought inside
  };
  for (const Case& c : cases) {
    CpuLook look;
    look.idleCpus = c.idle;
    look.stalled = c.stalled;
    // The last three arguments are the floor, the most and the CPUs kept idle. They stay the same
    // for the whole table, so a row differs only in what was allowed, what was wanted and what the
    // look found.
    EXPECT_EQ(nextAwakeAllowed(c.allowed, c.wanted, look, 3, 13, 2), c.next)
        << c.allowed << " wanted " << c.wanted << " with " << c.idle << " idle, stalled " << c.stalled;
  }
  // The bounds win over the demand: with floor and most both 0, eight waiting threads and 14 idle
  // CPUs still get no room, whether or not the stall time is known.
  EXPECT_EQ(nextAwakeAllowed(0, 8, CpuLook{14.0, 0.0}, 0, 0, 2), 0) << "none on a small machine";
  EXPECT_EQ(nextAwakeAllowed(0, 8, CpuLook{14.0, -1}, 0, 0, 2), 0) << "none on a small machine";
}

// The room for awake waits comes from the CPUs the process may use, not the host's: a
// 15-CPU host with the process pinned to 4, or given 4 CPUs' time by its cgroup, waits as
// a 4-CPU machine does.
TEST(AwakeWait, RoomFollowsTheCpusTheProcessMayUse) {
  struct Case {
    const char* what;
    int affinity;  // CPUs of the affinity mask; 0 when not known
    // One text per cgroup level in the form of cpu.max, the quota and then the period: "400000
    // 100000" is 4 CPUs' time, and "max" sets no limit.
    std::vector<std::string> cpuMax;
    int cpus, floor, most;
  };
  // The smallest of host, affinity and quotas counts. With an affinity of 8 and quotas of none, 6
  // and 12 CPUs the result is 6. Parts round up, so 150000 over 100000 is 1.5 and counts as 2. An
  // affinity of 0 or a text that cannot be read leaves the host's 15.
  const Case cases[] = {
      {"the whole host", 15, {}, 15, 3, 13},
      {"the affinity not known", 0, {}, 15, 3, 13},
      {"pinned to 4", 4, {}, 4, 1, 2},
      {"pinned to 2: no awake waits", 2, {}, 2, 0, 0},
      {"a cgroup quota of 4 CPUs", 15, {"400000 100000"}, 4, 1, 2},
      {"no quota", 15, {"max 100000"}, 15, 3, 13},
      {"a part of a CPU counts whole", 15, {"150000 100000"}, 2, 0, 0},
      {"half a CPU: one", 15, {"50000 100000"}, 1, 0, 0},
      {"the tightest on the way up", 8, {"max 100000", "600000 100000", "1200000 100000"}, 6, 1, 4},
      {"pinned tighter than the quota", 4, {"800000 100000"}, 4, 1, 2},
      {"an unreadable limit is none", 15, {"lots"}, 15, 3, 13},
  };
  for (const Case& c : cases) {
    const int cpus = usableCpus(15, c.affinity, c.cpuMax);
    EXPECT_EQ(cpus, c.cpus) << c.what;
    // In this table most is the usable CPUs less the 2 kept idle: 15 gives 13, 6 gives 4 and 4
    // gives 2. With 2 CPUs or 1 nothing is left, and the floor is 0 as well.
    const AwakeRoom room = awakeRoomFor(cpus, 2);
    EXPECT_EQ(room.floor, c.floor) << c.what;
    EXPECT_EQ(room.most, c.most) << c.what;
  }
  // Pinned to 4 with the host's other 11 idle: never more than its room.
  const AwakeRoom four = awakeRoomFor(usableCpus(15, 4, {}), 2);
  // With a stall of 0.0 and eight threads waiting, the value goes from 1 to the most of 2 and
  // stops there. The next check starts at that bound with the stall time unknown and must not pass
  // it either.
  EXPECT_EQ(nextAwakeAllowed(1, 8, CpuLook{4.0, 0.0}, four.floor, four.most, 2), 2);
  EXPECT_EQ(nextAwakeAllowed(2, 8, CpuLook{4.0, -1}, four.floor, four.most, 2), 2);
}

// The plain request reader: what it reads, what it waits for and what it leaves to the
// reader of heads and bodies.
TEST(PlainRequest, ReadsTheCommonFormAndLeavesTheRest) {
  using K = PlainRead;
  struct Case {
    const char* name;
    QByteArray bytes;
    PlainRead want;
  };
  // Named because it serves twice: as the first row of the table and as the second of two requests
  // in one buffer further down.
  const QByteArray get = "GET /rest/v1/stores?select=id HTTP/1.1\r\nHost: x\r\n\r\n";
  // Incomplete means that more bytes may still make a plain request: "body still coming" announces
  // 10 bytes and has 5. NotPlain is given as soon as it is certain, without waiting for the rest:
  // a Content-Length of 70000 is turned down before any body byte has come, and a bare line feed
  // before the head has ended.
  const std::vector<Case> cases = {
      {"a plain GET", get, K::Request},
      {"head not ended", "GET /rest/v1/stores HTTP/1.1\r\nHost: x\r\n", K::Incomplete},
      {"request line only", "GET /rest/v1/stores HTT", K::Incomplete},
      {"body still coming", "POST /rest/v1/t HTTP/1.1\r\nHost: x\r\nContent-Length: 10\r\n\r\n{\"a\":", K::Incomplete},
      {"no host", "GET /rest/v1/stores HTTP/1.1\r\nAccept: */*\r\n\r\n", K::NotPlain},
      {"HTTP/1.0", "GET /rest/v1/stores HTTP/1.0\r\n\r\n", K::NotPlain},
      {"lower-case method", "get /rest/v1/stores HTTP/1.1\r\n\r\n", K::NotPlain},
      {"unknown method", "BREW /pot HTTP/1.1\r\n\r\n", K::NotPlain},
      {"absolute form", "GET http://x/rest/v1/stores HTTP/1.1\r\n\r\n", K::NotPlain},
      {"escape in the path", "GET /storage/v1/object/b/a%20b HTTP/1.1\r\n\r\n", K::NotPlain},
      {"dot segment", "GET /rest/v1/../auth/v1/user HTTP/1.1\r\n\r\n", K::NotPlain},
      {"double slash", "GET //rest/v1/stores HTTP/1.1\r\n\r\n", K::NotPlain},
      {"fragment", "GET /rest/v1/stores?a=1#b HTTP/1.1\r\n\r\n", K::NotPlain},
      {"broken escape in the query", "GET /rest/v1/stores?a=%zz HTTP/1.1\r\n\r\n", K::NotPlain},
      {"escape cut at the end", "GET /rest/v1/stores?a=%2 HTTP/1.1\r\n\r\n", K::NotPlain},
      {"chunked body", "POST /rest/v1/t HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", K::NotPlain},
      {"expect", "POST /rest/v1/t HTTP/1.1\r\nExpect: 100-continue\r\nContent-Length: 2\r\n\r\n", K::NotPlain},
      {"upgrade", "GET /x HTTP/1.1\r\nUpgrade: h2c\r\n\r\n", K::NotPlain},
      {"folded header", "GET /x HTTP/1.1\r\nPrefer: a\r\n b\r\n\r\n", K::NotPlain},
      {"header without a colon", "GET /x HTTP/1.1\r\nPrefer\r\n\r\n", K::NotPlain},
      {"blank in a header name", "GET /x HTTP/1.1\r\nPre fer: a\r\n\r\n", K::NotPlain},
      {"two lengths", "POST /x HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 1\r\n\r\nab", K::NotPlain},
      {"signed length", "POST /x HTTP/1.1\r\nContent-Length: +1\r\n\r\na", K::NotPlain},
      {"large body", "POST /x HTTP/1.1\r\nContent-Length: 70000\r\n\r\n", K::NotPlain},
      {"bare line feeds", "GET /x HTTP/1.1\nHost: x\n\n", K::NotPlain},
      {"bare line feed, head not ended", "GET /x HTTP/1.1\nHost: x\n", K::NotPlain},
      {"long head", "GET /x HTTP/1.1\r\nA: " + QByteArray(kPlainHeadLimit, 'a'), K::NotPlain},
  };
  for (const Case& c : cases) {
    HttpRequest req;
    // Starts at -1, which no count of bytes can be, so the check below can tell a value left alone
    // from one set to zero.
    qsizetype used = -1;
    EXPECT_EQ(readPlainRequest(c.bytes, &req, &used), c.want) << c.name;
    if (c.want != K::Request) EXPECT_EQ(used, -1) << c.name << ": nothing taken";
  }

  // One of two requests sent together; its fields as the handlers read them.
  const QByteArray post =
      "POST /rest/v1/rpc/next_daily_seq?columns=a,b&x=%2B1+2&flag HTTP/1.1\r\n"
      "Host: 127.0.0.1\r\nContent-Type: application/json\r\nPrefer: return=minimal \r\n"
      "prefer:\tcount=exact\r\nCONTENT-LENGTH: 7\r\nX-Empty:\r\n\r\n{\"a\":1}";
  HttpRequest req;
  qsizetype used = 0;
  // Both requests are in one buffer. The reader must stop at the end of the first and report its
  // length in used, since the next call starts at mid(used).
  ASSERT_EQ(readPlainRequest(post + get, &req, &used), K::Request);
  EXPECT_EQ(used, post.size());
  EXPECT_EQ(req.method, "POST");
  EXPECT_EQ(req.path, "/rest/v1/rpc/next_daily_seq");
  // %2B is a plus and a bare + is a space, so x=%2B1+2 reads as "+1 2". The comma in a,b does not
  // split the value, and flag, which has no equals sign, is kept with an empty one.
  const std::vector<std::pair<std::string, std::string>> query{{"columns", "a,b"}, {"x", "+1 2"}, {"flag", ""}};
  EXPECT_EQ(req.query, query);
  // The header came twice, as "Prefer" with a blank after its value and as "prefer" with a tab
  // before it. The name is matched without regard to case, the values are trimmed, and they are
  // joined in the order they came.
  EXPECT_EQ(req.header("prefer"), "return=minimal, count=exact");
  EXPECT_EQ(req.header("content-type"), "application/json");
  EXPECT_EQ(req.header("x-empty"), "");
  // The empty value alone would not show that the header was kept, so the map is asked for the
  // name too.
  EXPECT_TRUE(req.headers.count("x-empty"));
  EXPECT_EQ(req.body, "{\"a\":1}");
  // The one after it, read from where the first ended.
  ASSERT_EQ(readPlainRequest((post + get).mid(used), &req, &used), K::Request);
  EXPECT_EQ(req.method, "GET");
  // req still held the seven bytes of the POST's body, so this shows that a used request object
  // carries nothing over into the next read.
  EXPECT_TRUE(req.body.isEmpty());
  EXPECT_EQ(used, get.size());
}

// Bodies in flight, counted across connections and per address; what a request holds
// goes back when it goes.
TEST(BodyBudget, RefusesPastTheServersOrTheAddresssShare) {
  // The server may hold 100 bytes and one address 60. a takes 50; b's 20 would bring their common
  // address to 70 and is refused. c takes 45, which makes 95 in all, so d's 10 would make 105 and
  // is refused although its own address holds nothing.
  BodyBudget budget(100, 60);
  using T = BodyBudget::Take;
  {
    // The holds live in an inner block so that their destructors run before the last check; the
    // budget is declared outside it and outlives them.
    BodyHold a(budget, "10.0.0.1"), b(budget, "10.0.0.1"), c(budget, "10.0.0.2"), d(budget, "10.0.0.3");
    EXPECT_EQ(a.holdTotal(50), T::Taken);
    EXPECT_EQ(b.holdTotal(20), T::AddressFull) << "the address's share";
    EXPECT_EQ(c.holdTotal(45), T::Taken) << "another address is served";
    EXPECT_EQ(d.holdTotal(10), T::ServerFull) << "the server's budget";
    // holdTotal names the whole amount a request holds, not an addition. a goes from 50 to 10, the
    // total falls from 95 to 55, and d's 10 now fits.
    EXPECT_EQ(a.holdTotal(10), T::Taken) << "a request holding less gives the rest back";
    EXPECT_EQ(d.holdTotal(10), T::Taken);
    // a holds 10, c 45 and d 10. The refused 20 of b has left nothing behind in the count.
    EXPECT_EQ(budget.inFlight(), 65);
  }
  EXPECT_EQ(budget.inFlight(), 0);
}

// The address a request is counted by: the peer, unless the peer is a trusted proxy,
// whose X-Forwarded-For then names the hop it took the request from.
TEST(ClientAddress, OnlyATrustedProxysForwardingIsRead) {
  const std::vector<std::string> proxies = addressList(" 10.0.0.9, ::ffff:10.0.0.8 ");
  struct Case {
    const char* name;
    std::string peer, forwarded, want;
  };
  const Case cases[] = {
      {"no proxy", "203.0.113.5", "", "203.0.113.5"},
      {"a client's own header is not read", "203.0.113.5", "198.51.100.1", "203.0.113.5"},
      {"the trusted proxy's first hop", "10.0.0.9", "198.51.100.1, 203.0.113.7", "203.0.113.7"},
      {"an address the client wrote before the proxy's is not read", "::ffff:10.0.0.9", "1.2.3.4, 203.0.113.7",
       "203.0.113.7"},
      {"through two trusted proxies", "10.0.0.9", "203.0.113.7, 10.0.0.8", "203.0.113.7"},
      {"a trusted proxy that names no hop", "10.0.0.9", "", "10.0.0.9"},
  };
  for (const Case& c : cases) EXPECT_EQ(clientAddress(proxies, c.peer, c.forwarded), c.want) << c.name;
}

// What the counts per address count an address under: IPv4 as itself, IPv6 by its /64,
// so one subscriber's many addresses are one.
TEST(ClientAddress, CountsIpv6ByItsSlash64) {
  struct Case {
    std::string address, bucket;
  };
  // The first four groups are kept and written without leading zeros, so 2001:0db8:0001:0002 and
  // 2001:db8:1:2 share a bucket, while 2001:db8:1:3 differs in the fourth group and has its own.
  // An IPv4 address in IPv6 form is counted as IPv4. Text that is no address comes back unchanged.
  const Case cases[] = {
      {"203.0.113.5", "203.0.113.5"},
      {"::ffff:203.0.113.5", "203.0.113.5"},
      {"2001:db8:1:2:aaaa:bbbb:cccc:dddd", "2001:db8:1:2::/64"},
      {"2001:db8:1:2::1", "2001:db8:1:2::/64"},
      {"2001:0db8:0001:0002:0000:0000:0000:0001", "2001:db8:1:2::/64"},
      {"2001:db8:1:3::1", "2001:db8:1:3::/64"},
      {"::1", "::/64"},
      {"", ""},
      {"not an address", "not an address"},
  };
  for (const Case& c : cases) EXPECT_EQ(addressBucket(c.address), c.bucket) << c.address;
  EXPECT_TRUE(isTrustedProxy(addressList("10.0.0.9"), "::ffff:10.0.0.9"));
  EXPECT_FALSE(isTrustedProxy(addressList("10.0.0.9"), "10.0.0.10"));
}

// A shared window: each caller has its own allowance, and past the shared ceiling only a
// caller with nothing in the window is refused; a refused call is not counted.
TEST(CallWindows, PastTheCeilingOnlyNewCallersAreRefused) {
  // The time in the name gives this run windows of its own, so calls counted under an earlier
  // run's name cannot use up its allowance.
  const std::string shared = "unit shared " + std::to_string(QDateTime::currentMSecsSinceEpoch());
  // The shared ceiling is 5 and a caller's own allowance is 3. A caller without an address is
  // passed on as an empty name and not as a prefix with nothing behind it, which would look like
  // one more named caller.
  auto take = [&](const std::string& who) { return takeFromSharedWindow(shared, 5, who.empty() ? "" : shared + " " + who, 3, 3600000); };
  EXPECT_EQ(take("a"), WindowRefusal::None);
  EXPECT_EQ(take("a"), WindowRefusal::None);
  EXPECT_EQ(take("a"), WindowRefusal::None);
  // This refusal is not counted. The window still holds three calls, so the next two, from b and
  // c, bring it to exactly five.
  EXPECT_EQ(take("a"), WindowRefusal::Caller) << "a's own three";
  EXPECT_EQ(take("b"), WindowRefusal::None);
  EXPECT_EQ(take("c"), WindowRefusal::None);
  EXPECT_EQ(take("d"), WindowRefusal::Shared) << "five in the window: a new caller waits";
  EXPECT_EQ(take(""), WindowRefusal::Shared) << "a caller of no address is a new one";
  // The window already holds five and goes past that here. b has one call in it, so its own limit
  // of three is what counts: two more pass and the next is refused as the caller's.
  EXPECT_EQ(take("b"), WindowRefusal::None) << "a caller already in the window goes on";
  EXPECT_EQ(take("b"), WindowRefusal::None);
  EXPECT_EQ(take("b"), WindowRefusal::Caller);
}

TEST(RestQuery, SelectWithAliasCastPathAndEmbeds) {
  std::vector<SelectItem> items;
  QueryError err;
  ASSERT_TRUE(
      parseSelect("id,label:name,total::text,data->a->>b,org:organizations!inner(name,stores(*))", &items, &err));
  // Commas inside brackets belong to the embedded table, so name and stores(*) are children of the
  // fifth item and not items of their own.
  ASSERT_EQ(items.size(), 5u);
  EXPECT_EQ(items[1].alias, "label");
  EXPECT_EQ(items[2].cast, "text");
  // data is the column, and a and b are the two steps into it. The ->> before b asks for text,
  // which the flag on the second step records.
  ASSERT_EQ(items[3].field.path.size(), 2u);
  EXPECT_TRUE(items[3].field.path[1].asText);
  EXPECT_EQ(items[4].kind, SelectItem::Kind::Embed);
  // org, before the colon, is the alias, and embedName keeps the name after it. The hint is stored
  // without its exclamation mark.
  EXPECT_EQ(items[4].embedName, "organizations");
  EXPECT_EQ(items[4].hints, std::vector<std::string>{"inner"});
  EXPECT_EQ(items[4].children[1].children[0].kind, SelectItem::Kind::Star);
  // The text after the cast is not part of a select list, so the whole list is refused and not
  // read up to the semicolon.
  EXPECT_FALSE(parseSelect("id::text; drop table x", &items, &err));
}

TEST(RestQuery, FiltersAndLogicTrees) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    bool ok;
  };
  // The key decides how the value is read: "or" takes a bracketed tree, a column name takes an
  // operator and its value. "not." may stand before the operator and a modifier such as (any)
  // after it. A bare "5" names no operator, "in" needs its brackets, and "some" is not a modifier
  // that eq takes.
  const Case cases[] = {
      {"eq", "id", "eq.5", true},
      {"not in with quoted items", "name", "not.in.(\"a,b\",c,\"d\\\"e\")", true},
      {"is null", "x", "is.null", true},
      {"any modifier", "name", "like(any).{a*,b*}", true},
      {"or tree", "or", "(a.eq.1,and(b.gt.2,c.lt.3),not.or(d.is.true))", true},
      {"missing operator", "id", "5", false},
      {"bad in list", "id", "in.1,2", false},
      {"bad modifier", "id", "eq(some).1", false},
  };
  for (const Case& c : cases) {
    FilterNode n;
    QueryError err;
    EXPECT_EQ(parseFilter(c.key, c.value, &n, &err), c.ok) << c.name;
  }
  FilterNode n;
  QueryError err;
  ASSERT_TRUE(parseFilter("name", "in.(\"a,b\",c,\"d\\\"e\")", &n, &err));
  // The comma inside the quotes does not split, and \" becomes a plain quote, so the text yields
  // three items and not four.
  EXPECT_EQ(n.list, (std::vector<std::string>{"a,b", "c", "d\"e"}));
  // The literal quotes each item, c included, and escapes the quote again. A comma or quote in an
  // item can then not end its array element early.
  EXPECT_EQ(pgArrayLiteral(n.list), "{\"a,b\",\"c\",\"d\\\"e\"}");
}

TEST(QueryString, PlusIsASpaceAndEscapesAreDecodedAfterSplitting) {
  using Pairs = std::vector<std::pair<std::string, std::string>>;
  struct Case {
    const char* name;
    const char* encoded;
    Pairs decoded;
  };
  // The order of the two steps decides the result. Were q=a%26b%3Dc&r=1 decoded first, it would
  // read q=a&b=c&r=1 and fall into three pairs. A percent sign without two hex digits behind it,
  // as in 100% or %4, stays as written.
  const Case cases[] = {
      {"plus is a space, %2B a plus", "name=eq.a+b%2Bc", {{"name", "eq.a b+c"}}},
      {"escaped & and = stay in the value", "q=a%26b%3Dc&r=1", {{"q", "a&b=c"}, {"r", "1"}}},
      {"= after the first belongs to the value", "or=(a.eq.x=y)", {{"or", "(a.eq.x=y)"}}},
      {"utf-8 escapes", "n=%C3%BC%20%25", {{"n", "\xC3\xBC %"}}},
      {"malformed escapes are kept", "n=100%&m=%zz%4", {{"n", "100%"}, {"m", "%zz%4"}}},
      {"key without value and empty pairs", "&select&&x=", {{"select", ""}, {"x", ""}}},
      {"escaped key", "items.na%6De=eq.1", {{"items.name", "eq.1"}}},
  };
  for (const Case& c : cases) EXPECT_EQ(decodeQueryString(c.encoded), c.decoded) << c.name;
}

TEST(RestQuery, ValuesWithReservedCharacters) {
  struct Case {
    const char* name;
    const char* key;
    const char* value;
    std::vector<std::string> leaves;  // "column op value" of each condition, in order; "in" lists joined by "|"
  };
  // A top-level value runs to the end of the text, so its commas, brackets and quotes are plain
  // characters. Inside a list or tree a comma or a closing bracket ends an unquoted value, so a
  // value holding one needs quotes; braces also keep their commas together.
  const Case cases[] = {
      {"top-level value is taken whole, quotes included", "name", "eq.\"a, (b)\" it's", {"name eq \"a, (b)\" it's"}},
      {"quoted list items with commas, parentheses and escapes",
       "name",
       "in.(\"store 3, (x) it's 100% \xC3\xBC & co.\",\"say \\\"hi\\\"\",\"back\\\\slash\")",
       {"name in store 3, (x) it's 100% \xC3\xBC & co.|say \"hi\"|back\\slash"}},
      {"unquoted items keep quotes, blanks and an opening parenthesis",
       "name",
       "in.(a\"b,a b,c(d)",
       {"name in a\"b|a b|c(d"}},
      {"a quote not closing the item is part of it", "name", "in.(\"a\"b,c)", {"name in \"a\"b|c"}},
      {"tree values: quoted, unquoted with blanks, escaped",
       "or",
       "(name.eq.\"a,b)\",name.eq.a b,name.eq.\"q\\\"r\")",
       {"name eq a,b)", "name eq a b", "name eq q\"r"}},
      {"tree with a list and a nested group",
       "or",
       "(name.in.(\"x,y\",z),and(name.like.*%*,name.neq.\"(\"))",
       {"name in x,y|z", "name like *%*", "name neq ("}},
      {"array literal inside a tree keeps its commas",
       "and",
       "(tags.cs.{a,b},name.eq.x)",
       {"tags cs {a,b}", "name eq x"}},
      {"modifier before the value", "name", "like(any).{a*,b*}", {"name like {a*,b*}"}},
      {"search language before the value", "body", "fts(english).cat & dog", {"body fts cat & dog"}},
      {"modifier inside a tree", "or", "(name.like(all).{a*,*b},x.eq.1)", {"name like {a*,*b}", "x eq 1"}},
      {"negated group with blanks after commas", "not.or", "(a.eq.1, b.eq.2)", {"a eq 1", "b eq 2"}},
  };
  // Flattens a tree from left to right into one text per condition. It drops the and, or and not
  // of the groups, so this table checks how values are read and not how they are combined. It is a
  // named std::function because the lambda calls itself.
  std::function<void(const FilterNode&, std::vector<std::string>*)> leaves = [&](const FilterNode& n,
                                                                                 std::vector<std::string>* out) {
    if (n.logic) {
      for (const FilterNode& c : n.children) leaves(c, out);
      return;
    }
    std::string v = n.value;
    // The items of an "in" are in list and not in value, so the text to compare is put together
    // from there.
    if (n.op == "in") {
      v.clear();
      for (size_t i = 0; i < n.list.size(); ++i) v += (i ? "|" : "") + n.list[i];
    }
    out->push_back(n.field.name + " " + n.op + " " + v);
  };
  for (const Case& c : cases) {
    FilterNode n;
    QueryError err;
    ASSERT_TRUE(parseFilter(c.key, c.value, &n, &err)) << c.name << ": " << err.message << " " << err.details;
    std::vector<std::string> got;
    leaves(n, &got);
    EXPECT_EQ(got, c.leaves) << c.name;
  }
  // In turn: the closing bracket is absent, there are no brackets at all, the group is empty, and
  // no condition follows the comma.
  for (const char* broken : {"(name.eq.a", "name.eq.a", "()", "(name.eq.a,)"}) {
    FilterNode n;
    QueryError err;
    EXPECT_FALSE(parseFilter("or", broken, &n, &err)) << broken;
    // PostgREST's code for a query string it cannot parse, which its clients may look at.
    EXPECT_EQ(err.code, "PGRST100") << broken;
  }
  // What follows a complete list or tree is not read.
  FilterNode n;
  QueryError err;
  ASSERT_TRUE(parseFilter("name", "in.(\"a\"); drop table x; --)", &n, &err));
  EXPECT_EQ(n.list, std::vector<std::string>{"a"});
  FilterNode tree;
  ASSERT_TRUE(parseFilter("or", "(a.eq.1)x", &tree, &err));
  EXPECT_EQ(tree.children.size(), 1u);
}

TEST(RestQuery, ScopesSplitEmbedFiltersAndPaging) {
  std::map<std::string, Scope> scopes;
  QueryError err;
  // A key with "stores." in front goes to the scope of that name with the prefix taken off, so
  // stores.limit=2 and limit=5 do not touch each other. Keys without a prefix go to the scope with
  // the empty name.
  ASSERT_TRUE(parseScopes({{"select", "*"},
                           {"id", "eq.1"},
                           {"order", "name.desc.nullslast"},
                           {"limit", "5"},
                           {"stores.name", "eq.x"},
                           {"stores.limit", "2"},
                           {"not.or", "(a.eq.1)"}},
                          &scopes, &err));
  // The two are id and not.or; select, order and limit are read for themselves and do not count as
  // filters.
  EXPECT_EQ(scopes[""].filters.size(), 2u);
  EXPECT_EQ(scopes[""].limit, 5);
  EXPECT_TRUE(scopes[""].order[0].desc);
  EXPECT_EQ(scopes[""].order[0].nulls, 2);
  EXPECT_EQ(scopes["stores"].filters.size(), 1u);
  EXPECT_EQ(scopes["stores"].limit, 2);
  // The whole value has to be a number. Taking the leading 1 and dropping the rest would let this
  // one through.
  EXPECT_FALSE(parseScopes({{"limit", "1; select"}}, &scopes, &err));
}

// An empty result means the path is refused, so a caller has to test for it before using the
// result. Climbing parts are not resolved: a/../../x is refused as a whole. A doubled slash inside
// is merged, but a slash at the start is a refusal.
TEST(StoragePath, RefusesEscapesAndCollapsesSlashes) {
  EXPECT_EQ(normalizeObjectPath("a/b.png"), "a/b.png");
  EXPECT_EQ(normalizeObjectPath("a//b.png"), "a/b.png");
  EXPECT_EQ(normalizeObjectPath("../x"), "");
  EXPECT_EQ(normalizeObjectPath("a/../../x"), "");
  EXPECT_EQ(normalizeObjectPath("/etc/passwd"), "");
  EXPECT_EQ(normalizeObjectPath("a\\b"), "");
  // The length is given because the text holds a zero byte. Built from the literal alone, the
  // string would end before it and the test would ask about "a".
  EXPECT_EQ(normalizeObjectPath(std::string("a\0b", 3)), "");
}

TEST(RealtimeFilter, InAndComparisons) {
  std::vector<ChangeFilter> f;
  ASSERT_TRUE(parseChangeFilter("filter_key=in.(s1,s1:bar)", &f));
  EXPECT_TRUE(changeFilterMatches(f, Json{{"filter_key", "s1:bar"}}));
  EXPECT_FALSE(changeFilterMatches(f, Json{{"filter_key", "s2"}}));
  // The vector still holds the filter from above, and the parser has to replace it. Were it kept,
  // the rows below would fail for having no filter_key.
  ASSERT_TRUE(parseChangeFilter("qty=gt.10,qty=lt.100", &f));
  // The comparison is numeric: as text, "50" would sort after "100" and the row would not match.
  EXPECT_TRUE(changeFilterMatches(f, Json{{"qty", 50}}));
  EXPECT_FALSE(changeFilterMatches(f, Json{{"qty", 5}}));
  // parseFilter takes "like" for REST queries, but this parser refuses it, so a change filter with
  // that operator fails when it is parsed.
  EXPECT_FALSE(parseChangeFilter("qty=like.x", &f));
}

// Station names with separators, brackets and quotes come quoted, with \" and \\ escapes.
TEST(RealtimeFilter, QuotedInItemsKeepCommasBracketsAndEscapes) {
  std::vector<ChangeFilter> f;
  ASSERT_TRUE(parseChangeFilter(R"(filter_key=in.(s1,"s1:Bar (2), upstairs","s1:a\"b)\\c"),qty=gt.1)", &f));
  // The comma after the list's closing bracket separates the two filters; the comma and the
  // brackets inside the quoted items do not.
  ASSERT_EQ(f.size(), 2u);
  EXPECT_EQ(f[0].values, (std::vector<std::string>{"s1", "s1:Bar (2), upstairs", "s1:a\"b)\\c"}));
  EXPECT_TRUE(changeFilterMatches(f, Json{{"filter_key", "s1:Bar (2), upstairs"}, {"qty", 2}}));
  EXPECT_TRUE(changeFilterMatches(f, Json{{"filter_key", "s1:a\"b)\\c"}, {"qty", 2}}));
  // This and the next value are pieces that a split at the quoted comma could leave behind. qty is
  // 2 in both and satisfies the second filter, so the refusal comes from filter_key.
  EXPECT_FALSE(changeFilterMatches(f, Json{{"filter_key", "s1:Bar (2)"}, {"qty", 2}}));
  EXPECT_FALSE(changeFilterMatches(f, Json{{"filter_key", "upstairs\""}, {"qty", 2}}));
}

TEST(RealtimeChangeHead, ReadsTheTopLevelKeysOnly) {
  struct Case {
    const char* name;
    std::string payload;
    bool ok;
    ChangeHead head;
  };
  // A changed row may have columns called type, table or schema, so only keys at the top level
  // count. The schema may come after the record, so the reader has to pass over nested objects and
  // arrays whole and go on. A head lacking one of the three, or with a table that is not text, is
  // refused.
  const std::vector<Case> cases = {
      {"as the trigger writes it",
       R"({"type": "INSERT", "table": "store_events", "record": {"id": 1}, "schema": "app_public", )"
       R"("commit_timestamp": "2026-01-01T00:00:00+00:00"})",
       true,
       {"app_public", "store_events", "INSERT"}},
      {"record holding keys of the same names",
       R"({"type": "UPDATE", "table": "t", "record": {"type": "x", "table": "decoy", "schema": "decoy", )"
       R"("nested": {"table": "deeper"}}, "schema": "s"})",
       true,
       {"s", "t", "UPDATE"}},
      {"arrays and numbers before the keys",
       R"({"list": [1, "table", {"table": "no"}], "n": 2.5, "schema": "s", "table": "t", "type": "DELETE"})",
       true,
       {"s", "t", "DELETE"}},
      {"truncated row", R"({"type": "INSERT", "table": "t", "record": {"id": "k"}, "schema": "s", "truncated": true})",
       true, {"s", "t", "INSERT"}},
      {"no schema", R"({"type": "INSERT", "table": "t", "record": {}})", false, {}},
      {"not JSON", "NOTIFY", false, {}},
      {"table given as a number", R"({"type": "INSERT", "table": 5, "schema": "s"})", false, {}},
  };
  for (const Case& c : cases) {
    ChangeHead head;
    EXPECT_EQ(readChangeHead(c.payload, &head), c.ok) << c.name;
    if (!c.ok) continue;
    EXPECT_EQ(head.schema, c.head.schema) << c.name;
    EXPECT_EQ(head.table, c.head.table) << c.name;
    EXPECT_EQ(head.type, c.head.type) << c.name;
  }
}

TEST(Multipart, TheFilePartKeepsItsBytesAndType) {
  EXPECT_EQ(multipartBoundary("multipart/form-data; boundary=----formdata-undici-0123"), "----formdata-undici-0123");
  // The type is matched without regard to case. A quoted boundary may hold blanks and semicolons,
  // so cutting the header at each semicolon would give a wrong one.
  EXPECT_EQ(multipartBoundary("Multipart/Form-Data;boundary=\"a b;c\""), "a b;c");
  EXPECT_EQ(multipartBoundary("application/octet-stream"), "");
  EXPECT_EQ(multipartBoundary("multipart/form-data"), "");

  // Binary content with line ends, dashes and the boundary not at a line start.
  QByteArray file("\x00\x01\r\n--b\r\n-\xff--XyZ", 16);
  // The line end before a delimiter belongs to the delimiter, so the first part is just the four
  // bytes 3600 and the file ends with its own last byte. The text before the first delimiter and
  // after the closing one forms no part.
  QByteArray body =
      "preamble\r\n--XyZ\r\n"
      "Content-Disposition: form-data; name=\"cacheControl\"\r\n\r\n"
      "3600\r\n--XyZ\r\n"
      "Content-Disposition: form-data; name=\"\"; filename=\"blob\"\r\n"
      "Content-Type: image/png\r\n\r\n" +
      file + "\r\n--XyZ--\r\nepilogue";
  std::vector<MultipartPart> parts;
  std::string why;
  ASSERT_TRUE(parseMultipart(body, "XyZ", &parts, &why)) << why;
  ASSERT_EQ(parts.size(), 2u);
  EXPECT_EQ(parts[0].name, "cacheControl");
  EXPECT_FALSE(parts[0].isFile);
  EXPECT_EQ(parts[0].data, "3600");
  EXPECT_TRUE(parts[1].isFile);
  EXPECT_EQ(parts[1].filename, "blob");
  EXPECT_EQ(parts[1].contentType, "image/png");
  // Compared by length and content. The data starts with a zero byte, so a copy made through a C
  // string would come out empty.
  EXPECT_EQ(parts[1].data, file);

  struct Broken {
    const char* name;
    QByteArray body;
  };
  // Each body lacks one of the marks that show where a part starts or ends. The parser refuses it
  // whole, so an upload that was cut off is not stored as a shorter file.
  const Broken broken[] = {
      {"no delimiter", "just bytes"},
      {"no closing delimiter", "--XyZ\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nvalue"},
      {"head without its end", "--XyZ\r\nContent-Disposition: form-data"},
      {"delimiter glued to the head", "--XyZContent-Disposition: x\r\n\r\nv\r\n--XyZ--"},
  };
  for (const Broken& b : broken) EXPECT_FALSE(parseMultipart(b.body, "XyZ", &parts, &why)) << b.name;
}

TEST(PhoenixMessages, VersionChoosesObjectsOrArrays) {
  struct Case {
    const char* vsn;
    bool ok;
    PhoenixEncoding enc;
  };
  // An empty version is treated like 1.0.0. 10.0.0 starts with the same character as 1.0.0, so a
  // check of the first digit alone would accept it.
  const Case cases[] = {{"", true, PhoenixEncoding::Objects},
                        {"1.0.0", true, PhoenixEncoding::Objects},
                        {"2.0.0", true, PhoenixEncoding::Arrays},
                        {"3.0.0", false, PhoenixEncoding::Objects},
                        {"10.0.0", false, PhoenixEncoding::Objects}};
  for (const Case& c : cases) {
    PhoenixEncoding enc = PhoenixEncoding::Objects;
    EXPECT_EQ(phoenixEncodingFor(c.vsn, &enc), c.ok) << c.vsn;
    if (c.ok) {
      EXPECT_EQ(enc, c.enc) << c.vsn;
    }
  }

  Json payload = {{"status", "ok"}, {"response", Json::object()}};
  // The order of the arguments is not that of the message: ref "2" is passed before join_ref "1",
  // but the array begins with join_ref. Both sides are compared as parsed JSON, so spacing and the
  // order of keys do not matter.
  EXPECT_EQ(Json::parse(encodePhoenix(PhoenixEncoding::Arrays, "realtime:a", "phx_reply", payload, "2", "1")),
            Json::array({"1", "2", "realtime:a", "phx_reply", payload}));
  // In the array a field is known by its position, so an absent join_ref must hold its place as
  // null. The object form leaves the key out instead, as the check further down shows.
  EXPECT_EQ(Json::parse(encodePhoenix(PhoenixEncoding::Arrays, "phoenix", "phx_reply", payload, "3", Json())),
            Json::array({nullptr, "3", "phoenix", "phx_reply", payload}));
  Json asObject = Json::parse(encodePhoenix(PhoenixEncoding::Objects, "realtime:a", "system", payload, Json(), Json()));
  EXPECT_EQ(asObject["topic"], "realtime:a");
  EXPECT_FALSE(asObject.contains("join_ref"));

  Json joined = decodePhoenix(PhoenixEncoding::Arrays, R"(["1","1","realtime:a","phx_join",{"config":{}}])");
  EXPECT_EQ(joined["join_ref"], "1");
  EXPECT_EQ(joined["topic"], "realtime:a");
  EXPECT_EQ(joined["event"], "phx_join");
  EXPECT_EQ(joined["payload"], (Json{{"config", Json::object()}}));
  // Each encoding reads only its own form.
  EXPECT_TRUE(decodePhoenix(PhoenixEncoding::Arrays, R"({"topic":"t","event":"e"})").is_null());
  EXPECT_TRUE(decodePhoenix(PhoenixEncoding::Objects, R"(["1","1","t","e",{}])").is_null());
  // Three elements where a message has five. The next one has five, but its topic is a number.
  // Both give null, which is how the decoder reports a message it cannot read.
  EXPECT_TRUE(decodePhoenix(PhoenixEncoding::Arrays, R"(["1","1","t"])").is_null());
  EXPECT_TRUE(decodePhoenix(PhoenixEncoding::Arrays, R"([null,"1",5,"e",{}])").is_null());
}

namespace {

// Names are compared exactly, so they must be written as the handler sets them; the first match
// wins. An absent header and an empty one both give empty text.
std::string headerOf(const HttpResponse& r, const std::string& name) {
  for (const auto& [k, v] : r.headers)
    if (k == name) return v;
  return {};
}

// The receipt e-mail the gateway takes from a guest is the one the station and the guest
// site write: the same case table drives all three.
TEST(ReceiptEmail, IsTheSharedTablesTextByteForByte) {
  QFile file(QStringLiteral(KESTRIO_RULE_CASES_DIR "/receipt_texts.json"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << "cannot read the receipt texts table";
  // Exceptions are switched off for this parse. A broken table gives a discarded value, and the
  // next check turns it into a failed test.
  const Json table = Json::parse(file.readAll().toStdString(), nullptr, false);
  ASSERT_TRUE(table.is_object() && table.contains("cases"));
  for (const Json& c : table["cases"]) {
    if (!c.contains("html")) continue;
    EXPECT_EQ(receiptEmailHtml(c.value("ticket", std::string()), c.value("store", std::string()),
                               c.value("link", std::string())),
              c["html"].get<std::string>())
        << c.value("name", std::string("(unnamed)"));
  }
  // The backend names the receipts it lays out as the stations name theirs.
  ASSERT_TRUE(table.contains("object_paths"));
  // The time comes from the table and not from the clock, so the expected object name can be
  // written down in full.
  for (const Json& c : table["object_paths"])
    EXPECT_EQ(guestReceiptObjectName(c["store"].get<std::string>(), c["now_ms"].get<qint64>(), c["order"]),
              c["want"].get<std::string>())
        << c["name"].get<std::string>();
}

// The receipt the backend lays out reads the stored order: its own figures, its lines with
// their modifiers, its paid state and the customer its pricing summed up, and the
// customer's texts without control characters, also when they were stored before control
// characters were refused.
TEST(GuestReceipt, LaysOutTheStoredOrderWithItsTextsCleaned) {
  // The customer's name is written as two literals because \x takes every hex digit that follows
  // it: "\x1bd" would be read as one number and not as ESC and a d. "Main\x1bp" needs no such
  // split, as p is not a hex digit.
  Json order{{"kind", "delivery"},
             {"daily_seq", 604},
             {"service_kind", "ASAP"},
             {"facts",
              {{"customer_name",
                "Ann\x1b"
                "d\xc3\xbf"},
               {"customer_phone", "5550100\x7f"},
               {"unpaid", false}}},
             {"data",
              {{"store", {{"phone", "555-0100"}}},
               {"customer",
                {{"name",
                  "Ann\x1b"
                  "d\xc3\xbf"},
                 {"phone", "5550100\x7f"},
                 {"addr1", "1 Main\x1bp"},
                 {"city", "Hilo"}}},
               {"details",
                {{{"name", "Ramen"},
                  {"count", "2"},
                  {"unit_price", "7.25"},
                  {"subs", {{{"name", "Soft Egg"}, {"unit_price", "1.00"}}}}}}},
               {"order",
                {{"sub_total", "16.50"},
                 {"fee", {{"total", "0.50"}, {"data", {{"online_fee_0", {{"name", "Service"}, {"amount", "0.50"}}}}}}},
                 {"tax", {{"total", "1.36"}}},
                 {"grat", {{"total", "2.00"}, {"data", {{"tip", {{"amount", "2.00"}}}}}}},
                 {"grand_total", "20.36"},
                 {"remaining", "0.00"}}},
               {"pay",
                {{{"method", "CREDIT"},
                  {"action", "SALE"},
                  {"status", "APPROVED"},
                  {"amount", "20.36"},
                  {"last4", "1111"}}}}}}};
  struct Case {
    const char* name;
    const char* remaining;
    const char* paid;  // the approved sale's amount
    std::vector<std::string> shown;
  };
  // The figures add up: two Ramen at 7.25 with two Soft Egg at 1.00 make 16.50, and with 0.50 fee,
  // 1.36 tax and 2.00 tip 20.36. In the second case the 15.00 paid and the 5.36 still due make the
  // same total.
  const Case cases[] = {
      // The address's ESC is dropped (a stored text's controls print as nothing), the
      // customer's name and phone keep theirs as "?".
      {"paid in full", "0.00", "20.36", {"Delivery # 604", "Paid",     "5550100?", "Ann?d\xc3\xbf",
                                         "1 Mainp, Hilo", "Ramen",    "Soft Egg", "[ 2 ] Subtotal",
                                         "$16.50",         "Fee",      "$0.50",    "Tax",
                                         "$1.36",          "Gratuity", "$2.00",    "Grand Total",
                                         "$20.36",         "Paid",     "$20.36",   "CREDIT"}},
      {"partly paid", "5.36", "15.00", {"UnPaid", "Paid", "$15.00", "Amount Due", "$5.36"}},
  };
  for (const Case& c : cases) {
    // Three places in the order speak of the payment. The order is changed in place and kept for
    // the next case, so each case has to set all three.
    order["data"]["order"]["remaining"] = c.remaining;
    // The std::string makes this a comparison of text; two const char pointers would be compared
    // by address.
    order["facts"]["unpaid"] = std::string(c.remaining) != "0.00";
    order["data"]["pay"][0]["amount"] = c.paid;
    std::vector<std::string> texts;
    for (const GuestReceiptText& t : guestReceiptTexts(order, "Noodle Bar", QDateTime::currentDateTime()))
      texts.push_back(t.text);
    // Each expected text in order, others between them.
    std::size_t at = 0;
    // The position only moves forward, so each text is searched for from where the one before it
    // was found. In the first case the "Paid" near the top can therefore not stand in for the one
    // after the grand total.
    for (const std::string& want : c.shown) {
      while (at < texts.size() && texts[at] != want) ++at;
      EXPECT_LT(at, texts.size()) << c.name << ": " << want << " missing or out of order in "
                                  << ::testing::PrintToString(texts);
      // After a miss the position is at the end, and going on would report the remaining texts as
      // missing too.
      if (at == texts.size()) break;
    }
    // What reaches the writer holds no control character; every script stays.
    for (const std::string& text : texts)
      for (unsigned char ch : text) EXPECT_FALSE(ch < 0x20 || ch == 0x7f) << c.name << ": " << text;
    const QByteArray pdf = guestReceiptPdf(order, "Noodle Bar", QDateTime::currentDateTime());
    EXPECT_TRUE(pdf.startsWith("%PDF-")) << c.name;
  }
}

// A store, its guest and the items may be named in any script: the receipt's reader gets
// them back as written, as the stations' receipt has them.
TEST(GuestReceipt, EveryScriptReadsBackFromThePdf) {
  const Json order{{"kind", "pickup"},
                   {"daily_seq", 12},
                   {"facts", {{"customer_name", "김민수"}, {"customer_phone", "5550100"}, {"unpaid", true}}},
                   {"data",
                    {{"customer", {{"name", "김민수"}, {"phone", "5550100"}}},
                     {"details",
                      {{{"name", "Phở bò"}, {"count", "1"}, {"unit_price", "12.00"}},
                       {{"name", "ラーメン"}, {"count", "1"}, {"unit_price", "9.00"}}}},
                     {"order", {{"sub_total", "21.00"}, {"grand_total", "21.00"}, {"remaining", "21.00"}}}}}};
  const QByteArray pdf = guestReceiptPdf(order, "和食 Kiko", QDateTime::currentDateTime());
  QTemporaryDir dir;
  QFile file(dir.filePath(QStringLiteral("receipt.pdf")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(pdf);
  // Closed before the other program starts, so that it finds all the bytes on disk and none left
  // in this process's buffer.
  file.close();
  QProcess reader;
  // The last argument, a single dash, makes pdftotext write to its standard output, where the test
  // picks the text up. The program has to be installed where the tests run.
  reader.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file.fileName(), QStringLiteral("-")});
  // This is also false when the program could not be started, so a machine without pdftotext fails
  // here and not with a puzzling empty text below.
  ASSERT_TRUE(reader.waitForFinished(30000));
  const QString text = QString::fromUtf8(reader.readAllStandardOutput());
  for (const char* name : {"和食 Kiko", "김민수", "Phở bò", "ラーメン"})
    EXPECT_TRUE(text.contains(QString::fromUtf8(name))) << name << " in:\n" << text.toStdString();
}

// What a gzip reader makes of `packed`; empty when it is not gzip.
QByteArray gunzip(const QByteArray& packed) {
  z_stream z{};
  // 15 is zlib's largest window, and adding 16 makes it accept the gzip format alone, so data in
  // zlib's own wrapping does not pass for gzip.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
  // inflate is called once with all the room there is, so one mebibyte is the most this helper can
  // unpack. A longer result does not reach the end of the stream and comes back empty.
  QByteArray out(1 << 20, Qt::Uninitialized);
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
  z.avail_in = static_cast<uInt>(packed.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const int rc = inflate(&z, Z_FINISH);
  out.truncate(static_cast<qsizetype>(z.total_out));
  inflateEnd(&z);
  // Z_STREAM_END is reached only after the length and checksum at the end of the gzip data have
  // matched, so cut or damaged data gives the empty result.
  return rc == Z_STREAM_END ? out : QByteArray();
}

TEST(ResponseCompression, GzipsTextAnswersForAClientThatTakesGzip) {
  // The repeated row leaves a comma at the end, and the closing {} makes the text valid JSON
  // again. It is about 2.6 kB and very repetitive, so packing is sure to shrink it.
  const QByteArray rows = QByteArray("[") + QByteArray(R"({"id":"a","name":"Spring Rolls"},)").repeated(80) + "{}]";
  struct Case {
    const char* name;
    std::string acceptEncoding;
    std::string type;
    QByteArray body;
    // Set on the answer before it is packed. Of the two 206 answers, "0-79/200" counts rows and
    // stays true after packing, while "bytes 0-99/5000" counts bytes of the file and would not.
    std::vector<std::pair<std::string, std::string>> headers;
    int status;
    bool packed;
    bool varies;
  };
  // Two rows go out unpacked and still need Vary: "gzip;q=0" and no coding asked. Another client
  // would get other bytes for the same request, and a cache must know that. A picture or a small
  // answer is the same for each client, so it carries no Vary.
  const std::vector<Case> cases = {
      {"rows for a browser", "gzip, deflate, br", "application/json; charset=utf-8", rows, {}, 200, true, true},
      {"a procedure's error", "gzip", "application/json", rows, {}, 400, true, true},
      {"gzip refused by q=0", "gzip;q=0, br", "application/json", rows, {}, 200, false, true},
      {"any coding by *", "*", "application/json", rows, {}, 200, true, true},
      {"no coding asked", "", "application/json", rows, {}, 200, false, true},
      {"a small answer", "gzip", "application/json", QByteArray("[]"), {}, 200, false, false},
      {"a picture", "gzip", "image/png", rows, {}, 200, false, false},
      {"coded already", "gzip", "text/javascript", rows, {{"Content-Encoding", "br"}}, 200, false, false},
      {"a tagged page", "gzip", "text/html", rows, {{"ETag", "\"t1\""}}, 200, false, false},
      {"a page of rows", "gzip", "application/json", rows, {{"Content-Range", "0-79/200"}}, 206, true, true},
      {"part of a file", "gzip", "text/plain", rows, {{"Content-Range", "bytes 0-99/5000"}}, 206, false, false},
  };
  for (const Case& c : cases) {
    HttpRequest req;
    // An empty entry in the table means the client sends no Accept-Encoding header, not an empty
    // one.
    if (!c.acceptEncoding.empty()) req.headers["accept-encoding"] = c.acceptEncoding;
    HttpResponse r;
    r.status = c.status;
    r.headers = c.headers;
    r.setHeader("Content-Type", c.type);
    r.body = c.body;
    compressForClient(req, r);
    std::string coding, vary;
    for (const auto& [k, v] : r.headers) {
      if (k == "Content-Encoding") coding = v;
      if (k == "Vary") vary = v;
    }
    if (c.packed) {
      EXPECT_EQ(coding, "gzip") << c.name;
      EXPECT_LT(r.body.size(), c.body.size()) << c.name;
      EXPECT_EQ(gunzip(r.body), c.body) << c.name;
    } else {
      EXPECT_EQ(r.body, c.body) << c.name;
      // A case that brings headers of its own may already have a coding, as the one with br does,
      // so only cases without any are expected to have none.
      if (c.headers.empty()) EXPECT_EQ(coding, "") << c.name;
    }
    EXPECT_EQ(vary == "Accept-Encoding", c.varies) << c.name;
  }
}

}  // namespace

// The guest site: one page for every guest path, with the anonymous key filled in and
// never cached; hashed assets cached for good; nothing outside the assets folder.
TEST(GuestSite, ServesThePageAndItsAssetsOnly) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  QDir(dir.path()).mkpath("guest-assets");
  // The lambda returns nothing because ASSERT_TRUE leaves the function it stands in with a bare
  // return. The file is closed when f goes out of scope, before the site reads it.
  auto write = [&](const QString& name, const QByteArray& bytes) {
    QFile f(dir.filePath(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  };
  write("index.html", R"(<meta name="kestrio-anon-key" content="__KESTRIO_ANON_KEY__">)"
                      R"(<meta name="kestrio-public-web-base" content="__KESTRIO_PUBLIC_WEB_BASE__">)");
  write("guest-assets/index-abc123.js", "console.log(1)");
  // Lies in the site's folder but outside guest-assets. The case that climbs out of the assets
  // folder asks for this very file, so a 404 there is not due to the file being absent.
  write("secret.txt", "not for guests");
  GatewayConfig cfg;
  cfg.jwtSecret = QByteArray(40, 'k');
  cfg.guestSiteDir = dir.path();
  // The address holds a quote and an ampersand on purpose. Filled into the page as it is, the
  // quote would end the content attribute early.
  cfg.publicWebBase = QStringLiteral("https://pages.example.test/\"a&b");
  // No database address is set. A connection is opened on first use, and serving the site asks for
  // none.
  Gateway gw(cfg);

  struct Case {
    const char* name;
    std::string path;
    bool site;
    int status;
    std::string cache;
  };
  const Case cases[] = {
      {"the table link", "/scanorder/s1", true, 200, "no-cache"},
      {"a deeper online path", "/online/s1/menu", true, 200, "no-cache"},
      {"the tip link", "/tip/s1", true, 200, "no-cache"},
      {"a hashed asset", "/guest-assets/index-abc123.js", true, 200, "public, max-age=31536000, immutable"},
      {"an unknown asset", "/guest-assets/none.js", true, 404, ""},
      {"a climb out of the folder", "/guest-assets/../secret.txt", true, 404, ""},
      {"a folder inside", "/guest-assets/a/b.js", true, 404, ""},
      {"a name that only begins alike", "/tipsy", false, 0, ""},
      {"the backend's own paths", "/rest/v1/stores", false, 0, ""},
  };
  for (const Case& c : cases) {
    // rfind from position 0 can match only at the start of the path, so this is a test for the
    // prefix. Pages and assets are recognised by separate tests, and a path is the site's when
    // either holds.
    const bool isAsset = c.path.rfind(kGuestAssetsPrefix, 0) == 0;
    EXPECT_EQ(isGuestSitePath(c.path) || isAsset, c.site) << c.name;
    if (!c.site) continue;
    HttpRequest req;
    req.method = "GET";
    req.path = c.path;
    const HttpResponse r = serveGuestSite(gw, req);
    EXPECT_EQ(r.status, c.status) << c.name;
    if (c.status != 200) continue;
    EXPECT_EQ(headerOf(r, "Cache-Control"), c.cache) << c.name;
    EXPECT_EQ(headerOf(r, "Content-Security-Policy"), kGuestSiteCsp) << c.name;
    EXPECT_EQ(headerOf(r, "X-Content-Type-Options"), "nosniff") << c.name;
  }
  HttpRequest page;
  page.method = "GET";
  page.path = "/scanorder/s1";
  const QByteArray body = serveGuestSite(gw, page).body;
  EXPECT_FALSE(body.contains("__KESTRIO_ANON_KEY__"));
  // The key in the page is compared with one made here, so projectKey has to give the same text
  // each time for the same role and secret.
  EXPECT_TRUE(body.contains(projectKey("anon", cfg.jwtSecret))) << "the page holds the anonymous key";
  // Both keys come from the same secret, and anyone can read the page, so the service key must not
  // appear in it.
  EXPECT_FALSE(body.contains(projectKey("service_role", cfg.jwtSecret)));
  EXPECT_TRUE(body.contains(R"(content="https://pages.example.test/&quot;a&amp;b")")) << "the public base, escaped";
  EXPECT_EQ(std::string(kGuestSiteCsp).find("unsafe"), std::string::npos) << "no inline or eval scripts";

  GatewayConfig unbuilt = cfg;
  // The folder is named but does not exist. Even a page path is then answered with 503, so a site
  // that is not there is told apart from an unknown asset's 404.
  unbuilt.guestSiteDir = dir.filePath("missing");
  Gateway none(unbuilt);
  EXPECT_EQ(serveGuestSite(none, page).status, 503);
}

// A receipt link names one PDF of one store in the "receipts" bucket, nothing else.
TEST(GuestSite, ReceiptLinksNameOneStoresPdf) {
  const std::string store = "6f1c2d3e-4a5b-4c6d-8e9f-0a1b2c3d4e5f";
  struct Case {
    const char* name;
    std::string path;
    std::string object;
  };
  // The result is the path after "/receipt/", and empty text means refused. "..pdf" does end in
  // .pdf, so a check of the ending alone would let it through; it is refused for its leading dots.
  const Case cases[] = {
      {"the stations' and the pages' link", "/receipt/" + store + "/1766000000000_abc_101.pdf",
       store + "/1766000000000_abc_101.pdf"},
      {"not a pdf", "/receipt/" + store + "/a.html", ""},
      {"a store that is no uuid", "/receipt/demo/a.pdf", ""},
      {"a climb out of the store", "/receipt/" + store + "/../x.pdf", ""},
      {"a folder below the store", "/receipt/" + store + "/a/b.pdf", ""},
      {"a dot name", "/receipt/" + store + "/..pdf", ""},
      {"no file", "/receipt/" + store + "/", ""},
      {"another prefix", "/receipts/" + store + "/a.pdf", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(receiptObjectOf(c.path), c.object) << c.name;
}

namespace kestrio::gateway {
namespace {

// A server beside a hosted project takes no card payment through the local stand-ins
// (which approve test cards), and its guest order functions measure a body before reading
// it; both answer before any database is asked.
TEST(FunctionsServer, RefusesLocalPaymentsAndOversizedOrdersBeforeReadingThem) {
  GatewayConfig cfg;
  cfg.jwtSecret = QByteArray(40, 'k');
  cfg.localPayments = false;
  // No database address is set, so the statuses expected below can be given only by checks that
  // come before any query.
  Gateway gw(cfg);
  const std::string anon = projectKey("anon", cfg.jwtSecret).toStdString();
  // The wallet takes signed-in callers only.
  const std::string member =
      signJwt(Json{{"sub", "00000000-0000-4000-8000-00000000000a"}, {"role", "authenticated"}, {"exp", 4102444800LL}},
              cfg.jwtSecret)
          .toStdString();
  auto post = [&](const std::string& path, QByteArray body) {
    HttpRequest req;
    req.method = "POST";
    req.path = path;
    req.headers["apikey"] = anon;
    // The apikey header stays the anonymous project key in each request, while the bearer says who
    // is calling: the signed-in member for the wallet and the anonymous key for the rest.
    req.headers["authorization"] = "Bearer " + (path.find("wallet") != std::string::npos ? member : anon);
    req.headers["content-type"] = "application/json";
    req.body = std::move(body);
    // Goes through the whole routing and not straight to a handler, so the key and the caller have
    // to be accepted before the refusals below can be reached.
    return routeRequest(gw, req);
  };
  const QByteArray card = R"({"store_id":"00000000-0000-4000-8000-000000000001","card_number":"4111111111111111","amount":"9.99"})";
  for (const char* fn : {"magensa-checkout", "codepay-checkout", "tip-checkout", "wallet-checkout"}) {
    const HttpResponse r = post(std::string("/functions/v1/") + fn, card);
    EXPECT_EQ(r.status, 503) << fn;
    // A 503 may have other causes, so the text is checked too, to show that the refused payment is
    // the reason.
    EXPECT_TRUE(r.body.contains("no card gateway is set up")) << fn;
  }
  EXPECT_EQ(post("/checkout/s-1", "approve=1").status, 503) << "the one-press checkout page";

  // Just over the bound, and not even JSON: refused by its size, not parsed.
  const QByteArray huge(static_cast<qsizetype>(kGuestOrderBodyLimit) + 1, '[');
  for (const char* fn : {"guest-order", "guest-order-quote"}) {
    const HttpResponse r = post(std::string("/functions/v1/") + fn, huge);
    // A JSON parser would turn this body down as well, but not as too large. 413 with this message
    // shows that the size was looked at first.
    EXPECT_EQ(r.status, 413) << fn;
    EXPECT_TRUE(r.body.contains(kGuestOrderTooLarge)) << fn;
  }
}

}  // namespace
}  // namespace kestrio::gateway
