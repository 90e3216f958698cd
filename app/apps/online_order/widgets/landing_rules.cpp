/*
 * Turns the store's loosely typed JSON into the plain values the front page draws, and holds its
 * rules for links, widths and hours without touching a widget. readLandingStore() gathers the
 * texts, pictures and hours; its address, with line breaks, is what mapSearchUrl() later takes.
 * landingWidthOf() picks the class from which heroHeight() takes its size.
 */
#include "app/apps/online_order/widgets/landing_rules.h"

#include <algorithm>
#include <cmath>

#include "app/apps/online_order/widgets/checkout_rules.h"
#include "app/utils/json_text.h"

namespace kestrio::online_landing {
namespace {

constexpr int kLandingNarrowBelow = 600;
constexpr int kLandingWideFrom = 900;

// The key is checked first because a const JSON object must not be indexed with a missing key; a
// missing card or field gives an empty text.
QString landingField(const std::optional<Json>& card, const char* key) {
  if (!card || !card->is_object() || !card->contains(key)) return {};
  return jsonText((*card)[key]);
}

}  // namespace

// Empty parts are left out before joining: "1 Main St", "", "Springfield", "", "94000" gives "1
// Main St" over "Springfield, 94000".
QString addressText(const QString& addr1, const QString& addr2, const QString& city, const QString& state,
                    const QString& zip) {
  QStringList lines;
  if (!addr1.isEmpty()) lines << addr1;
  if (!addr2.isEmpty()) lines << addr2;
  QStringList place;
  for (const QString& part : {city, state, zip})
    if (!part.isEmpty()) place << part;
  if (!place.isEmpty()) lines << place.join(QStringLiteral(", "));
  return lines.join(QLatin1Char('\n'));
}

LandingStore readLandingStore(const std::optional<Json>& storeInfo, const Json& gallery, const Json& icon) {
  LandingStore s;
  s.name = landingField(storeInfo, "name");
  s.phone = landingField(storeInfo, "phone");
  s.email = landingField(storeInfo, "email");
  s.address = addressText(landingField(storeInfo, "addr1"), landingField(storeInfo, "addr2"),
                          landingField(storeInfo, "city"), landingField(storeInfo, "state"),
                          landingField(storeInfo, "zip"));
  if (storeInfo && storeInfo->is_object() && storeInfo->contains("hours") && (*storeInfo)["hours"].is_object())
    s.hours = (*storeInfo)["hours"];
  if (gallery.is_array())
    for (const Json& entry : gallery) {
      const QString url = jsonText(entry);
      // Other entries, such as data: URLs, are dropped, so gallery indexes count only the pictures
      // kept.
      if (url.startsWith(QLatin1String("http://")) || url.startsWith(QLatin1String("https://"))) s.gallery << url;
    }
  if (icon.is_string() && !icon.get<std::string>().empty()) s.logo = QString::fromStdString(icon.get<std::string>());
  return s;
}

QUrl mapSearchUrl(const QString& address) {
  QString query = address;
  query.replace(QLatin1Char('\n'), QStringLiteral(", "));
  // The query is one URI component: reserved characters, blanks and commas encoded.
  const QByteArray encoded = QUrl::toPercentEncoding(query, "!*'()");
  return QUrl::fromEncoded("https://www.google.com/maps/search/?api=1&query=" + encoded, QUrl::StrictMode);
}

QUrl dialUrl(const QString& phone) {
  QString dial;
  // isDigit() also accepts digits of other scripts, hence the ASCII limit. "(555) 123-45 67"
  // becomes tel:5551234567.
  for (const QChar c : phone)
    if (c.isDigit() && c.unicode() < 128) dial += c;
    else if (c == QLatin1Char('+')) dial += c;
  return QUrl(QStringLiteral("tel:") + dial);
}

LandingWidth landingWidthOf(int width) {
  if (width < kLandingNarrowBelow) return LandingWidth::narrow;
  if (width >= kLandingWideFrom) return LandingWidth::wide;
  return LandingWidth::medium;
}

int heroHeight(LandingWidth width, int screenHeight) {
  switch (width) {
    case LandingWidth::wide:
      // A screen height of 800 gives 440; 600 would give 330 and is raised to 400, 1100 would give
      // 605 and is cut to 550.
      return std::clamp(static_cast<int>(std::lround(screenHeight * 0.55)), 400, 550);
    case LandingWidth::narrow:
      return 350;
    case LandingWidth::medium:
      break;
  }
  return 400;
}

std::vector<LandingHoursLine> hoursLines(const Json& hours, const QDate& today) {
  std::vector<LandingHoursLine> lines;
  // The hours text already joins a day's slots, so the day is added once, as in "Closed on
  // Tuesday".
  for (const online_checkout::HoursRow& row : online_checkout::storeHoursRows(hours, today, QStringLiteral(" to ")))
    lines.push_back({row.hours + QStringLiteral(" on ") + row.day, row.today});
  return lines;
}

}  // namespace kestrio::online_landing
