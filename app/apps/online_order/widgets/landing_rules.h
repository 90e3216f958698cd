#pragma once
// What the store's public front page shows, read from the published store card and
// settings: name, contact, address lines, gallery, logo and the week's hours, and the
// links its buttons open. Pure: the card, the settings and today come in as values.
#include <QDate>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::online_landing {

struct LandingStore {
  QString name, phone, email;
  QString address;          // up to three lines joined by "\n"; empty without any part
  std::optional<Json> hours;  // the card's hours map
  QStringList gallery;      // the web addresses only, in list order
  std::optional<QString> logo;  // a non-empty `store_icon`
};

// storeInfo: the store card (none when the store has no name); gallery and icon: the
// settings `store_gallery` and `store_icon` as they are.
LandingStore readLandingStore(const std::optional<Json>& storeInfo, const Json& gallery, const Json& icon);

// addr1, addr2, then city, state and zip (the non-empty ones) joined by ", ".
QString addressText(const QString& addr1, const QString& addr2, const QString& city, const QString& state,
                    const QString& zip);
// The map service's search page for the address, its lines joined by ", ".
QUrl mapSearchUrl(const QString& address);
// "tel:" and the phone's digits and plus signs.
QUrl dialUrl(const QString& phone);

enum class LandingWidth { narrow, medium, wide };
// Narrow below 600, wide from 900.
LandingWidth landingWidthOf(int width);
// The hero's height: wide 55 % of the screen height within 400 .. 550, narrow 350, else 400.
int heroHeight(LandingWidth width, int screenHeight);

struct LandingHoursLine {
  QString text;  // "11:00 AM to 2:00 PM, 5:00 PM to 9:30 PM on Monday", "Closed on Tuesday"
  bool today = false;
};
// Monday to Sunday.
std::vector<LandingHoursLine> hoursLines(const Json& hours, const QDate& today);

}  // namespace kestrio::online_landing
