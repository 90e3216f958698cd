#pragma once
// The messaging page's rules apart from its widgets: the e-mail prices it lists, the
// template groups and previews, the test sends' requests and answers, and log times.
#include <QString>
#include <string>
#include <utility>
#include <vector>

#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

namespace kestrio::messaging {

// The price rows whose category is "EMAIL", in list order (null: none).
std::vector<Json> emailPrices(const Json& rows);
// A price line's title: its label, else its id, else empty; and its badge "<cost> pts".
QString priceTitle(const Json& price);
QString priceBadge(const Json& price, const l10n::AppLocalizations& texts);

// The (id, template) pairs of one channel ("email" or "sms"), in the document's order;
// a template without a known channel is in neither.
std::vector<std::pair<std::string, Json>> templatesOf(const std::vector<std::pair<std::string, Json>>& all,
                                                      const std::string& channel);
// The body without its tags, white space folded to single spaces, trimmed.
QString templatePreview(const QString& body);
// Whether the switch of a template shows on: only a stored true, as the sender reads it.
bool templateActive(const Json& templ);
// The template as the editor saves it: subject for e-mail (null for any other channel),
// body as typed; every other key kept.
Json editedTemplate(Json templ, const QString& subject, const QString& body);

// The test e-mail's and SMS's requests.
Json testEmailRequest(const std::string& storeId, const std::string& operation, const QString& recipient, qint64 nowMs);
Json testSmsRequest(const std::string& storeId, const std::string& operation, const QString& phone);
// The snack of a test's reply data: `sent` when it says success, else "Failed: <error>"
// in the language of `texts`.
QString testReplyText(const Json& reply, const QString& sent,
                      const l10n::AppLocalizations& texts = l10n::AppLocalizations());

// "yyyy-MM-dd HH:mm" of a stored time in UTC; empty when absent or no time.
QString logTime(const Json& createdAt);

}  // namespace kestrio::messaging
