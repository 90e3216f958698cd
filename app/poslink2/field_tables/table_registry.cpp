#include "app/poslink2/field_tables/table_registry.h"

#include <QFile>
#include <map>
#include <set>
#include <stdexcept>
#include <unordered_map>

#include "app/poslink2/field_tables/form_fields.h"
#include "app/poslink2/field_tables/message_access.h"
#include "app/poslink2/field_tables/request_queries.h"
#include "kestrio/json.h"

namespace kestrio::poslink {

namespace generated {
const TableSource& builtInSource();
}

namespace {

// One table of a source, loaded from its prototype.
struct LoadedTable {
  std::string cls, prefix;
  bool request = false;
  const MessageClass* message = nullptr;
  std::set<std::string> switchable;  // records the builder leaves out while switched off
  std::set<std::string> rowLists;    // text lists the table shows as rows
  Table prototype;
  // The table's own kIDs that name a field, with the fields on the way.
  std::unordered_map<std::string, std::vector<const MessageField*>> paths;
};

struct LoadedSource {
  std::map<std::string, LoadedTable, std::less<>> tables;
  std::unordered_map<std::string, const MessageClass*> responseLists;
};

const DataItemType& dataItemTypeNamed(const std::string& name) {
  static const DataItemType kTypes[] = {DataItemType::CellInput,  DataItemType::Group,  DataItemType::Menu,
                                        DataItemType::ModelList,  DataItemType::StringList, DataItemType::Boolen,
                                        DataItemType::ExpandButton};
  for (const DataItemType& t : kTypes) {
    if (name == dataItemTypeName(t)) return t;
  }
  throw std::logic_error("no entry kind " + name);
}

class PrototypeReader {
 public:
  explicit PrototypeReader(const TableSource& source) : source_(source) {}

  EntryPtr entry(const Json& object) const {
    auto e = std::make_shared<Entry>();
    const std::string kID = object.contains("kID") ? object.at("kID").get<std::string>() : std::string();
    for (const auto& [key, v] : object.items()) {
      if (key == "type") e->set(key, dataItemTypeNamed(v.get<std::string>()));
      else e->set(key, value(v, kID));
    }
    return e;
  }

 private:
  const codec::EnumerationInfo& enumeration(const std::string& name) const {
    const codec::EnumerationInfo* e = source_.findEnumeration(name);
    if (e == nullptr) throw std::logic_error("no enumeration " + name);
    return *e;
  }

  FieldValue value(const Json& v, const std::string& ownerID) const {
    if (v.is_null()) return {};
    if (v.is_boolean()) return v.get<bool>();
    if (v.is_number_integer()) return v.get<std::int64_t>();
    if (v.is_string()) return v.get<std::string>();
    if (v.is_array()) {
      FieldList list;
      list.reserve(v.size());
      for (const Json& item : v) list.push_back(value(item, ownerID));
      return list;
    }
    if (v.contains("$e")) {
      const Json& e = v.at("$e");
      return EnumValue{&enumeration(e.at(0).get<std::string>()), e.at(1).get<std::int32_t>()};
    }
    if (v.contains("$o")) {
      const Json& o = v.at("$o");
      const codec::EnumerationInfo& en = enumeration(o.at(0).get<std::string>());
      std::vector<std::int32_t> indices;
      if (o.size() > 1) {
        indices = o.at(1).get<std::vector<std::int32_t>>();
      } else {
        for (std::size_t i = 0; i < en.count; ++i) indices.push_back(static_cast<std::int32_t>(i));
      }
      FieldList options;
      options.reserve(indices.size());
      for (std::int32_t i : indices) {
        auto option = std::make_shared<Entry>();
        option->set("data", EnumValue{&en, i});
        option->set("kID", ownerID + "_" + en.values[i]);
        options.emplace_back(std::move(option));
      }
      return options;
    }
    return FieldValue(entry(v));
  }

  const TableSource& source_;
};

// The fields a path walks, or empty when the class lacks one of them.
std::vector<const MessageField*> resolve(const MessageClass& cls, std::string_view path) {
  std::vector<const MessageField*> out;
  const MessageClass* at = &cls;
  for (const std::string& part : pathSegments(path)) {
    if (at == nullptr) return {};
    const MessageField* f = at->field(part);
    if (f == nullptr) return {};
    out.push_back(f);
    at = f->access == FieldAccess::Record ? &f->target() : nullptr;
  }
  return out;
}

void collectLists(const MessageClass& cls, const std::string& kID, bool inRecord,
                  std::unordered_map<std::string, const MessageClass*>& out) {
  for (const MessageField& f : cls.fields) {
    const std::string id = kID + (inRecord ? "_" : "") + f.name;
    if (f.access == FieldAccess::Record) collectLists(f.target(), id, true, out);
    if (f.access == FieldAccess::Records) {
      out.emplace(id, &f.target());
      collectLists(f.target(), id, true, out);
    }
  }
}

const LoadedSource& loaded(const TableSource& source) {
  static std::map<const TableSource*, std::unique_ptr<LoadedSource>> cache;
  auto& slot = cache[&source];
  if (slot) return *slot;
  source.initResource();
  QFile file(QString::fromUtf8(source.resource));
  if (!file.open(QIODevice::ReadOnly)) throw std::logic_error(std::string("no field tables at ") + source.resource);
  const Json doc = Json::parse(file.readAll().toStdString());
  auto out = std::make_unique<LoadedSource>();
  const PrototypeReader reader(source);
  for (const auto& [name, t] : doc.at("tables").items()) {
    LoadedTable lt;
    lt.cls = t.at("class").get<std::string>();
    lt.prefix = t.at("prefix").get<std::string>();
    lt.request = t.at("request").get<bool>();
    lt.message = source.findClass(lt.cls);
    if (lt.message == nullptr) throw std::logic_error(name + ": no message class " + lt.cls);
    if (t.contains("switchable")) {
      for (const auto& p : t.at("switchable")) lt.switchable.insert(p.get<std::string>());
    }
    if (t.contains("rowLists")) {
      for (const auto& p : t.at("rowLists")) lt.rowLists.insert(p.get<std::string>());
    }
    for (const Json& e : t.at("entries")) {
      EntryPtr entry = reader.entry(e);
      const std::string kID = entry->kID();
      if (kID.rfind(lt.prefix, 0) == 0) {
        auto fields = resolve(*lt.message, std::string_view(kID).substr(lt.prefix.size()));
        if (!fields.empty()) lt.paths.emplace(kID, std::move(fields));
      }
      lt.prototype.push_back(std::move(entry));
    }
    // A request's record lists are the queries' own; a reply's come from its tables.
    if (!lt.request) collectLists(*lt.message, lt.prefix, false, out->responseLists);
    out->tables.emplace(name, std::move(lt));
  }
  slot = std::move(out);
  return *slot;
}

const LoadedTable& tableOf(const GroupTables& group, std::string_view name) {
  const LoadedSource& s = loaded(group.source());
  const auto it = s.tables.find(name);
  if (it == s.tables.end()) throw std::logic_error("no field table " + std::string(name));
  return it->second;
}

// The second part of a command's text form, or nullopt with fewer than two parts.
std::optional<std::string_view> commandName(std::string_view text) {
  const auto dot = text.find('.');
  if (dot == std::string_view::npos) return std::nullopt;
  const std::string_view rest = text.substr(dot + 1);
  return rest.substr(0, rest.find('.'));
}

const MessageClass& classNamed(const GroupTables& group, const char* name) {
  const MessageClass* cls = name ? group.source().findClass(name) : nullptr;
  if (cls == nullptr) throw std::logic_error(std::string("The ") + group.group + " messages are not available yet.");
  return *cls;
}

// A text list kept as rows: per row the value of its last cell, a text or the name of
// an enumeration value; nothing for a row without cells.
std::optional<std::vector<std::optional<std::string>>> rowTexts(const Table& table, const std::string& kID) {
  const std::optional<std::vector<Table>> rows = field::rows(table, kID);
  if (!rows) return std::nullopt;
  std::vector<std::optional<std::string>> texts;
  for (const Table& row : *rows) {
    if (row.empty()) {
      texts.emplace_back();
      continue;
    }
    const FieldValue& v = (*row.back())["kValue"];
    if (const auto* text = v.get<std::string>()) texts.emplace_back(*text);
    else if (const auto* e = v.get<EnumValue>()) texts.emplace_back(e->name());
    else if (v.isNull()) texts.emplace_back();
    else field::wrongKind(kID, "a text or a menu value", v);
  }
  return texts;
}

void fillRecord(codec::Record& record, const MessageClass& cls, const std::string& prefix, const std::string& at,
                const Table& table, const LoadedTable* own) {
  for (const MessageField& f : cls.fields) {
    const std::string path = at.empty() ? std::string(f.name) : at + "_" + f.name;
    const std::string kID = prefix + path;
    switch (f.access) {
      case FieldAccess::Text: {
        const auto v = field::asText(field::valueOf(table, kID), kID);
        f.write(record, {v ? FieldValue(*v) : FieldValue(), {}, {}});
        break;
      }
      case FieldAccess::Integer: {
        const FieldValue& v = field::valueOf(table, kID);
        if (!v.isNull() && !v.is<std::int64_t>()) field::wrongKind(kID, "a number", v);
        f.write(record, {v, {}, {}});
        break;
      }
      case FieldAccess::Flag: {
        const auto v = field::asFlag(field::valueOf(table, kID), kID);
        f.write(record, {v ? FieldValue(*v) : FieldValue(), {}, {}});
        break;
      }
      case FieldAccess::Enumeration: {
        const auto v = field::asEnumValue(field::valueOf(table, kID), kID, f.enumeration());
        f.write(record, {v ? FieldValue(*v) : FieldValue(), {}, {}});
        break;
      }
      case FieldAccess::Texts: {
        std::optional<std::vector<std::optional<std::string>>> texts;
        if (own != nullptr && own->rowLists.count(path) &&
            kID == RequestListEnumShowTextBoxHardKeyListQuery::kHardKeyListID) {
          const FieldValue v = RequestListModelQuery::query(kID, table).value;
          if (!v.isNull()) {
            const auto* list = v.get<FieldList>();
            if (list == nullptr) field::wrongKind(kID, "a list of texts", v);
            texts.emplace();
            for (const FieldValue& item : *list) texts->push_back(field::asText(item, kID));
          }
        } else if (own != nullptr && own->rowLists.count(path)) {
          texts = rowTexts(table, kID);
        } else {
          texts = ListStringQuery::query(kID, table);
        }
        ReplyValue v;
        if (texts) {
          FieldList list;
          for (const auto& t : *texts) list.push_back(t ? FieldValue(*t) : FieldValue());
          v.value = std::move(list);
        }
        f.write(record, std::move(v));
        break;
      }
      case FieldAccess::Records:
        f.write(record, {{}, {}, requestRecords(table, kID, f.target())});
        break;
      case FieldAccess::Record: {
        const MessageClass& target = f.target();
        std::shared_ptr<codec::Record> nested = target.make();
        fillRecord(*nested, target, prefix, path, table, own);
        // The flags are read, and their kinds tested, before a switched-off record is left out.
        const bool off = own != nullptr && own->switchable.count(path) && GroupQuery::queryIfNull(kID, table);
        f.write(record, {{}, off ? nullptr : nested, {}});
        break;
      }
    }
  }
}

ReplyValue read(const LoadedTable& table, std::string_view kID, const codec::Record& reply) {
  if (table.cls != reply.className()) {
    throw std::logic_error(table.cls + " tables read no " + reply.className());
  }
  const auto it = table.paths.find(std::string(kID));
  if (it == table.paths.end()) return {};
  const std::vector<const MessageField*>& fields = it->second;
  codec::RecordPtr holder;
  const codec::Record* at = &reply;
  for (std::size_t i = 0; i + 1 < fields.size(); ++i) {
    ReplyValue step = fields[i]->read(*at);
    if (!step.record) return {};
    holder = std::move(step.record);
    at = holder.get();
  }
  return fields.back()->read(*at);
}

const MessageClass* listClass(const std::unordered_map<std::string, const MessageClass*> LoadedSource::*which,
                              std::string_view kID) {
  const LoadedSource& s = loaded(builtInTables());
  const auto& lists = s.*which;
  const auto it = lists.find(std::string(kID));
  return it == lists.end() ? nullptr : it->second;
}

}  // namespace

const TableSource& builtInTables() { return generated::builtInSource(); }

std::vector<std::string> pathSegments(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  while (true) {
    const std::size_t at = path.find('_', start);
    parts.emplace_back(path.substr(start, at - start));
    if (at == std::string_view::npos) return parts;
    start = at + 1;
  }
}

const GroupTables& groupTables(Command group) {
  return builtInTables().groups[static_cast<std::size_t>(group)];
}

Table buildTable(const GroupTables& group, std::string_view table) { return deepCopy(tableOf(group, table).prototype); }

std::optional<Table> queryDataByString(const GroupTables& group, TableSide side, std::string_view text) {
  const auto name = commandName(text);
  if (!name) return std::nullopt;
  for (const CommandTables& c : group.entries) {
    if (*name != c.command) continue;
    const char* table = side == TableSide::Request ? c.requestTable : c.responseTable;
    if (table == nullptr) throw std::logic_error("The " + std::string(*name) + " tables are not available yet.");
    return buildTable(group, table);
  }
  return Table{};
}

Table defaultTable(const GroupTables& group, TableSide side) {
  const CommandTables& c = group.entries[static_cast<std::size_t>(group.defaultCommand)];
  const char* table = side == TableSide::Request ? c.requestTable : c.responseTable;
  if (table == nullptr) {
    throw std::logic_error(std::string("The ") + group.group + (side == TableSide::Request ? " request" : " response") +
                           " tables are not available yet.");
  }
  return buildTable(group, table);
}

std::shared_ptr<codec::Record> formRequest(const GroupTables& group, const CommandTables& command, const Table& given) {
  const MessageClass& cls = classNamed(group, command.requestClass);
  const LoadedTable* own = nullptr;
  if (command.requestTable != nullptr) {
    const LoadedTable& t = tableOf(group, command.requestTable);
    if (t.cls == command.requestClass) own = &t;
  }
  const Table table = given;  // shares the entries, and is only read
  std::shared_ptr<codec::Record> request = cls.make();
  fillRecord(*request, cls, command.requestPrefix, "", table, own);
  return request;
}

ReplyValue parseResponse(const GroupTables& group, std::string_view table, std::string_view kID,
                         const codec::Record& reply) {
  return read(tableOf(group, table), kID, reply);
}

std::function<void(Entry&)> fillStep(const GroupTables& group, std::string_view tableName, codec::RecordPtr reply) {
  const LoadedTable& table = tableOf(group, tableName);
  if (!reply) throw std::logic_error("a fill without a reply");
  return [&table, reply = std::move(reply)](Entry& entry) {
    const DataItemType* type = entry.type();
    if (type == nullptr) throw FieldTypeError("an entry whose type is a " + std::string(entry["type"].kindName()));
    const auto* id = entry["kID"].get<std::string>();
    if (id == nullptr) throw FieldTypeError("an entry whose kID is a " + std::string(entry["kID"].kindName()));
    const std::string& kID = *id;
    switch (*type) {
      case DataItemType::CellInput:
      case DataItemType::Menu:
        entry.set("kValue", read(table, kID, *reply).value);
        break;
      case DataItemType::Group:
        if (!entry["kBitmapEnable"].isNull()) {
          entry.set("kBitmapEnable", true);
          entry.set("kGroupArrowOpen", true);
        }
        break;
      case DataItemType::ModelList: {
        const ReplyValue v = read(table, kID, *reply);
        if (!v.value.isNull() || v.record) throw FieldTypeError(kID + ": the reply holds no list of records here");
        const auto it = table.paths.find(kID);
        const MessageClass* item =
            it != table.paths.end() && it->second.back()->access == FieldAccess::Records ? &it->second.back()->target()
                                                                                          : nullptr;
        entry.set("data", responseRows(kID, v.records.value_or(std::vector<codec::RecordPtr>{}), item));
        break;
      }
      case DataItemType::StringList: {
        const ReplyValue v = read(table, kID, *reply);
        FieldList texts;
        if (!v.value.isNull()) {
          const auto* list = v.value.get<FieldList>();
          if (list == nullptr || v.record || v.records) field::wrongKind(kID, "a list of texts", v.value);
          for (const FieldValue& item : *list) {
            // An absent item stops the fill before the entry changes: it keeps its old list.
            if (item.isNull()) throw NullValueError(kID + ": an absent item in the reply's list of texts");
            if (!item.is<std::string>()) field::wrongKind(kID, "a text", item);
            texts.push_back(item);
          }
        } else if (v.record || v.records) {
          throw FieldTypeError(kID + ": the reply holds no list of texts here");
        }
        entry.set("data", std::move(texts));
        break;
      }
      case DataItemType::Boolen:
        entry.set("kValue", read(table, kID, *reply).value);
        entry.set("kShow", true);
        break;
      case DataItemType::ExpandButton:
        break;
    }
  };
}

void fillTable(Table& table, const std::function<void(Entry&)>& fill, std::string_view tableName) {
  const std::size_t size = table.size();
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i]) fill(*table[i]);
    if (table.size() != size) {
      throw ConcurrentModificationError("The " + std::string(tableName) + " changed while it was filled.");
    }
  }
}

std::optional<CommandRoute> routeOf(const FieldValue& command) {
  const auto* v = command.get<EnumValue>();
  if (v == nullptr) return std::nullopt;
  for (const GroupTables& g : builtInTables().groups) {
    if (v->enumeration == g.commands && v->index >= 0 && static_cast<std::size_t>(v->index) < g.entries.size()) {
      return CommandRoute{&g, &g.entries[static_cast<std::size_t>(v->index)]};
    }
  }
  return std::nullopt;
}

const MessageClass* responseListClass(std::string_view kID) { return listClass(&LoadedSource::responseLists, kID); }

namespace {

std::optional<std::vector<codec::RecordPtr>> recordsOf(const FieldValue& data, const std::string& kID,
                                                       const MessageClass& item) {
  const std::optional<std::vector<Table>> rows = field::rowsOf(data, kID);
  if (!rows) return std::nullopt;
  std::vector<codec::RecordPtr> records;
  records.reserve(rows->size());
  for (const Table& row : *rows) {
    std::shared_ptr<codec::Record> record = item.make();
    for (const EntryPtr& cell : row) {
      const std::string name = field::cellName(*cell, kID);
      const MessageField* f = item.field(name);
      if (f == nullptr) continue;
      const std::string cellID = kID + "_" + name;
      const FieldValue& value = (*cell)["kValue"];
      switch (f->access) {
        case FieldAccess::Text: {
          const auto v = field::asText(value, cellID);
          f->write(*record, {v ? FieldValue(*v) : FieldValue(), {}, {}});
          break;
        }
        case FieldAccess::Flag: {
          const auto v = field::asFlag(value, cellID);
          f->write(*record, {v ? FieldValue(*v) : FieldValue(), {}, {}});
          break;
        }
        case FieldAccess::Enumeration: {
          const auto v = field::asEnumValue(value, cellID, f->enumeration());
          f->write(*record, {v ? FieldValue(*v) : FieldValue(), {}, {}});
          break;
        }
        case FieldAccess::Records:
          f->write(*record, {{}, {}, recordsOf((*cell)["data"], cellID, f->target())});
          break;
        default:
          break;  // a row holds no cell of the other kinds
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

}  // namespace

std::optional<std::vector<codec::RecordPtr>> requestRecords(const Table& table, const std::string& kID,
                                                            const MessageClass& item) {
  const EntryPtr entry = findEntry(table, kID);
  if (!entry) return std::nullopt;
  return recordsOf((*entry)["data"], kID, item);
}

FieldList responseRows(const std::string& kID, const std::vector<codec::RecordPtr>& records, const MessageClass* item) {
  if (ResponseMultipleListModelQuery::handles(kID)) return ResponseMultipleListModelQuery::query(kID, records);
  FieldList rows;
  rows.reserve(records.size());
  for (const codec::RecordPtr& record : records) {
    FieldList row;
    if (item != nullptr) {
      if (!record) throw FieldTypeError(kID + ": an absent item in a list of records");
      if (item->name != std::string_view(record->className())) {
        throw std::logic_error(kID + ": a " + record->className() + " where its list holds another class");
      }
      for (const MessageField& f : item->fields) {
        const bool menu = f.access == FieldAccess::Enumeration;
        if (!menu && f.access != FieldAccess::Text && f.access != FieldAccess::Flag && f.access != FieldAccess::Integer)
          continue;
        row.push_back(field::responseCell(kID + "-" + f.name, f.read(*record).value, f.name,
                                          menu ? DataItemType::Menu : DataItemType::CellInput));
      }
    }
    rows.emplace_back(std::move(row));
  }
  return rows;
}

}  // namespace kestrio::poslink
