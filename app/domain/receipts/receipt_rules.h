#pragma once
// The rules every customer receipt shares, printed or PDF, at the station or the backend:
// how a receipt configuration is read, the order title, paid and void words, the server
// and customer shown, and the item-line rules (void marks, extra dollars, discounts,
// counts, money values).
#include <QString>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio::l10n {
class AppLocalizations;
}

namespace kestrio::receipt_rules {

// A value in its text form: texts as they are, numbers as digits, none as "".
QString textOf(const Json& value);

// A stored text as a receipt shows it: a line feed stays a line break, every other control
// character is dropped (a note typed on two lines prints on two lines, and no byte of it
// reaches a printer as a command).
QString shownText(const QString& text);
// The guest's note under the customer (`data.customer.cust_msg`), as shown.
QString customerNote(const Json& ticket);
// A guest's first note is both the customer's note and a NOTE line; the line is left out
// where the note is already printed under the customer. A voided line still shows.
bool repeatsCustomerNote(const Json& line, const QString& customerNote);

// Configuration readers: a value in the `printer` entry wins over the top level.
QString cfgStr(const Json& config, const std::string& key, const QString& fallback = {});
bool cfgBool(const Json& config, const std::string& key, bool fallback);

// A number, or a text that parses as a finite one.
std::optional<double> numOrNull(const Json& value);
double moneyNum(const Json& value);

QString titleCase(const QString& text);
// The order kind's label in the catalogue's language; an unknown kind in title case.
QString serviceLabelForLocale(const QString& kind, const l10n::AppLocalizations& l10n);
QString paidLabelForLocale(bool unpaid, const l10n::AppLocalizations& l10n);
QString statusLabel(const QString& status);
// "** VOID **", the paid or unpaid word in the configured languages, or the status word.
QString statusLabelFromFacts(const Json& ticket, const Json& config, const QString& status);
// The second language's code, "zh" unless configured.
QString lan2Code(const Json& config);

// `clean` makes a stored text printable for the receipt at hand.
QString serverName(const Json& ticket, const Json& orderData, QString (*clean)(const QString&));
struct CustomerInfo {
  QString phone;
  QString name;
};
CustomerInfo customerInfo(const Json& ticket, QString (*clean)(const QString&));

bool isDeleteOrVoid(const QString& status);
int itemCount(const Json& details);
QString extraDollar(const Json& entry);
QString itemDiscountLabel(const Json& detail);
double modUnitPrice(const Json& mod);

}  // namespace kestrio::receipt_rules
