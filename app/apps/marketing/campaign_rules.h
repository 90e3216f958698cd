#pragma once
// What the marketing screens decide without drawing: who a campaign goes to, the texts
// of coupons and campaigns, the request of a channel, the reading of the answer and the
// grouping of the message log into campaigns.
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

#include "kestrio/json.h"

namespace kestrio::marketing {

enum class _Channel { email, sms };

// The customer's e-mail (email) or phone (sms) trimmed; empty when missing.
QString campaignContact(const Json& customer, _Channel channel);
// The customers, in the order read, with a contact for the channel.
std::vector<Json> _eligibleRecipients(const std::vector<Json>& customers, _Channel channel);
// Everyone eligible for an empty selection; else the selected positions in ticking
// order, positions beyond the list left out.
std::vector<Json> _selectedRecipients(const std::vector<Json>& eligible, const std::vector<int>& selection);
// "<n> customers (all)" or "<k> / <n> selected".
QString recipientsSummary(int selected, int eligible);

// "$5.00 Off", "15% Off", "Free Item", or the type itself.
QString _couponTypeLabel(const Json& coupon);
// "<code> — <name>".
QString couponTitle(const Json& coupon);
// max_redemptions − redeemed_count; none for an unlimited coupon.
std::optional<int> couponRemaining(const Json& coupon);
// The type label, "  ·  <r> remaining" and "  ·  Expires <m>/<d>/<yyyy>" when known.
QString couponSubtitle(const Json& coupon);

// A timestamp text as the backend writes it: a time with an offset becomes UTC, one
// without stays as written; none when it is no date.
std::optional<QDateTime> parseCampaignTime(const QString& text);

struct CampaignDraft {
  QString storeId;
  QString storeName;
  QString orgId;
  QString subject;
  QString message;
  std::optional<Json> coupon;
};
// The request of "send-email" or "send-sms", keys in the functions' order.
Json campaignRequest(_Channel channel, const CampaignDraft& draft, const std::vector<Json>& recipients);
// One picture tag per address, joined by line breaks.
QString galleryImageTags(const QStringList& urls);

// What the composer shows for an answer, and whether the campaign went out.
struct CampaignOutcome {
  QString snack;
  bool clear = false;
};
CampaignOutcome campaignOutcome(const Json& data);

struct _Campaign {
  QDateTime createdAt;
  QString channel;
  QString subject;
  int recipients = 0;
  int sent = 0;
  int failed = 0;
  long long points = 0;
  std::optional<QString> couponId;
};
// The log rows (newest first) grouped by wallet_tx_id, else id; newest campaign first.
// `now` stands for a created_at that does not parse.
std::vector<_Campaign> _groupIntoCampaigns(const Json& rows, const QDateTime& now);
// The subject cut to 60 characters and "..." when longer.
QString campaignTitle(const _Campaign& campaign);
// "<YYYY>-<MM>-<DD> <HH>:<mm>  ·  <n> recipients  ·  <p> pts" and the coupon mark.
QString campaignSubtitle(const _Campaign& campaign);

}  // namespace kestrio::marketing
