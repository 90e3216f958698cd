/*
 * Shows one card per station of the users document and edits that station's entry in the customer
 * display document. The controls write through _updateStation(), which changes the document in
 * memory; its change signal then leads back to rebuild(), which makes all cards anew from the
 * documents. Text entry is the exception: typing_ holds the rebuild back. Saving and uploading are
 * coroutines that may outlast the panel, so they check that it still exists after each wait.
 * unsaved_ and uploading_ decide what the bottom row shows and have to be set before rebuild() is
 * called.
 */
#include "app/apps/admin/hardware_edit/cust_disp_panel.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/printers/settings_upload.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"
#include "app/state/sync_status.h"
#include "app/utils/json_text.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

QLabel* custDispText(const QString& text, QWidget* parent, const char* role = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (role) ui::setRole(label, role);
  return label;
}

// Under this path lies one object keyed by station id. It is read and written as a whole.
JsonPath custDispStationsPath() {
  JsonPath path;
  path.push_back("data");
  path.push_back("stations");
  return path;
}

}  // namespace

// doc_ is taken from deps_, so deps_ has to be declared, and thereby initialised, before it. The
// context is dereferenced here and must not be null.
CustDispPanel::CustDispPanel(DevicePanelDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), doc_(deps_.context->documents().custDisp()) {
  setObjectName(QStringLiteral("custDispPanel"));
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 12, 16, 12);
  outer->addWidget(custDispText(deps_.texts.text(QStringLiteral("cust_disp")), this, "title"));
  outer->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_about")), this, "caption"));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  cards_ = new QVBoxLayout(body);
  cards_->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  auto* bottom = new QHBoxLayout;
  bottom->addStretch(1);
  save_ = new QPushButton(QStringLiteral("💾 ") + deps_.texts.text(QStringLiteral("save")), this);
  save_->setObjectName(QStringLiteral("custDispSave"));
  ui::setRole(save_, "filled");
  // The returned task is dropped; the coroutine carries on by itself, which is why it guards
  // against the panel going away.
  connect(save_, &QPushButton::clicked, this, [this] { saveDocument(); });
  bottom->addWidget(save_);
  upload_ = new QToolButton(this);
  upload_->setObjectName(QStringLiteral("custDispUpload"));
  upload_->setText(QStringLiteral("☁"));
  upload_->setToolTip(deps_.texts.text(QStringLiteral("hw_upload_to_server")));
  connect(upload_, &QToolButton::clicked, this, [this] { _uploadToServer(); });
  bottom->addWidget(upload_);
  auto* bar = new QProgressBar(this);
  // An empty range makes the bar a busy indicator without a percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedSize(32, 8);
  progress_ = bar;
  bottom->addWidget(progress_);
  outer->addLayout(bottom);

  connect(&doc_, &SettingSession::changed, this, [this] {
    if (!typing_) rebuild();
  });
  // Stations come from the users document, so a change there can add or remove cards. This rebuild
  // is not held back by typing_.
  connect(&deps_.context->documents().users(), &SettingSession::changed, this, [this] { rebuild(); });
  // Comes last because rebuild() uses the card layout, both buttons and the progress bar.
  rebuild();
}

// Looks only at what is in the layout now. Cards dropped by rebuild() but not yet destroyed are
// out of it and are not found; the stretch at the end has no widget and is skipped.
QWidget* CustDispPanel::card(const QString& station) const {
  for (int i = 0; i < cards_->count(); ++i) {
    QWidget* w = cards_->itemAt(i)->widget();
    if (w && w->property("station").toString() == station) return w;
  }
  return nullptr;
}

void CustDispPanel::rebuild() {
  save_->setVisible(unsaved_);
  upload_->setVisible(!uploading_);
  progress_->setVisible(uploading_);
  while (QLayoutItem* item = cards_->takeAt(0)) {
    // A rebuild is often started by a signal of a control inside one of these cards. Deleting the
    // card at once would destroy the sender while its signal is still running, so the deletion
    // waits for the event loop. The layout item itself is ours after takeAt().
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const std::vector<std::string> stations = deps_.context->documents().users().station_ids();
  if (stations.empty()) {
    auto* none = custDispText(deps_.texts.text(QStringLiteral("hw_cd_no_stations")), nullptr, "caption");
    none->setObjectName(QStringLiteral("custDispNoStations"));
    cards_->addWidget(none);
    cards_->addStretch(1);
    return;
  }
  Json all = doc_.curr(custDispStationsPath());
  // A missing or malformed stations value counts as empty: each station still gets a card,
  // switched off.
  if (!all.is_object()) all = Json::object();
  for (const std::string& id : stations) {
    const QString station = QString::fromStdString(id);
    const Json entry = all.contains(id) && all[id].is_object() ? all[id] : Json::object();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("custDispCard"));
    card->setProperty("station", station);
    ui::setRole(card, "card");
    auto* col = new QVBoxLayout(card);
    // Only a stored boolean true switches the station on; a missing field shows as off.
    const bool enabled = jsonField(entry, "enabled") == Json(true);
    auto* toggle = new QCheckBox(station, card);
    toggle->setObjectName(QStringLiteral("custDispEnabled"));
    toggle->setChecked(enabled);
    // Connected after setChecked(), so showing the stored state does not write it back. The id is
    // captured by value because the station list ends with this call.
    connect(toggle, &QCheckBox::toggled, this, [this, id](bool on) { _updateStation(id, "enabled", on); });
    col->addWidget(toggle);
    col->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_enable")), card, "caption"));
    if (enabled) {
      col->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_paired")), card, "fieldlabel"));
      auto* paired = new QComboBox(card);
      paired->setObjectName(QStringLiteral("custDispPaired"));
      for (const std::string& other : stations)
        if (other != id) paired->addItem(QString::fromStdString(other), QString::fromStdString(other));
      // findData() gives -1 for a station not on offer, which shows no choice. With stations B, a
      // and c, the card of "a" offers B at 0 and c at 1: a stored "c" selects 1, a stored "a"
      // selects nothing.
      paired->setCurrentIndex(paired->findData(jsonText(jsonField(entry, "paired_station"))));
      // activated comes from a user's choice, not from setCurrentIndex(), so filling the box
      // leaves the document alone.
      connect(paired, &QComboBox::activated, this, [this, id, paired](int index) {
        if (index >= 0) _updateStation(id, "paired_station", paired->itemData(index).toString().toStdString());
      });
      col->addWidget(paired);
      col->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_paired_hint")), card, "caption"));

      col->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_pay_mode")), card, "fieldlabel"));
      auto* mode = new QComboBox(card);
      mode->setObjectName(QStringLiteral("custDispPayMode"));
      mode->addItem(deps_.texts.text(QStringLiteral("hw_cd_host_pay")), QStringLiteral("host"));
      mode->addItem(deps_.texts.text(QStringLiteral("hw_cd_customer_pay")), QStringLiteral("customer"));
      const Json& stored = jsonField(entry, "pay_mode");
      // Another stored mode shows no choice and stays until one is picked.
      mode->setCurrentIndex(mode->findData(stored.is_null() ? QStringLiteral("host") : jsonText(stored)));
      connect(mode, &QComboBox::activated, this, [this, id, mode](int index) {
        if (index >= 0) _updateStation(id, "pay_mode", mode->itemData(index).toString().toStdString());
      });
      col->addWidget(mode);
      col->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_pay_mode_hint")), card, "caption"));

      col->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_welcome")), card, "fieldlabel"));
      const Json& welcome = jsonField(entry, "welcome_msg");
      // The default greeting is only displayed; it enters the document once the text is edited.
      auto* message = new QLineEdit(welcome.is_null() ? QStringLiteral("Welcome!") : jsonText(welcome), card);
      message->setObjectName(QStringLiteral("custDispWelcome"));
      connect(message, &QLineEdit::textEdited, this, [this, id](const QString& text) {
        // The flag must be up before the update, because the change signal arrives during that
        // call. Otherwise the rebuild would replace this field after the first key and the focus
        // would be lost.
        typing_ = true;
        _updateStation(id, "welcome_msg", text.toStdString());
        typing_ = false;
      });
      col->addWidget(message);
      col->addWidget(custDispText(deps_.texts.text(QStringLiteral("hw_cd_welcome_hint")), card, "caption"));
    }
    cards_->addWidget(card);
  }
  cards_->addStretch(1);
}

// Copies the whole stations object, changes one key and writes it back. For
// {"enabled":true,"note":"kept"}, setting paired_station to "c" leaves the other two as they are;
// a station without an entry gets one holding just the new key.
void CustDispPanel::_updateStation(const std::string& station, const std::string& key, Json value) {
  Json all = doc_.curr(custDispStationsPath());
  if (!all.is_object()) all = Json::object();
  Json entry = all.contains(station) && all[station].is_object() ? all[station] : Json::object();
  entry[key] = std::move(value);
  all[station] = std::move(entry);
  // Set before set_curr(), since the rebuild it triggers reads the flag to show the Save button.
  unsaved_ = true;
  doc_.set_curr(custDispStationsPath(), std::move(all));
  // Needed for text edits, where the rebuild that would show the button is held back.
  save_->setVisible(true);
}

QCoro::Task<> CustDispPanel::saveDocument() {
  QPointer<CustDispPanel> self(this);
  // The panel can be closed while the save is pending; after this line no member may be touched
  // until self has been checked.
  const SettingSaveResult saved = co_await doc_.save();
  if (!self) co_return;
  if (saved.ok()) {
    unsaved_ = false;
  } else {
    deps_.show(deps_.texts.text(QStringLiteral("hw_save_failed"))
                   .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
  }
  // Runs after both outcomes. After a failure unsaved_ is still true, so the Save button stays for
  // another try.
  rebuild();
}

QCoro::Task<> CustDispPanel::_uploadToServer() {
  // The rebuild below hides the button while an upload runs; this check also stops a direct second
  // call. The flag is set before the first wait, so two runs cannot overlap.
  if (uploading_) co_return;
  QPointer<CustDispPanel> self(this);
  uploading_ = true;
  rebuild();
  if (unsaved_) {
    const SettingSaveResult saved = co_await doc_.save();
    if (!self) co_return;
    if (!saved.ok()) {
      // Nothing to push that the box has not taken: the server would get the old copy.
      uploading_ = false;
      deps_.show(deps_.texts.text(QStringLiteral("hw_save_failed"))
                     .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
      rebuild();
      co_return;
    }
    unsaved_ = false;
  }
  // The result is a text to show for success and failure alike, such as "Upload error: network
  // down", so both end on the same path.
  const QString message = co_await uploadSettingsDocument(
      deps_.sync, "cust_disp", deps_.texts.text(QStringLiteral("hw_cd_uploaded")), deps_.texts);
  if (!self) co_return;
  uploading_ = false;
  deps_.show(message);
  rebuild();
}

}  // namespace kestrio
