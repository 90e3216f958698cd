// Invariants of every registered field table, the module's own and the made-up
// group's: identifiers, names and levels from the path, groups and their runs,
// menus and their options, the first entries, and the round trips through the
// request builder and the fill. A later group's files are checked as they land.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "app/poslink2/field_tables/message_access.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "app/poslink2/field_tables/table_test_support.h"

namespace kestrio::poslink {
namespace {

// One table to check, with what is needed to build it and to find its message classes. The
// pointers refer into the table sources, which everyTable takes by reference, so they stay usable
// after it returns.
struct RegisteredTable {
  const GroupTables* group;
  std::string name;
  bool request;
  const CommandTables* command;  // the first command the table serves
};

// Lists each table once, by name, however many commands share it. In the made-up group,
// BetaRequest and GammaRequest share a request table, so it appears once, with BetaRequest if that
// is the earlier entry.
std::vector<RegisteredTable> everyTable() {
  std::vector<RegisteredTable> out;
  std::set<std::string> seen;
  for (const TableSource* source : {&builtInTables(), &generated::fixtureSource()}) {
    for (const GroupTables& g : source->groups) {
      for (const CommandTables& c : g.entries) {
        for (int side = 0; side < 2; ++side) {
          const char* table = side == 0 ? c.requestTable : c.responseTable;
          // A command may have no table on one side. For the rest, insert reports whether the name
          // is new, so the later commands of a shared table are passed over.
          if (table == nullptr || !seen.insert(table).second) continue;
          out.push_back({&g, table, side == 0, &c});
        }
      }
    }
  }
  // A shared request table is checked with the first command it serves.
  for (RegisteredTable& t : out) {
    for (const CommandTables& c : t.group->entries) {
      const char* table = t.request ? c.requestTable : c.responseTable;
      if (table != nullptr && t.name == table) {
        t.command = &c;
        break;
      }
    }
  }
  return out;
}

// The part of the first dashed kID up to and including the dash:
// "Fixture_Request_AlphaRequest-amount" gives "Fixture_Request_AlphaRequest-". A table with
// nothing but the command menu, whose kID has no dash, gives an empty text.
std::string prefixOf(const Table& table) {
  for (const EntryPtr& e : table) {
    const std::string kID = e->kID();
    if (const auto dash = kID.find('-'); dash != std::string::npos) return kID.substr(0, dash + 1);
  }
  return {};
}

// Checks a menu's own kID scheme and its options. The assertions in here leave only this function,
// so the calling test goes on with its next entry.
void checkMenu(const Entry& e, const std::string& where) {
  EXPECT_EQ(e["kMenuID"], FieldValue(e.kID() + "_menubtn")) << where;
  const auto* options = e["data"].get<FieldList>();
  ASSERT_NE(options, nullptr) << where;
  int last = -1;
  for (const FieldValue& o : *options) {
    const Entry& option = **o.get<EntryPtr>();
    const EnumValue* v = option["data"].get<EnumValue>();
    ASSERT_NE(v, nullptr) << where;
    // Strictly rising indexes allow a menu to offer a subset but rule out both a changed order and
    // a repeated option. Starting from -1 lets index 0 pass.
    EXPECT_GT(v->index, last) << where << ": options out of enumeration order";
    last = v->index;
    EXPECT_EQ(option.kID(), e.kID() + "_" + v->name()) << where;
    EXPECT_EQ(option.values().size(), 2u) << where;
  }
}

// Derives what each entry should look like from its kID alone and compares.
// Fixture_Request_AlphaRequest-flags_second has the path flags, second: so its name is second, its
// level is 2, and a Group with the kID ending in flags must come before it.
TEST(FieldTableProperties, IdentifiersLevelsGroupsAndMenus) {
  const auto tables = everyTable();
  ASSERT_FALSE(tables.empty());
  for (const RegisteredTable& t : tables) {
    SCOPED_TRACE(t.name);
    const Table table = buildTable(*t.group, t.name);
    ASSERT_FALSE(table.empty());
    const std::string prefix = prefixOf(table);
    if (!prefix.empty()) {
      const std::string command = t.command->command;
      // A response prefix swaps the ending of the command: AlphaRequest gives AlphaResponse. The
      // command has to end in Request for the cut to be right.
      const std::string mirrored =
          t.request ? command : command.substr(0, command.size() - std::string("Request").size()) + "Response";
      EXPECT_EQ(prefix, std::string(t.group->group) + (t.request ? "_Request_" : "_Response_") + mirrored + "-");
    }
    std::set<std::string> ids;
    for (std::size_t i = 0; i < table.size(); ++i) {
      const Entry& e = *table[i];
      const std::string kID = e.kID();
      EXPECT_TRUE(ids.insert(kID).second) << kID << " twice";
      const DataItemType type = *e.type();
      EXPECT_EQ(e["kEnable"], FieldValue(t.request)) << kID;
      if (type == DataItemType::Menu) checkMenu(e, kID);
      // The command menu is named after the enumeration and has no prefix, so the path rules do
      // not apply to it; it is checked after the loop.
      if (t.request && i == 0) continue;  // the command menu
      ASSERT_EQ(kID.rfind(prefix, 0), 0u) << kID;
      const std::vector<std::string> path = pathSegments(kID.substr(prefix.size()));
      // A button's name is its caption, such as "View Signature", and not the last part of its
      // path.
      if (type != DataItemType::ExpandButton) EXPECT_EQ(e.name(), path.back()) << kID;
      EXPECT_EQ(e.level(), static_cast<std::int64_t>(path.size())) << kID;
      if (path.size() == 1) continue;
      // A member follows its group, and every entry between them is deeper than the group.
      const std::string parent = kID.substr(0, kID.size() - path.back().size() - 1);
      std::size_t at = i;
      // Walks back from the member to its group. Each entry passed on the way must be at least as
      // deep as the member, so a run cannot be broken by a shallower entry.
      while (at > 0 && table[at - 1]->kID() != parent) {
        --at;
        EXPECT_GT(table[at]->level(), e.level() - 1) << kID << " is outside the run of " << parent;
      }
      // Reaching 0 means no group was found. It has to stop here, because the next line reads
      // table[at - 1].
      ASSERT_GT(at, 0u) << kID << " comes before its group " << parent;
      EXPECT_EQ(*table[at - 1]->type(), DataItemType::Group) << parent;
    }
    if (t.request) {
      const Entry& menu = *table.front();
      EXPECT_EQ(menu.kID(), t.group->commands->name);
      EXPECT_EQ(menu.name(), t.group->commands->name);
      const EnumValue* v = menu["kValue"].get<EnumValue>();
      ASSERT_NE(v, nullptr);
      EXPECT_EQ(v->enumeration, t.group->commands);
      EXPECT_EQ(v->index, t.group->defaultCommand);
      // Unlike other menus, the command menu may not be a subset: it offers the whole enumeration.
      EXPECT_EQ(menu["data"].get<FieldList>()->size(), t.group->commands->count);
    } else {
      ASSERT_GE(table.size(), 2u);
      EXPECT_EQ(table[0]->name(), "responseCode");
      EXPECT_EQ(table[1]->name(), "responseMessage");
    }
  }
}

// Builds a table, spoils its values, options and template cells, and builds again. If two builds
// shared an entry at any of these depths, the spoiled text would show up in the last description.
TEST(FieldTableProperties, EveryBuildIsFreshWhateverTheLastOneWentThrough) {
  for (const RegisteredTable& t : everyTable()) {
    SCOPED_TRACE(t.name);
    const std::string before = describe(buildTable(*t.group, t.name));
    Table changed = buildTable(*t.group, t.name);
    for (const EntryPtr& e : changed) {
      e->set("kValue", "changed");
      // The accessor gives a pointer to const, and the cast reaches the option entries behind it.
      // Entries without a list in data give null and are skipped.
      if (auto* options = const_cast<FieldList*>(e->operator[]("data").get<FieldList>())) {
        for (FieldValue& o : *options) (*o.get<EntryPtr>())->set("kID", "changed");
      }
    }
    // Template cells are reached through a second build, before its kValue is replaced.
    Table templates = buildTable(*t.group, t.name);
    for (const EntryPtr& e : templates) {
      if (auto* cells = const_cast<FieldList*>((*e)["kValue"].get<FieldList>())) {
        for (FieldValue& c : *cells) (*c.get<EntryPtr>())->set("name", "changed");
      }
    }
    EXPECT_EQ(describe(buildTable(*t.group, t.name)), before);
  }
}

// ---- the round trips, over each command's own tables

const MessageField* fieldAt(const MessageClass& cls, const std::string& name) { return cls.field(name); }

// The value at a path of a message, through its nested records.
ReplyValue valueAt(const codec::Record& message, const MessageClass& cls, const std::vector<std::string>& path) {
  const codec::Record* at = &message;
  const MessageClass* atClass = &cls;
  codec::RecordPtr holder;
  for (std::size_t i = 0; i + 1 < path.size(); ++i) {
    const MessageField* f = fieldAt(*atClass, path[i]);
    // Only a single nested record can be stepped through. A list, a plain field or an unknown name
    // in the middle of a path gives an empty result, as does a record that is not set.
    if (f == nullptr || f->access != FieldAccess::Record) return {};
    ReplyValue step = f->read(*at);
    if (!step.record) return {};
    // step goes away at the end of this round, so holder has to keep the record alive for the raw
    // pointer at. The read above comes first because it still uses the previous record.
    holder = step.record;
    at = holder.get();
    atClass = &f->target();
  }
  const MessageField* f = fieldAt(*atClass, path.back());
  return f ? f->read(*at) : ReplyValue{};
}

// Every field set, each text and enumeration distinct by its place.
std::shared_ptr<codec::Record> filled(const MessageClass& cls, const std::string& at, int& counter) {
  // Recurses into nested classes with the path as it grows, so it would not end for a class that
  // contains itself. The counter is shared by the whole message and never starts again.
  std::shared_ptr<codec::Record> r = cls.make();
  for (const MessageField& f : cls.fields) {
    const std::string path = at + "_" + f.name;
    ++counter;
    switch (f.access) {
      case FieldAccess::Text: f.write(*r, {FieldValue(path), {}, {}}); break;
      case FieldAccess::Integer: f.write(*r, {FieldValue(std::int64_t{counter}), {}, {}}); break;
      case FieldAccess::Flag: f.write(*r, {FieldValue(counter % 2 == 0), {}, {}}); break;
      case FieldAccess::Enumeration: {
        const codec::EnumerationInfo& e = f.enumeration();
        // Stays within 1 to count - 1 and so avoids index 0: with 4 values and a counter of 5, 1 +
        // 5 % 3 gives 3. The enumeration needs at least two values, or the remainder is taken by
        // zero.
        f.write(*r, {FieldValue(EnumValue{&e, static_cast<std::int32_t>(1 + counter % (e.count - 1))}), {}, {}});
        break;
      }
      case FieldAccess::Texts: f.write(*r, {FieldValue(FieldList{FieldValue(path + "1"), FieldValue(path + "2")}), {}, {}}); break;
      case FieldAccess::Record: f.write(*r, {{}, filled(f.target(), path, counter), {}}); break;
      case FieldAccess::Records:
        // Both records get the same path, so their texts are equal, but the counter runs on and
        // their numbers differ.
        f.write(*r, {{}, {}, std::vector<codec::RecordPtr>{filled(f.target(), path, counter), filled(f.target(), path, counter)}});
        break;
    }
  }
  return r;
}

TEST(FieldTableProperties, AReplyFillsEveryEntryFromItsPathAndAnEmptyOneGivesNull) {
  for (const RegisteredTable& t : everyTable()) {
    if (t.request || t.command == nullptr) continue;
    SCOPED_TRACE(t.name);
    const MessageClass* cls = t.group->source().findClass(t.command->responseClass);
    ASSERT_NE(cls, nullptr);
    int counter = 0;
    const codec::RecordPtr reply = filled(*cls, "", counter);
    Table table = buildTable(*t.group, t.name);
    const std::string prefix = prefixOf(table);
    const auto fill = fillStep(*t.group, t.name, reply);
    for (const EntryPtr& e : table) fill(*e);
    int checked = 0;
    for (const EntryPtr& e : table) {
      const std::string kID = e->kID();
      const DataItemType type = *e->type();
      // The expected value is read from the message by the path in the kID, without going through
      // the fill, so the two ways to a field check each other.
      const ReplyValue v = valueAt(*reply, *cls, pathSegments(kID.substr(prefix.size())));
      if (type == DataItemType::CellInput || type == DataItemType::Menu || type == DataItemType::Boolen) {
        // Without this, a path that leads nowhere would give null on both sides and pass as equal.
        EXPECT_FALSE(v.value.isNull()) << kID;
        EXPECT_EQ((*e)["kValue"], v.value) << kID;
        ++checked;
      } else if (type == DataItemType::ModelList) {
        ASSERT_TRUE(v.records.has_value()) << kID;
        EXPECT_EQ((*e)["data"].get<FieldList>()->size(), v.records->size()) << kID;
        ++checked;
      } else if (type == DataItemType::StringList) {
        EXPECT_EQ((*e)["data"], v.value) << kID;
        ++checked;
      } else if (type == DataItemType::Group && e->has("kBitmapEnable")) {
        EXPECT_EQ((*e)["kBitmapEnable"], FieldValue(true)) << kID;
      }
    }
    // Makes sure the loop compared something; a table whose entries fit none of the branches would
    // otherwise pass.
    EXPECT_GE(checked, 2);

    // The second fill goes over the same, already filled table, so it also shows that old values
    // and rows are cleared. Plain values become null, while lists become empty and stay present.
    const auto empty = fillStep(*t.group, t.name, cls->make());
    for (const EntryPtr& e : table) empty(*e);
    for (const EntryPtr& e : table) {
      const DataItemType type = *e->type();
      if (type == DataItemType::CellInput || type == DataItemType::Menu || type == DataItemType::Boolen) {
        EXPECT_TRUE((*e)["kValue"].isNull()) << e->kID();
      } else if (type == DataItemType::ModelList || type == DataItemType::StringList) {
        EXPECT_TRUE((*e)["data"].get<FieldList>()->empty()) << e->kID();
      }
    }
  }
}

// Gives each request entry a value of its kind, builds the message, and looks each value up again
// by its path. Entry 0 is the command menu, which has no field in the message, so both loops start
// at 1.
TEST(FieldTableProperties, ATableOfDistinctValuesGivesAMessageHoldingThem) {
  for (const RegisteredTable& t : everyTable()) {
    if (!t.request || t.command == nullptr) continue;
    SCOPED_TRACE(t.name);
    Table table = buildTable(*t.group, t.name);
    // Taken from the command and not from prefixOf, which gives an empty text for a table that
    // holds only the command menu.
    const std::string prefix = t.command->requestPrefix;
    int n = 0;
    for (std::size_t i = 1; i < table.size(); ++i) {
      Entry& e = *table[i];
      switch (*e.type()) {
        case DataItemType::CellInput: e.set("kValue", "value" + std::to_string(++n)); break;
        case DataItemType::Menu: {
          const FieldList& options = *e["data"].get<FieldList>();
          // The value is copied from one of the menu's own options, so a menu with a subset never
          // gets a value it does not offer. The remainder wraps round: with 4 options and n at 5,
          // option 1 is taken.
          e.set("kValue", (**options[++n % options.size()].get<EntryPtr>())["data"]);
          break;
        }
        case DataItemType::Boolen: e.set("kValue", ++n % 2 == 0); break;
        case DataItemType::Group:
          if (e.has("kBitmapEnable")) {
            // A bitmap that is off is left out of the message, and then neither its flags nor its
            // record could be found below.
            e.set("kBitmapEnable", true);
            e.set("kGroupArrowOpen", true);
          }
          break;
        case DataItemType::StringList: e.set("data", FieldList{FieldValue("s" + std::to_string(++n))}); break;
        case DataItemType::ModelList: {
          FieldList rows;
          for (int r = 0; r < 2; ++r) {
            FieldList row;
            for (const FieldValue& cell : *e["kValue"].get<FieldList>()) {
              // The cells are copied because the template serves both rows and must itself stay as
              // it was.
              row.push_back(FieldValue(deepCopy(*cell.get<EntryPtr>())));
            }
            rows.emplace_back(std::move(row));
          }
          e.set("data", std::move(rows));
          break;
        }
        case DataItemType::ExpandButton: break;
      }
    }
    const std::string before = describe(table);
    const std::shared_ptr<codec::Record> message = formRequest(*t.group, *t.command, table);
    EXPECT_EQ(describe(table), before);  // the table was only read
    const MessageClass* cls = t.group->source().findClass(t.command->requestClass);
    ASSERT_NE(cls, nullptr);
    for (std::size_t i = 1; i < table.size(); ++i) {
      const Entry& e = *table[i];
      const ReplyValue v = valueAt(*message, *cls, pathSegments(e.kID().substr(prefix.size())));
      switch (*e.type()) {
        case DataItemType::CellInput:
        case DataItemType::Menu:
        case DataItemType::Boolen: EXPECT_EQ(v.value, e["kValue"]) << e.kID(); break;
        // Plain groups count too: their record is built whether or not a value was set inside it.
        case DataItemType::Group: EXPECT_NE(v.record, nullptr) << e.kID(); break;
        case DataItemType::StringList: EXPECT_EQ(v.value, e["data"]) << e.kID(); break;
        case DataItemType::ModelList:
          // A ModelList stands either for a list of records or, as with keyList, for a list of
          // texts, which comes back in value instead. In both cases the two rows must give two
          // items.
          if (v.records) EXPECT_EQ(v.records->size(), 2u) << e.kID();
          else EXPECT_EQ(v.value.get<FieldList>()->size(), 2u) << e.kID();
          break;
        case DataItemType::ExpandButton: break;
      }
    }
  }
}

}  // namespace
}  // namespace kestrio::poslink
