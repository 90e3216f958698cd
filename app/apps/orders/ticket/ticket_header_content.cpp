/*
 * Turns a ticket's JSON into the five header texts, without touching any widget.
 * buildTicketHeader() reads each field leniently: missing or unusable values lead to a fallback
 * text or an empty one, and a result is missing only if the ticket is null or no object. The
 * helpers settle the choices among several sources, such as which server text or which form of the
 * table name to show.
 */
#include "app/apps/orders/ticket/ticket_header_content.h"

#include <QString>

#include "app/apps/orders/ticket/ticket_time.h"
#include "app/domain/orders/order_kinds.h"
#include "app/domain/orders/ticket_json_read.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

using ticket_read::at;
using ticket_read::textOf;

// The first value that has a non-empty text form.
std::string firstText(std::initializer_list<const Json*> values) {
  for (const Json* v : values) {
    std::string t = textOf(*v);
    if (!t.empty()) return t;
  }
  return {};
}

// "Table <name>" in the catalogue's words, or the name alone when it says so already.
std::string tableTitle(const std::string& name, const l10n::AppLocalizations& l10n) {
  // The label made with an empty name leaves just the catalogue's word. With "Table" as that word,
  // "12" becomes "Table 12", while "Table 12" already starts with it and stays as it is.
  const QString said = QString::fromStdString(name).trimmed();
  const QString word = l10n.table_name_label(QString()).trimmed();
  if (tableLabel(said) == said || (!word.isEmpty() && said.startsWith(word))) return said.toStdString();
  return l10n.table_name_label(QString::fromStdString(name)).toStdString();
}

}  // namespace

std::string _formatTime(const std::string& text, const l10n::AppLocalizations& texts) {
  if (text.empty()) return {};
  auto time = parseTicketDateTime(text);
  return time ? clockIn(*time, texts).toStdString() : text;
}

std::optional<TicketHeaderContent> buildTicketHeader(const Json* snapshot, const l10n::AppLocalizations& l10n) {
  if (!snapshot || !snapshot->is_object()) return std::nullopt;
  const Json& t = *snapshot;
  const Json& order = at(at(t, "data"), "order");
  const Json& facts = at(t, "facts");
  TicketHeaderContent out;

  // Missing, zero and negative numbers all mean not numbered yet, and such a ticket gets no split
  // suffix either.
  const std::int64_t seq = safeInt(at(t, "daily_seq"), 0);
  if (seq >= 1) {
    out.title = "# " + std::to_string(seq);
    const Json& splitIndex = at(t, "split_index");
    const Json& splitCount = at(t, "num_of_split");
    // The stored index counts from 0: split_index 1 with num_of_split 3 reads " [2/3]". A count of
    // 0 means the order is not split.
    if (!splitIndex.is_null() && !splitCount.is_null() && safeInt(splitCount, 0) > 0)
      out.title +=
          " [" + std::to_string(safeInt(splitIndex, 0) + 1) + "/" + std::to_string(safeInt(splitCount, 0)) + "]";
  } else {
    out.title = l10n.text(QStringLiteral("ticket_new")).toStdString();
  }

  const Json& details = at(at(t, "data"), "details");
  const std::size_t count = details.is_array() ? details.size() : 0;
  out.lineCount = l10n.count(QStringLiteral("items_count"), static_cast<int>(count)).toStdString();

  // The order's service_type outranks the ticket's own kind.
  const std::string kindText = firstText({&at(order, "service_type"), &at(t, "kind")});
  const auto kind = getOrderKind(kindText);
  const std::string kindLabel = kind ? tileLabel(l10n, QString::fromStdString(kind->key)).toStdString() : kindText;

  const Json& khNumber = at(t, "kh_number");
  const Json& khProvider = at(t, "kh_provider");
  // Both fields must be non-empty strings. When they are, the provider replaces even the table of
  // a dine-in order.
  const bool fromPlatform = khNumber.is_string() && !khNumber.get<std::string>().empty() && khProvider.is_string() &&
                            !khProvider.get<std::string>().empty();
  if (fromPlatform) {
    out.middle = khProvider.get<std::string>();
  } else if (QString::fromStdString(kindText).toLower() == QLatin1String("dinein")) {
    const std::string table = textOf(at(facts, "table_name"));
    out.middle = table.empty() ? l10n.text(QStringLiteral("no_table")).toStdString() : tableTitle(table, l10n);
    const Json& top = at(t, "guest_count");
    // The order block is asked only when the ticket has no guest_count. A count stored as text,
    // such as "2", blocks that fallback and then reads as 0, so no bracket is added.
    const Json& guestsValue = top.is_null() ? at(order, "guest_count") : top;
    const std::int64_t guests = guestsValue.is_number() ? safeInt(guestsValue, 0) : 0;
    if (guests > 0) out.middle += " [" + std::to_string(guests) + "]";
  } else {
    out.middle = kindLabel;
  }

  out.time = _formatTime(textOf(at(t, "created_at")), l10n);
  out.server = firstText({&at(facts, "server_name"), &at(t, "server_id"), &at(order, "server_id")});
  return out;
}

}  // namespace kestrio
