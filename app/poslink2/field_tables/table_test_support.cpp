#include "app/poslink2/field_tables/table_test_support.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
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

std::string describe(const Table& table) {
  std::string out;
  for (const EntryPtr& e : table) out += describe(*e) + "\n";
  return out;
}

namespace {
void countLeaves(const codec::Value& v, std::map<std::string, int>& out) {
  if (v.isNull()) ++out["null"];
  else if (v.is<std::string>()) ++out["text:" + v.as<std::string>()];
  else if (v.is<std::int64_t>()) ++out["int:" + std::to_string(v.as<std::int64_t>())];
  else if (v.is<bool>()) ++out[v.as<bool>() ? "bool:true" : "bool:false"];
  else if (v.is<codec::RecordPtr>()) ++out["record"];
  else if (v.is<codec::List>()) {
    for (const codec::Value& item : v.as<codec::List>()) countLeaves(item, out);
  } else {
    ++out[std::string("other:") + v.kindName()];
  }
}

void replaceAll(std::string& s, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
}
}  // namespace

EntryPtr cell(const std::string& name, FieldValue value) {
  return std::make_shared<Entry>(Entry{{"name", name}, {"kValue", std::move(value)}});
}

EntryPtr listEntry(const std::string& kID, std::optional<FieldList> rows) {
  auto e = std::make_shared<Entry>(Entry{{"kID", kID}, {"type", DataItemType::ModelList}});
  if (rows) e->set("data", std::move(*rows));
  return e;
}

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

bool underPath(const Entry& entry, const std::string& path) {
  const std::string kID = entry.kID();
  const auto dash = kID.find('-');
  if (path.empty() || dash == std::string::npos) return false;
  const std::string own = kID.substr(dash + 1);
  return own == path || own.rfind(path + "_", 0) == 0;
}

Entry& entryAt(const Table& table, const std::string& kID) {
  const EntryPtr e = findEntry(table, kID);
  if (!e) throw std::out_of_range(kID);
  return *e;
}

std::pair<int, int> nullsUnder(const Table& table, const std::string& path, DataItemType kind) {
  int all = 0, nulls = 0;
  for (const EntryPtr& e : table) {
    if (e->type() == nullptr || *e->type() != kind || !underPath(*e, path) || e->kID().ends_with("-" + path)) continue;
    ++all;
    nulls += (*e)["kValue"].isNull() ? 1 : 0;
  }
  return {all, nulls};
}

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

GeneratorRun runGenerator(const GeneratorFixture& fixture, const std::string& file, const std::string& body,
                          const std::string& commands) {
  const QString source = qEnvironmentVariable("KESTRIO_SOURCE_DIR") + "/app/poslink2/field_tables/" + fixture.dir;
  const QString generator = qEnvironmentVariable("KESTRIO_BINARY_DIR") + "/common/codec/kestrio_message_generator";
  const QString folder = "tables/" + QString::fromUtf8(fixture.group).toLower();
  QTemporaryDir dir;
  QDir(dir.path()).mkpath(folder);
  QDir(dir.path()).mkpath("out");
  for (const QString& name : QDir(source + "/" + folder).entryList({"*.json"})) {
    QFile::copy(source + "/" + folder + "/" + name, dir.path() + "/" + folder + "/" + name);
  }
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
  QProcess p;
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(generator, {"fieldtables", commandFile, dir.path() + "/tables", dir.path() + "/out",
                      "fixture", ":/kestrio/field_tables/fixture.json",
                      QString::fromUtf8(fixture.group) + "=" + source + "/" + fixture.messages});
  p.waitForFinished(60000);
  GeneratorRun run{p.exitCode(), p.readAll().toStdString(), {}};
  QFile prototypes(dir.path() + "/out/fixture.json");
  if (run.exitCode == 0 && prototypes.open(QIODevice::ReadOnly)) run.prototypes = prototypes.readAll().toStdString();
  return run;
}

}  // namespace kestrio::poslink
