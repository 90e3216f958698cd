/*
 * Lists the store's printers as cards and lets staff add, edit, delete and test them. The list is
 * drawn from the printers settings session: edits and deletions go to that session, and its change
 * signal makes the panel rebuild the cards, so nothing edits a card in place. The dialog checks
 * the input, turns it into a JSON entry and stays open if the session refuses it. Test prints and
 * HOME commands are coroutines that mark their printer as busy, rebuild the list, send, and
 * rebuild again. Stored entries can be incomplete or hold wrong types, so the helpers at the top
 * read them with fallbacks, and those used for sending throw where a wrong type would matter.
 */
#include "app/apps/admin/printers/printer_pool.h"

#include <QComboBox>
#include <QDebug>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/services/printing/printer_base.h"
#include "app/services/printing/tspl_label_printer.h"
#include "app/state/printers_settings_session.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Returns an empty string for a missing key, a value that is not a string, or an entry that is not
// an object, so callers need a single emptiness check. A port stored as a number therefore reads
// as empty here; printerPoolShown() handles those.
QString printerPoolText(const Json& entry, const char* key) {
  if (!entry.is_object()) return {};
  auto it = entry.find(key);
  if (it == entry.end() || !it->is_string()) return {};
  return QString::fromStdString(it->get<std::string>());
}

// A stored value as the dialog shows it.
QString printerPoolShown(const Json& entry, const char* key, const QString& fallback) {
  if (!entry.is_object()) return fallback;
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return fallback;
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  // Numbers appear in their JSON form, so a stored port of 9100 fills the field with 9100 and a
  // width of 2.0 with 2.0.
  return QString::fromStdString(it->dump());
}

// Only the exact text tspl counts. A missing or unknown protocol is handled as ESC/POS by the code
// that prints.
bool printerPoolIsTspl(const Json& entry) { return printerPoolText(entry, "protocol") == QLatin1String("tspl"); }

// At least one decimal, as the console line writes reals.
QString printerPoolReal(double value) {
  // A whole number gets one decimal, so 2 is written as 2.0. Other values keep up to 12
  // significant digits, so 0.08 stays 0.08 without floating-point noise.
  if (value == static_cast<double>(static_cast<long long>(value))) return QString::number(value, 'f', 1);
  return QString::number(value, 'g', 12);
}

// At most one of ip and printerName is set, depending on the entry's type. Both stay empty when
// the entry lacks the value, and the printer classes then receive an empty target. The port
// matters only with an address.
struct PrinterPoolTarget {
  std::optional<QString> ip;
  std::optional<QString> printerName;
  int port = 9100;
};

// Where a test from this station goes: the network address, or the printer by name on
// this station's spooler. Throws on a stored port that is not a whole number.
PrinterPoolTarget printerPoolTarget(const Json& entry) {
  PrinterPoolTarget target;
  if (printerPoolText(entry, "type") == QLatin1String("network")) {
    const QString ip = printerPoolText(entry, "ip");
    if (!ip.isEmpty()) target.ip = ip;
    auto port = entry.find("port");
    if (port != entry.end() && !port->is_null()) {
      // A port stored as text, such as "9100", is refused too and not converted. The exception's
      // text becomes the reason in the failure message.
      if (!port->is_number_integer()) throw std::invalid_argument("port is not a whole number");
      target.port = port->get<int>();
    }
  } else {
    // Each type other than network lands here. The spooler name falls back to the friendly name
    // when no USB name is stored.
    QString name = printerPoolText(entry, "usb_name");
    if (name.isEmpty()) name = printerPoolText(entry, "name");
    if (!name.isEmpty()) target.printerName = name;
  }
  return target;
}

// A missing or null value takes the fallback, but a value of the wrong type throws, so a damaged
// entry is reported instead of printing with a silent default. The entry must be an object.
double printerPoolNumber(const Json& entry, const char* key, double fallback) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return fallback;
  if (!it->is_number()) throw std::invalid_argument(std::string(key) + " is not a number");
  return it->get<double>();
}

// Follows the same rules as printerPoolNumber(), then cuts off the fraction: a stored 8.9 becomes
// 8.
int printerPoolWhole(const Json& entry, const char* key, int fallback) {
  auto it = entry.find(key);
  if (it == entry.end() || it->is_null()) return fallback;
  if (!it->is_number()) throw std::invalid_argument(std::string(key) + " is not a number");
  return static_cast<int>(it->get<double>());
}

QLabel* printerPoolCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  ui::setRole(label, "caption");
  return label;
}

}  // namespace

// One table drives the label fields of the dialog: the JSON key, the caption, the fallback text,
// whether the value is real or whole, and the pattern of characters that may be typed. The order
// matters, because the dialog deals the entries out to its rows by position. The fallbacks are
// repeated as numbers in _testPrint() and partly in _sendHome(), so a change here has to be made
// there too.
const std::vector<PoolLabelField>& poolLabelFields() {
  static const std::vector<PoolLabelField> fields{
      {"width", "Width", "2.0", true, "[0-9.]*"},       {"height", "Height", "1.0", true, "[0-9.]*"},
      {"gap_m", "Gap m", "0.08", true, "[0-9.]*"},      {"gap_n", "Gap n", "0", true, "[0-9.\\-]*"},
      {"offset", "Offset", "0", true, "[0-9.]*"},       {"shift", "Shift", "0", false, "[0-9\\-]*"},
      {"direction", "Direction", "1", false, "[0-9]*"}, {"reference_x", "Ref X", "0", false, "[0-9]*"},
      {"reference_y", "Ref Y", "0", false, "[0-9]*"},   {"speed", "Speed", "4.0", true, "[0-9.]*"},
      {"density", "Density", "8", false, "[0-9]*"},     {"backfeed", "Backfeed (dots)", "0", false, "[0-9]*"},
  };
  return fields;
}

// Separates "nothing typed" from a value: "  Bar " gives "Bar", while blanks alone give no value,
// which buildEntry() stores as null.
std::optional<QString> _nz(const QString& text) {
  const QString trimmed = text.trimmed();
  if (trimmed.isEmpty()) return std::nullopt;
  return trimmed;
}

// Picks the card's heading: the friendly name, else the USB name or address, else a placeholder in
// brackets. An entry with an unknown type is treated like a network one here.
QString printerPoolTitle(const Json& entry) {
  const QString name = printerPoolText(entry, "name");
  if (!name.isEmpty()) return name;
  if (printerPoolText(entry, "type") == QLatin1String("usb")) {
    const QString usb = printerPoolText(entry, "usb_name");
    return usb.isEmpty() ? QStringLiteral("(USB)") : usb;
  }
  const QString ip = printerPoolText(entry, "ip");
  return ip.isEmpty() ? QStringLiteral("(IP)") : ip;
}

// Builds the card's second line from connection, target and station. A USB printer named Bar at
// station counter that speaks TSPL reads "USB • Bar • counter [TSPL]"; a missing station shows as
// a dash.
QString _subtitleFor(const Json& entry, const l10n::AppLocalizations& texts) {
  QString station = printerPoolText(entry, "station");
  if (station.isEmpty()) station = QStringLiteral("-");
  const QString tag = printerPoolIsTspl(entry) ? QStringLiteral(" [TSPL]") : QString();
  const QString type = printerPoolText(entry, "type");
  const QString sep = QStringLiteral(" • ");
  if (type == QLatin1String("usb")) {
    QString printer = printerPoolText(entry, "usb_name");
    if (printer.isEmpty()) printer = printerPoolText(entry, "name");
    if (printer.isEmpty()) printer = QStringLiteral("(USB)");
    return QStringLiteral("USB") + sep + printer + sep + station + tag;
  }
  if (type == QLatin1String("network")) {
    const QString ip = printerPoolText(entry, "ip");
    auto port = entry.is_object() ? entry.find("port") : entry.end();
    // Address and port are shown only as a pair. If either is missing, or the port is not a whole
    // number, the line says that the printer is not configured, so a card can always be drawn
    // where a test print would throw.
    if (!ip.isEmpty() && port != entry.end() && port->is_number_integer()) {
      return texts.text(QStringLiteral("hw_network")) + sep + ip + QStringLiteral(":") +
             QString::number(port->get<long long>()) + sep + station + tag;
    }
    return texts.text(QStringLiteral("hw_network")) + sep + texts.text(QStringLiteral("hw_not_configured")) + sep +
           station + tag;
  }
  // An entry of neither known type still gets a line, with its name or a general word for a
  // device.
  QString name = printerPoolText(entry, "name");
  if (name.isEmpty()) name = texts.text(QStringLiteral("hw_device"));
  return name + sep + station + tag;
}

// The name used in messages and on test prints. It never returns an empty text: with no name and
// no address or USB name it gives a question mark.
QString printerPoolDisplayName(const Json& entry) {
  QString name = printerPoolText(entry, "name");
  if (name.isEmpty()) {
    name = printerPoolText(entry, printerPoolText(entry, "type") == QLatin1String("network") ? "ip" : "usb_name");
  }
  return name.isEmpty() ? QStringLiteral("?") : name;
}

// Returns the whole ESC/POS test page as one string, printer commands included, ready for
// sendRawText(). The time is passed in and not read here, so the same entry and time give the same
// page.
QString printerPoolTestPage(const Json& entry, const QDateTime& time) {
  PrinterBase p;
  const QString rule(32, QLatin1Char('='));
  QString station = printerPoolText(entry, "station");
  if (station.isEmpty()) station = QStringLiteral("-");
  // One command at a time: the size commands set the scale that the centring reads.
  QString text;
  text += p.fontHeader();
  text += p.boldOn();
  // The large heading is centred in 24 columns and the normal text in 48. The size command has to
  // be issued before each centring call.
  text += p.center(QStringLiteral("TEST PRINT"), 24);
  text += QStringLiteral("\n");
  text += p.fontNormal();
  text += p.boldOff();
  text += p.center(rule, 48);
  text += QStringLiteral("\nPrinter: ") + printerPoolDisplayName(entry);
  text += QStringLiteral("\nStation: ") + station;
  text += QStringLiteral("\nType: ") + printerPoolText(entry, "type") + QStringLiteral("\n");
  const QString ip = printerPoolText(entry, "ip");
  if (printerPoolText(entry, "type") == QLatin1String("network") && !ip.isEmpty()) {
    // Taking the port from printerPoolTarget() prints the one the connection will use, including
    // 9100 when none is stored. It can throw on a bad port, so callers need to be ready for that.
    text += QStringLiteral("IP: ") + ip + QStringLiteral(":") + QString::number(printerPoolTarget(entry).port) +
            QStringLiteral("\n");
  }
  text += QStringLiteral("Time: ") + time.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) + QStringLiteral("\n");
  text += p.center(rule, 48);
  text += QStringLiteral("\n");
  text += p.fontHeader();
  text += p.boldOn();
  text += p.center(QStringLiteral("OK"), 24);
  text += QStringLiteral("\n");
  text += p.fontNormal();
  text += p.boldOff();
  text += QStringLiteral("\n");
  return text;
}

// ---- the dialog ----

PrinterPoolDialog::PrinterPoolDialog(PrintersSettingsSession& printers, std::vector<std::string> stationIds,
                                     const Json* existing, const QString& initialType,
                                     std::function<void(const QString&)> snack, QWidget* parent)
    : QDialog(parent), printers_(printers), editing_(existing != nullptr), snack_(std::move(snack)) {
  setObjectName(QStringLiteral("printerPoolDialog"));
  // The dialog works on a copy and does not keep the pointer, so the caller's entry may disappear
  // once the constructor has returned.
  const Json entry = existing ? *existing : Json::object();
  // The id is kept apart from the fields because buildEntry() leaves it out; _submit() passes it
  // to the session separately. An edited entry without a text id is submitted with an empty one.
  if (existing && existing->is_object() && existing->contains("id") && (*existing)["id"].is_string()) {
    editId_ = (*existing)["id"].get<std::string>();
  }
  setWindowTitle(editing_ ? QStringLiteral("Edit Printer") : QStringLiteral("Add Printer"));
  setMinimumWidth(460);
  auto* col = new QVBoxLayout(this);
  auto* heading = new QLabel(windowTitle(), this);
  ui::setRole(heading, "title");
  col->addWidget(heading);

  QString type = printerPoolText(entry, "type");
  // The stored type wins, then the type chosen in the add menu, then USB.
  if (type.isEmpty()) type = initialType.isEmpty() ? QStringLiteral("usb") : initialType;
  auto* typeRow = new QHBoxLayout;
  typeRow->addWidget(new QLabel(QStringLiteral("Type"), this));
  type_ = new QComboBox(this);
  type_->setObjectName(QStringLiteral("poolType"));
  type_->addItem(QStringLiteral("USB"), QStringLiteral("usb"));
  type_->addItem(QStringLiteral("Network"), QStringLiteral("network"));
  // findData() gives -1 for an unknown type; the lower bound of 0 turns that into the first
  // choice, USB.
  type_->setCurrentIndex(std::max(0, type_->findData(type)));
  typeRow->addWidget(type_, 1);
  col->addLayout(typeRow);

  name_ = new QLineEdit(printerPoolText(entry, "name"), this);
  name_->setPlaceholderText(QStringLiteral("Name (friendly)"));
  col->addWidget(printerPoolCaption(QStringLiteral("Name (friendly)"), this));
  col->addWidget(name_);

  // Holds the chosen station while the drop-down is in use. In the other branch the text field is
  // the source, and station() picks whichever of the two exists.
  stationText_ = printerPoolText(entry, "station");
  if (!stationIds.empty()) {
    col->addWidget(printerPoolCaption(QStringLiteral("Station"), this));
    stationBox_ = new QComboBox(this);
    stationBox_->setObjectName(QStringLiteral("poolStation"));
    stationBox_->setPlaceholderText(QStringLiteral("Select a station"));
    for (const std::string& id : stationIds) stationBox_->addItem(QString::fromStdString(id));
    // A stored station that is no longer in the list selects nothing and shows the placeholder,
    // yet stationText_ keeps it, so saving without a new choice preserves it. The activated signal
    // comes only from the user's own choice, so filling the box does not overwrite the text.
    stationBox_->setCurrentIndex(stationBox_->findText(stationText_));
    connect(stationBox_, &QComboBox::activated, this, [this](int) { stationText_ = stationBox_->currentText(); });
    col->addWidget(stationBox_);
  } else {
    col->addWidget(printerPoolCaption(QStringLiteral("Station (no stations found in users)"), this));
    stationField_ = new QLineEdit(stationText_, this);
    stationField_->setObjectName(QStringLiteral("poolStationText"));
    col->addWidget(stationField_);
  }

  usbRow_ = new QWidget(this);
  auto* usbCol = new QVBoxLayout(usbRow_);
  usbCol->setContentsMargins(0, 0, 0, 0);
  usbCol->addWidget(printerPoolCaption(QStringLiteral("USB Printer Name"), usbRow_));
  usb_ = new QLineEdit(printerPoolText(entry, "usb_name"), usbRow_);
  usbCol->addWidget(usb_);
  col->addWidget(usbRow_);

  networkRow_ = new QWidget(this);
  auto* net = new QGridLayout(networkRow_);
  net->setContentsMargins(0, 0, 0, 0);
  net->addWidget(printerPoolCaption(QStringLiteral("IP"), networkRow_), 0, 0);
  net->addWidget(printerPoolCaption(QStringLiteral("Port"), networkRow_), 0, 1);
  ip_ = new QLineEdit(printerPoolText(entry, "ip"), networkRow_);
  // The port is normally stored as a number, so it needs the reader that accepts more than
  // strings.
  port_ = new QLineEdit(printerPoolShown(entry, "port", QStringLiteral("9100")), networkRow_);
  // This only keeps other characters out while typing. An empty field and numbers that are too
  // large still pass, and validate() catches them.
  port_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_));
  net->addWidget(ip_, 1, 0);
  net->addWidget(port_, 1, 1);
  net->setColumnStretch(0, 2);
  net->setColumnStretch(1, 1);
  col->addWidget(networkRow_);

  auto* protocolRow = new QHBoxLayout;
  protocolRow->addWidget(new QLabel(QStringLiteral("Protocol"), this));
  protocol_ = new QComboBox(this);
  protocol_->setObjectName(QStringLiteral("poolProtocol"));
  protocol_->addItem(QStringLiteral("ESC/POS"), QStringLiteral("escpos"));
  protocol_->addItem(QStringLiteral("TSPL"), QStringLiteral("tspl"));
  const QString protocol = printerPoolText(entry, "protocol");
  protocol_->setCurrentIndex(
      std::max(0, protocol_->findData(protocol.isEmpty() ? QStringLiteral("escpos") : protocol)));
  protocolRow->addWidget(protocol_, 1);
  col->addLayout(protocolRow);

  labelBlock_ = new QWidget(this);
  auto* labels = new QVBoxLayout(labelBlock_);
  labels->setContentsMargins(0, 0, 0, 0);
  labels->addWidget(printerPoolCaption(QStringLiteral("Label size (inch)"), labelBlock_));
  // Rows of four, three, four and one field (the last a quarter of the row).
  const int rows[] = {4, 3, 4, 1};
  // Runs on across the rows: the first takes fields 0 to 3, the second starts at 4 with the
  // offset. The row counts add up to 4 + 3 + 4 + 1 = 12, the size of the table, and must keep
  // doing so, or the index would pass the end or leave out a field that buildEntry() looks up.
  std::size_t next = 0;
  for (int count : rows) {
    auto* line = new QGridLayout;
    for (int c = 0; c < count; ++c, ++next) {
      const PoolLabelField& field = poolLabelFields()[next];
      auto* edit = new QLineEdit(printerPoolShown(entry, field.key, QString::fromLatin1(field.fallback)), labelBlock_);
      edit->setObjectName(QStringLiteral("label_") + QLatin1String(field.key));
      edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QString::fromLatin1(field.allowed)), edit));
      // buildEntry() finds each field again by its JSON key, so every key of the table needs an
      // edit in this map.
      label_.insert(QString::fromLatin1(field.key), edit);
      line->addWidget(printerPoolCaption(QString::fromLatin1(field.label), labelBlock_), 0, c);
      line->addWidget(edit, 1, c);
    }
    // Empty columns get a share of the width as well, which keeps fields in short rows aligned
    // with those above.
    for (int c = 0; c < 4; ++c) line->setColumnStretch(c, 1);
    labels->addLayout(line);
  }
  col->addWidget(labelBlock_);

  refusal_ = new QLabel(this);
  refusal_->setObjectName(QStringLiteral("poolRefusal"));
  refusal_->setWordWrap(true);
  refusal_->setStyleSheet(QStringLiteral("color:#D32F2F;"));
  refusal_->hide();
  col->addWidget(refusal_);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel);
  save_ = new QPushButton(editing_ ? QStringLiteral("Save") : QStringLiteral("Add"), this);
  ui::setRole(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { _submit(); });
  actions->addWidget(save_);
  col->addLayout(actions);

  connect(type_, &QComboBox::currentIndexChanged, this, [this](int) { refreshRows(); });
  connect(protocol_, &QComboBox::currentIndexChanged, this, [this](int) { refreshRows(); });
  // The signals were connected after the boxes had their values, so the first state has to be
  // applied by hand.
  refreshRows();
}

// Shows only the rows that fit the chosen type and protocol. Hidden fields keep their text, so
// switching to another type and back loses nothing; buildEntry() leaves them out by looking at the
// same two choices.
void PrinterPoolDialog::refreshRows() {
  const bool usb = type_->currentData().toString() == QLatin1String("usb");
  usbRow_->setVisible(usb);
  networkRow_->setVisible(!usb);
  labelBlock_->setVisible(protocol_->currentData().toString() == QLatin1String("tspl"));
  adjustSize();
}

// Reads the free text field if the dialog has one, otherwise the station chosen from the list. It
// is trimmed, so blanks alone count as no station.
QString PrinterPoolDialog::station() const { return (stationField_ ? stationField_->text() : stationText_).trimmed(); }

// A label counts as visible only while its dialog is shown, so this is empty before the dialog
// opens and after it closes, even if a refusal was set.
QString PrinterPoolDialog::refusal() const { return refusal_->isVisible() ? refusal_->text() : QString(); }

// Returns the first problem found, or no value when the entry may be submitted. The station comes
// first, then the fields of the chosen type; hidden fields are not looked at. The friendly name is
// optional, and label sizes are not checked because buildEntry() replaces unreadable ones.
std::optional<QString> PrinterPoolDialog::validate() const {
  if (station().isEmpty()) return QStringLiteral("Station is required");
  if (type_->currentData().toString() == QLatin1String("usb")) {
    if (usb_->text().trimmed().isEmpty()) return QStringLiteral("USB name is required");
    return std::nullopt;
  }
  if (ip_->text().trimmed().isEmpty()) return QStringLiteral("IP is required");
  bool whole = false;
  // An empty field fails the conversion and ends in the same refusal as a port out of range.
  const int port = port_->text().trimmed().toInt(&whole);
  // A socket port is 16 bits: 91000 would reach port 25464 and the print would vanish.
  if (!whole || port < 1 || port > 65535) return QStringLiteral("Port (int) is required");
  return std::nullopt;
}

// Turns the fields into the JSON entry to store. It expects validate() to have passed and does not
// check the port again. Only keys of the chosen type and protocol are written, so a printer
// changed from network to USB yields no address or port.
Json PrinterPoolDialog::buildEntry() const {
  const QString type = type_->currentData().toString();
  const QString protocol = protocol_->currentData().toString();
  Json entry = Json::object();
  entry["type"] = type.toStdString();
  entry["protocol"] = protocol.toStdString();
  const std::optional<QString> name = _nz(name_->text());
  // A blank name is written as an explicit null, not left out or stored as empty text.
  entry["name"] = name ? Json(name->toStdString()) : Json(nullptr);
  entry["station"] = station().toStdString();
  if (type == QLatin1String("usb")) {
    entry["usb_name"] = usb_->text().trimmed().toStdString();
  } else {
    entry["ip"] = ip_->text().trimmed().toStdString();
    entry["port"] = port_->text().trimmed().toInt();
  }
  if (protocol == QLatin1String("tspl")) {
    for (const PoolLabelField& field : poolLabelFields()) {
      const QString text = label_.value(QString::fromLatin1(field.key))->text().trimmed();
      bool ok = false;
      // The typing pattern admits text that is no number, such as "1.2.3" or nothing at all. Such
      // a value silently takes the table's fallback: an empty "Gap m" is stored as 0.08 and an
      // empty direction as 1.
      if (field.real) {
        const double value = text.toDouble(&ok);
        entry[field.key] = ok ? value : QString::fromLatin1(field.fallback).toDouble();
      } else {
        const int value = text.toInt(&ok);
        entry[field.key] = ok ? value : QString::fromLatin1(field.fallback).toInt();
      }
    }
  }
  return entry;
}

// Validates, builds the entry and waits for the session to accept it. Input errors go to the snack
// callback before anything is sent, while a refusal by the session appears in the dialog itself.
// Only an accepted entry closes the dialog.
QCoro::Task<> PrinterPoolDialog::_submit() {
  // Stops a second submission while the first is waiting, which could otherwise add the printer
  // twice. The disabled button covers clicks; this covers direct calls.
  if (submitting_) co_return;
  if (auto failed = validate()) {
    if (snack_) snack_(*failed);
    co_return;
  }
  // The dialog deletes itself on closing when the panel opened it, so cancelling during the wait
  // can destroy it before the result arrives.
  QPointer<PrinterPoolDialog> self(this);
  submitting_ = true;
  save_->setEnabled(false);
  Json entry = buildEntry();
  // One named task: g++ 12 mishandles a co_await inside a conditional expression.
  QCoro::Task<PrinterEditResult> edit =
      editing_ ? printers_.update_printer(editId_.value_or(std::string()), std::move(entry))
               : printers_.add_printer(std::move(entry));
  PrinterEditResult result = co_await std::move(edit);
  if (!self) co_return;
  // Released before the result is examined, so the user can correct a refused entry and submit
  // again.
  submitting_ = false;
  save_->setEnabled(true);
  if (!result.ok()) {
    // The document refused (an invalid or duplicate entry, one removed meanwhile, a failed
    // write): say so here and keep everything typed.
    qWarning().noquote() << "Printer pool:" << QString::fromStdString(result.message());
    refusal_->setText(QString::fromStdString(result.message()));
    refusal_->show();
    co_return;
  }
  accept();
}

// ---- the panel ----

PrintersPoolPanel::PrintersPoolPanel(PrinterPanelDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  // The list, the dialog and the printing code use the session without checking it, so a missing
  // one is rejected when the panel is built.
  if (!deps_.printers) throw std::logic_error("printer pool built without the printers document");
  setObjectName(QStringLiteral("printersPoolPanel"));
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("poolList"));
  list_ = new QVBoxLayout(body_);
  list_->setSpacing(8);

  add_ = new QToolButton;
  add_->setObjectName(QStringLiteral("addPrinter"));
  add_->setText(QStringLiteral("+"));
  add_->setToolTip(QStringLiteral("Add printer"));
  add_->setPopupMode(QToolButton::InstantPopup);
  add_->setStyleSheet(QStringLiteral("QToolButton{font-size:22px;padding:2px 10px;}"));
  auto* menu = new QMenu(add_);
  // No existing entry means a new printer; the second argument only preselects the type, which can
  // still be changed in the dialog.
  menu->addAction(QStringLiteral("Add USB"), this, [this] { _showEditDialog(nullptr, QStringLiteral("usb")); });
  menu->addAction(QStringLiteral("Add Network"), this, [this] { _showEditDialog(nullptr, QStringLiteral("network")); });
  add_->setMenu(menu);

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  frame_ = new PrinterPanelFrame(deps_, {.body = body_, .addControl = add_, .uploadId = QStringLiteral("upload_pool")},
                                 this);
  col->addWidget(frame_);
  // This connection is how added, edited and deleted printers reach the screen; the code that
  // saves them does not redraw the list itself.
  connect(deps_.printers, &SettingSession::changed, this, &PrintersPoolPanel::rebuild);
  rebuild();
}

void PrintersPoolPanel::message(const QString& text) {
  if (deps_.snack) deps_.snack(text);
}

// Prefers the separate callback for failures and falls back to the ordinary message, so a failure
// is still reported when only that one is set.
void PrintersPoolPanel::failure(const QString& text) {
  if (deps_.keptSnack)
    deps_.keptSnack(text);
  else
    message(text);
}

// Names a printer in the busy sets. Without an id its position stands in, so the third entry gets
// "#2". The cards and the coroutines must form the key in the same way, or a busy printer would
// not show its progress bar.
QString PrintersPoolPanel::flagKey(const Json& entry, int index) {
  const QString id = printerPoolText(entry, "id");
  return id.isEmpty() ? QStringLiteral("#%1").arg(index) : id;
}

// Only printer cards carry the poolIndex property. The test for it skips the label of an empty
// list, and the null check skips the stretch at the end, which is not a widget.
QList<QWidget*> PrintersPoolPanel::cards() const {
  QList<QWidget*> out;
  for (int i = 0; i < list_->count(); ++i) {
    QWidget* w = list_->itemAt(i)->widget();
    if (w && w->property("poolIndex").isValid()) out << w;
  }
  return out;
}

QString PrintersPoolPanel::emptyText() const {
  auto* empty = body_->findChild<QLabel*>(QStringLiteral("poolEmpty"));
  return empty ? empty->text() : QString();
}

// Discards all cards and draws them again from the session's current pool, including the busy
// state held in testing_ and homing_. A pool that is missing, not an array or empty gives one
// centred label instead.
void PrintersPoolPanel::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // Deletion is deferred because a rebuild can start inside the click handler of a button on one
    // of these cards; deleting the card at once would destroy the button while its signal is still
    // being delivered. The layout item belongs to the caller after takeAt() and can go
    // immediately.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const Json pool = deps_.printers->curr({"data", "pool", "printers"});
  if (!pool.is_array() || pool.empty()) {
    auto* empty = new QLabel(QStringLiteral("No printers in pool"), body_);
    empty->setObjectName(QStringLiteral("poolEmpty"));
    empty->setAlignment(Qt::AlignCenter);
    list_->addWidget(empty, 1);
    return;
  }
  int index = 0;
  for (const Json& entry : pool) list_->addWidget(makeCard(entry, index++));
  list_->addStretch(1);
}

// Builds the row for one printer: icon, title and subtitle, then its buttons. The index is the
// entry's position in the pool and serves as the busy key when the entry has no id.
QWidget* PrintersPoolPanel::makeCard(const Json& entry, int index) {
  auto* card = new QFrame(body_);
  card->setObjectName(QStringLiteral("poolCard"));
  card->setProperty("poolIndex", index);
  ui::setRole(card, "card");
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(12, 8, 8, 8);
  const bool usb = printerPoolText(entry, "type") == QLatin1String("usb");
  auto* icon = new QLabel(usb ? QStringLiteral("🔌") : QStringLiteral("🖨"), card);
  icon->setObjectName(QStringLiteral("poolIcon"));
  icon->setStyleSheet(QStringLiteral("font-size:22px;"));
  line->addWidget(icon);
  auto* texts = new QVBoxLayout;
  auto* title = new QLabel(printerPoolTitle(entry), card);
  title->setObjectName(QStringLiteral("poolTitle"));
  title->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
  auto* subtitle = new QLabel(_subtitleFor(entry, deps_.texts), card);
  subtitle->setObjectName(QStringLiteral("poolSubtitle"));
  ui::setRole(subtitle, "caption");
  // A narrow pane wraps the name and the address rather than pushing the buttons out.
  for (QLabel* text : {title, subtitle}) text->setWordWrap(true);
  texts->addWidget(title);
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);

  const QString key = flagKey(entry, index);
  // Returns what goes into the row: the button itself, or a busy bar in its place. The hidden
  // button stays a child of the card, so it is deleted along with it.
  auto busyOr = [card](QToolButton* button, bool busy) -> QWidget* {
    if (!busy) return button;
    button->hide();
    auto* progress = new QProgressBar(card);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(32, 8);
    return progress;
  };
  auto tool = [card](const QString& name, const QString& glyph, const QString& tip) {
    auto* b = new QToolButton(card);
    b->setObjectName(name);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton{font-size:18px;padding:4px;}"));
    return b;
  };
  // Calibration is a TSPL command, so other printers get no HOME button.
  if (printerPoolIsTspl(entry)) {
    QToolButton* home = tool(QStringLiteral("poolHome"), QStringLiteral("⌂"), QStringLiteral("HOME (calibrate)"));
    // The handler keeps its own copy of the entry, since the reference ends with the rebuild. The
    // coroutine takes another copy by value, because its first rebuild schedules this card, and
    // with it the handler, for deletion.
    connect(home, &QToolButton::clicked, this, [this, entry] { _sendHome(entry); });
    line->addWidget(busyOr(home, homing_.contains(key)));
  }
  QToolButton* test = tool(QStringLiteral("poolTest"), QStringLiteral("🖶"), QStringLiteral("Test Print"));
  connect(test, &QToolButton::clicked, this, [this, entry] { _testPrint(entry); });
  line->addWidget(busyOr(test, testing_.contains(key)));
  QToolButton* edit = tool(QStringLiteral("poolEdit"), QStringLiteral("✎"), QStringLiteral("Edit"));
  // The pointer refers to the handler's copy and is needed only during the call, as the dialog
  // copies the entry while it is built.
  connect(edit, &QToolButton::clicked, this, [this, entry] { _showEditDialog(&entry, QString()); });
  line->addWidget(edit);
  QToolButton* remove = tool(QStringLiteral("poolDelete"), QStringLiteral("🗑"), QStringLiteral("Delete"));
  connect(remove, &QToolButton::clicked, this, [this, entry] { _delete(entry); });
  line->addWidget(remove);
  return card;
}

// Opens the dialog for a new printer (existing is null) or a stored one, and returns it without
// waiting for the user. A dialog still open is closed first, so two edits never run side by side.
PrinterPoolDialog* PrintersPoolPanel::_showEditDialog(const Json* existing, const QString& initialType) {
  std::vector<std::string> stations;
  // Without the users session the list stays empty, and the dialog then offers a text field for
  // the station.
  if (deps_.users) stations = deps_.users->station_ids();
  if (dialog_) dialog_->close();
  dialog_ = new PrinterPoolDialog(*deps_.printers, std::move(stations), existing, initialType, deps_.snack, this);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  dialog_->open();
  return dialog_;
}

// Removes the entry by its id, so one without an id is refused up front. Success gives no message;
// the list is redrawn when the session signals the change.
QCoro::Task<> PrintersPoolPanel::_delete(Json entry) {
  QPointer<PrintersPoolPanel> self(this);
  const QString id = printerPoolText(entry, "id");
  if (id.isEmpty()) {
    message(QStringLiteral("Delete failed: the printer has no id"));
    co_return;
  }
  SettingSaveResult result = co_await deps_.printers->remove_printer(id.toStdString());
  if (!self) co_return;
  if (!result.ok()) message(QStringLiteral("Delete failed: ") + QString::fromStdString(result.message()));
}

// Sends a test label or a test page to one printer and reports the outcome. Errors in the stored
// entry arrive as exceptions and errors of the printer as a result; both end in the same cleanup,
// so the card does not stay busy.
QCoro::Task<> PrintersPoolPanel::_testPrint(Json entry) {
  QPointer<PrintersPoolPanel> self(this);
  // The position matters only for an entry without an id. It is found again by comparing contents:
  // the last equal entry wins, and an entry no longer in the pool counts as position 0.
  int index = 0;
  const Json pool = deps_.printers->pool();
  for (int i = 0; i < static_cast<int>(pool.size()); ++i) {
    if (pool[i] == entry) index = i;
  }
  const QString key = flagKey(entry, index);
  // The guard is per printer, so different printers can be tested at the same time.
  if (testing_.contains(key)) co_return;
  testing_.insert(key);
  // Redraws the cards so that this printer's test button gives way to the busy bar.
  rebuild();
  const QString shown = printerPoolDisplayName(entry);
  // Stays empty if an exception is thrown before the printer answers, which is how the code at the
  // end tells the two kinds of failure apart.
  std::optional<PrintResult> result;
  QString error;
  try {
    const PrinterPoolTarget target = printerPoolTarget(entry);
    if (printerPoolIsTspl(entry)) {
      TsplSettings s;
      s.ip = target.ip;
      s.port = target.port;
      s.printerName = target.printerName;
      // Missing label values take the same defaults as the dialog's table. A value of the wrong
      // type throws, and then nothing is sent.
      s.width = printerPoolNumber(entry, "width", 2.0);
      s.height = printerPoolNumber(entry, "height", 1.0);
      s.gapM = printerPoolNumber(entry, "gap_m", 0.08);
      s.gapN = printerPoolNumber(entry, "gap_n", 0.0);
      s.offset = printerPoolNumber(entry, "offset", 0.0);
      s.direction = printerPoolWhole(entry, "direction", 1);
      s.referenceX = printerPoolWhole(entry, "reference_x", 0);
      s.referenceY = printerPoolWhole(entry, "reference_y", 0);
      s.shift = printerPoolWhole(entry, "shift", 0);
      s.speed = printerPoolNumber(entry, "speed", 4.0);
      s.density = printerPoolWhole(entry, "density", 8);
      s.backfeed = printerPoolWhole(entry, "backfeed", 0);
      s.transport = deps_.transport;
      qInfo().noquote() << QStringLiteral(
                               "[TSPL] size: %1x%2, gap=%3/%4, offset=%5, dir=%6, ref=%7,%8, shift=%9, speed=%10, "
                               "density=%11, backfeed=%12")
                               .arg(printerPoolReal(s.width), printerPoolReal(s.height), printerPoolReal(s.gapM),
                                    printerPoolReal(s.gapN), printerPoolReal(s.offset))
                               .arg(s.direction)
                               .arg(s.referenceX)
                               .arg(s.referenceY)
                               .arg(s.shift)
                               .arg(printerPoolReal(s.speed))
                               .arg(s.density)
                               .arg(s.backfeed);
      // The printer is a local of the coroutine and so stays alive across the wait for its result.
      TsplLabelPrinter printer(s);
      result = co_await printer.printLabel(0, QStringLiteral("TEST PRINT"), 1, shown, 1);
    } else {
      // Each entry whose protocol is not TSPL gets the text page, sent with the layout of 80 mm
      // paper.
      const QString page = printerPoolTestPage(entry, deps_.now());
      PrinterBase printer({.ip = target.ip,
                           .printerName = target.printerName,
                           .port = target.port,
                           .is80mm = true,
                           .bottomMargin = 5,
                           .transport = deps_.transport});
      result = co_await printer.sendRawText(page);
    }
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // The card's state belongs to the panel, so the check has to come before the busy set is
  // touched.
  if (!self) co_return;
  testing_.remove(key);
  rebuild();
  if (result && result->ok()) {
    message(QStringLiteral("Test print sent to ") + shown);
  } else {
    // A result that failed brings its own message; otherwise error already holds the exception's
    // text.
    if (result) error = QString::fromStdString(result->message());
    failure(QStringLiteral("Test print failed: ") + error);
  }
}

// Sends the HOME command in the same way as a test print: mark busy, rebuild, send, clear,
// rebuild, report. The protocol is checked again here because the method can be called without
// going through the card's button.
QCoro::Task<> PrintersPoolPanel::_sendHome(Json entry) {
  if (!printerPoolIsTspl(entry)) co_return;
  QPointer<PrintersPoolPanel> self(this);
  int index = 0;
  const Json pool = deps_.printers->pool();
  for (int i = 0; i < static_cast<int>(pool.size()); ++i) {
    if (pool[i] == entry) index = i;
  }
  const QString key = flagKey(entry, index);
  // HOME has a busy set of its own, so a running test print on the same printer does not block it.
  if (homing_.contains(key)) co_return;
  homing_.insert(key);
  rebuild();
  std::optional<PrintResult> result;
  QString error;
  try {
    const PrinterPoolTarget target = printerPoolTarget(entry);
    // Only the label's size and gap: the rest stays at the printer's own defaults.
    TsplSettings s;
    s.ip = target.ip;
    s.port = target.port;
    s.printerName = target.printerName;
    // The defaults match those of the test print, so calibration and printing assume the same
    // label when nothing is stored.
    s.width = printerPoolNumber(entry, "width", 2.0);
    s.height = printerPoolNumber(entry, "height", 1.0);
    s.gapM = printerPoolNumber(entry, "gap_m", 0.08);
    s.gapN = printerPoolNumber(entry, "gap_n", 0.0);
    s.transport = deps_.transport;
    TsplLabelPrinter printer(s);
    result = co_await printer.sendHome();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  // Cleared after success and failure alike, before the message, so the button is back when the
  // user reads the outcome.
  homing_.remove(key);
  rebuild();
  if (result && result->ok()) {
    message(QStringLiteral("HOME sent"));
  } else {
    if (result) error = QString::fromStdString(result->message());
    // Unlike a failed test print, this goes to the ordinary message callback and not to failure().
    message(QStringLiteral("HOME failed: ") + error);
  }
}

}  // namespace kestrio
