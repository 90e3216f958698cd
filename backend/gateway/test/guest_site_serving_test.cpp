// The guest site as a phone's browser fetches it through the real gateway: the page
// revalidated by its tag, the assets in the compressed form the client takes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QUrl>

#include "backend/gateway/test/fixtures.h"

namespace {

namespace bt = kestrio::backend::testing;

// The head of a HEAD answer as the socket reads it: a HEAD has no body to wait for.
QByteArray rawHead(const QString& path, const QByteArray& acceptEncoding) {
  const QUrl base(bt::harness().url());
  QTcpSocket socket;
  socket.connectToHost(base.host(), static_cast<quint16>(base.port()));
  if (!socket.waitForConnected(5000)) return {};
  socket.write("HEAD " + path.toUtf8() + " HTTP/1.1\r\nHost: " + base.authority().toUtf8() +
               "\r\nAccept-Encoding: " + acceptEncoding + "\r\nConnection: close\r\n\r\n");
  QByteArray head;
  while (!head.contains("\r\n\r\n") && socket.waitForReadyRead(5000)) head += socket.readAll();
  // Whatever follows the blank line would be a body a HEAD must not carry.
  while (socket.waitForReadyRead(300)) head += socket.readAll();
  return head;
}

// A built site of one page and two assets; the script has the build's brotli and gzip
// copies beside it (distinct bytes, so the answer shows which file was picked).
class GuestSiteServing : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    site = new QTemporaryDir;
    ASSERT_TRUE(site->isValid());
    QDir(site->path()).mkpath("guest-assets");
    const auto write = [](const QString& name, const QByteArray& bytes) {
      QFile f(site->filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    };
    write("index.html", R"(<meta name="kestrio-anon-key" content="__KESTRIO_ANON_KEY__">)"
                        R"(<meta name="kestrio-project-url" content="__KESTRIO_PROJECT_URL__"><div id="app"></div>)");
    write("guest-assets/index-abc123.js", plainScript);
    write("guest-assets/index-abc123.js.br", brScript);
    write("guest-assets/index-abc123.js.gz", gzScript);
    write("guest-assets/logo-def456.png", "png bytes");
    // The gateway the harness starts reads the site from here, and is named at the address
    // a proxy in front of it would give.
    qputenv("KESTRIO_GUEST_SITE_DIR", site->path().toUtf8());
    qputenv("KESTRIO_PUBLIC_URL", "https://project.example.test");
    ASSERT_TRUE(bt::harness().ok()) << bt::harness().error().toStdString();
  }
  static void TearDownTestSuite() {
    delete site;
    site = nullptr;
  }
  static bt::Reply fetch(const QByteArray& method, const QString& path, const bt::Headers& headers) {
    return bt::request(bt::harness().url(), method, path, {}, headers);
  }

  static inline QTemporaryDir* site = nullptr;
  static inline const QByteArray plainScript = "console.log('the guest site');";
  static inline const QByteArray brScript = "BROTLI-BYTES";
  static inline const QByteArray gzScript = "GZIP-BYTES-\x1f\x8b";
};

TEST_F(GuestSiteServing, ThePageAnswersARevalidationWithItsTag) {
  const bt::Reply first = fetch("GET", "/scanorder/s1", {});
  ASSERT_EQ(first.status, 200);
  const QByteArray tag = first.header("ETag");
  ASSERT_TRUE(tag.startsWith('"') && tag.endsWith('"') && tag.size() > 10) << tag.toStdString();
  EXPECT_EQ(first.header("Cache-Control"), "no-cache");
  EXPECT_TRUE(first.body.contains(bt::harness().anonKey().toUtf8())) << "the tag covers the page as filled in";

  struct Case {
    const char* name;
    QByteArray ifNoneMatch;
    int status;
  };
  const Case cases[] = {
      {"the tag it was given", tag, 304},
      {"the tag as a weak one", "W/" + tag, 304},
      {"among others", "\"old\", " + tag, 304},
      {"any", "*", 304},
      {"an older build's tag", "\"0123456789abcdef\"", 200},
      {"the tag without its quotes", tag.mid(1, tag.size() - 2), 200},
  };
  for (const Case& c : cases) {
    // Another guest path is the same page, so the same tag holds there.
    const bt::Reply r = fetch("GET", "/online/s1/menu", {{"If-None-Match", c.ifNoneMatch}});
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.header("ETag"), tag) << c.name;
    if (c.status == 304) {
      EXPECT_TRUE(r.body.isEmpty()) << c.name;
      EXPECT_EQ(r.header("Content-Security-Policy"), first.header("Content-Security-Policy")) << c.name;
    } else {
      EXPECT_EQ(r.body, first.body) << c.name;
    }
  }
}

TEST_F(GuestSiteServing, AnAssetComesCompressedWhenTheClientTakesIt) {
  struct Case {
    const char* name;
    QByteArray acceptEncoding;
    QByteArray encoding;  // empty: the plain file
    QByteArray body;
  };
  const Case cases[] = {
      {"a browser's list", "gzip, deflate, br, zstd", "br", brScript},
      {"gzip only", "gzip", "gzip", gzScript},
      {"brotli refused by its weight", "br;q=0, gzip;q=0.8", "gzip", gzScript},
      {"any coding", "*", "br", brScript},
      {"any but brotli", "*, br;q=0", "gzip", gzScript},
      {"names in capitals", "GZIP", "gzip", gzScript},
      {"identity only", "identity", "", plainScript},
      {"everything refused", "br;q=0, gzip;q=0", "", plainScript},
  };
  for (const Case& c : cases) {
    const bt::Reply r = fetch("GET", "/guest-assets/index-abc123.js", {{"Accept-Encoding", c.acceptEncoding}});
    ASSERT_EQ(r.status, 200) << c.name;
    EXPECT_EQ(r.header("Content-Encoding"), c.encoding) << c.name;
    EXPECT_EQ(r.body, c.body) << c.name;
    EXPECT_EQ(r.header("Vary"), "Accept-Encoding") << c.name << ": caches keep each form apart";
    EXPECT_EQ(r.header("Content-Type"), "text/javascript; charset=utf-8") << c.name;
    EXPECT_EQ(r.header("Cache-Control"), "public, max-age=31536000, immutable") << c.name;
  }

  const QByteArray head = rawHead("/guest-assets/index-abc123.js", "gzip");
  EXPECT_TRUE(head.startsWith("HTTP/1.1 200")) << head.toStdString();
  EXPECT_TRUE(head.contains("\r\nContent-Encoding: gzip\r\n")) << head.toStdString();
  EXPECT_TRUE(head.contains("\r\nContent-Length: " + QByteArray::number(gzScript.size()) + "\r\n"))
      << "the length of what a GET sends: " << head.toStdString();
  EXPECT_TRUE(head.endsWith("\r\n\r\n")) << "no body";

  // A picture the build left alone: as it is, and nothing to vary on.
  const bt::Reply png = fetch("GET", "/guest-assets/logo-def456.png", {{"Accept-Encoding", "gzip, br"}});
  EXPECT_EQ(png.status, 200);
  EXPECT_EQ(png.body, "png bytes");
  EXPECT_TRUE(png.header("Content-Encoding").isEmpty());
  EXPECT_TRUE(png.header("Vary").isEmpty());
}

}  // namespace

// The page names the project it came from, so the same build on a static host of its own
// finds a project when that host names it; and the project's own answers carry the header
// that lets a page of another origin read them.
TEST_F(GuestSiteServing, ThePageNamesTheProjectAndItsAnswersCrossOrigins) {
  const bt::Reply page = fetch("GET", "/scanorder/s1", {});
  ASSERT_EQ(page.status, 200) << page.body.toStdString();
  EXPECT_TRUE(page.body.contains(
      QByteArray(R"(<meta name="kestrio-project-url" content="https://project.example.test">)")))
      << page.body.toStdString();
  const bt::Headers other = bt::with(bt::anonHeaders(), "Origin", "https://guests.example");
  for (const char* path : {"/rest/v1/rpc/get_online_settings", "/auth/v1/settings", "/storage/v1/object/list/store_gallery"}) {
    const bt::Reply r = bt::request(bt::harness().url(), QByteArray(path).startsWith("/auth") ? "GET" : "POST", path,
                                    R"({"p_store_id":"s1","prefix":"x"})",
                                    bt::with(other, "Content-Type", "application/json"));
    EXPECT_EQ(r.header("access-control-allow-origin"), "*") << path << " " << r.status;
  }
}
