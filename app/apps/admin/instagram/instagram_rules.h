#pragma once
// The Instagram page's rules apart from its widgets: when the account counts as
// connected, the expiry and post times, the post log's lines, the gallery names it
// offers and the address of the Facebook login.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>

#include "kestrio/json.h"

namespace kestrio::instagram {

inline constexpr int kCaptionMax = 2200;
inline constexpr int kGalleryMax = 100;
inline constexpr int kPostLogMax = 20;

// A value in its text form; empty when missing or null.
QString text(const Json& record, const char* key);
bool connected(const QString& username, const QString& userId);

// "Expired", "<h> hours remaining" under a day, else "<d> days remaining"; an expiry
// that does not parse is shown as it is.
QString formatExpiry(const QString& expiry, const QDateTime& now);
// "M/d/yyyy H:mm" in the given zone (only the minute padded); an unreadable value as it
// is, a missing one empty.
QString formatTimestamp(const Json& createdAt, const QTimeZone& zone = QTimeZone::systemTimeZone());

// A log row's title: the caption, "(no caption)", or its first 60 characters and "...".
QString postTitle(const Json& row);
bool postPublished(const Json& row);
// "Failed: <error>" ("unknown" when empty) or the formatted time of a published post.
QString postSubtitle(const Json& row, const QTimeZone& zone = QTimeZone::systemTimeZone());

// The gallery listing's picture names: empty and dot names skipped, in listing order.
QStringList galleryNames(const Json& listing);
QString galleryFolder(const QString& storeId);  // "stores/<storeId>/gallery"

// The login dialog's address on the Facebook web host, its keys in this order; the
// callback is the functions' own ("<functions>/instagram-auth-callback").
QString loginUrl(const QString& facebookHost, const QString& appId, const QString& functionsUrl, const QString& state);

// The snack of a publish reply that is not a success.
QString publishFailure(const Json& reply);
bool publishSucceeded(const Json& reply);

}  // namespace kestrio::instagram
