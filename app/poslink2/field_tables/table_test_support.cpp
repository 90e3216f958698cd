/*
 * Turns tables into text so that tests can compare them whole with string equality, and runs the
 * field-table generator over a scratch copy of its data. The describe overloads call one another
 * down through lists and nested entries, and describeWithout builds on them to compare one
 * command's table with another's. For reference files, each line and each built entry become the
 * same seven text columns, which are then compared position by position. The helpers hold no state
 * between calls; the generator run depends on two environment variables for its folders.
 */
#include "app/poslink2/field_tables/table_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <sstream>
#include <stdexcept>

#include "poslink/batch_field_tables.h"
#include "poslink/device_field_tables.h"
#include "poslink/form_field_tables.h"
#include "poslink/manage_field_tables.h"
#include "poslink/payload_field_tables.h"
#include "poslink/ped_field_tables.h"
#include "poslink/report_field_tables.h"
#include "poslink/transaction_field_tables.h"

namespace kestrio::poslink {

// Tries each kind in turn and takes whatever is left to be an EntryPtr, so a new kind of
// FieldValue needs its own line before that last step. Quotes keep the text "null" apart from a
// null value, and an entry pointer that is null prints as "{}", like an entry without keys.
std::string describe(const FieldValue& value) {
  if (value.isNull()) return "null";
  if (const auto* t = value.get<std::string>()) return "\"" + *t + "\"";
  if (const auto* b = value.get<bool>()) return *b ? "true" : "false";
  if (const auto* n = value.get<std::int64_t>()) return std::to_string(*n);
  if (const auto* k = value.get<DataItemType>()) return dataItemTypeName(*k);
  if (const auto* e = value.get<EnumValue>()) return e->textForm();
  if (const auto* list = value.get<FieldList>()) {
    std::string out = "[";
    for (std::size_t i = 0; i < list->size(); ++i) out += (i ? ", " : "") + describe((*list)[i]);
    return out + "]";
  }
  const auto* entry = value.get<EntryPtr>();
  return *entry ? describe(**entry) : "{}";
}

std::string describe(const Entry& entry) {
  std::string out = "{";
  bool first = true;
  for (const auto& [key, value] : entry.values()) {
    out += (first ? "" : ", ") + key + "=" + describe(value);
    first = false;
  }
  return out + "}";
}

// One line per entry in table order, so two tables holding the same entries in another order
// describe differently.
std::string describe(const Table& table) {
  std::string out;
  for (const EntryPtr& e : table) out += describe(*e) + "\n";
  return out;
}

namespace {
// Walks plain lists without counting the list itself, while a record pointer counts as one
// "record" and its fields are not entered. For example null, "A" and a nested list of true and "A"
// give null 1, text:A 2 and bool:true 1.
void countLeaves(const codec::Value& v, std::map<std::string, int>& out) {
  if (v.isNull()) ++out["null"];
  else if (v.is<std::string>()) ++out["text:" + v.as<std::string>()];
  else if (v.is<std::int64_t>()) ++out["int:" + std::to_string(v.as<std::int64_t>())];
  else if (v.is<bool>()) ++out[v.as<bool>() ? "bool:true" : "bool:false"];
  else if (v.is<codec::RecordPtr>()) ++out["record"];
  else if (v.is<codec::List>()) {
    for (const codec::Value& item : v.as<codec::List>()) countLeaves(item, out);
  } else {
    // Kinds not named above are still counted, under their kind name, so no leaf drops out of the
    // totals.
    ++out[std::string("other:") + v.kindName()];
  }
}

// Continues the search behind the inserted text, so a replacement that contains the searched text
// is not replaced again. An empty `from` must return early: find would match it at every position
// and the loop would not end. describeWithout relies on this when a caller wants no renaming.
void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}
}  // namespace

EntryPtr cell(const std::string& name, FieldValue value) {
  return std::make_shared<Entry>(Entry{{"name", name}, {"kValue", std::move(value)}});
}

// Without rows the entry has no "data" key at all; an empty list of rows sets the key to an empty
// list, which is a different state.
EntryPtr listEntry(const std::string& kID, std::optional<FieldList> rows) {
  auto e = std::make_shared<Entry>(Entry{{"kID", kID}, {"type", DataItemType::ModelList}});
  if (rows) e->set("data", std::move(*rows));
  return e;
}

// Copies every template cell before setting it, so the list's own template stays as it was and can
// serve for further rows. The list must hold its cells in kValue. A name in `values` that matches
// no cell has no effect.
FieldValue templateRow(const Entry& list, const std::map<std::string, FieldValue>& values) {
  FieldList cells;
  for (const FieldValue& c : *list["kValue"].get<FieldList>()) {
    EntryPtr copy = deepCopy(*c.get<EntryPtr>());
    if (const auto it = values.find(copy->name()); it != values.end()) copy->set("kValue", it->second);
    cells.emplace_back(std::move(copy));
  }
  return FieldValue(std::move(cells));
}

std::map<std::string, int> leafCounts(const codec::List& fields) {
  std::map<std::string, int> out;
  for (const codec::Value& v : fields) countLeaves(v, out);
  return out;
}

// Adds the entry's own kID first, then goes down. Cells of a ModelList come from the template in
// kValue and recurse, so a menu cell adds its options and a nested list its own cells; rows held
// in a list's "data" are not visited.
void collectIds(const Entry& e, std::vector<std::string>& kIDs) {
  kIDs.push_back(e.kID());
  if (e.type() && *e.type() == DataItemType::Menu) {
    if (const auto* options = e["data"].get<FieldList>()) {
      for (const FieldValue& o : *options) kIDs.push_back((*o.get<EntryPtr>())->kID());
    }
  }
  if (e.type() && *e.type() == DataItemType::ModelList) {
    if (const auto* cells = e["kValue"].get<FieldList>()) {
      for (const FieldValue& c : *cells) collectIds(**c.get<EntryPtr>(), kIDs);
    }
  }
}

// Compares whole path parts: for the path "fsaData" both "fsaData" and "fsaData_forceFsa" match,
// while a name such as "fsaDataOther" does not, because an underscore must follow. A kID without a
// dash, such as "TransactionCommand", matches no path.
bool underPath(const Entry& entry, const std::string& path) {
  const std::string kID = entry.kID();
  const auto dash = kID.find('-');
  if (path.empty() || dash == std::string::npos) return false;
  const std::string own = kID.substr(dash + 1);
  return own == path || own.rfind(path + "_", 0) == 0;
}

// The reference stays valid after the local pointer is gone because the table still shares
// ownership of the entry, so the caller must keep the table alive while using it.
Entry& entryAt(const Table& table, const std::string& kID) {
  const EntryPtr e = findEntry(table, kID);
  if (!e) throw std::out_of_range(kID);
  return *e;
}

// underPath also accepts the path's own entry, so the ends_with test takes that one out again. The
// pair is all entries first, nulls second; a path that matches nothing gives {0, 0}.
std::pair<int, int> nullsUnder(const Table& table, const std::string& path, DataItemType kind) {
  int all = 0, nulls = 0;
  for (const EntryPtr& e : table) {
    if (e->type() == nullptr || *e->type() != kind || !underPath(*e, path) || e->kID().ends_with("-" + path)) continue;
    ++all;
    nulls += (*e)["kValue"].isNull() ? 1 : 0;
  }
  return {all, nulls};
}

// Drops whole entries first and renames afterwards, over the finished text, so the kIDs inside
// menu options and template cells change along with those of the entries themselves.
std::string describeWithout(const Table& table, const std::vector<std::string>& paths, const std::string& from,
                            const std::string& to) {
  std::string out;
  for (const EntryPtr& e : table) {
    bool dropped = false;
    for (const std::string& p : paths) dropped = dropped || underPath(*e, p);
    if (!dropped) out += describe(*e) + "\n";
  }
  replaceAll(out, from, to);
  return out;
}

std::span<const GroupDispatch> everyGroupDispatch() {
  // Static storage keeps the returned span valid after the call. A group left out of this array is
  // not seen by tests that loop over it.
  static constexpr GroupDispatch kGroups[] = {
      {Command::TRANSACTION, &TransactionReqData::queryDataByString, &TransactionRspData::queryDataByString},
      {Command::MANAGE, &ManageReqData::queryDataByString, &ManageRspData::queryDataByString},
      {Command::BATCH, &BatchReqData::queryDataByString, &BatchRspData::queryDataByString},
      {Command::REPORT, &ReportReqData::queryDataByString, &ReportRspData::queryDataByString},
      {Command::DEVICE, &DeviceReqData::queryDataByString, &DeviceRspData::queryDataByString},
      {Command::FORM, &FormReqData::queryDataByString, &FormRspData::queryDataByString},
      {Command::PAYLOAD, &PayloadReqData::queryDataByString, &PayloadRspData::queryDataByString},
      {Command::PED, &PedReqData::queryDataByString, &PedRspData::queryDataByString},
  };
  return kGroups;
}

// Works in a temporary folder so that replacing a data file leaves the source tree untouched. The
// folder is deleted when `dir` goes out of scope, so everything the caller needs is read into the
// result before returning.
GeneratorRun runGenerator(const GeneratorFixture& fixture, const std::string& file, const std::string& body,
                          const std::string& commands) {
  // Both variables must be set: an unset one reads as an empty string and the path would then
  // start at "/app" or "/common".
  const QString source = qEnvironmentVariable("KESTRIO_SOURCE_DIR") + "/app/poslink2/field_tables/" + fixture.dir;
  const QString generator = qEnvironmentVariable("KESTRIO_BINARY_DIR") + "/common/codec/kestrio_message_generator";
  const QString folder = "tables/" + QString::fromUtf8(fixture.group).toLower();
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(folder);
  QDir(dir.path()).mkpath("out");
  for (const QString& name : QDir(source + "/" + folder).entryList({"*.json"})) {
    QFile::copy(source + "/" + folder + "/" + name, dir.path() + "/" + folder + "/" + name);
  }
  // Removing the copy first means the body goes into a fresh file. A name that matches none of the
  // copied files simply adds one to the folder.
  if (!file.empty()) {
    const QString replaced = dir.path() + "/" + folder + "/" + QString::fromStdString(file);
    QFile::remove(replaced);
    QFile out(replaced);
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + replaced.toStdString());
    out.write(QByteArray::fromStdString(body));
  }
  QString commandFile = source + "/" + fixture.commands;
  if (!commands.empty()) {
    commandFile = dir.path() + "/commands.json";
    QFile out(commandFile);
    if (!out.open(QIODevice::WriteOnly)) throw std::runtime_error("cannot write " + commandFile.toStdString());
    out.write(QByteArray::fromStdString(commands));
  }
  // The writers above have gone out of scope by now, which closes and flushes their files before
  // the generator reads them.
  QProcess p;
  // Merges standard error into standard output, so the single readAll below returns error messages
  // as well as normal output.
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(generator, {"fieldtables", commandFile, dir.path() + "/tables", dir.path() + "/out",
                      "fixture", ":/kestrio/field_tables/fixture.json",
                      QString::fromUtf8(fixture.group) + "=" + source + "/" + fixture.messages});
  p.waitForFinished(60000);
  GeneratorRun run{p.exitCode(), p.readAll().toStdString(), {}};
  QFile prototypes(dir.path() + "/out/fixture.json");
  // A failed run leaves the prototypes empty even if the generator had already written a file.
  if (run.exitCode == 0 && prototypes.open(QIODevice::ReadOnly)) run.prototypes = prototypes.readAll().toStdString();
  return run;
}

namespace {

// One line of a reference file: the entry's path, kind, level, default, digits, unit and
// options, "-" where the entry has none.
struct ReferenceEntry {
  std::string path, kind, level, value, digits, unit, options;
};

// Returns an empty list both for a file that can't be opened and for one with only blank and
// comment lines; referenceMismatches reports either as a missing reference.
std::vector<ReferenceEntry> readReference(const char* name) {
  QFile file(qEnvironmentVariable("KESTRIO_SOURCE_DIR") + "/app/poslink2/field_tables/test/reference/" + name);
  if (!file.open(QIODevice::ReadOnly)) return {};
  std::vector<ReferenceEntry> entries;
  std::istringstream lines(file.readAll().toStdString());
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line.front() == '#') continue;
    std::istringstream cells(line);
    ReferenceEntry r;
    // A line with fewer than seven columns leaves the rest empty rather than "-", so a missing
    // trailing column shows up as a difference.
    for (std::string* cell : {&r.path, &r.kind, &r.level, &r.value, &r.digits, &r.unit, &r.options})
      std::getline(cells, *cell, '\t');
    entries.push_back(r);
  }
  return entries;
}

// An empty text gives a pair of quotes and a value that is not text gives "-", which keeps the two
// apart in the default column.
std::string quoted(const FieldValue& v) {
  if (const auto* text = v.get<std::string>()) return '"' + *text + '"';
  return "-";
}

bool isKind(const Entry& e, DataItemType kind) { return e.type() != nullptr && *e.type() == kind; }

// An entry in the reference file's columns, from the table as built.
ReferenceEntry referenceColumns(const Entry& e, const std::string& prefix) {
  ReferenceEntry d;
  const std::string kID = e.kID();
  // The command menu's kID doesn't start with the table's prefix, so it is kept whole.
  d.path = kID.rfind(prefix, 0) == 0 ? kID.substr(prefix.size()) : kID;
  d.kind = e.type() ? dataItemTypeName(*e.type()) : "-";
  d.level = std::to_string(e.level());
  const FieldValue& value = e["kValue"];
  if (const auto* en = value.get<EnumValue>()) d.value = en->textForm();
  else if (const auto* flag = value.get<bool>()) d.value = *flag ? "true" : "false";
  else if (isKind(e, DataItemType::ModelList)) d.value = e.has("kClass") ? quoted(e["kClass"]) : "-";
  else d.value = quoted(value);
  // quoted put quotes around the class name and the reference has none: the ten characters of
  // quoted EwicData become the eight in the middle. A lone "-" is too short to be cut.
  if (isKind(e, DataItemType::ModelList) && d.value.size() >= 2) d.value = d.value.substr(1, d.value.size() - 2);
  const auto* digits = e.has("kTextAttribute") ? e["kTextAttribute"].get<std::int64_t>() : nullptr;
  d.digits = digits ? std::to_string(*digits) : "-";
  d.unit = e.has("kUnit") ? quoted(e["kUnit"]) : "-";
  d.options = "-";
  if (isKind(e, DataItemType::Menu) && e.has("data")) {
    // Each option: "<menu kID>_<value>" holding that value of the menu's enumeration.
    std::string names, enumeration;
    for (const FieldValue& o : *e["data"].get<FieldList>()) {
      const Entry& option = **o.get<EntryPtr>();
      const EnumValue* member = option["data"].get<EnumValue>();
      const std::string form = member ? member->textForm() : "?";
      // Without a dot, find gives npos and adding one wraps to 0, so the whole text is taken. An
      // option that holds no enumeration value thus yields "?", and its kID is then reported
      // unless it ends in "_?".
      const std::string name = form.substr(form.find('.') + 1);
      enumeration = form.substr(0, form.find('.'));
      if (option.kID() != kID + "_" + name) {
        // The complaint goes into the options column and the function stops here, so the bad
        // option appears as an ordinary mismatch in the caller's output.
        d.options = "option " + option.kID() + " for " + form;
        return d;
      }
      names += (names.empty() ? "" : ",") + name;
    }
    d.options = enumeration + ":" + names;
  } else if (isKind(e, DataItemType::ModelList)) {
    std::string names;
    for (const FieldValue& c : *value.get<FieldList>()) {
      // Each cell by its path after the list's kID and "_" (its name, or a nested record's path).
      const std::string cell = (*c.get<EntryPtr>())->kID();
      // A cell's kID has to extend its list's kID: "..._ewicDetail_upcPluInd" under
      // "..._ewicDetail" leaves "upcPluInd". Any other kID becomes the column's text and fails the
      // comparison.
      if (cell.rfind(kID + "_", 0) != 0) {
        d.options = "cell " + cell;
        return d;
      }
      names += (names.empty() ? "" : ",") + cell.substr(kID.size() + 1);
    }
    d.options = names;
  }
  return d;
}

// A menu's options as its enumeration and how many values it lists ("Enum:3").
std::string countedOptions(const std::string& options) {
  // Counts commas plus one: "Enum:A,B,C" has two commas and becomes "Enum:3", while "Enum:"
  // becomes "Enum:0". Text without a colon, such as a list's column names or "-", passes through
  // unchanged.
  const std::size_t colon = options.find(':');
  if (colon == std::string::npos) return options;
  const std::string values = options.substr(colon + 1);
  return options.substr(0, colon + 1) +
         std::to_string(values.empty() ? 0 : std::count(values.begin(), values.end(), ',') + 1);
}

}  // namespace

std::string referenceMismatches(const Table& table, const char* file, const std::string& prefix) {
  const std::vector<ReferenceEntry> reference = readReference(file);
  if (reference.empty()) return std::string("no reference file ") + file;
  std::string out;
  // A difference in size doesn't end the comparison; the shared length is still checked, so the
  // output also shows where the tables part.
  if (table.size() != reference.size())
    out += std::to_string(table.size()) + " entries, the reference " + std::to_string(reference.size()) + "\n";
  // Entries are paired by position, so one missing in the middle makes the later ones differ too.
  // The first line reported is usually the one to look at.
  for (std::size_t i = 0; i < std::min(table.size(), reference.size()); ++i) {
    const ReferenceEntry& want = reference[i];
    ReferenceEntry got = referenceColumns(*table[i], prefix);
    // A reference that gives only how many values a menu lists ("Enum:3").
    const std::size_t colon = want.options.find(':');
    // Only digits after the colon mean the reference holds a count, and the built side is reduced
    // to match; any other character means it lists the names.
    if (colon != std::string::npos && want.options.find_first_not_of("0123456789", colon + 1) == std::string::npos)
      got.options = countedOptions(got.options);
    const std::vector<std::pair<const char*, std::pair<std::string, std::string>>> columns{
        {"path", {got.path, want.path}},       {"kind", {got.kind, want.kind}},
        {"level", {got.level, want.level}},    {"default", {got.value, want.value}},
        {"digits", {got.digits, want.digits}}, {"unit", {got.unit, want.unit}},
        {"options", {got.options, want.options}}};
    for (const auto& [column, values] : columns) {
      if (values.first != values.second)
        out += "entry " + std::to_string(i + 1) + " (" + want.path + ") " + column + ": " + values.first +
               ", the reference " + values.second + "\n";
    }
  }
  return out;
}

}  // namespace kestrio::poslink
