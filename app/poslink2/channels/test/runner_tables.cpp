/*
 * Builds one process-wide set of response tables from the built-in command groups and writes them
 * as JSON into a temporary folder. The first use runs fixture(), which walks the groups, turns the
 * reply class of each command into table entries and saves the file. The command and group records
 * made on the way name those tables, and lead back to the file through fixtureSource(). The
 * functions after the unnamed namespace hand out these groups, derive names from a command, look
 * up message classes and make a request table from a command menu alone.
 */
#include "app/poslink2/channels/test/runner_tables.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <array>
#include <stdexcept>
#include <vector>

#include "app/poslink2/field_tables/message_access.h"
#include "app/poslink2/field_tables/table_registry.h"
#include "kestrio/json.h"

namespace kestrio::poslink::testing {

namespace {

Json cell(const std::string& kID, const std::string& name, int level) {
  return Json{{"type", "CellInput"}, {"kID", kID},    {"name", name},
              {"level", level},      {"kShow", true}, {"kValue", "stale"}};
}

// The skip applies to the first top-level field; the fields of a nested record are taken from
// their first one on. Nested kIDs join with an underscore: prefix "P-", record "amountInformation"
// and text "approvedAmount" give "P-amountInformation_approvedAmount".
Json entries(const MessageClass& reply, const std::string& prefix) {
  Json out = Json::array();
  bool first = true;
  for (const MessageField& f : reply.fields) {
    if (first) {
      first = false;
      continue;
    }
    const std::string kID = prefix + f.name;
    switch (f.access) {
      case FieldAccess::Text:
      case FieldAccess::Integer:
        out.push_back(cell(kID, f.name, 1));
        break;
      case FieldAccess::Enumeration:
        // The value is written as the enumeration's name and the index 1, so the enumeration needs
        // at least two values.
        out.push_back(Json{{"type", "Menu"},
                           {"kID", kID},
                           {"name", f.name},
                           {"level", 1},
                           {"kValue", Json{{"$e", Json::array({f.enumeration().name, 1})}}}});
        break;
      case FieldAccess::Flag:
        out.push_back(Json{
            {"type", "Boolen"}, {"kID", kID}, {"name", f.name}, {"level", 1}, {"kShow", false}, {"kValue", false}});
        break;
      case FieldAccess::Records:
        out.push_back(Json{{"type", "ModelList"}, {"kID", kID}, {"name", f.name}, {"level", 1}});
        break;
      case FieldAccess::Texts:
        out.push_back(Json{{"type", "StringList"}, {"kID", kID}, {"name", f.name}, {"level", 1}});
        break;
      case FieldAccess::Record:
        out.push_back(
            Json{{"type", "Group"}, {"kID", kID}, {"name", f.name}, {"level", 1}, {"kGroupArrowOpen", false}});
        // Sub-cells follow their group directly in the same flat array; level 2 is what marks them
        // as its children.
        for (const MessageField& sub : f.target().fields) {
          if (sub.access == FieldAccess::Text) out.push_back(cell(kID + "_" + sub.name, sub.name, 2));
        }
        break;
    }
  }
  out.push_back(cell(prefix + "noSuchField", "noSuchField", 1));
  return out;
}

// The records point into this object's own strings, so it is built on the heap and handed out by
// reference, which keeps its address fixed.
struct Fixture {
  std::array<std::vector<CommandTables>, kCommandCount> commands;
  std::array<GroupTables, kCommandCount> groups;
  std::vector<std::string> names;  // the table names the entries point to
  QTemporaryDir dir;
  std::string file;
  TableSource source;
};

const TableSource& fixtureSource();

Fixture& fixture() {
  // Destroyed at exit, which removes its folder.
  static const std::unique_ptr<Fixture> made = [] {
    auto f = std::make_unique<Fixture>();
    const TableSource& builtIn = builtInTables();
    Json tables = Json::object();
    std::size_t total = 0;
    for (const GroupTables& g : builtIn.groups) total += g.entries.size();
    f->names.reserve(total);  // the entries keep pointers into it
    for (std::size_t i = 0; i < kCommandCount; ++i) {
      const GroupTables& g = builtIn.groups[i];
      for (const CommandTables& c : g.entries) {
        const std::string prefix = responsePrefix(g.group, c.command);
        f->names.push_back(std::string("runner/") + g.group + "/" + c.command);
        tables[f->names.back()] = Json{{"class", c.responseClass},
                                       {"prefix", prefix},
                                       {"request", false},
                                       {"entries", entries(messageClass(c.responseClass), prefix)}};
        // The request table name stays null because the file holds response tables.
        f->commands[i].push_back(
            {c.command, nullptr, f->names.back().c_str(), c.requestClass, c.responseClass, c.requestPrefix});
      }
      // The function's address is stored, not its result: calling fixtureSource() here would
      // re-enter the static's initialisation while it is still running.
      f->groups[i] = GroupTables{g.group, g.commands, g.defaultCommand, f->commands[i], &fixtureSource};
    }
    f->file = QDir(f->dir.path()).filePath(QStringLiteral("runner.json")).toStdString();
    QFile out(QString::fromStdString(f->file));
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + f->file);
    out.write(QByteArray::fromStdString(Json{{"tables", tables}}.dump()));
    // Closing flushes the buffered text, so the file is complete before the source that names it
    // is handed out.
    out.close();
    f->source = TableSource{f->file.c_str(),   [] {},     builtIn.findEnumeration,
                            builtIn.findClass, f->groups, builtIn.commandEnumerations};
    return f;
  }();
  return *made;
}

const TableSource& fixtureSource() { return fixture().source; }

}  // namespace

// Expects a name ending in "Request", whose seven letters are cut: "DoCreditRequest" in group
// "Transaction" gives "Transaction_Response_DoCreditResponse-".
std::string responsePrefix(const char* group, const std::string& command) {
  const std::string cmd = command.substr(0, command.size() - std::string("Request").size());
  return std::string(group) + "_Response_" + cmd + "Response-";
}

std::string methodOf(const std::string& command) {
  std::string method = command.substr(0, command.size() - std::string("Request").size());
  // The cast comes first because tolower is undefined for a negative char.
  method[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(method[0])));
  return method;
}

// Throws out_of_range for an unknown name.
const MessageClass& messageClass(const char* name) {
  const MessageClass* cls = builtInTables().findClass(name);
  if (cls == nullptr) throw std::out_of_range(name);
  return *cls;
}

const GroupTables& runnerTables(Command group) { return fixture().groups[static_cast<std::size_t>(group)]; }

// The menu value is the command's position among the group's entries, which therefore have to be
// in the order of the command enumeration. A name the group lacks throws out_of_range.
Table commandOnly(Command group, const std::string& command) {
  const GroupTables& g = groupTables(group);
  for (std::size_t i = 0; i < g.entries.size(); ++i) {
    if (command != g.entries[i].command) continue;
    auto menu = std::make_shared<Entry>();
    menu->set("type", DataItemType::Menu);
    menu->set("kID", std::string(g.group) + "_Request_command");
    menu->set("kValue", EnumValue{g.commands, static_cast<std::int32_t>(i)});
    return Table{menu};
  }
  throw std::out_of_range(command);
}

}  // namespace kestrio::poslink::testing
