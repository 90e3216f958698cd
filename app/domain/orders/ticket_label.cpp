/*
 * Builds the one-line text of a ticket line by appending parts in a fixed order: note marker,
 * codes, name, modifiers, to-go mark. ticketItemLabelForContext turns the optional locale into a
 * language choice and hands over to _ticketItemLabel. textAt reads each text part and returns ""
 * for a missing one, so the part is left out.
 */
#include "app/domain/orders/ticket_label.h"

#include <QString>

#include "app/l10n/app_localizations.h"

namespace kestrio {
namespace {

// A value that is not a text comes back in its JSON form, so a numeric code 12 reads as "12".
std::string textAt(const Json& line, const char* key) {
  if (!line.is_object()) return {};
  auto it = line.find(key);
  if (it == line.end() || it->is_null()) return {};
  return it->is_string() ? it->get<std::string>() : it->dump();
}

}  // namespace

std::string _ticketItemLabel(const Json& line, const std::optional<std::string>& modLabel, bool showCodes,
                             bool useLan2, const std::string& language) {
  std::string out;
  if (QString::fromStdString(textAt(line, "kind")).toUpper() == QLatin1String("NOTE")) out += "[Note] ";
  if (showCodes) {
    const std::string cat = textAt(line, "cat_code");
    const bool hasItemCode = line.is_object() && line.contains("item_code");
    // "code" is read only when the "item_code" key is absent. An item_code that is present but
    // null or empty gives no item part.
    const std::string item = hasItemCode ? textAt(line, "item_code") : textAt(line, "code");
    if (!cat.empty() || !item.empty()) {
      out += cat;
      if (!cat.empty() && !item.empty()) out += ".";
      out += item;
      out += " ";
    }
  }
  const std::string lan2 = textAt(line, "lan2");
  out += useLan2 && !lan2.empty() ? lan2 : textAt(line, "name");
  // A given label wins even when empty, so passing "" hides the line's own "mod_label".
  const std::string mods = modLabel ? *modLabel : textAt(line, "mod_label");
  if (!mods.empty()) out += " " + mods;
  // The store's own word for to-go beside the second-language name.
  if (line.is_object() && line.value("togo", Json(false)) == Json(true))
    out += useLan2 ? " " + l10n::localizationsForCode(QString::fromStdString(language)).text(QStringLiteral("item_togo")).toStdString()
                   : std::string(" [Togo]");
  return out;
}

std::string ticketItemLabelForContext(const Json& line, bool showCodes, const std::optional<std::string>& locale,
                                      const std::optional<std::string>& modLabel) {
  const bool useLan2 = locale && *locale != "en";
  return _ticketItemLabel(line, modLabel, showCodes, useLan2, locale.value_or("en"));
}

}  // namespace kestrio
