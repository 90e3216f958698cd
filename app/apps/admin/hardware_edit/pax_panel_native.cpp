/*
 * Lists every station of the users document with its terminal link settings from the "pax"
 * document, and edits, syncs and uploads those settings. All drawing goes through rebuild(), which
 * recreates the rows from the documents plus two pieces of state, the selected station and the
 * running upload; whoever changes either calls it afterwards, and document changes call it by
 * signal. Saving an IP goes from the edit bar to the document and, for the current station, on to
 * the live link, while syncing copies the live link into the document. The three actions are
 * coroutines that may outlive the panel, so each checks that it still exists after waiting.
 */
#include "app/apps/admin/hardware_edit/pax_panel_native.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/printers/settings_upload.h"
#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/sync_status.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"
#include "app/widgets/elided_label.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// Stretch factors for station, link type, IP, port and timeout, in that order. They add up to 10,
// so the IP column gets about three tenths of the width. The header and the rows share them, which
// keeps the columns aligned; a new column needs a weight here.
constexpr int kPaxWeights[] = {2, 2, 3, 1, 2};
// The link type's name as the document stores it.
std::string paxTypeName(poslink::CommSettingType type) {
  // Indexed by the enum's numeric value, so the order must match the enum's and a new link type
  // needs its name at the same position.
  static const char* const names[] = {"AIDL", "TCP", "HTTP", "HTTPS", "SSL", "USB", "UART", "BT"};
  return names[static_cast<int>(type)];
}

// Only null takes the fallback. An empty text is a value of its own, so an entry stored with "" as
// its IP does not show the "-".
QString paxShown(const Json& entry, const char* key, const QString& fallback) {
  const Json& v = jsonField(entry, key);
  if (v.is_null()) return fallback;
  return jsonText(v);
}

QLabel* paxCell(const QString& text, bool bold, bool header, QWidget* parent) {
  // One line, cut with an ellipsis at the column's width.
  auto* label = new ElidedLabel(text, parent);
  QFont font = label->font();
  font.setPointSize(header ? 12 : 13);
  font.setWeight(bold || header ? QFont::DemiBold : QFont::Normal);
  label->setFont(font);
  // The drawn text may be cut, so the uncut one stays readable as a property.
  label->setProperty("fullText", text);
  if (header) ui::setRole(label, "caption");
  // The cells sit on top of a row that is itself a button; letting the mouse through makes a press
  // on the text a press on the row.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

// Installs the layout on the widget it is given and returns that same widget, which must not have
// a layout yet. The side margins are equal for header and rows so that the columns line up; only
// the vertical ones differ.
QWidget* paxRowOf(const QStringList& texts, bool bold, bool header, QWidget* row) {
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(12, header ? 6 : 10, 12, header ? 6 : 10);
  for (int i = 0; i < texts.size(); ++i) line->addWidget(paxCell(texts[i], bold, header, row), kPaxWeights[i]);
  return row;
}

}  // namespace

// Turns stored milliseconds into whole seconds for display: 45000, as a number or as text, shows
// "45s". A missing value and a text that is not an integer both show "60s", matching the 60000
// that the save paths write.
QString _formatTimeout(const Json* value) {
  if (value == nullptr || value->is_null()) return QStringLiteral("60s");
  bool ok = false;
  const qlonglong parsed = jsonText(*value).trimmed().toLongLong(&ok);
  const double ms = ok ? static_cast<double>(parsed) : 60000.0;
  return QString::fromStdString(fixedText(ms / 1000.0, 0)) + QStringLiteral("s");
}

// Works out a row's texts and look without touching a widget. An absent station id, current or
// selected, matches no row.
PaxRowContent paxRowContent(const QString& station, const Json& entry, int index, const std::optional<QString>& current,
                            const std::optional<QString>& selected, const l10n::AppLocalizations& texts) {
  const bool isCurrent = current && *current == station;
  const bool isSelected = selected && *selected == station;
  PaxRowContent row;
  row.station =
      isCurrent ? texts.text(QStringLiteral("hw_pax_current")).replace(QStringLiteral("{}"), station) : station;
  row.commType = paxShown(entry, "comm_type", QStringLiteral("TCP"));
  row.ip = paxShown(entry, "ip", QStringLiteral("-"));
  row.port = paxShown(entry, "port", QStringLiteral("10009"));
  const Json& timeout = jsonField(entry, "timeout");
  row.timeout = _formatTimeout(timeout.is_null() ? nullptr : &timeout);
  row.bold = isCurrent || isSelected;
  // The order decides when several apply: the current station at index 1, once selected, gets the
  // selected ground, not the current or odd one. Bold does not tell the two apart.
  row.ground = isSelected       ? PaxRowContent::Ground::selected
               : isCurrent      ? PaxRowContent::Ground::current
               : index % 2 == 1 ? PaxRowContent::Ground::odd
                                : PaxRowContent::Ground::none;
  return row;
}

_AllStationsPaxPanel::_AllStationsPaxPanel(DevicePanelDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("paxPanel"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 12, 16, 12);
  col->setSpacing(8);

  auto* header = new QHBoxLayout;
  auto* title = new QLabel(deps_.texts.text(QStringLiteral("hw_pax_all_stations")), this);
  ui::setRole(title, "title");
  header->addWidget(title, 1);
  auto* sync = new QToolButton(this);
  sync->setObjectName(QStringLiteral("paxSync"));
  sync->setText(QStringLiteral("⟳"));
  sync->setToolTip(deps_.texts.text(QStringLiteral("hw_pax_sync")));
  sync->setAutoRaise(true);
  // The returned task is dropped on purpose: a QCoro task starts at once and keeps running without
  // its handle. The same holds for the other buttons.
  connect(sync, &QToolButton::clicked, this, [this] { _syncCurrentStation(); });
  header->addWidget(sync);
  upload_ = new QToolButton(this);
  upload_->setObjectName(QStringLiteral("paxUpload"));
  upload_->setText(QStringLiteral("☁"));
  upload_->setToolTip(deps_.texts.text(QStringLiteral("hw_upload_to_server")));
  upload_->setAutoRaise(true);
  connect(upload_, &QToolButton::clicked, this, [this] { _uploadToServer(); });
  header->addWidget(upload_);
  auto* bar = new QProgressBar(this);
  // An empty range makes the bar a busy indicator, as the upload reports no percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(32, 8);
  bar->setObjectName(QStringLiteral("paxUploadProgress"));
  progress_ = bar;
  progress_->hide();
  header->addWidget(progress_);
  col->addLayout(header);

  // The header row is added outside the scroll area, so it stays in view while the stations
  // scroll.
  col->addWidget(
      paxRowOf({deps_.texts.text(QStringLiteral("hw_pax_station")),
                deps_.texts.text(QStringLiteral("hw_pax_comm_type")), QStringLiteral("IP"),
                deps_.texts.text(QStringLiteral("hw_pax_port")), deps_.texts.text(QStringLiteral("hw_pax_timeout"))},
               false, true, new QWidget(this)));

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget(scroll);
  body_ = new QVBoxLayout(list);
  body_->setContentsMargins(0, 0, 0, 0);
  body_->setSpacing(0);
  scroll->setWidget(list);
  col->addWidget(scroll, 1);

  editBar_ = new QWidget(this);
  editBar_->setObjectName(QStringLiteral("paxEditBar"));
  auto* edit = new QHBoxLayout(editBar_);
  edit->setContentsMargins(0, 4, 0, 0);
  editTitle_ = new QLabel(editBar_);
  ui::setRole(editTitle_, "strong");
  edit->addWidget(editTitle_);
  edit->addWidget(new QLabel(deps_.texts.text(QStringLiteral("hw_pax_ip")), editBar_));
  ip_ = new QLineEdit(editBar_);
  ip_->setObjectName(QStringLiteral("paxIp"));
  ip_->setPlaceholderText(QStringLiteral("192.168.1.100"));
  connect(ip_, &QLineEdit::returnPressed, this, [this] { _saveIp(); });
  edit->addWidget(ip_, 1);
  auto* save = new QPushButton(QStringLiteral("💾 ") + deps_.texts.text(QStringLiteral("save")), editBar_);
  save->setObjectName(QStringLiteral("paxSaveIp"));
  ui::setRole(save, "filled");
  connect(save, &QPushButton::clicked, this, [this] { _saveIp(); });
  edit->addWidget(save);
  auto* cancel = new QPushButton(deps_.texts.text(QStringLiteral("dialog_cancel")), editBar_);
  cancel->setObjectName(QStringLiteral("paxCancel"));
  cancel->setFlat(true);
  connect(cancel, &QPushButton::clicked, this, [this] { clearSelection(); });
  edit->addWidget(cancel);
  col->addWidget(editBar_);

  if (deps_.context) {
    // Both documents matter: users decides which rows exist, pax what they contain. With this as
    // the receiver, the connections end with the panel.
    connect(&deps_.context->documents().pax(), &SettingSession::changed, this, [this] { rebuild(); });
    connect(&deps_.context->documents().users(), &SettingSession::changed, this, [this] { rebuild(); });
  }
  // Must stay last, because rebuild() uses the list, the edit bar and the upload widgets created
  // above.
  rebuild();
}

void _AllStationsPaxPanel::rebuild() {
  // Old rows go through deleteLater() because a row's own click can lead here, and deleting the
  // button at once would destroy the sender, and the captured values its handler is using, in
  // mid-call. The layout item is separate and is deleted directly; the trailing stretch has no
  // widget.
  while (QLayoutItem* item = body_->takeAt(0)) {
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  rows_.clear();
  // The header and edit bar are updated before the early returns below, so they stay right even
  // when there are no stations to list.
  upload_->setVisible(!uploading_);
  progress_->setVisible(uploading_);
  editBar_->setVisible(selected_.has_value());
  if (selected_)
    editTitle_->setText(deps_.texts.text(QStringLiteral("hw_pax_edit")).replace(QStringLiteral("{}"), *selected_));
  if (!deps_.context) return;
  const SettingsDocuments& docs = deps_.context->documents();
  const std::vector<std::string> stations = docs.users().station_ids();
  if (stations.empty()) {
    auto* none = new QLabel(deps_.texts.text(QStringLiteral("hw_pax_no_stations")));
    none->setObjectName(QStringLiteral("paxNoStations"));
    none->setAlignment(Qt::AlignCenter);
    ui::setRole(none, "caption");
    body_->addWidget(none, 1);
    return;
  }
  const Json entries = docs.pax().getAllStationSettings();
  const std::optional<QString> current = deps_.station();
  const ui::Palette& palette = ui::paletteOf(this);
  int index = 0;
  for (const std::string& id : stations) {
    const QString station = QString::fromStdString(id);
    const auto found = entries.find(id);
    // A station without a pax entry still gets a row: the empty object makes it read TCP, "-",
    // 10009 and 60s.
    const Json entry = found != entries.end() ? *found : Json::object();
    PaxRowContent content = paxRowContent(station, entry, index++, current, selected_, deps_.texts);
    auto* row = new QPushButton;
    row->setObjectName(QStringLiteral("paxRow"));
    row->setProperty("station", station);
    row->setCursor(Qt::PointingHandCursor);
    QString ground = QStringLiteral("transparent");
    switch (content.ground) {
      case PaxRowContent::Ground::selected:
        ground = ui::css(ui::withAlpha(palette.primaryContainer, 0.5));
        break;
      case PaxRowContent::Ground::current:
        ground = ui::css(ui::withAlpha(palette.primaryContainer, 0.2));
        break;
      case PaxRowContent::Ground::odd:
        ground = ui::css(palette.surfaceContainer);
        break;
      case PaxRowContent::Ground::none:
        break;
    }
    row->setStyleSheet(
        QStringLiteral("QPushButton#paxRow{background:%1;border:none;border-radius:0;text-align:left;}").arg(ground));
    paxRowOf({content.station, content.commType, content.ip, content.port, content.timeout}, content.bold, false, row);
    // A button's size hint comes from its own text, which is empty here, and ignores the layout
    // inside it. Without this height the cells would be squashed.
    row->setMinimumHeight(row->layout()->sizeHint().height());
    // Captured by value, as the loop's variables are gone by the time of a click. The entry is a
    // snapshot, and a change of the document replaces the row together with it.
    connect(row, &QPushButton::clicked, this, [this, station, entry] { _selectStation(station, entry); });
    body_->addWidget(row);
    // Kept in row order, next to the widgets; the content is moved, so this has to follow its last
    // use.
    rows_.push_back(std::move(content));
  }
  body_->addStretch(1);
}

// Fills the IP field here and not in rebuild(), so a half-typed address survives the redraws that
// document changes trigger.
void _AllStationsPaxPanel::_selectStation(const QString& station, const Json& entry) {
  selected_ = station;
  ip_->setText(jsonText(jsonField(entry, "ip")));
  rebuild();
}

void _AllStationsPaxPanel::clearSelection() {
  selected_.reset();
  rebuild();
}

QCoro::Task<> _AllStationsPaxPanel::_saveIp() {
  if (!selected_ || !deps_.context) co_return;
  QPointer<_AllStationsPaxPanel> self(this);
  // Station and address are copied before the first wait, since the user may select another row or
  // close the edit bar while the save is running.
  const QString station = *selected_;
  const std::string ip = ip_->text().trimmed().toStdString();
  // The whole entry is replaced: a new IP starts from the default link values.
  Json entry = Json::object();
  entry["comm_type"] = "TCP";
  entry["ip"] = ip;
  entry["port"] = "10009";
  entry["timeout"] = 60000;
  PaxSettingsSession& pax = deps_.context->documents().pax();
  JsonPath at{"data", station.toStdString()};
  const SettingSaveResult saved = co_await pax.set_curr_and_save(std::move(at), std::move(entry));
  // The pointer turns null when the panel is destroyed during the wait; past this point the code
  // uses members again. Every later wait needs the same check.
  if (!self) co_return;
  if (!saved.ok()) {
    deps_.show(deps_.texts.text(QStringLiteral("hw_save_failed"))
                   .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
    rebuild();
    co_return;
  }
  const std::optional<QString> current = deps_.station();
  // Only the current station has a live link to update; for any other, storing the entry is all
  // that happens. The link is changed after the document was saved, so a failed save leaves it as
  // it was.
  if (current && *current == station && deps_.commSettings) {
    poslink::CommSettingViewModel& link = *deps_.commSettings;
    link.setType(poslink::CommSettingType::TCP);
    link.ip = ip;
    link.port = "10009";
    link.timeout = 60000;
    const auto applied = co_await link.save();
    if (!self) co_return;
    if (!applied.ok()) {
      // The entry stays saved; the user learns the terminal did not take it.
      const poslink::PlatformError& error = applied.error();
      deps_.show(deps_.texts.text(QStringLiteral("hw_pax_apply_failed"))
                     .replace(QStringLiteral("{}"), QString::fromStdString(error.message.value_or(error.code))));
      rebuild();
      co_return;
    }
  }
  deps_.show(deps_.texts.text(QStringLiteral("hw_pax_saved_ip")).replace(QStringLiteral("{}"), station));
  rebuild();
}

// Goes the opposite way to _saveIp(): the link's present values overwrite the current station's
// entry, whichever row is selected.
QCoro::Task<> _AllStationsPaxPanel::_syncCurrentStation() {
  const std::optional<QString> current = deps_.station();
  if (!current || !deps_.context) {
    deps_.show(deps_.texts.text(QStringLiteral("hw_pax_no_station")));
    co_return;
  }
  QPointer<_AllStationsPaxPanel> self(this);
  Json entry = Json::object();
  if (deps_.commSettings) {
    const poslink::CommSettingViewModel& link = *deps_.commSettings;
    entry["comm_type"] = paxTypeName(link.type());
    // A link without an address is stored as an empty text, so the key is present either way.
    entry["ip"] = link.ip.value_or(std::string());
    entry["port"] = link.port;
    entry["timeout"] = link.timeout;
  } else {
    // Without the station's link object, its defaults.
    entry["comm_type"] = "TCP";
    entry["ip"] = "";
    entry["port"] = "10009";
    entry["timeout"] = 60000;
  }
  JsonPath at{"data", current->toStdString()};
  const SettingSaveResult saved =
      co_await deps_.context->documents().pax().set_curr_and_save(std::move(at), std::move(entry));
  if (!self) co_return;
  // Redraws before looking at the result, as success and failure both need it.
  rebuild();
  if (!saved.ok()) {
    deps_.show(deps_.texts.text(QStringLiteral("hw_save_failed"))
                   .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
    co_return;
  }
  deps_.show(deps_.texts.text(QStringLiteral("hw_pax_synced")).replace(QStringLiteral("{}"), *current));
}

QCoro::Task<> _AllStationsPaxPanel::_uploadToServer() {
  // A second call during an upload does nothing. The flag is set before the wait, and the rebuild
  // then swaps the button for the progress bar.
  if (uploading_) co_return;
  QPointer<_AllStationsPaxPanel> self(this);
  uploading_ = true;
  rebuild();
  const QString message = co_await uploadSettingsDocument(
      deps_.sync, "pax", deps_.texts.text(QStringLiteral("hw_pax_uploaded")), deps_.texts);
  if (!self) co_return;
  // Cleared before the rebuild below, which reads it to bring the button back. The helper's text
  // is shown as it comes, whatever the outcome.
  uploading_ = false;
  deps_.show(message);
  rebuild();
}

// A frame without margins around the stations panel, which takes over the deps and is owned by
// this widget as its Qt parent.
PaxPanel::PaxPanel(DevicePanelDeps deps, QWidget* parent) : QWidget(parent) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  stations_ = new _AllStationsPaxPanel(std::move(deps), this);
  col->addWidget(stations_);
}

}  // namespace kestrio
