#include "app/poslink2/field_tables/transaction_data.h"

#include <stdexcept>

#include "app/poslink2/field_tables/request_queries.h"
#include "app/utils/log.h"
#include "poslink/transaction_field_tables.h"

namespace kestrio::poslink {

using POSLinkTransaction::TransactionDoCreditResponse;

std::span<const codec::EnumerationInfo> commandEnumerations() { return generated::commandEnumerations(); }

const codec::EnumerationInfo& enumerationNamed(std::string_view name) {
  for (const codec::EnumerationInfo& e : commandEnumerations()) {
    if (name == e.name) return e;
  }
  if (const codec::EnumerationInfo* e = POSLinkTransaction::findEnumeration(name)) return *e;
  throw std::logic_error("no enumeration " + std::string(name));
}

namespace {

FieldList optionsOf(const codec::EnumerationInfo& enumeration, const std::string& menuID) {
  FieldList options;
  options.reserve(enumeration.count);
  for (std::size_t i = 0; i < enumeration.count; ++i) {
    auto option = std::make_shared<Entry>();
    option->set("data", EnumValue{&enumeration, static_cast<std::int32_t>(i)});
    option->set("kID", menuID + "_" + enumeration.values[i]);
    options.emplace_back(std::move(option));
  }
  return options;
}

FieldList templateOf(const TableSpec& spec, int first, int count, const std::string& listID) {
  FieldList cells;
  for (int i = first; i < first + count; ++i) {
    const TemplateCellSpec& c = spec.cells[static_cast<std::size_t>(i)];
    const std::string kID = listID + "_" + c.name;
    auto cell = std::make_shared<Entry>();
    switch (c.kind) {
      case SpecKind::Menu: {
        const auto& enumeration = enumerationNamed(c.enumeration);
        cell->set("type", DataItemType::Menu);
        cell->set("kID", kID);
        cell->set("name", c.name);
        cell->set("kShow", true);
        cell->set("level", 1);
        cell->set("kValue", EnumValue{&enumeration, 0});
        cell->set("data", optionsOf(enumeration, kID));
        break;
      }
      case SpecKind::ModelList:
        cell->set("kID", kID);
        cell->set("type", DataItemType::ModelList);
        cell->set("kClass", c.itemClass);
        cell->set("kShow", true);
        cell->set("name", c.name);
        cell->set("kValue", templateOf(spec, c.first, c.count, kID));
        break;
      default:
        cell->set("type", DataItemType::CellInput);
        cell->set("kID", kID);
        cell->set("name", c.name);
        break;
    }
    cells.emplace_back(std::move(cell));
  }
  return cells;
}

EntryPtr entryOf(const TableSpec& spec, const EntrySpec& e) {
  auto entry = std::make_shared<Entry>();
  const bool command = e.kind == SpecKind::CommandMenu;
  const std::string kID = command ? std::string(e.path) : spec.prefix + std::string(e.path);
  const auto base = [&](DataItemType type, bool shown) {
    entry->set("type", type);
    entry->set("kID", kID);
    entry->set("name", e.name);
    entry->set("level", static_cast<int>(e.level));
    entry->set("kEnable", spec.request);
    entry->set("kShow", shown);
  };
  switch (e.kind) {
    case SpecKind::CommandMenu:
    case SpecKind::Menu: {
      const auto& enumeration = enumerationNamed(e.enumeration);
      base(DataItemType::Menu, true);
      entry->set("kValue", EnumValue{&enumeration, e.defaultIndex});
      entry->set("kMenuID", kID + "_menubtn");
      entry->set("data", optionsOf(enumeration, kID));
      break;
    }
    case SpecKind::Cell:
      base(DataItemType::CellInput, true);
      if (spec.request) {
        entry->set("kValue", e.defaultText ? e.defaultText : "");
        entry->set("kTextAttribute", static_cast<int>(e.textAttribute));
        entry->set("kUnit", "");
      } else {
        entry->set("kValue", " ");
      }
      break;
    case SpecKind::Group:
      base(DataItemType::Group, true);
      entry->set("kValue", "");
      entry->set("kGroupArrowOpen", true);
      break;
    case SpecKind::BitmapGroup:
      base(DataItemType::Group, true);
      entry->set("kValue", "");
      entry->set("kGroupArrowOpen", e.switchedOn);
      entry->set("kBitmapEnable", e.switchedOn);
      break;
    case SpecKind::Flag:
      base(DataItemType::Boolen, e.switchedOn);
      entry->set("kValue", e.switchedOn);
      break;
    case SpecKind::ModelList:
      base(DataItemType::ModelList, true);
      entry->set("kValue", templateOf(spec, e.first, e.count, kID));
      entry->set("kClass", e.itemClass);
      break;
    case SpecKind::StringList:
      base(DataItemType::StringList, true);
      entry->set("kValue", " ");
      break;
  }
  return entry;
}

// The second part of a command's text form, or nullopt without a ".".
std::optional<std::string_view> commandName(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(dot + 1);
  return rest.substr(0, rest.find('.'));
}

template <typename Build>
std::optional<Table> dispatch(std::string_view text, Build doCredit) {
  const auto name = commandName(text);
  if (!name) return std::nullopt;
  if (*name == "DoCreditRequest") return doCredit();
  const codec::EnumerationInfo& commands = enumerationNamed("TransactionCommand");
  for (std::size_t i = 0; i < commands.count; ++i) {
    if (*name == commands.values[i]) {
      throw std::logic_error("The " + std::string(*name) + " tables are not available yet.");
    }
  }
  return Table{};
}

}  // namespace

Table buildTable(const TableSpec& spec) {
  Table table;
  table.reserve(spec.entries.size());
  for (const EntrySpec& e : spec.entries) table.push_back(entryOf(spec, e));
  return table;
}

Table TransactionReqData::doCreditData() { return buildTable(generated::doCreditRequestSpec()); }

std::optional<Table> TransactionReqData::queryDataByString(std::string_view text) {
  return dispatch(text, &TransactionReqData::doCreditData);
}

POSLinkTransaction::TransactionDoCreditRequest TransactionReqData::formDoCreditRequest(const Table& table) {
  return generated::formDoCreditRequest(table);
}

Table TransactionRspData::doCreditData() { return buildTable(generated::doCreditResponseSpec()); }

std::optional<Table> TransactionRspData::queryDataByString(std::string_view text) {
  return dispatch(text, &TransactionRspData::doCreditData);
}

ReplyValue TransactionRspData::_parseTransactionDoCreditResponse(std::string_view kID,
                                                                 const TransactionDoCreditResponse& response) {
  return generated::parseDoCreditResponse(kID, response);
}

std::function<void(Entry&)> TransactionRspData::parseRspTransactionDoCreditResponse(
    TransactionDoCreditResponse response) {
  return [response = std::move(response)](Entry& entry) {
    const DataItemType* type = entry.type();
    if (type == nullptr) return;
    const std::string kID = entry.kID();
    switch (*type) {
      case DataItemType::CellInput:
      case DataItemType::Menu:
        entry.set("kValue", _parseTransactionDoCreditResponse(kID, response).value);
        break;
      case DataItemType::Group:
        if (!entry["kBitmapEnable"].isNull()) {
          entry.set("kBitmapEnable", true);
          entry.set("kGroupArrowOpen", true);
        }
        break;
      case DataItemType::ModelList: {
        const ReplyValue v = _parseTransactionDoCreditResponse(kID, response);
        entry.set("data", ResponseListModelQuery::query(kID, v.records.value_or(std::vector<codec::RecordPtr>{})));
        break;
      }
      case DataItemType::StringList: {
        const ReplyValue v = _parseTransactionDoCreditResponse(kID, response);
        const auto* texts = v.value.get<FieldList>();
        entry.set("data", texts ? *texts : FieldList{});
        break;
      }
      case DataItemType::Boolen:
        entry.set("kValue", _parseTransactionDoCreditResponse(kID, response).value);
        entry.set("kShow", true);
        break;
      case DataItemType::ExpandButton:
        break;
    }
  };
}

std::optional<std::string> fillResponseTable(Table& table, const std::function<void(Entry&)>& fill) {
  try {
    const std::size_t size = table.size();
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table[i]) fill(*table[i]);
      if (table.size() != size) throw std::logic_error("the table changed while it was filled");
    }
    return std::nullopt;
  } catch (const std::exception& e) {
    loge(QStringLiteral("FieldTables"), QStringLiteral("The response table could not be filled"),
         QString::fromStdString(e.what()));
    return std::string(e.what());
  }
}

}  // namespace kestrio::poslink
