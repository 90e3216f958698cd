/*
 * Turns the raw values of the Instagram account, its post log and its gallery listing into the
 * texts and lists the page shows. The functions keep no state and take the clock and time zone as
 * arguments, so a result depends on its input alone. JSON fields are mostly read through text(),
 * which makes missing, null and non-string values harmless to the callers, and both time
 * formatters share one parser. Input that cannot be read is passed through or replaced by a fixed
 * phrase.
 */
#include "app/apps/admin/instagram/instagram_rules.h"

#include <QRegularExpression>
#include <QUrl>

namespace kestrio::instagram {

namespace {

QDateTime instagramRulesParse(const QString& written) {
  QString t = written.trimmed();
  // Six fraction digits, as the backend writes them, are more than Qt reads.
  static const QRegularExpression micro(QStringLiteral("(\\.\\d{3})\\d+"));
  // Keeps three digits and drops the rest: ".123456" becomes ".123", while ".5" and ".123" do not
  // match and stay as written.
  t.replace(micro, QStringLiteral("\\1"));
  QDateTime parsed = QDateTime::fromString(t, Qt::ISODateWithMs);
  if (!parsed.isValid()) parsed = QDateTime::fromString(t, Qt::ISODate);
  return parsed;
}

}  // namespace

QString text(const Json& record, const char* key) {
  // The checks run in this order because a key may be looked up on an object only, and indexing a
  // const record needs the key to exist.
  if (!record.is_object() || !record.contains(key) || record[key].is_null()) return {};
  const Json& v = record[key];
  // A non-string is written as JSON, so the number 1784 becomes "1784" and an id compares the same
  // whichever way it was stored.
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

bool connected(const QString& username, const QString& userId) { return !username.isEmpty() && !userId.isEmpty(); }

QString formatExpiry(const QString& expiry, const QDateTime& now) {
  const QDateTime at = instagramRulesParse(expiry);
  if (!at.isValid()) return expiry;
  const qint64 seconds = now.secsTo(at);
  // Exactly now is not yet expired: 0 seconds gives "0 hours remaining".
  if (seconds < 0) return QStringLiteral("Expired");
  // Whole units are cut, not rounded: 59 minutes is 0 hours, and 30 hours is 108000 / 86400 = 1
  // day.
  if (seconds < 24 * 3600) return QStringLiteral("%1 hours remaining").arg(seconds / 3600);
  return QStringLiteral("%1 days remaining").arg(seconds / (24 * 3600));
}

QString formatTimestamp(const Json& createdAt, const QTimeZone& zone) {
  if (createdAt.is_null()) return {};
  const QString written = createdAt.is_string() ? QString::fromStdString(createdAt.get<std::string>())
                                                : QString::fromStdString(createdAt.dump());
  const QDateTime parsed = instagramRulesParse(written);
  if (!parsed.isValid()) return written;
  const QDateTime local = parsed.toTimeZone(zone);
  return QStringLiteral("%1/%2/%3 %4:%5")
      .arg(local.date().month())
      .arg(local.date().day())
      .arg(local.date().year())
      .arg(local.time().hour())
      .arg(local.time().minute(), 2, 10, QLatin1Char('0'));
}

QString postTitle(const Json& row) {
  const QString caption = text(row, "caption");
  if (caption.isEmpty()) return QStringLiteral("(no caption)");
  // Exactly 60 characters stay whole; 61 become 60 and the dots.
  if (caption.size() > 60) return caption.left(60) + QStringLiteral("...");
  return caption;
}

bool postPublished(const Json& row) { return text(row, "status") == QLatin1String("published"); }

QString postSubtitle(const Json& row, const QTimeZone& zone) {
  // A published row without a created_at gets an empty line, as a null time formats to nothing.
  if (postPublished(row)) return formatTimestamp(row.is_object() ? row.value("created_at", Json()) : Json(), zone);
  const QString error = text(row, "error");
  return QStringLiteral("Failed: ") + (error.isEmpty() ? QStringLiteral("unknown") : error);
}

QStringList galleryNames(const Json& listing) {
  QStringList names;
  if (!listing.is_array()) return names;
  for (const Json& entry : listing) {
    const QString name = text(entry, "name");
    if (name.isEmpty() || name.startsWith(QLatin1Char('.'))) continue;
    names << name;
  }
  return names;
}

QString galleryFolder(const QString& storeId) { return QStringLiteral("stores/%1/gallery").arg(storeId); }

QString loginUrl(const QString& facebookHost, const QString& appId, const QString& functionsUrl, const QString& state) {
  // Encodes everything but unreserved characters, so the callback's own colons and slashes, and
  // the commas of the scope, cannot be taken for parts of the outer address.
  const auto enc = [](const QString& v) { return QString::fromUtf8(QUrl::toPercentEncoding(v)); };
  QString host = facebookHost.trimmed();
  while (host.endsWith(QLatin1Char('/'))) host.chop(1);
  return host + QStringLiteral("/v21.0/dialog/oauth?client_id=") + enc(appId) + QStringLiteral("&redirect_uri=") +
         enc(functionsUrl + QStringLiteral("/instagram-auth-callback")) +
         QStringLiteral("&scope=") + enc(QStringLiteral("instagram_basic,instagram_content_publish,pages_show_list,"
                                                        "pages_read_engagement")) +
         QStringLiteral("&auth_type=rerequest&state=") + enc(state);
}

bool publishSucceeded(const Json& reply) {
  // The comparison is with the JSON value true, so the string "true" or the number 1 is no
  // success.
  return reply.is_object() && reply.contains("success") && reply["success"] == Json(true);
}

QString publishFailure(const Json& reply) {
  const QString error = reply.is_object() && reply.contains("error") && !reply["error"].is_null()
                            ? text(reply, "error")
                            : QString();
  return QStringLiteral("Publish failed: ") + (error.isEmpty() ? QStringLiteral("Unknown error") : error);
}

}  // namespace kestrio::instagram
