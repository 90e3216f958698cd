/*
 * Builds TSPL label jobs as text and hands them to the transport as bytes. A label is the setup
 * block followed by its content, and both are put together from line(), which writes one command
 * per line. For an order, the labels are counted first and then sent one after another, each
 * awaited before the next, until the order is done or one fails. Texts from outside pass through
 * _sanitize before they are quoted, and _send turns the finished commands into single bytes and
 * picks the network or the named printer.
 */
#include "app/services/printing/tspl_label_printer.h"

#include <algorithm>
#include <cmath>

#include "app/services/printing/printer_commands.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

QString word(Tspl id) { return QString::fromLatin1(tsplWord(id).data(), static_cast<qsizetype>(tsplWord(id).size())); }

QString real(double value) { return QString::fromStdString(numberText(Json(value))); }

// Joins the fields with commas and ends the command with a line feed; without fields the bare word
// remains.
QString line(Tspl id, const QStringList& fields = {}) { return word(id) + fields.join(QLatin1Char(',')) + u'\n'; }

QString quoted(const QString& text) { return QLatin1Char('"') + text + QLatin1Char('"'); }

// The fixed fields are no rotation and a scale of 1 in both directions. Content goes between
// quotes as it is, so callers sanitize it first: text(8, 44, "3", "Tea") gives TEXT
// 8,44,"3",0,1,1,"Tea".
QString text(int x, int y, const QString& font, const QString& content) {
  return line(Tspl::text, {QString::number(x), QString::number(y), quoted(font), QStringLiteral("0"),
                           QStringLiteral("1"), QStringLiteral("1"), quoted(content)});
}

// Gives a null value for a missing key or a map that is no object, so lookups need no checks
// before them. The result is a reference into the map, which therefore has to outlive it.
const Json& at(const Json& map, const std::string& key) {
  static const Json none;
  return map.is_object() && map.contains(key) ? map.at(key) : none;
}

// Booleans, nulls, arrays and objects give an empty text, which callers treat the same as a
// missing value.
QString jsonText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return QString::fromStdString(numberText(value));
  return {};
}

// A count truncated to an integer: numbers and numeric texts; anything else the fallback.
int truncated(const Json& value, int fallback) {
  if (!value.is_number() && !value.is_string()) return fallback;
  // NaN as the fallback marks a text that is no number, so the caller's own fallback can be used.
  // Truncation goes towards zero: "2.9" gives 2 and -2.9 gives -2.
  const double number = safeFloat(value, std::nan(""));
  return std::isfinite(number) ? static_cast<int>(std::trunc(number)) : fallback;
}

double realOr(const Json& entry, const char* key, double fallback) {
  const Json& value = at(entry, key);
  return value.is_number() || value.is_string() ? safeFloat(value, fallback) : fallback;
}

int intOr(const Json& entry, const char* key, int fallback) { return truncated(at(entry, key), fallback); }

}  // namespace

// Reads loosely typed settings: numbers may be stored as texts, and a missing value or one of
// another type gets the default. A blank ip stays unset, which lets _send go on to the named
// printer.
TsplSettings TsplSettings::fromPoolEntry(const Json& entry) {
  TsplSettings s;
  const QString ip = jsonText(at(entry, "ip")).trimmed();
  if (!ip.isEmpty()) s.ip = ip;
  s.port = intOr(entry, "port", 9100);
  // usb_name comes before name; the general name is used when the first is missing or empty.
  QString name = jsonText(at(entry, "usb_name"));
  if (name.isEmpty()) name = jsonText(at(entry, "name"));
  if (!name.isEmpty()) s.printerName = name;
  s.width = realOr(entry, "width", 2);
  s.height = realOr(entry, "height", 1);
  s.gapM = realOr(entry, "gap_m", 0.08);
  s.gapN = realOr(entry, "gap_n", 0);
  s.offset = realOr(entry, "offset", 0);
  s.direction = intOr(entry, "direction", 1);
  s.referenceX = intOr(entry, "reference_x", 0);
  s.referenceY = intOr(entry, "reference_y", 0);
  s.shift = intOr(entry, "shift", 0);
  s.speed = realOr(entry, "speed", 4);
  s.density = intOr(entry, "density", 8);
  s.backfeed = intOr(entry, "backfeed", 0);
  return s;
}

// The transport is chosen from the member, because the parameter has been moved from by then. This
// needs settings_ to be declared before transport_ in the class.
TsplLabelPrinter::TsplLabelPrinter(TsplSettings settings)
    : settings_(std::move(settings)),
      transport_(settings_.transport ? settings_.transport : &IoPrinterTransport::shared()) {}

// Width is in inches at 203 dots each, with the fraction cut off: 2 gives 406 dots and 1.5 gives
// 304.
int TsplLabelPrinter::widthDots() const { return static_cast<int>(settings_.width * 203); }

// Goes ahead of every job, so a label doesn't depend on what an earlier job left set in the
// printer. SIZE and GAP are written without a unit, which TSPL reads as inches.
QString TsplLabelPrinter::_writeSetup() const {
  const TsplSettings& s = settings_;
  return line(Tspl::size, {real(s.width), real(s.height)}) + line(Tspl::gap, {real(s.gapM), real(s.gapN)}) +
         line(Tspl::speed, {real(s.speed)}) + line(Tspl::density, {QString::number(s.density)}) +
         line(Tspl::direction, {QString::number(s.direction)}) + line(Tspl::shift, {QString::number(s.shift)}) +
         line(Tspl::reference, {QString::number(s.referenceX), QString::number(s.referenceY)}) +
         line(Tspl::offset, {real(s.offset)}) + line(Tspl::tearOff) + line(Tspl::peelOff) + line(Tspl::cutterOff) +
         line(Tspl::partialCutterOff);
}

QString TsplLabelPrinter::_writeLabelContent(const QString& ticketNumber, const QString& itemName, int index,
                                             const QString& title, int total, const QStringList& modifiers) const {
  const int d = widthDots();
  QString out;
  if (settings_.backfeed > 0) out += line(Tspl::backfeed, {QString::number(settings_.backfeed)});
  // Clears the image buffer before drawing; without it, the previous label's content could be
  // printed again under the new one.
  out += line(Tspl::cls);
  const QString header = _sanitize(QStringLiteral("%1 (%2/%3) #%4").arg(title).arg(index).arg(total).arg(ticketNumber));
  // Centres the header, counting 12 dots a character. On 406 dots, 20 characters take 240 and
  // start at 83; 40 characters would start at -37, so they start at 0 instead.
  const int headerX = std::clamp((d - 12 * static_cast<int>(header.size())) / 2, 0, d);
  out += text(headerX, 8, QStringLiteral("3"), header);
  // The bar starts at 8 and is 16 dots shorter than the label, which leaves 8 dots free on both
  // sides.
  out += line(Tspl::bar, {QStringLiteral("8"), QStringLiteral("36"), QString::number(d - 16), QStringLiteral("2")});
  // The name is cut to what fits: 406 dots allow 406 / 16 - 2 = 23 characters. The lower bound of
  // 0 matters on very narrow labels, as left() with a negative length returns the whole text.
  out += text(8, 44, QStringLiteral("3"), _sanitize(itemName).left(std::max(d / 16 - 2, 0)));
  if (!modifiers.isEmpty())
    out += text(8, 72, QStringLiteral("2"), _sanitize(modifiers.join(QStringLiteral(", "))).left(std::max(d / 8 - 2, 0)));
  // The drawing commands above just fill the buffer; this one puts a single copy on paper.
  out += line(Tspl::print);
  out += line(Tspl::eop);
  return out;
}

// Returns the full command text without sending it; printLabel sends exactly this.
QString TsplLabelPrinter::labelCommands(int ticketNumber, const QString& itemName, int index, const QString& title,
                                        int total, const QStringList& modifiers) const {
  return _writeSetup() + _writeLabelContent(QString::number(ticketNumber), itemName, index, title, total, modifiers);
}

QCoro::Task<PrintResult> TsplLabelPrinter::printLabel(int ticketNumber, QString itemName, int index, QString title,
                                                      int total, QStringList modifiers, Json) {
  QCoro::Task<PrintResult> sent = _send(labelCommands(ticketNumber, itemName, index, title, total, modifiers));
  co_return co_await std::move(sent);
}

// The setup comes first, so the printer knows the label size and gap when it looks for the start
// of the next label.
QCoro::Task<PrintResult> TsplLabelPrinter::sendHome() {
  QCoro::Task<PrintResult> sent = _send(_writeSetup() + line(Tspl::home));
  co_return co_await std::move(sent);
}

// Prints one label per unit ordered. Both arguments are taken by value, because the coroutine
// still reads them after its waits, when the caller's objects may be gone.
QCoro::Task<TicketsSent> TsplLabelPrinter::printOrderLabels(Json config, Json order) {
  // Only a JSON true switches this on; 1 or "true" doesn't.
  const bool lan2Only = at(config, "lan2_only") == Json(true);
  const Json lines = _getList(order, {"data", "details"});
  // Separators and notes are no items, so they are left out of both the total and the printing.
  // The two loops must use the same test, or the numbering wouldn't match.
  auto counted = [](const Json& line) {
    const QString kind = jsonText(at(line, "kind"));
    return kind != QLatin1String("SEPARATOR") && kind != QLatin1String("NOTE");
  };
  // The total is needed before the first label, as each one shows it. Lines with counts 2 and 1
  // give 1/3, 2/3 and 3/3. A line without a usable count adds nothing and gets no label.
  int total = 0;
  for (const Json& line : lines)
    if (counted(line)) total += truncated(at(line, "count"), 0);
  // Not numbered by the backend yet (-1): the station's own number, the one the guest is
  // called by, as on the kitchen ticket.
  const int daily = truncated(at(order, "daily_seq"), 0);
  const QString local = at(order, "local_seq").is_string() ? jsonText(at(order, "local_seq")) : QString();
  // With daily_seq -1 and local_seq "A7" the label shows A7; with daily_seq 12 it shows 12,
  // whatever the local number is.
  const QString ticket = daily <= 0 && !local.isEmpty() ? local : QString::number(daily);
  QString title = jsonText(at(order, "table_name")).trimmed();
  if (title.isEmpty()) title = _getStr(config, {"store", "name"});
  TicketsSent report;
  report.total = total;
  report.unit = "labels";
  int index = 0;
  for (const Json& line : lines) {
    if (!counted(line)) continue;
    QString name = jsonText(at(line, "name"));
    const QString lan = jsonText(at(line, "lan"));
    if (lan2Only && !lan.isEmpty()) name = lan;
    const QStringList modifiers = _getModNames(line, lan2Only);
    // index runs on across the order's lines and isn't restarted for each item.
    for (int unit = truncated(at(line, "count"), 0); unit > 0; --unit) {
      QCoro::Task<PrintResult> label = _send(_writeSetup() + _writeLabelContent(ticket, name, ++index, title, total, modifiers));
      PrintResult sent = co_await std::move(label);
      // The first failure ends the order. The report then holds the number of labels sent before
      // it and the failure itself.
      if (!sent.ok()) {
        report.last = std::move(sent);
        co_return report;
      }
      ++report.sent;
    }
  }
  co_return report;
}

// An array in subs wins over mods, even when it is empty; the two are never merged.
QStringList TsplLabelPrinter::_getModNames(const Json& line, bool lan2Only) {
  const Json* source = nullptr;
  if (at(line, "subs").is_array()) {
    source = &line.at("subs");
  } else if (at(line, "mods").is_array()) {
    source = &line.at("mods");
  }
  QStringList names;
  if (!source) return names;
  for (const Json& element : *source) {
    if (!element.is_object()) continue;
    // An element may wrap the modifier in a node object. Kind, names and count are then all read
    // from the inner object.
    const Json& mod = at(element, "node").is_object() ? element.at("node") : element;
    if (jsonText(at(mod, "kind")) == QLatin1String("DISC")) continue;
    QString name = jsonText(at(mod, "name"));
    const QString lan = jsonText(at(mod, "lan"));
    if (lan2Only && !lan.isEmpty()) name = lan;
    if (name.isEmpty()) continue;
    const Json& countValue = at(mod, "count");
    const std::string count = countValue.is_null() ? "1" : jsonText(countValue).trimmed().toStdString();
    // Stays 1 when the count can't be read as a number. A missing count is also 1, and "2.7" is
    // cut to 2.
    int quantity = 1;
    if (const auto whole = parseInt64(count)) {
      quantity = static_cast<int>(*whole);
    } else if (const auto number = parseDouble(count); number && std::isfinite(*number)) {
      quantity = static_cast<int>(std::trunc(*number));
    }
    // The quantity is shown from 2 upwards, as in "2 Cheese"; a count of 1, 0 or less leaves the
    // plain name.
    names << (quantity >= 2 ? QStringLiteral("%1 %2").arg(quantity).arg(name) : name);
  }
  return names;
}

// A double quote would end the quoted field, and a backslash can begin an escape in TSPL. Both are
// replaced one for one, so these two steps don't change the length used for centring and cutting.
QString TsplLabelPrinter::_sanitize(const QString& text) {
  QString out = sanitizePrintable(text);
  out.replace(QLatin1Char('"'), QLatin1Char('\''));
  out.replace(QLatin1Char('\\'), QLatin1Char('/'));
  return out;
}

// Returns a copy holding just the object elements, so callers can read fields without checking
// types. A path that breaks off, or ends at something other than an array, gives an empty list.
Json TsplLabelPrinter::_getList(const Json& map, const std::vector<std::string>& path) {
  const Json* value = &map;
  for (const std::string& key : path) {
    if (!value->is_object() || !value->contains(key)) return Json::array();
    value = &value->at(key);
  }
  Json out = Json::array();
  if (value->is_array())
    for (const Json& element : *value)
      if (element.is_object()) out.push_back(element);
  return out;
}

// A broken path gives an empty text, and so does a value that is neither text nor number.
QString TsplLabelPrinter::_getStr(const Json& map, const std::vector<std::string>& path) {
  const Json* value = &map;
  for (const std::string& key : path) {
    if (!value->is_object() || !value->contains(key)) return {};
    value = &value->at(key);
  }
  return jsonText(*value);
}

// Gives 0 for a broken path or a value that can't be read as a number, so a caller can't tell
// these from a stored 0.
double TsplLabelPrinter::_getNum(const Json& map, const std::vector<std::string>& path) {
  const Json* value = &map;
  for (const std::string& key : path) {
    if (!value->is_object() || !value->contains(key)) return 0;
    value = &value->at(key);
  }
  return value->is_number() || value->is_string() ? safeFloat(*value, 0) : 0;
}

QByteArray TsplLabelPrinter::_wireBytes(const QString& commands) {
  QByteArray bytes(commands.size(), Qt::Uninitialized);
  // The low eight bits of a CJK character can be a line feed or a quote, which would
  // end the command or its string early.
  for (qsizetype i = 0; i < commands.size(); ++i) {
    // Works on UTF-16 units, one byte for each. 上 is U+4E0A, whose low byte 0A is a line feed, so
    // it is sent as a question mark; a character stored as a surrogate pair becomes two. The line
    // feeds that end commands pass unchanged.
    const char16_t unit = commands.at(i).unicode();
    bytes[i] = unit > 0x7E ? '?' : static_cast<char>(unit);
  }
  return bytes;
}

// A network address takes precedence over a printer name. With neither, the job fails here without
// reaching the transport.
QCoro::Task<PrintResult> TsplLabelPrinter::_send(QString commands) {
  QByteArray bytes = _wireBytes(commands);
  if (settings_.ip && !settings_.ip->isEmpty()) {
    QCoro::Task<PrintResult> sent = transport_->sendToSocket(*settings_.ip, settings_.port, std::move(bytes));
    co_return co_await std::move(sent);
  }
  if (settings_.printerName && !settings_.printerName->isEmpty()) {
    QCoro::Task<PrintResult> sent = transport_->sendToNamedPrinter(*settings_.printerName, std::move(bytes));
    co_return co_await std::move(sent);
  }
  co_return PrintResult::failure(PrintOutcome::noPrinter, "No printer configured (IP or name).");
}

}  // namespace kestrio
