/*
 * Looks up enumerations in the built-in table registry and runs a fill over a response table,
 * turning a std::exception into returned text.
 */
#include "app/poslink2/field_tables/transaction_data.h"

#include <stdexcept>

#include "app/poslink2/field_tables/table_registry.h"
#include "app/utils/log.h"

namespace kestrio::poslink {

std::span<const codec::EnumerationInfo> commandEnumerations() { return builtInTables().commandEnumerations; }

const codec::EnumerationInfo& enumerationNamed(std::string_view name) {
  if (const codec::EnumerationInfo* e = builtInTables().findEnumeration(name)) return *e;
  // The registry's null for an unknown name becomes an exception here, so the returned reference
  // is never made from null.
  throw std::logic_error("no enumeration " + std::string(name));
}

std::optional<std::string> fillResponseTable(Table& table, const std::function<void(Entry&)>& fill) {
  try {
    fillTable(table, fill, "response table");
    return std::nullopt;
  } catch (const std::exception& e) {
    loge(QStringLiteral("FieldTables"), QStringLiteral("The response table could not be filled"),
         QString::fromStdString(e.what()));
    return std::string(e.what());
  }
}

}  // namespace kestrio::poslink
