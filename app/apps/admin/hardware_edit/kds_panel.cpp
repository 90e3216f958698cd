/*
 * Edits the kitchen display settings: global options at the top, one card per station below, and a
 * dialog that adds or changes a station. Every edit goes into the in-memory copy held by the KDS
 * session; only the panel's Save button writes that copy out. The panel listens to the session and
 * redraws from it, so widgets are never the source of truth and the dialog needs no link back to
 * the panel. Stations live in a map from station id to entry, which is replaced as a whole when an
 * entry is stored or removed.
 */
#include "app/apps/admin/hardware_edit/kds_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>
#include <algorithm>

#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

const QString kKdsTag = QStringLiteral("[KDS]");
// Shown for a stored colour that cannot be read; the dialog uses the grey one below while the
// typed text is not a colour.
const QColor kKdsCardFallback(0xFF, 0x98, 0x00);    // orange
const QColor kKdsDialogFallback(0x9E, 0x9E, 0x9E);  // grey

// One row per global option. `key` is both the name in the document and the object name of the
// widget, and rebuild() finds the widget by it, so keys must be unique within the panel.
struct KdsGlobalSetting {
  const char* key;
  const char* label;     // catalogue keys
  const char* subtitle;  // empty: none
  int defaultNumber;     // -1: a checkbox
};

// In the order the card shows them.
constexpr KdsGlobalSetting kKdsGlobals[] = {
    {"enable_course_separation", "kds_set_enable_course_separation", "kds_set_enable_course_separation_hint", -1},
    {"timer_warning_minutes", "kds_set_timer_warning_minutes", "", 15},
    {"timer_critical_minutes", "kds_set_timer_critical_minutes", "", 30},
    {"auto_clear_completed_seconds", "kds_set_auto_clear_completed_seconds", "", 300},
    {"show_customer_names", "kds_set_show_customer_names", "", -1},
    {"show_order_notes", "kds_set_show_order_notes", "", -1},
    {"item_level_tracking", "kds_set_item_level_tracking", "kds_set_item_level_tracking_hint", -1},
    {"sound_alerts", "kds_set_sound_alerts", "", -1},
};

QLabel* kdsText(const QString& text, QWidget* parent, const char* role = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (role) ui::setRole(label, role);
  return label;
}

QLabel* kdsSwatch(const QColor& color, QWidget* parent, bool border) {
  auto* swatch = new QLabel(parent);
  swatch->setObjectName(QStringLiteral("kdsSwatch"));
  swatch->setFixedSize(24, 24);
  swatch->setStyleSheet(QStringLiteral("background:%1;border-radius:4px;%2")
                            .arg(ui::css(color), border ? QStringLiteral("border:1px solid #9e9e9e;") : QString()));
  swatch->setProperty("color", color);
  return swatch;
}

QLabel* kdsBadge(const QString& text, const QColor& ground, QWidget* parent) {
  auto* badge = new QLabel(text, parent);
  badge->setStyleSheet(
      QStringLiteral("background:%1;color:white;border-radius:4px;padding:1px 6px;font-size:10px;font-weight:600;")
          .arg(ui::css(ground)));
  return badge;
}

JsonPath kdsPath(std::initializer_list<const char*> steps) {
  JsonPath path;
  for (const char* s : steps) path.push_back(s);
  return path;
}

}  // namespace

// Reads hex digits with or without '#' as a colour, and gives `fallback` for empty or non-hex
// text. It is more lenient than kdsColorError(), since it also has to cope with stored values and
// half-typed text.
QColor _parseColor(const QString& text, const QColor& fallback) {
  QString digits = text;
  digits.remove(QLatin1Char('#'));
  // Nothing left is no colour, not the "FF" alone.
  if (digits.isEmpty()) return fallback;
  bool ok = false;
  // The leading "FF" makes a six-digit colour opaque: "#FF5722" becomes FFFF5722. More than 14
  // digits no longer fit 64 bits with the prefix, so the conversion fails and the fallback is
  // used.
  const qulonglong value = (QStringLiteral("FF") + digits).toULongLong(&ok, 16);
  if (!ok) return fallback;
  // Keeps the low 32 bits. With eight digits the prefix falls away and the text's own alpha
  // counts: "80112233" is read as FF80112233 and masked to 80112233.
  const quint32 argb = static_cast<quint32>(value & 0xFFFFFFFFull);
  return QColor::fromRgba(argb);
}

// Gives the message to show, or nothing when the colour is acceptable. "#FF5722" passes; "FF5722"
// and "#F52" do not, as the '#' and exactly six digits are required.
std::optional<QString> kdsColorError(const QString& text, const l10n::AppLocalizations& texts) {
  if (text.trimmed().isEmpty()) return texts.text(QStringLiteral("kds_color_required"));
  static const QRegularExpression hex(QStringLiteral("^#[0-9A-Fa-f]{6}$"));
  if (!hex.match(text).hasMatch()) return texts.text(QStringLiteral("kds_color_format"));
  return std::nullopt;
}

// Lists the stations in a fixed order for the cards. A value that is not a map, such as the older
// list form, gives an empty result, and entries that are not objects are skipped.
std::vector<std::pair<std::string, Json>> kdsStations(const Json& stations) {
  std::vector<std::pair<std::string, Json>> out;
  if (!stations.is_object()) return out;
  for (const auto& [id, entry] : stations.items())
    if (entry.is_object()) out.emplace_back(id, entry);
  // Plain text order on the id, so "10" comes before "2".
  std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  return out;
}

// Without a `stationId` the dialog adds a station, with one it edits that station, and `entry`
// then holds its stored fields. An empty entry gives the defaults for a new one.
_StationDialog::_StationDialog(DevicePanelDeps deps, std::optional<std::string> stationId, Json entry, QWidget* parent)
    : QDialog(parent), deps_(std::move(deps)), stationId_(std::move(stationId)) {
  setObjectName(QStringLiteral("kdsStationDialog"));
  setWindowTitle(stationId_ ? deps_.texts.text(QStringLiteral("kds_edit_station"))
                            : deps_.texts.text(QStringLiteral("kds_add_station")));
  setFixedWidth(400);
  auto* outer = new QVBoxLayout(this);
  outer->addWidget(kdsText(windowTitle(), this, "title"));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* col = new QVBoxLayout(body);

  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_station")), body, "fieldlabel"));
  station_ = new QComboBox(body);
  station_->setObjectName(QStringLiteral("kdsStationId"));
  QStringList ids;
  if (deps_.context)
    for (const std::string& id : deps_.context->documents().users().station_ids()) ids << QString::fromStdString(id);
  logd(kKdsTag, QStringLiteral("KDS Dialog: Available stations: [%1]").arg(ids.join(QStringLiteral(", "))));
  for (const QString& id : ids) station_->addItem(id, id);
  // Index -1 leaves the box empty when adding, so the user has to pick a station; _save() reports
  // an empty box.
  station_->setCurrentIndex(stationId_ ? station_->findData(QString::fromStdString(*stationId_)) : -1);
  // The id is the key of the entry in the map, so it is fixed once the station exists.
  station_->setEnabled(!stationId_);
  col->addWidget(station_);
  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_station_hint")), body, "caption"));
  stationError_ = kdsText(QString(), body, "error");
  stationError_->setObjectName(QStringLiteral("kdsStationError"));
  stationError_->hide();
  col->addWidget(stationError_);

  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_display_name")), body, "fieldlabel"));
  name_ = new QLineEdit(jsonText(jsonField(entry, "name")), body);
  name_->setPlaceholderText(deps_.texts.text(QStringLiteral("kds_display_name_hint")));
  col->addWidget(name_);

  enabled_ = new QCheckBox(deps_.texts.text(QStringLiteral("kds_enable")), body);
  enabled_->setObjectName(QStringLiteral("kdsEnabled"));
  // Only a real JSON true ticks the box; a missing field or the text "true" leaves it off.
  enabled_->setChecked(jsonField(entry, "enabled") == Json(true));
  col->addWidget(enabled_);
  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_enable_hint")), body, "caption"));

  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_description")), body, "fieldlabel"));
  desc_ = new QPlainTextEdit(jsonText(jsonField(entry, "desc")), body);
  desc_->setPlaceholderText(deps_.texts.text(QStringLiteral("kds_description_hint")));
  // Room for two lines of text plus 16 pixels for the frame and margins.
  desc_->setFixedHeight(desc_->fontMetrics().lineSpacing() * 2 + 16);
  col->addWidget(desc_);

  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_color")), body, "fieldlabel"));
  auto* colorRow = new QHBoxLayout;
  swatch_ = kdsSwatch(kKdsDialogFallback, body, true);
  colorRow->addWidget(swatch_);
  const Json& storedColor = jsonField(entry, "color");
  // Only a missing colour gets the default. A stored one is shown as it is, even when malformed,
  // so that the check on saving can point it out.
  color_ = new QLineEdit(storedColor.is_null() ? QStringLiteral("#FF5722") : jsonText(storedColor), body);
  color_->setObjectName(QStringLiteral("kdsColor"));
  color_->setPlaceholderText(QStringLiteral("#FF5722"));
  connect(color_, &QLineEdit::textChanged, this, [this] { refreshSwatch(); });
  colorRow->addWidget(color_, 1);
  col->addLayout(colorRow);
  colorError_ = kdsText(QString(), body, "error");
  colorError_->setObjectName(QStringLiteral("kdsColorError"));
  colorError_->hide();
  col->addWidget(colorError_);

  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_printer")), body, "fieldlabel"));
  printer_ = new QComboBox(body);
  printer_->setObjectName(QStringLiteral("kdsPrinter"));
  col->addWidget(printer_);
  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_printer_hint")), body, "caption"));
  autoPrintRow_ = new QWidget(body);
  auto* autoCol = new QVBoxLayout(autoPrintRow_);
  autoCol->setContentsMargins(0, 0, 0, 0);
  autoPrint_ = new QCheckBox(deps_.texts.text(QStringLiteral("kds_auto_print")), autoPrintRow_);
  autoPrint_->setObjectName(QStringLiteral("kdsAutoPrint"));
  autoPrint_->setChecked(jsonField(entry, "auto_print") == Json(true));
  autoCol->addWidget(autoPrint_);
  autoCol->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_auto_print_hint")), autoPrintRow_, "caption"));
  col->addWidget(autoPrintRow_);
  const Json& printerId = jsonField(entry, "printer_id");
  // Has to run before the connect below. Filling the box changes its index, and the handler would
  // then clear the unknown printer id that this call may just have remembered.
  _buildPrinterDropdown(printerId.is_null() ? std::nullopt : std::optional<QString>(jsonText(printerId)));
  connect(printer_, &QComboBox::currentIndexChanged, this, [this] {
    // Once the user picks something, even "no printer", the remembered id must not come back on
    // saving.
    unknownPrinter_.reset();
    autoPrintRow_->setVisible(printer_->currentIndex() > 0);
  });
  col->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(deps_.texts.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  QPushButton* ok = buttons->addButton(
      stationId_ ? deps_.texts.text(QStringLiteral("save")) : deps_.texts.text(QStringLiteral("kds_add")),
      QDialogButtonBox::AcceptRole);
  ok->setObjectName(QStringLiteral("kdsDialogSave"));
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  // The dialog closes only when _save() succeeds; otherwise it stays open with its errors and the
  // typed values.
  connect(ok, &QPushButton::clicked, this, [this] {
    if (_save()) accept();
  });
  outer->addWidget(buttons);
  // The colour text was set before its signal was connected, so the first swatch has to be drawn
  // by hand.
  refreshSwatch();
  resize(400, 560);
}

// Fills the list with "no printer" at index 0 and the pool's printers after it, each carrying its
// id as item data, then selects `chosen`. The position matters: other code treats an index above 0
// as a printer from the pool.
void _StationDialog::_buildPrinterDropdown(const std::optional<QString>& chosen) {
  printer_->clear();
  printer_->addItem(deps_.texts.text(QStringLiteral("kds_no_printer")));
  if (deps_.context) {
    const PrintersSettingsSession& printers = deps_.context->documents().printers();
    const Json labels = printers.pool_labels_by_id();
    for (const Json& entry : printers.pool()) {
      const QString id = jsonText(jsonField(entry, "id"));
      const auto label = labels.find(id.toStdString());
      // A printer without a label is listed under its id.
      printer_->addItem(label != labels.end() ? jsonText(*label) : id, id);
    }
  }
  int index = 0;
  if (chosen) {
    index = printer_->findData(*chosen);
    // An id the pool no longer has shows nothing chosen and is stored again as it was.
    if (index < 0) unknownPrinter_ = chosen;
  }
  printer_->setCurrentIndex(index);
  // Index -1, an id the pool no longer has, also shows the auto-print row, because such an entry
  // still has a printer and its auto-print flag is stored again.
  autoPrintRow_->setVisible(index != 0);
}

void _StationDialog::refreshSwatch() {
  swatchColor_ = _parseColor(color_->text(), kKdsDialogFallback);
  swatch_->setStyleSheet(
      QStringLiteral("background:%1;border-radius:4px;border:1px solid #9e9e9e;").arg(ui::css(swatchColor_)));
}

// Checks the fields and puts the entry into the session's working copy, returning true only if it
// got there. Nothing is written to the store yet; that is left to saveDocument().
bool _StationDialog::_save() {
  const bool noStation = station_->currentIndex() < 0;
  stationError_->setText(deps_.texts.text(QStringLiteral("kds_station_required")));
  stationError_->setVisible(noStation);
  // Both problems are worked out before returning, so the user sees them together, and a message
  // from an earlier attempt disappears once its field is right.
  const std::optional<QString> colorProblem = kdsColorError(color_->text(), deps_.texts);
  colorError_->setText(colorProblem.value_or(QString()));
  colorError_->setVisible(colorProblem.has_value());
  if (noStation || colorProblem || !deps_.context) return false;

  KdsSettingsSession& kds = deps_.context->documents().kds();
  Json stations = kds.curr(kdsPath({"data", "stations"}));
  // A missing value or an older list cannot take named entries, so it is replaced by an empty map.
  if (!stations.is_object()) stations = Json::object();
  const std::string chosen = station_->currentData().toString().toStdString();
  if (chosen.empty()) {
    deps_.show(deps_.texts.text(QStringLiteral("kds_select_station")));
    return false;
  }
  // Applies to adding only, where an existing entry would be overwritten without a word. When
  // editing, replacing the entry is the purpose.
  if (!stationId_ && stations.contains(chosen)) {
    deps_.show(deps_.texts.text(QStringLiteral("kds_station_exists")));
    return false;
  }
  // Built from nothing and not from the old entry, so that choosing no printer leaves both printer
  // keys out.
  Json entry = Json::object();
  entry["name"] = name_->text().trimmed().toStdString();
  entry["desc"] = desc_->toPlainText().trimmed().toStdString();
  entry["color"] = color_->text().trimmed().toStdString();
  entry["enabled"] = enabled_->isChecked();
  const std::optional<QString> printer =
      printer_->currentIndex() > 0 ? std::optional<QString>(printer_->currentData().toString()) : unknownPrinter_;
  if (printer) {
    entry["printer_id"] = printer->toStdString();
    // Stored only next to a printer, as the flag has no meaning without one.
    entry["auto_print"] = autoPrint_->isChecked();
  }
  stations[stationId_ ? *stationId_ : chosen] = std::move(entry);
  // Whole map: a merge could not drop the printer keys of an entry.
  kds.set_curr(kdsPath({"data", "stations"}), std::move(stations));
  deps_.show(stationId_ ? deps_.texts.text(QStringLiteral("kds_station_updated"))
                        : deps_.texts.text(QStringLiteral("kds_station_added")));
  return true;
}

// `context` must not be null here, unlike in the dialog, which checks it. `kds_` is bound through
// the `deps_` member, so `deps_` has to be declared before it in the class.
KdsSettingsPanel::KdsSettingsPanel(DevicePanelDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), kds_(deps_.context->documents().kds()) {
  setObjectName(QStringLiteral("kdsPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 8, 16, 12);
  auto* top = new QHBoxLayout;
  top->addStretch(1);
  add_ = new QPushButton(QStringLiteral("+"), this);
  add_->setObjectName(QStringLiteral("kdsAddStation"));
  add_->setToolTip(deps_.texts.text(QStringLiteral("kds_add_station")));
  add_->setFixedSize(40, 40);
  add_->setStyleSheet(QStringLiteral("border-radius:20px;font-size:20px;"));
  ui::setRole(add_, "filled");
  connect(add_, &QPushButton::clicked, this, [this] { _showAddStationDialog(); });
  top->addWidget(add_);
  outer->addLayout(top);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  auto* col = new QVBoxLayout(body);
  auto* globals = new QFrame(body);
  globals->setObjectName(QStringLiteral("kdsGlobalSettings"));
  ui::setRole(globals, "card");
  settings_ = new QVBoxLayout(globals);
  settings_->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_global_settings")), globals, "heading"));
  for (const KdsGlobalSetting& s : kKdsGlobals) {
    const QString key = QString::fromLatin1(s.key);
    if (s.defaultNumber < 0) {
      auto* box = new QCheckBox(deps_.texts.text(QString::fromLatin1(s.label)), globals);
      box->setObjectName(key);
      // toggled fires for changes made in code as well, which is why rebuild() blocks the box's
      // signals while it sets the state.
      connect(box, &QCheckBox::toggled, this, [this, k = std::string(s.key)](bool on) { writeSetting(k, on); });
      settings_->addWidget(box);
    } else {
      settings_->addWidget(kdsText(deps_.texts.text(QString::fromLatin1(s.label)), globals, "fieldlabel"));
      auto* field = new QLineEdit(globals);
      field->setObjectName(key);
      field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), field));
      // textEdited fires for the user's typing only, so the setText() in rebuild() does not write
      // the value back.
      connect(field, &QLineEdit::textEdited, this, [this, field, k = std::string(s.key), d = s.defaultNumber] {
        bool ok = false;
        const qlonglong n = field->text().toLongLong(&ok, 10);
        // The validator lets through digits or nothing. An empty field, or a number too large for
        // 64 bits, stores the default: clearing timer_warning_minutes stores 15.
        writeSetting(k, ok ? Json(static_cast<std::int64_t>(n)) : Json(d));
      });
      settings_->addWidget(field);
    }
    if (*s.subtitle)
      settings_->addWidget(kdsText(deps_.texts.text(QString::fromLatin1(s.subtitle)), globals, "caption"));
  }
  col->addWidget(globals);
  auto* divider = new QFrame(body);
  ui::setRole(divider, "divider");
  col->addWidget(divider);
  col->addWidget(kdsText(deps_.texts.text(QStringLiteral("kds_stations")), body, "heading"));
  auto* list = new QWidget(body);
  stations_ = new QVBoxLayout(list);
  stations_->setContentsMargins(0, 0, 0, 0);
  col->addWidget(list);
  col->addStretch(1);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  save_ = new QPushButton(QStringLiteral("💾 ") + deps_.texts.text(QStringLiteral("save")), this);
  save_->setObjectName(QStringLiteral("kdsSave"));
  ui::setRole(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { saveDocument(); });
  bottom->addWidget(save_);
  outer->addLayout(bottom);

  connect(&kds_, &SettingSession::changed, this, [this] { rebuild(); });
  // The cards show printer labels from the pool, so a renamed or removed printer has to redraw
  // them too.
  connect(&deps_.context->documents().printers(), &SettingSession::changed, this, [this] { rebuild(); });
  // The first fill. It uses the station list and the Save button, so it has to come after both are
  // created.
  rebuild();
}

void KdsSettingsPanel::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // An older document keeps its stations as a list; after the first drawing it becomes
  // an empty map (unsaved, like any other edit here).
  if (!migrated_ && kds_.curr(kdsPath({"data", "stations"})).is_array()) {
    // Done at most once per panel. A list that turns up again later is left alone, and the panel
    // then shows no stations.
    migrated_ = true;
    logd(kKdsTag, QStringLiteral("KDS: Migrating old array-based stations to map-based format"));
    kds_.set_curr(kdsPath({"data", "stations"}), Json::object());
  }
}

// Takes the current settings, changes one key and merges the settings object back, which leaves
// the document's other data, such as the stations, untouched.
void KdsSettingsPanel::writeSetting(const std::string& key, Json value) {
  Json settings = kds_.global_settings();
  settings[key] = std::move(value);
  kds_.merge_curr(Json{{"data", {{"settings", std::move(settings)}}}});
}

// Brings the panel in line with the session. The global widgets are updated in place, so a field
// being typed in keeps its focus, while the station cards are thrown away and built anew.
void KdsSettingsPanel::rebuild() {
  const Json settings = kds_.global_settings();
  for (const KdsGlobalSetting& s : kKdsGlobals) {
    const QString key = QString::fromLatin1(s.key);
    const auto stored = settings.find(s.key);
    if (s.defaultNumber < 0) {
      auto* box = findChild<QCheckBox*>(key);
      // Without this, setChecked() would emit toggled and write the setting back into the session
      // while it is only being displayed.
      const QSignalBlocker quiet(box);
      box->setChecked(stored != settings.end() && *stored == Json(true));
    } else {
      auto* field = findChild<QLineEdit*>(key);
      const QString text = stored != settings.end() ? jsonText(*stored) : QString::number(s.defaultNumber);
      // Typing "20" stores 20 and leads back here with the same text. Setting it again would throw
      // the cursor to the end in the middle of an edit, so equal text is left alone.
      if (field->text() != text) {
        field->setText(text);
        field->setCursorPosition(text.size());
      }
    }
  }

  while (QLayoutItem* item = stations_->takeAt(0)) {
    // takeAt() removes only the layout's item, so the widget has to be disposed of separately.
    // deleteLater() waits for the event loop, which keeps a card alive while a signal from one of
    // its buttons is still being handled.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const auto stations = kdsStations(kds_.curr(kdsPath({"data", "stations"})));
  if (stations.empty()) {
    auto* none = kdsText(deps_.texts.text(QStringLiteral("kds_no_stations")), nullptr, "caption");
    none->setObjectName(QStringLiteral("kdsNoStations"));
    none->setAlignment(Qt::AlignCenter);
    stations_->addWidget(none);
  }
  const Json labels = deps_.context->documents().printers().pool_labels_by_id();
  for (const auto& [id, entry] : stations) {
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("kdsStationCard"));
    card->setProperty("stationId", QString::fromStdString(id));
    ui::setRole(card, "card");
    auto* row = new QHBoxLayout(card);
    const Json& color = jsonField(entry, "color");
    row->addWidget(
        kdsSwatch(_parseColor(color.is_null() ? QStringLiteral("#FF5722") : jsonText(color), kKdsCardFallback), card,
                  false),
        0, Qt::AlignTop);
    auto* text = new QVBoxLayout;
    auto* titleRow = new QHBoxLayout;
    const QString name = jsonText(jsonField(entry, "name"));
    // The id stands in for an empty name, here and in the delete question.
    const QString shown = name.isEmpty() ? QString::fromStdString(id) : name;
    auto* title = kdsText(shown, card, "strong");
    title->setObjectName(QStringLiteral("kdsCardTitle"));
    titleRow->addWidget(title);
    const bool enabled = jsonField(entry, "enabled") == Json(true);
    titleRow->addWidget(kdsBadge(enabled ? deps_.texts.text(QStringLiteral("kds_enabled_badge"))
                                         : deps_.texts.text(QStringLiteral("kds_disabled_badge")),
                                 enabled ? QColor(0x2E, 0x7D, 0x32) : QColor(0x9E, 0x9E, 0x9E), card));
    titleRow->addStretch(1);
    text->addLayout(titleRow);
    const QString desc = jsonText(jsonField(entry, "desc"));
    if (!desc.isEmpty()) text->addWidget(kdsText(desc, card, "caption"));
    auto* kdsId =
        kdsText(deps_.texts.text(QStringLiteral("kds_id")).replace(QStringLiteral("{}"), QString::fromStdString(id)),
                card, "caption");
    kdsId->setStyleSheet(QStringLiteral("font-style:italic;"));
    text->addWidget(kdsId);
    auto* printerRow = new QHBoxLayout;
    const Json& printerId = jsonField(entry, "printer_id");
    // A printer id that the pool no longer has finds no label, so the card reads the same as one
    // without a printer, and the auto badge below is left out as well.
    const auto label = printerId.is_null() ? labels.end() : labels.find(jsonText(printerId).toStdString());
    auto* printer = kdsText(label != labels.end() ? QStringLiteral("🖨 ") + jsonText(*label)
                                                  : deps_.texts.text(QStringLiteral("kds_card_no_printer")),
                            card, label != labels.end() ? nullptr : "caption");
    printer->setObjectName(QStringLiteral("kdsCardPrinter"));
    printer->setWordWrap(false);
    printerRow->addWidget(printer);
    if (label != labels.end() && jsonField(entry, "auto_print") == Json(true))
      printerRow->addWidget(
          kdsBadge(deps_.texts.text(QStringLiteral("kds_auto_badge")), QColor(0x15, 0x65, 0xC0), card), 0,
          Qt::AlignVCenter);
    printerRow->addStretch(1);
    text->addLayout(printerRow);
    row->addLayout(text, 1);
    auto* edit = new QPushButton(QStringLiteral("✎"), card);
    edit->setObjectName(QStringLiteral("kdsEdit"));
    edit->setToolTip(deps_.texts.text(QStringLiteral("edit")));
    // The id is copied into the handler, because the loop's `id` refers to an element of the local
    // `stations`, which is gone when a button is clicked.
    connect(edit, &QPushButton::clicked, this, [this, id = id] { _showEditStationDialog(id); });
    row->addWidget(edit, 0, Qt::AlignTop);
    auto* remove = new QPushButton(QStringLiteral("🗑"), card);
    remove->setObjectName(QStringLiteral("kdsDelete"));
    remove->setToolTip(deps_.texts.text(QStringLiteral("dialog_delete")));
    ui::setRole(remove, "danger");
    connect(remove, &QPushButton::clicked, this, [this, id = id, shown] { _confirmDelete(id, shown); });
    row->addWidget(remove, 0, Qt::AlignTop);
    stations_->addWidget(card);
  }
  // Off when there is nothing to save, and also during a running save, when a redraw could
  // otherwise enable it again.
  save_->setEnabled(kds_.dirty() && !saving_);
}

// Walks the layout instead of searching the children, because cards replaced by rebuild() remain
// children until their deferred deletion.
QList<QWidget*> KdsSettingsPanel::cards() const {
  QList<QWidget*> out;
  for (int i = 0; i < stations_->count(); ++i) {
    QWidget* w = stations_->itemAt(i)->widget();
    if (w && w->objectName() == u"kdsStationCard") out << w;
  }
  return out;
}

// Writes the session's working copy out and reports the result. `saving_` turns a second call into
// a no-op while the first is still waiting.
QCoro::Task<> KdsSettingsPanel::saveDocument() {
  if (saving_) co_return;
  QPointer<KdsSettingsPanel> self(this);
  saving_ = true;
  save_->setEnabled(false);
  const SettingSaveResult saved = co_await kds_.save();
  // The panel may have been closed during the wait. No member may be touched before this check.
  if (!self) co_return;
  // Cleared before rebuild(), which reads it to decide on the Save button: after a failed write
  // the session is still dirty and the button comes back for another try.
  saving_ = false;
  // Said once the write is done: a failed one keeps the edits unsaved.
  deps_.show(saved.ok() ? deps_.texts.text(QStringLiteral("kds_saved"))
                        : deps_.texts.text(QStringLiteral("hw_save_failed"))
                              .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
  rebuild();
}

// open() returns at once, and the dialog deletes itself when it closes, so the returned pointer is
// good only while the dialog is up.
_StationDialog* KdsSettingsPanel::_showAddStationDialog() {
  auto* dialog = new _StationDialog(deps_, std::nullopt, Json::object(), this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

_StationDialog* KdsSettingsPanel::_showEditStationDialog(const std::string& stationId) {
  // value() needs a map, which holds when the call comes from a card, as cards are built only from
  // a map. An id that is no longer there opens the form with default values.
  const Json entry = kds_.curr(kdsPath({"data", "stations"})).value(stationId, Json::object());
  auto* dialog = new _StationDialog(deps_, stationId, entry, this);
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->open();
  return dialog;
}

// Asks first and returns without waiting; the removal runs from the button's handler. The name
// shown and the id are both put into the question, since the two may differ.
QDialog* KdsSettingsPanel::_confirmDelete(const std::string& stationId, const QString& shownName) {
  const QString id = QString::fromStdString(stationId);
  auto* box = new QMessageBox(QMessageBox::NoIcon, deps_.texts.text(QStringLiteral("kds_delete_title")),
                              deps_.texts.text(QStringLiteral("kds_delete_body"))
                                  .replace(QStringLiteral("{name}"), shownName)
                                  .replace(QStringLiteral("{id}"), id),
                              QMessageBox::NoButton, this);
  box->setObjectName(QStringLiteral("kdsDeleteConfirm"));
  box->setAttribute(Qt::WA_DeleteOnClose);
  box->addButton(deps_.texts.text(QStringLiteral("dialog_cancel")), QMessageBox::RejectRole);
  QPushButton* remove = box->addButton(deps_.texts.text(QStringLiteral("dialog_delete")), QMessageBox::AcceptRole);
  remove->setObjectName(QStringLiteral("kdsDeleteYes"));
  ui::setRole(remove, "dangerfilled");
  // The id is captured by value, as the box outlives this call and the caller's string may not.
  connect(remove, &QPushButton::clicked, this, [this, stationId] { removeStation(stationId); });
  box->open();
  return box;
}

void KdsSettingsPanel::removeStation(const std::string& stationId) {
  Json stations = kds_.curr(kdsPath({"data", "stations"}));
  // Read afresh, because the station may have gone while the question was open; in that case
  // nothing is changed and the session is not marked as edited.
  if (!stations.is_object() || !stations.contains(stationId)) return;
  stations.erase(stationId);
  // The whole map is set again without the entry, since a merge cannot take a key away. Like other
  // edits, this stays unsaved until the user presses Save.
  kds_.set_curr(kdsPath({"data", "stations"}), std::move(stations));
}

}  // namespace kestrio
