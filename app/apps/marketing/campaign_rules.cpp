/*
 * Turns loosely typed JSON rows into the texts, recipient lists, requests and campaign records
 * that the marketing screens work with. Three small readers at the top absorb missing, null and
 * wrongly typed fields, so the functions below them can treat a row as if it were well formed.
 * Sending runs from eligible customers through the ticked positions to a request body, and the
 * answer is then reduced to a message and a flag. The history runs from log rows through grouping
 * to a title and subtitle for each campaign. The functions keep no changing state between calls,
 * and the current time is passed in.
 */
#include "app/apps/marketing/campaign_rules.h"

#include <QRegularExpression>
#include <algorithm>
#include <map>

namespace kestrio::marketing {

namespace {

// Values that are not strings come back as their JSON text, so a numeric id 9 reads as "9" and can
// serve as a grouping key. Missing and null both give an empty string.
QString campaignRulesText(const Json& row, const char* key) {
  if (!row.is_object()) return {};
  auto it = row.find(key);
  if (it == row.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// Accepts numbers written as text, so "2.5" gives 2.5. Null, missing and unreadable values all
// give 0; use campaignRulesHas where absent must differ from zero.
double campaignRulesNumber(const Json& row, const char* key) {
  if (!row.is_object()) return 0;
  auto it = row.find(key);
  if (it == row.end()) return 0;
  if (it->is_number()) return it->get<double>();
  if (it->is_string()) return QString::fromStdString(it->get<std::string>()).trimmed().toDouble();
  return 0;
}

// The order of the tests matters: the const lookup by [] needs a key that exists.
bool campaignRulesHas(const Json& row, const char* key) {
  return row.is_object() && row.contains(key) && !row[key].is_null();
}

}  // namespace

QString campaignContact(const Json& customer, _Channel channel) {
  return campaignRulesText(customer, channel == _Channel::email ? "email" : "phone").trimmed();
}

// Keeps the whole customer row, not just the contact. The positions in a selection refer to this
// filtered list, so a selection made for one channel does not carry over to the other.
std::vector<Json> _eligibleRecipients(const std::vector<Json>& customers, _Channel channel) {
  std::vector<Json> out;
  for (const Json& c : customers)
    if (!campaignContact(c, channel).isEmpty()) out.push_back(c);
  return out;
}

// Only an empty selection means everyone. One whose positions are all out of range gives no
// recipients, and a position given twice gives the customer twice.
std::vector<Json> _selectedRecipients(const std::vector<Json>& eligible, const std::vector<int>& selection) {
  if (selection.empty()) return eligible;
  std::vector<Json> out;
  for (int i : selection)
    if (i >= 0 && i < static_cast<int>(eligible.size())) out.push_back(eligible[static_cast<size_t>(i)]);
  return out;
}

QString recipientsSummary(int selected, int eligible) {
  if (selected == 0)
    return (eligible == 1 ? QStringLiteral("%1 customer (all)") : QStringLiteral("%1 customers (all)")).arg(eligible);
  return QStringLiteral("%1 / %2 selected").arg(selected).arg(eligible);
}

QString _couponTypeLabel(const Json& coupon) {
  const QString type = campaignRulesText(coupon, "type");
  const double value = campaignRulesNumber(coupon, "value");
  if (type == QLatin1String("dollar")) return QStringLiteral("$%1 Off").arg(value, 0, 'f', 2);
  if (type == QLatin1String("percent")) return QStringLiteral("%1% Off").arg(value, 0, 'f', 0);
  if (type == QLatin1String("free")) return QStringLiteral("Free Item");
  return type;
}

QString couponTitle(const Json& coupon) {
  return campaignRulesText(coupon, "code") + QStringLiteral(" — ") + campaignRulesText(coupon, "name");
}

// A null or missing redeemed_count counts as 0, so a maximum of 3 leaves 3. The result is not
// clamped: 2 allowed and 3 redeemed gives -1.
std::optional<int> couponRemaining(const Json& coupon) {
  if (!campaignRulesHas(coupon, "max_redemptions")) return std::nullopt;
  return static_cast<int>(campaignRulesNumber(coupon, "max_redemptions")) -
         static_cast<int>(campaignRulesNumber(coupon, "redeemed_count"));
}

std::optional<QDateTime> parseCampaignTime(const QString& text) {
  // Accepts a date alone or with hours and minutes; seconds, fraction and zone are optional after
  // that. It checks digit counts only, so month 13 matches here and is turned down by the isValid
  // test below.
  static const QRegularExpression pattern(QStringLiteral(
      R"(^\s*(\d{4})-(\d{2})-(\d{2})(?:[T ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d+))?)?\s*(Z|[+-]\d{2}(?::?\d{2})?)?)?\s*$)"));
  const QRegularExpressionMatch m = pattern.match(text);
  if (!m.hasMatch()) return std::nullopt;
  const QDate date(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt());
  // Brings the fraction to exactly three digits of milliseconds: "123456" becomes 123 and "5"
  // becomes 500. Without the padding, .5 would read as 5 ms.
  const QString fraction = m.captured(7).left(3).leftJustified(3, QLatin1Char('0'));
  const QTime time(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt(),
                   m.captured(7).isEmpty() ? 0 : fraction.toInt());
  if (!date.isValid() || !time.isValid()) return std::nullopt;
  const QString zone = m.captured(8);
  // Without a zone the digits are kept as local time. Parts missing from a plain date were read as
  // 0, which makes it midnight.
  if (zone.isEmpty()) return QDateTime(date, time);
  int offset = 0;
  if (zone != QLatin1String("Z")) {
    // Dropping the colon lets "-05:00" and "-0500" share one path; "+05" has no minute digits and
    // reads them as 0.
    const QString digits = QString(zone.mid(1)).remove(QLatin1Char(':'));
    offset = (digits.left(2).toInt() * 3600 + digits.mid(2, 2).toInt() * 60) * (zone[0] == QLatin1Char('-') ? -1 : 1);
  }
  // UTC is the written time minus its offset: 23:30 at -05:00 has offset -18000, so 18000 seconds
  // are added and it becomes 04:30 the next day.
  return QDateTime(date, time, Qt::UTC).addSecs(-offset);
}

QString couponSubtitle(const Json& coupon) {
  QString out = _couponTypeLabel(coupon);
  if (std::optional<int> remaining = couponRemaining(coupon))
    out += QStringLiteral("  ·  %1 remaining").arg(*remaining);
  if (std::optional<QDateTime> expires = parseCampaignTime(campaignRulesText(coupon, "expires_at"))) {
    const QDate d = expires->date();
    out += QStringLiteral("  ·  Expires %1/%2/%3").arg(d.month()).arg(d.day()).arg(d.year());
  }
  return out;
}

// The three lists are filled in step, so one position means the same recipient in each; a missing
// name is sent as "" to keep them aligned. Contacts in "to" are trimmed, while "phones" carries
// the stored text.
Json campaignRequest(_Channel channel, const CampaignDraft& draft, const std::vector<Json>& recipients) {
  Json to = Json::array(), names = Json::array(), phones = Json::array();
  for (const Json& r : recipients) {
    to.push_back(campaignContact(r, channel).toStdString());
    names.push_back(campaignRulesText(r, "name").toStdString());
    phones.push_back(campaignRulesText(r, "phone").toStdString());
  }
  const std::string storeName = draft.storeName.toStdString();
  Json body = Json::object();
  if (channel == _Channel::email) {
    body["type"] = "marketing";
    body["store_id"] = draft.storeId.toStdString();
    body["to"] = to;
    body["names"] = names;
    body["phones"] = phones;
    body["store_name"] = storeName;
    body["subject"] = draft.subject.trimmed().toStdString();
    body["html"] = draft.message.trimmed().toStdString();
  } else {
    body["store_id"] = draft.storeId.toStdString();
    body["to"] = to;
    body["names"] = names;
    body["store_name"] = storeName;
    body["body"] = draft.message.trimmed().toStdString();
  }
  if (draft.coupon) {
    const auto id = draft.coupon->find("id");
    // A coupon without an id still sends the key, as null. The organisation goes along only when
    // there is a coupon.
    body["coupon_id"] = id != draft.coupon->end() ? *id : Json(nullptr);
    body["org_id"] = draft.orgId.toStdString();
  }
  return body;
}

QString galleryImageTags(const QStringList& urls) {
  QStringList tags;
  for (const QString& url : urls) tags << QStringLiteral("<img src=\"%1\" style=\"max-width:100%;\" />").arg(url);
  return tags.join(QLatin1Char('\n'));
}

CampaignOutcome campaignOutcome(const Json& data) {
  Json answer = data;
  // Parsing with exceptions off yields a discarded value for bad text such as "ok"; that is no
  // object and falls into the next test.
  if (answer.is_string()) answer = Json::parse(answer.get<std::string>(), nullptr, false);
  if (!answer.is_object()) return {QStringLiteral("Unexpected response"), false};
  auto success = answer.find("success");
  // Only an explicit false is a refusal. An answer without "success" is judged by its counts.
  if (success != answer.end() && *success == false) {
    const QString error = campaignRulesText(answer, "error");
    return {QStringLiteral("Error: ") + (campaignRulesHas(answer, "error") ? error : QStringLiteral("Unknown error")),
            false};
  }
  const long long sent = static_cast<long long>(campaignRulesNumber(answer, "sent"));
  const long long failed = static_cast<long long>(campaignRulesNumber(answer, "failed"));
  return {QStringLiteral("Campaign sent: %1 delivered, %2 failed").arg(sent).arg(failed), sent > 0};
}

std::vector<_Campaign> _groupIntoCampaigns(const Json& rows, const QDateTime& now) {
  std::vector<_Campaign> out;
  if (!rows.is_array()) return out;
  std::map<QString, size_t> byKey;
  for (const Json& row : rows) {
    const QString key = campaignRulesHas(row, "wallet_tx_id") ? campaignRulesText(row, "wallet_tx_id")
                                                              : campaignRulesText(row, "id");
    // Stores the index the new campaign is about to get; for a known key emplace changes nothing
    // and returns the old index. Indexes stay good when the vector grows, where pointers would
    // not.
    auto [it, first] = byKey.emplace(key, out.size());
    // The first row of a group alone sets time, channel, subject and coupon; later rows add to the
    // counts.
    if (first) {
      _Campaign c;
      c.createdAt = parseCampaignTime(campaignRulesText(row, "created_at")).value_or(now);
      c.channel = campaignRulesHas(row, "channel") ? campaignRulesText(row, "channel") : QStringLiteral("email");
      c.subject = campaignRulesText(row, "subject");
      const Json metadata = row.is_object() ? row.value("metadata", Json()) : Json();
      if (metadata.is_object() && campaignRulesHas(metadata, "coupon_id"))
        c.couponId = campaignRulesText(metadata, "coupon_id");
      out.push_back(std::move(c));
    }
    _Campaign& c = out[it->second];
    ++c.recipients;
    // Other statuses, such as "queued", count as recipients but as neither sent nor failed, so
    // those two need not add up to the total.
    const QString status = campaignRulesText(row, "status");
    if (status == QLatin1String("sent")) ++c.sent;
    if (status == QLatin1String("failed")) ++c.failed;
    c.points += static_cast<long long>(campaignRulesNumber(row, "points_used"));
  }
  // Has to follow the loop, since sorting invalidates the stored indexes. Campaigns with equal
  // times keep their log order.
  std::stable_sort(out.begin(), out.end(),
                   [](const _Campaign& a, const _Campaign& b) { return a.createdAt > b.createdAt; });
  return out;
}

QString campaignTitle(const _Campaign& campaign) {
  // Sixty characters as read, not UTF-16 units: an emoji counts once and is never cut in half.
  const QString& subject = campaign.subject;
  qsizetype end = 0;
  // A surrogate pair advances two units but counts as one character; a lone surrogate advances
  // one. With 59 letters and an emoji, `end` reaches 61, the full size, and the subject stays
  // whole.
  for (int shown = 0; shown < 60 && end < subject.size(); ++shown)
    end += subject.at(end).isHighSurrogate() && end + 1 < subject.size() && subject.at(end + 1).isLowSurrogate() ? 2
                                                                                                                 : 1;
  if (end >= subject.size()) return subject;
  return subject.left(end) + QStringLiteral("...");
}

QString campaignSubtitle(const _Campaign& campaign) {
  // Reads the date and time as held, so a timestamp that came with an offset is shown in UTC.
  const QDate d = campaign.createdAt.date();
  const QTime t = campaign.createdAt.time();
  QString out = QStringLiteral("%1-%2-%3 %4:%5")
                    .arg(d.year(), 4, 10, QLatin1Char('0'))
                    .arg(d.month(), 2, 10, QLatin1Char('0'))
                    .arg(d.day(), 2, 10, QLatin1Char('0'))
                    .arg(t.hour(), 2, 10, QLatin1Char('0'))
                    .arg(t.minute(), 2, 10, QLatin1Char('0'));
  out += QStringLiteral("  ·  %1 recipients  ·  %2 pts").arg(campaign.recipients).arg(campaign.points);
  if (campaign.couponId) out += QStringLiteral("  ·  🎫 Coupon");
  return out;
}

}  // namespace kestrio::marketing
