/*
 * Shows a store's online presence and sends it to the backend in three independent parts: the
 * menu, an order template and the public settings. Everything the user edits lives in values_, and
 * rebuild() draws the whole body anew from that and from the store's documents, so a handler
 * changes values_ first and redraws only when the layout has to change. Opening draws the local
 * state at once and then starts two loads, one for the published record and one for the payment
 * gateway, each of which redraws when it ends. The coroutines hold a QPointer to the dialog and
 * stop after a wait if it has been destroyed. With a backend, settings can be published only after
 * the record was read, because they replace it whole.
 */
#include "app/apps/admin/kestrio_online/publish_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimeZone>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/domain/orders/guest_order_rules.h"
#include "app/domain/orders/order_temp.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

constexpr int kPublishGalleryTile = 100;
// Tile and gap together give the 108-pixel step that both the placing of tiles and the drop
// calculation use.
constexpr int kPublishGalleryGap = 8;

// Role and object name are optional; a null leaves the label unstyled or unnamed. Every label made
// here wraps, so long translations grow downwards in the fixed-width dialog.
QLabel* publishDialogLabel(const QString& text, QWidget* parent, const char* role = nullptr,
                           const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (role) ui::setRole(label, role);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Adds a row with title, optional subtitle and checkbox to the given column. The connection is
// tied to the row, so it ends when the body holding the row is replaced.
QCheckBox* publishDialogSwitch(QWidget* parent, QVBoxLayout* into, const QString& title, const QString& subtitle,
                               bool value, const char* name, std::function<void(bool)> changed) {
  auto* row = new QWidget(parent);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  auto* texts = new QVBoxLayout;
  texts->addWidget(publishDialogLabel(title, row, "strong"));
  if (!subtitle.isEmpty()) texts->addWidget(publishDialogLabel(subtitle, row, "caption"));
  line->addLayout(texts, 1);
  auto* toggle = new QCheckBox(row);
  toggle->setObjectName(QString::fromLatin1(name));
  // Set before the signal is connected, so showing the stored value does not call changed as if
  // the user had clicked.
  toggle->setChecked(value);
  QObject::connect(toggle, &QCheckBox::toggled, row, std::move(changed));
  line->addWidget(toggle);
  into->addWidget(row);
  return toggle;
}

// Turns the part name into a QString, which compares by content; two const char pointers would
// compare by address.
QString publishDialogPartKey(const char* part) { return QString::fromLatin1(part); }

// Anything that is not a string, null included, means never published. A string that is no
// date-time throws, so callers need a handler; _loadData() has one around its calls.
std::optional<QDateTime> publishDialogStamp(const Json& value) {
  if (!value.is_string()) return std::nullopt;
  const QDateTime parsed = QDateTime::fromString(QString::fromStdString(value.get<std::string>()), Qt::ISODateWithMs);
  if (!parsed.isValid()) throw std::runtime_error("a stamp that is no date-time");
  return parsed;
}

// Tiles that follow the pointer: a drag ends in the gap nearest the release.
class PublishGalleryStrip : public QWidget {
 public:
  // The callback gets the dragged tile's index and a gap number. Gap 0 lies before the first tile
  // and gap n after the last of n, counted while the dragged tile is still in its place.
  PublishGalleryStrip(std::function<void(int, int)> moved, QWidget* parent)
      : QWidget(parent), moved_(std::move(moved)) {}
  // Tiles are placed by hand, not by a layout, and their order of adding is their index. The third
  // tile lands at x = 216, after which the strip is at least 324 pixels wide, giving the scroll
  // area something to scroll.
  void addTile(QWidget* tile) {
    tile->installEventFilter(this);
    tile->setParent(this);
    tile->move(static_cast<int>(tiles_.size()) * (kPublishGalleryTile + kPublishGalleryGap), 0);
    tiles_.push_back(tile);
    setMinimumSize(static_cast<int>(tiles_.size()) * (kPublishGalleryTile + kPublishGalleryGap), kPublishGalleryTile);
  }

 protected:
  // Watches only the tiles themselves, so a press taken by the remove button on a tile starts no
  // drag. Press and release are consumed here and do not reach the tile's own handlers.
  bool eventFilter(QObject* watched, QEvent* event) override {
    auto* tile = qobject_cast<QWidget*>(watched);
    const auto at = std::find(tiles_.begin(), tiles_.end(), tile);
    if (at == tiles_.end()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      dragging_ = static_cast<int>(at - tiles_.begin());
      return true;
    }
    if (event->type() == QEvent::MouseButtonRelease && dragging_ >= 0) {
      // Qt sends the release to the tile that took the press, even when the pointer is elsewhere
      // by then. The position is relative to that tile and has to be converted before it says
      // anything about the strip.
      const QPoint inStrip = tile->mapTo(this, static_cast<QMouseEvent*>(event)->position().toPoint());
      // Adding half a tile before dividing picks the nearest gap. A release at x = 40 gives 90 /
      // 108 = 0, before the first tile, and one at x = 200 gives 250 / 108 = 2, between the second
      // and third. The clamp covers releases outside the strip.
      const int gap = std::clamp((inStrip.x() + kPublishGalleryTile / 2) / (kPublishGalleryTile + kPublishGalleryGap),
                                 0, static_cast<int>(tiles_.size()));
      const int from = dragging_;
      dragging_ = -1;
      // Gap from and gap from + 1 lie on either side of the tile itself, so dropping there moves
      // nothing. The call waits for the event loop because the move redraws the body, which
      // retires this strip and its tiles, and this handler is still running inside one of them.
      if (gap != from && gap != from + 1) QTimer::singleShot(0, this, [this, from, gap] { moved_(from, gap); });
      return true;
    }
    return false;
  }

 private:
  std::function<void(int, int)> moved_;
  std::vector<QWidget*> tiles_;
  // Index of the pressed tile, or -1 when no drag is under way; a release without a press is
  // thereby ignored.
  int dragging_ = -1;
};

}  // namespace

// Builds the fixed frame of header, scroll area and footer once; everything between header and
// footer belongs to rebuild() and is replaced each time.
PublishDialog::PublishDialog(PublishDialogDeps deps, QWidget* parent) : QDialog(parent), deps_(std::move(deps)) {
  // The context is used without further checks throughout the dialog, so a missing one is refused
  // here.
  if (!deps_.context) throw std::logic_error("publish dialog opened without its store");
  // An id passed in wins; otherwise the context's store is used for the queries and the publish
  // calls.
  if (deps_.storeId.isEmpty()) deps_.storeId = deps_.context->storeId();
  setObjectName(QStringLiteral("publishDialog"));
  setWindowTitle(t("online_publish_title"));
  setFixedWidth(600);
  setMaximumHeight(700);
  resize(600, 700);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QWidget(this);
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(20, 14, 12, 10);
  headerLine->addWidget(publishDialogLabel(QStringLiteral("⇪"), header, "accent"));
  headerLine->addWidget(publishDialogLabel(t("online_publish_title"), header, "title"), 1);
  auto* close = new QToolButton(header);
  close->setObjectName(QStringLiteral("publishX"));
  close->setText(QStringLiteral("✕"));
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  headerLine->addWidget(close);
  column->addWidget(header);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll_, 1);

  auto* footer = new QWidget(this);
  auto* footerLine = new QHBoxLayout(footer);
  footerLine->setContentsMargins(20, 8, 20, 12);
  footerLine->addStretch(1);
  auto* closeButton = new QPushButton(t("online_publish_close"), footer);
  closeButton->setObjectName(QStringLiteral("publishClose"));
  connect(closeButton, &QPushButton::clicked, this, &QDialog::reject);
  footerLine->addWidget(closeButton);
  column->addWidget(footer);

  // Has to come before the first rebuild(), which shows the day start it fills in.
  _loadWorkflowSettings();
  rebuild();
  // The loads start once the event loop runs, after construction is over and the first body is in
  // place. Neither waits for the other, so either may redraw first. If the dialog is destroyed
  // before that, the timer is dropped with it.
  QTimer::singleShot(0, this, [this] {
    (void)_loadData();
    (void)_loadRemoteCodePaySettings();
  });
}

PublishDialog::~PublishDialog() = default;

// The clock against which stamps are put into words; a caller can supply a fixed one to get
// repeatable texts.
QDateTime PublishDialog::now() const { return deps_.now ? deps_.now() : QDateTime::currentDateTime(); }

// Any name other than "menu" and "order_template" is answered with the settings flag; stamp()
// follows the same rule.
bool PublishDialog::publishing(const char* part) const {
  const QString key = publishDialogPartKey(part);
  return key == u"menu" ? menuPublishing_ : key == u"order_template" ? templatePublishing_ : settingsPublishing_;
}

std::optional<QDateTime> PublishDialog::stamp(const char* part) const {
  const QString key = publishDialogPartKey(part);
  return key == u"menu" ? menuStamp_ : key == u"order_template" ? templateStamp_ : settingsStamp_;
}

QString PublishDialog::t(const char* entry) const { return deps_.texts.text(QString::fromLatin1(entry)); }

// Fills only the first "{}" and does not scan the argument again, so braces inside an error
// message stay as they are. A text without a placeholder is returned unchanged and the argument is
// dropped.
QString PublishDialog::t(const char* entry, const QString& argument) const {
  QString text = t(entry);
  const qsizetype at = text.indexOf(QLatin1String("{}"));
  return at < 0 ? text : text.replace(at, 2, argument);
}

// Green for success, red for failure. Without a snack callback the message is dropped silently.
void PublishDialog::say(const QString& message, bool ok) {
  if (deps_.snack) deps_.snack(message, ok ? QColor(0x2e, 0x7d, 0x32) : QColor(0xc6, 0x28, 0x28), 4000);
}

void PublishDialog::_loadWorkflowSettings() {
  values_.dayStart = online_admin::businessDayStart(deps_.context->documents().workflow().curr({"data"}));
}

// Reads the published record and lays it over the dialog's defaults. loaded_ means the query
// ended, in whatever way; recordRead_ means it succeeded, and that is the one that unlocks
// publishing the settings.
QCoro::Task<> PublishDialog::_loadData() {
  if (!deps_.client) co_return;
  // The user can close the dialog while the query runs. The pointer sits in the coroutine's own
  // frame and turns null when the dialog goes, so it can be tested before any member is touched.
  QPointer<PublishDialog> self(this);
  const QString table = QStringLiteral("online_settings");
  auto query = deps_.client->from(table);
  query.select(QStringLiteral("menu_last_synced_at, order_template_last_synced_at, settings_last_synced_at, settings"))
      .eq(QStringLiteral("store_id"), deps_.storeId.toStdString())
      .maybeSingle();
  auto reply = co_await query.execute();
  if (!self) co_return;
  loaded_ = true;
  if (!reply.ok()) {
    qWarning().noquote() << "Error loading publish data: " + reply.error().toString();
    // Publishing now would send the dialog's defaults over the published record.
    say(t("online_publish_load_failed", reply.error().toString()), false);
    rebuild();
    co_return;
  }
  // Set before the row is looked at: a store with no record yet answers with no object, and it
  // must still be able to publish for the first time.
  recordRead_ = true;
  const Json row = reply->data;
  if (!row.is_object()) {
    rebuild();
    co_return;
  }
  try {
    if (auto s = publishDialogStamp(row.value("menu_last_synced_at", Json()))) menuStamp_ = s;
    if (auto s = publishDialogStamp(row.value("order_template_last_synced_at", Json()))) templateStamp_ = s;
    if (auto s = publishDialogStamp(row.value("settings_last_synced_at", Json()))) settingsStamp_ = s;
    const Json settings = row.value("settings", Json());
    // Kept as it came, apart from values_, which the user edits. buildPublicSettings() compares
    // against this copy to tell whether the delivery tiers are already published.
    recordSettings_ = settings;
    // A record without settings leaves the values as they stand.
    if (!settings.is_null()) online_admin::applyRecordSettings(values_, settings);
  } catch (const std::exception& error) {
    qWarning().noquote() << QStringLiteral("Error loading publish data: ") + QString::fromUtf8(error.what());
  }
  rebuild();
}

// Asks for two platform settings and then the store's own, one call after another. Each wait can
// outlive the dialog, hence the test after every one. A failure is logged but not shown as a
// message, and it does not hold back publishing.
QCoro::Task<> PublishDialog::_loadRemoteCodePaySettings() {
  if (!deps_.client) co_return;
  QPointer<PublishDialog> self(this);
  const QString platform = QStringLiteral("get_platform_setting");
  const QString store = QStringLiteral("get_org_store_settings");
  auto appCall = deps_.client->rpc(platform, Json{{"p_setting_id", "codepay_app_id"}});
  auto app = co_await appCall.execute();
  if (!self) co_return;
  auto keyCall = deps_.client->rpc(platform, Json{{"p_setting_id", "codepay_private_key"}});
  auto key = co_await keyCall.execute();
  if (!self) co_return;
  auto storeCall = deps_.client->rpc(store, Json{{"p_store_id", deps_.storeId.toStdString()}});
  auto settings = co_await storeCall.execute();
  if (!self) co_return;
  // Keeps the first failure in the order of the calls. Values are read only when all three replies
  // are good, because readGatewayValues() needs them together.
  QString failure;
  if (!app.ok())
    failure = app.error().toString();
  else if (!key.ok())
    failure = key.error().toString();
  else if (!settings.ok())
    failure = settings.error().toString();
  if (failure.isEmpty()) {
    try {
      gateway_ = online_admin::readGatewayValues(app->data, key->data, settings->data);
      gatewayLoaded_ = true;
    } catch (const std::exception& error) {
      failure = QString::fromUtf8(error.what());
    }
  }
  if (!failure.isEmpty()) qWarning().noquote() << "Error loading remote CodePay settings: " + failure;
  // Set on success and failure alike: it says that the attempt is over, while gatewayLoaded_ says
  // that it brought values. After a failure gateway_ is left as it was, and the redraw shows that.
  gatewayDone_ = true;
  rebuild();
}

// Puts together everything that is sent as settings: store data, fees and preparation time from
// the documents as they are now, the user's choices from values_, and this machine's time zone. It
// changes nothing in the dialog, and each call returns a fresh object.
Json PublishDialog::settingsPayload() const {
  const SettingsDocuments& docs = deps_.context->documents();
  Json settings =
      online_admin::buildOnlineSettings(docs.store().curr({"data"}), docs.fees().curr({"data"}),
                                        online_admin::prepTimeMins(docs.scanAndOrderAdmin().curr({"data"})), values_,
                                        deps_.siteUrl, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
  // Table names come from the house document, not from the dialog's values, and are added to the
  // finished settings.
  settings["table_names"] = online_admin::onlineTableNames(docs.house().curr({"data"}));
  return settings;
}

// The body runs up to its first wait like an ordinary call, so the flag and the redraw disable the
// button before the request goes out. All failures are gathered in error, and both outcomes meet
// at the end, where the flag is cleared and the row drawn again.
QCoro::Task<> PublishDialog::_publishMenu() {
  QPointer<PublishDialog> self(this);
  menuPublishing_ = true;
  rebuild();
  const Json menu = deps_.context->documents().menu().curr({"data"});
  QString error;
  // A missing menu is reported ahead of a missing backend, and in neither case is a request made.
  if (menu.is_null()) {
    error = t("online_publish_no_menu");
  } else if (!deps_.client) {
    error = t("online_publish_no_backend");
  } else {
    const QString function = QStringLiteral("update_online_menu");
    auto call = deps_.client->rpc(function, Json{{"p_store_id", deps_.storeId.toStdString()}, {"p_menu", menu}});
    auto reply = co_await call.execute();
    // The request has already been sent, so closing the dialog does not take it back; only the
    // message and the stamp are skipped.
    if (!self) co_return;
    if (!reply.ok()) error = reply.error().toString();
  }
  if (error.isEmpty()) {
    // The local time stands in until the record is read again, for instance when the dialog is
    // next opened.
    menuStamp_ = QDateTime::currentDateTime();
    say(t("online_publish_menu_done"), true);
  } else {
    say(t("online_publish_error", error), false);
  }
  menuPublishing_ = false;
  rebuild();
}

// Builds a template order from the store's fees, workflow and users and sends that. It follows the
// same steps as _publishMenu(), with its own flag and stamp, so the two can run at the same time.
QCoro::Task<> PublishDialog::_publishOrderTemplate() {
  QPointer<PublishDialog> self(this);
  templatePublishing_ = true;
  rebuild();
  const SettingsDocuments& docs = deps_.context->documents();
  OrderTemplateInput in;
  in.storeId = deps_.storeId.toStdString();
  // A device without a station contributes an empty string.
  in.station = deps_.context->station().value_or(QString()).toStdString();
  in.fees = docs.fees().curr({"data"});
  in.workflow = docs.workflow().curr({"data"});
  // The empty path takes the whole users document, whereas fees and workflow are read from under
  // "data".
  in.users = docs.users().curr({});
  // Documents that hold no object are passed on as empty ones, so orderTemplate() is given an
  // object for each of the three.
  if (!in.fees.is_object()) in.fees = Json::object();
  if (!in.workflow.is_object()) in.workflow = Json::object();
  if (!in.users.is_object()) in.users = Json::object();
  in.now = QDateTime::currentDateTime();
  const Json templ = orderTemplate(in);
  QString error;
  // An empty template is treated as an error and not sent.
  if (!templ.is_object() || templ.empty()) {
    error = t("online_publish_no_template");
  } else if (!deps_.client) {
    error = t("online_publish_no_backend");
  } else {
    const QString function = QStringLiteral("update_online_order_template");
    auto call =
        deps_.client->rpc(function, Json{{"p_store_id", deps_.storeId.toStdString()}, {"p_order_template", templ}});
    auto reply = co_await call.execute();
    if (!self) co_return;
    if (!reply.ok()) error = reply.error().toString();
  }
  if (error.isEmpty()) {
    templateStamp_ = QDateTime::currentDateTime();
    say(t("online_publish_template_done"), true);
  } else {
    say(t("online_publish_error", error), false);
  }
  templatePublishing_ = false;
  rebuild();
}

// Repeats the button's own conditions, so a click that arrives late, or a second one while a call
// runs, does nothing. Without a backend it goes on, so that the user gets a message instead of
// silence.
QCoro::Task<> PublishDialog::_publishSettings() {
  if (settingsPublishing_ || (deps_.client && !recordRead_)) co_return;
  QPointer<PublishDialog> self(this);
  settingsPublishing_ = true;
  rebuild();
  // Complete before the call: edits made while it runs are not part of it.
  const Json settings = settingsPayload();
  // Problems with the fees are found before any request and take precedence over a missing
  // backend.
  QString error = online_admin::feesProblem(values_, deps_.texts);
  if (error.isEmpty() && !deps_.client) {
    error = t("online_publish_no_backend");
  } else if (error.isEmpty()) {
    const QString function = QStringLiteral("update_online_settings");
    auto call =
        deps_.client->rpc(function, Json{{"p_store_id", deps_.storeId.toStdString()}, {"p_settings", settings}});
    auto reply = co_await call.execute();
    if (!self) co_return;
    if (!reply.ok()) error = reply.error().toString();
  }
  if (error.isEmpty()) {
    settingsStamp_ = QDateTime::currentDateTime();
    // What was just accepted is now what the record holds, so the delivery tiers show as published
    // without another read. It is the settings object that was sent, not values_, which may have
    // changed during the call.
    recordSettings_ = settings;
    say(t("online_publish_settings_done"), true);
  } else {
    say(t("online_publish_error", error), false);
  }
  settingsPublishing_ = false;
  rebuild();
}

// Does nothing when no picker was supplied. A cancelled or empty pick keeps the present icon, and
// of several pictures only the first is used.
QCoro::Task<> PublishDialog::_pickIcon() {
  if (!deps_.pick) co_return;
  QPointer<PublishDialog> self(this);
  const std::optional<QStringList> picked = co_await deps_.pick(this, false);
  if (!self || !picked || picked->isEmpty()) co_return;
  values_.icon = picked->front();
  rebuild();
}

QCoro::Task<> PublishDialog::_pickGallery() {
  if (!deps_.pick) co_return;
  QPointer<PublishDialog> self(this);
  const std::optional<QStringList> picked = co_await deps_.pick(this, true);
  if (!self || !picked || picked->isEmpty()) co_return;
  // The list is moved out and the result assigned back in the same statement, so the gallery is
  // never read while it is empty.
  values_.gallery = online_admin::addToGallery(std::move(values_.gallery), *picked);
  rebuild();
}

// newIndex is a gap, not a place in the finished list. Dragging the first of three tiles to the
// end arrives as 0 and 3, although the tile then has index 2.
void PublishDialog::_moveGalleryTile(int oldIndex, int newIndex) {
  values_.gallery = online_admin::reorderGallery(std::move(values_.gallery), oldIndex, newIndex);
  rebuild();
}

void PublishDialog::_removeGalleryPicture(int index) {
  // The call comes through a timer with an index fixed when the tile was drawn. If an earlier
  // removal has shortened the list since then, the index may lie past its end and is ignored.
  if (index < 0 || index >= static_cast<int>(values_.gallery.size())) return;
  values_.gallery.erase(values_.gallery.begin() + index);
  rebuild();
}

void PublishDialog::_addFee() {
  // A loaded record may have left something other than a list here, and push_back needs one.
  if (!values_.fees.is_array()) values_.fees = Json::array();
  values_.fees.push_back(online_admin::newFeeEntry());
  rebuild();
}

// Later fees move up by one place, so the rows must be redrawn at once: their handlers carry the
// index they were built with.
void PublishDialog::_removeFee(int index) {
  if (!values_.fees.is_array() || index < 0 || index >= static_cast<int>(values_.fees.size())) return;
  values_.fees.erase(static_cast<std::size_t>(index));
  rebuild();
}

// Called at every keystroke and deliberately without a redraw, which would replace the field being
// typed in. Text goes in as text: after typing 2.5 the entry holds "2.5", not a number. An index
// that no longer exists is ignored.
void PublishDialog::_setFee(int index, const char* field, Json value) {
  if (!values_.fees.is_array() || index < 0 || index >= static_cast<int>(values_.fees.size())) return;
  Json changed = values_.fees[static_cast<std::size_t>(index)];
  changed[field] = std::move(value);
  values_.fees[static_cast<std::size_t>(index)] = std::move(changed);
}

// Used for the menu and the order template; the settings have their own button at the foot of the
// body. The row is a snapshot: it does not follow the flag or the stamp by itself, which is why
// the publish methods redraw at their start and end.
QWidget* PublishDialog::buildPartRow(const QString& title, const QString& subtitle, const char* part) {
  auto* row = new QFrame(body_);
  row->setObjectName(QStringLiteral("partRow_") + publishDialogPartKey(part));
  ui::setRole(row, "card");
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(14, 10, 14, 10);
  auto* texts = new QVBoxLayout;
  texts->addWidget(publishDialogLabel(title, row, "strong"));
  texts->addWidget(publishDialogLabel(subtitle, row, "caption"));
  // A part that was never published has no stamp line.
  if (const auto at = stamp(part))
    texts->addWidget(publishDialogLabel(
        t("online_publish_last", online_admin::formatTimestamp(*at, now(), deps_.texts)), row, "caption", "lastStamp"));
  line->addLayout(texts, 1);
  const bool busy = publishing(part);
  auto* button = new QPushButton(busy ? t("online_publish_busy") : t("online_publish_button"), row);
  button->setObjectName(QStringLiteral("publishButton"));
  button->setEnabled(!busy);
  ui::setRole(button, "filled");
  const QString key = publishDialogPartKey(part);
  // The key is captured as a QString copy and decides at the click which part is sent; any key but
  // "menu" sends the order template.
  connect(button, &QPushButton::clicked, this, [this, key] {
    if (key == u"menu")
      (void)_publishMenu();
    else
      (void)_publishOrderTemplate();
  });
  line->addWidget(button);
  return row;
}

// Shows the store's details from the local document for reading only; nothing here writes to
// values_. Missing details are marked in the error style.
void PublishDialog::buildStoreInfo(QVBoxLayout* column) {
  column->addWidget(publishDialogLabel(t("online_publish_store_info"), body_, "heading"));
  const Json store = deps_.context->documents().store().curr({"data"});
  // Gives an empty text for a missing key as well as for a document that is no object, so the
  // checks below need only test for empty.
  const auto text = [&](const char* key) {
    return store.is_object() && store.contains(key) ? online_admin::recordText(store[key]) : QString();
  };
  auto* card = new QFrame(body_);
  card->setObjectName(QStringLiteral("storeInfoCard"));
  ui::setRole(card, "card");
  auto* lines = new QVBoxLayout(card);
  lines->setContentsMargins(14, 10, 14, 10);
  const QString address = online_admin::storeAddressText(store);
  // With name, phone and address all missing, a single notice replaces the card's content, and
  // coordinates and hours are not shown either. One of the three is enough to get the full card.
  if (text("name").isEmpty() && text("phone").isEmpty() && address.isEmpty()) {
    lines->addWidget(publishDialogLabel(t("online_publish_no_store_info"), card, "error", "storeInfoMissing"));
    column->addWidget(card);
    return;
  }
  if (!text("name").isEmpty()) lines->addWidget(publishDialogLabel(text("name"), card, "strong"));
  if (!text("phone").isEmpty()) lines->addWidget(publishDialogLabel(text("phone"), card));
  if (!address.isEmpty()) lines->addWidget(publishDialogLabel(address, card));
  // A position needs both numbers; one alone is reported as missing.
  if (!text("lat").isEmpty() && !text("long").isEmpty())
    lines->addWidget(
        publishDialogLabel(text("lat") + QStringLiteral(", ") + text("long"), card, "caption", "storeGeo"));
  else
    lines->addWidget(publishDialogLabel(t("online_publish_no_geo"), card, "error", "storeGeoMissing"));
  const auto rows =
      online_admin::storeHoursRows(store.is_object() ? store.value("hours", Json()) : Json(), deps_.texts);
  if (!rows.empty()) {
    auto* hours = new QWidget(card);
    hours->setObjectName(QStringLiteral("storeHours"));
    auto* grid = new QGridLayout(hours);
    grid->setContentsMargins(0, 4, 0, 0);
    int r = 0;
    for (const auto& [day, time] : rows) {
      grid->addWidget(publishDialogLabel(day, hours, "strong"), r, 0);
      grid->addWidget(publishDialogLabel(time, hours, nullptr, "hoursText"), r, 1);
      ++r;
    }
    grid->setColumnStretch(1, 1);
    lines->addWidget(hours);
  }
  column->addWidget(card);
}

// The icon is optional and single, the gallery an ordered list. Pictures are held as the strings
// the picker returned, and each redraw makes new image widgets for them.
void PublishDialog::buildIconAndGallery(QVBoxLayout* column) {
  QPointer<PublishDialog> self(this);
  auto* iconHead = new QHBoxLayout;
  iconHead->addWidget(publishDialogLabel(t("online_publish_icon"), body_, "heading"), 1);
  auto* pickIcon = new QPushButton(values_.icon ? t("online_publish_change") : t("online_publish_select"), body_);
  pickIcon->setObjectName(QStringLiteral("pickIcon"));
  connect(pickIcon, &QPushButton::clicked, this, [this] { (void)_pickIcon(); });
  iconHead->addWidget(pickIcon);
  column->addLayout(iconHead);
  column->addWidget(publishDialogLabel(t("online_publish_icon_hint"), body_, "caption"));
  if (values_.icon) {
    auto* holder = new QWidget(body_);
    holder->setObjectName(QStringLiteral("storeIcon"));
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(0, 0, 0, 0);
    auto* picture = new NetworkImage(*values_.icon, {QStringLiteral("⊘"), 32, false}, holder);
    picture->setFixedSize(80, 80);
    picture->setCornerRadius(8);
    line->addWidget(picture);
    auto* remove = new QToolButton(holder);
    remove->setObjectName(QStringLiteral("removeIcon"));
    remove->setText(QStringLiteral("✕"));
    remove->setToolTip(t("online_publish_remove"));
    // The value goes at once, the redraw only after the click has been dealt with, because the
    // button that sent it is part of the body being replaced.
    connect(remove, &QToolButton::clicked, this, [this] {
      values_.icon.reset();
      QTimer::singleShot(0, this, &PublishDialog::rebuild);
    });
    line->addWidget(remove, 0, Qt::AlignTop);
    line->addStretch(1);
    column->addWidget(holder);
  } else {
    column->addWidget(publishDialogLabel(t("online_publish_no_icon"), body_, "banner", "noIcon"));
  }

  auto* galleryHead = new QHBoxLayout;
  galleryHead->addWidget(publishDialogLabel(t("online_publish_gallery"), body_, "heading"), 1);
  auto* addPhotos = new QPushButton(t("online_publish_add_photos"), body_);
  addPhotos->setObjectName(QStringLiteral("addPhotos"));
  connect(addPhotos, &QPushButton::clicked, this, [this] { (void)_pickGallery(); });
  galleryHead->addWidget(addPhotos);
  column->addLayout(galleryHead);
  column->addWidget(publishDialogLabel(t("online_publish_gallery_hint"), body_, "caption"));
  if (values_.gallery.empty()) {
    column->addWidget(publishDialogLabel(t("online_publish_no_photos"), body_, "banner", "noPhotos"));
    return;
  }
  auto* scroll = new QScrollArea(body_);
  scroll->setFrameShape(QFrame::NoFrame);
  // Leaves 18 pixels below the tiles, where the horizontal scroll bar can appear without covering
  // them.
  scroll->setFixedHeight(kPublishGalleryTile + 18);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The strip knows nothing about the gallery; it reports a move and the dialog reorders its list.
  // The guarded pointer keeps that report from reaching a dialog that is gone.
  auto* strip = new PublishGalleryStrip(
      [self](int from, int to) {
        if (self) self->_moveGalleryTile(from, to);
      },
      scroll);
  strip->setObjectName(QStringLiteral("galleryStrip"));
  for (std::size_t i = 0; i < values_.gallery.size(); ++i) {
    auto* tile = new NetworkImage(values_.gallery[i], {QStringLiteral("⊘"), 32, false}, strip);
    tile->setObjectName(QStringLiteral("galleryTile"));
    tile->setFixedSize(kPublishGalleryTile, kPublishGalleryTile);
    tile->setCornerRadius(6);
    auto* remove = new QToolButton(tile);
    remove->setObjectName(QStringLiteral("removePhoto"));
    remove->setText(QStringLiteral("✕"));
    remove->setFixedSize(22, 22);
    // Puts the 22-pixel button at x = 76, so it ends at 98, two pixels inside the tile's right and
    // top edges.
    remove->move(kPublishGalleryTile - 24, 2);
    // Copied for the handler, since i changes with the loop. The index holds only for this drawing
    // of the gallery, and every change to the list makes new tiles.
    const int index = static_cast<int>(i);
    connect(remove, &QToolButton::clicked, this,
            [this, index] { QTimer::singleShot(0, this, [this, index] { _removeGalleryPicture(index); }); });
    strip->addTile(tile);
  }
  scroll->setWidget(strip);
  column->addWidget(scroll);
}

// Builds the editable part. Each handler writes straight into values_, so the input outlives a
// redraw and _publishSettings() can read it without looking at the widgets. Nothing is sent or
// stored from here.
void PublishDialog::buildPublicSettings(QVBoxLayout* column) {
  column->addWidget(publishDialogLabel(t("online_publish_public"), body_, "heading"));
  if (settingsStamp_)
    column->addWidget(publishDialogLabel(
        t("online_publish_last_published", online_admin::formatTimestamp(*settingsStamp_, now(), deps_.texts)), body_,
        "caption", "settingsStamp"));
  auto* dayLine = new QHBoxLayout;
  auto* dayTexts = new QVBoxLayout;
  dayTexts->addWidget(publishDialogLabel(t("online_publish_day_start"), body_, "strong"));
  dayTexts->addWidget(publishDialogLabel(t("online_publish_day_start_hint"), body_, "caption"));
  dayLine->addLayout(dayTexts, 1);
  dayLine->addWidget(publishDialogLabel(values_.dayStart, body_, "chip", "dayStart"));
  column->addLayout(dayLine);

  QPointer<PublishDialog> self(this);
  // Makes a handler for one flag, named by a member pointer. Redraw is asked for only by card
  // payment, since that switch decides whether the pay-first row exists; the others change nothing
  // but their own value.
  const auto set = [this](bool online_admin::PublishValues::*field, bool redraw) {
    return [this, field, redraw](bool on) {
      values_.*field = on;
      if (redraw) QTimer::singleShot(0, this, &PublishDialog::rebuild);
    };
  };
  using V = online_admin::PublishValues;
  publishDialogSwitch(body_, column, t("online_publish_credit"), {}, values_.creditPay, "credit_pay",
                      set(&V::creditPay, true));
  publishDialogSwitch(body_, column, t("online_publish_cash"), {}, values_.cashPay, "cash_pay",
                      set(&V::cashPay, false));
  // Hidden with card payment off, the value stays and is still sent.
  if (values_.creditPay)
    publishDialogSwitch(body_, column, t("online_publish_pay_first"), t("online_publish_pay_first_hint"),
                        values_.payBeforeOrder, "pay_before_order", set(&V::payBeforeOrder, false));
  publishDialogSwitch(body_, column, t("online_publish_auto_confirm"), {}, values_.autoConfirm, "auto_confirm_order",
                      set(&V::autoConfirm, false));
  auto* prepLine = new QHBoxLayout;
  auto* prepTexts = new QVBoxLayout;
  prepTexts->addWidget(publishDialogLabel(t("online_publish_prep"), body_, "strong"));
  prepTexts->addWidget(publishDialogLabel(t("online_publish_prep_hint"), body_, "caption"));
  prepLine->addLayout(prepTexts, 1);
  // Comes through the same function as the preparation time in settingsPayload(), so what is shown
  // and what is sent follow one rule. It is not editable here.
  const int prep = online_admin::prepTimeMins(deps_.context->documents().scanAndOrderAdmin().curr({"data"}));
  prepLine->addWidget(
      publishDialogLabel(t("online_publish_minutes", QString::number(prep)), body_, "strong", "prepTime"));
  column->addLayout(prepLine);
  publishDialogSwitch(body_, column, t("online_publish_qr"), {}, values_.enableQrScanning, "enable_qr_scanning",
                      set(&V::enableQrScanning, false));
  publishDialogSwitch(body_, column, t("online_publish_phone"), {}, values_.requirePhone, "require_phone",
                      set(&V::requirePhone, false));
  publishDialogSwitch(body_, column, t("online_publish_email"), t("online_publish_email_hint"), values_.emailReceipt,
                      "email_receipt", set(&V::emailReceipt, false));
  publishDialogSwitch(body_, column, t("online_publish_text"), t("online_publish_text_hint"), values_.textReceipt,
                      "text_receipt", set(&V::textReceipt, false));

  column->addWidget(publishDialogLabel(t("online_publish_cash_discount"), body_, "heading"));
  auto* cdLine = new QHBoxLayout;
  // The text is handed to the constructor, before the handler is connected. A rate stored as a
  // number therefore stays a number until the user edits the field, after which it is text.
  auto* cdName = new QLineEdit(online_admin::recordText(values_.cashDiscount.value("name", Json(""))), body_);
  cdName->setObjectName(QStringLiteral("cdName"));
  cdName->setPlaceholderText(t("online_publish_name"));
  connect(cdName, &QLineEdit::textChanged, this,
          [this](const QString& t) { values_.cashDiscount["name"] = t.toStdString(); });
  auto* cdRate = new QLineEdit(online_admin::recordText(values_.cashDiscount.value("rate", Json(""))), body_);
  cdRate->setObjectName(QStringLiteral("cdRate"));
  cdRate->setPlaceholderText(t("online_publish_rate"));
  cdRate->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  connect(cdRate, &QLineEdit::textChanged, this,
          [this](const QString& t) { values_.cashDiscount["rate"] = t.toStdString(); });
  auto* cdActive = new QCheckBox(body_);
  cdActive->setObjectName(QStringLiteral("cdActive"));
  // Only a real true ticks the box; a stored 1 or "true" shows as off. The fees below follow the
  // same rule.
  cdActive->setChecked(values_.cashDiscount.value("active", Json(false)) == Json(true));
  connect(cdActive, &QCheckBox::toggled, this, [this](bool on) { values_.cashDiscount["active"] = on; });
  cdLine->addWidget(cdName, 2);
  cdLine->addWidget(cdRate, 1);
  cdLine->addWidget(new QLabel(QStringLiteral("%"), body_));
  cdLine->addWidget(cdActive);
  column->addLayout(cdLine);

  auto* feeHead = new QHBoxLayout;
  feeHead->addWidget(publishDialogLabel(t("online_publish_fees"), body_, "heading"), 1);
  auto* addFee = new QPushButton(t("online_publish_add_fee"), body_);
  addFee->setObjectName(QStringLiteral("addFee"));
  connect(addFee, &QPushButton::clicked, this, [this] { QTimer::singleShot(0, this, &PublishDialog::_addFee); });
  feeHead->addWidget(addFee);
  column->addLayout(feeHead);
  if (!values_.fees.is_array() || values_.fees.empty()) {
    column->addWidget(publishDialogLabel(t("online_publish_no_fees"), body_, "caption", "noFees"));
  } else {
    for (std::size_t i = 0; i < values_.fees.size(); ++i) {
      // The reference is used only while the row is being built. Handlers keep the index instead,
      // because adding or removing a fee can move the entries in memory.
      const Json& fee = values_.fees[i];
      const int index = static_cast<int>(i);
      auto* row = new QWidget(body_);
      row->setObjectName(QStringLiteral("feeRow"));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(0, 0, 0, 0);
      auto* name = new QLineEdit(online_admin::recordText(fee.value("name", Json(""))), row);
      name->setObjectName(QStringLiteral("feeName"));
      name->setPlaceholderText(t("online_publish_name"));
      connect(name, &QLineEdit::textChanged, this,
              [this, index](const QString& t) { _setFee(index, "name", t.toStdString()); });
      auto* value = new QLineEdit(online_admin::recordText(fee.value("value", Json(""))), row);
      value->setObjectName(QStringLiteral("feeValue"));
      value->setPlaceholderText(t("online_publish_value"));
      connect(value, &QLineEdit::textChanged, this,
              [this, index](const QString& t) { _setFee(index, "value", t.toStdString()); });
      auto* type = new QComboBox(row);
      type->setObjectName(QStringLiteral("feeType"));
      type->addItems({QStringLiteral("$"), QStringLiteral("%")});
      // Anything other than "%", a missing type included, is shown as "$". The display alone does
      // not write that back.
      type->setCurrentIndex(fee.value("type", Json("$")) == Json("%") ? 1 : 0);
      // activated() fires for a choice by the user only, so the index set above causes no write.
      connect(type, &QComboBox::activated, this, [this, index, type](int at) {
        _setFee(index, "type", at == 1 ? "%" : "$");
        (void)type;
      });
      auto* active = new QCheckBox(row);
      active->setObjectName(QStringLiteral("feeActive"));
      active->setChecked(fee.value("active", Json(false)) == Json(true));
      connect(active, &QCheckBox::toggled, this, [this, index](bool on) { _setFee(index, "active", on); });
      auto* remove = new QToolButton(row);
      remove->setObjectName(QStringLiteral("removeFee"));
      remove->setText(QStringLiteral("🗑"));
      // Delayed so that the row is not replaced while its own button is still handling the click.
      connect(remove, &QToolButton::clicked, this,
              [this, index] { QTimer::singleShot(0, this, [this, index] { _removeFee(index); }); });
      line->addWidget(name, 2);
      line->addWidget(value, 1);
      line->addWidget(type);
      line->addWidget(active);
      line->addWidget(remove);
      column->addWidget(row);
    }
  }

  const Json fees = deps_.context->documents().fees().curr({"data"});
  // A list means a fee by distance, in which case the single amount below is described as the
  // fallback; otherwise it is the flat fee.
  const bool tiered = fees.is_object() && fees.contains("delivery_fee") && fees["delivery_fee"].is_array();
  column->addWidget(publishDialogLabel(t("online_publish_delivery"), body_, "strong"));
  auto* delivery = new QLineEdit(values_.deliveryFee, body_);
  delivery->setObjectName(QStringLiteral("deliveryFee"));
  delivery->setPlaceholderText(QStringLiteral("$ "));
  connect(delivery, &QLineEdit::textChanged, this, [this](const QString& t) { values_.deliveryFee = t; });
  auto* deliveryLine = new QHBoxLayout;
  deliveryLine->addWidget(new QLabel(QStringLiteral("$ "), body_));
  deliveryLine->addWidget(delivery, 1);
  column->addLayout(deliveryLine);
  column->addWidget(
      publishDialogLabel(tiered ? t("online_publish_delivery_fallback") : t("online_publish_delivery_flat"), body_,
                         "caption", "deliveryHelp"));
  const QString tiers = online_admin::distanceTiersText(fees, deps_.texts);
  if (!tiers.isEmpty()) {
    auto* card = new QFrame(body_);
    card->setObjectName(QStringLiteral("distanceTiers"));
    ui::setRole(card, "card");
    auto* lines = new QVBoxLayout(card);
    lines->addWidget(publishDialogLabel(t("online_publish_tiers"), card, "strong"));
    lines->addWidget(publishDialogLabel(tiers, card, nullptr, "tiersText"));
    const QString radius = fees.contains("store_radius") ? online_admin::recordText(fees["store_radius"]) : QString();
    if (!radius.isEmpty())
      lines->addWidget(publishDialogLabel(t("online_publish_radius", radius), card, "caption", "radiusText"));
    // Whether the published settings hold these tiers, not only the Tax & Fee page.
    bool published = recordSettings_.is_object();
    // Every delivery key that would be sent now must be in the record with an equal value. One
    // changed price or one missing key is enough to show the tiers as unpublished, and so is
    // having no record.
    const Json sent = guest_order::publishedDeliveryFees(fees);
    for (const auto& [key, value] : sent.items())
      published = published && recordSettings_.contains(key) && recordSettings_[key] == value;
    lines->addWidget(publishDialogLabel(
        published ? t("online_publish_tiers_published") : t("online_publish_tiers_unpublished"), card, "caption",
        "tiersState"));
    column->addWidget(card);
  } else if (values_.deliveryFee.trimmed().isEmpty()) {
    // Shown only when neither tiers nor an amount exist. The field's handler does not redraw, so
    // the line follows the text at the next rebuild.
    column->addWidget(publishDialogLabel(t("online_publish_no_delivery_fee"), body_, "caption", "noDeliveryFee"));
  }
  column->addWidget(publishDialogLabel(t("online_publish_tips"), body_, "strong"));
  auto* tips = new QLineEdit(values_.tipPresets, body_);
  tips->setObjectName(QStringLiteral("tipPresets"));
  connect(tips, &QLineEdit::textChanged, this, [this](const QString& t) { values_.tipPresets = t; });
  column->addWidget(tips);
  column->addWidget(publishDialogLabel(t("online_publish_tips_hint"), body_, "caption"));
  publishDialogSwitch(body_, column, t("online_publish_note"), t("online_publish_note_hint"), values_.allowCustomerNote,
                      "allow_customer_note", set(&V::allowCustomerNote, false));
}

// Shows what the gateway load brought and offers nothing to edit. Exactly one gateway name selects
// the first layout; any other value, an empty one too, takes the second.
void PublishDialog::buildGateway(QVBoxLayout* column) {
  const bool codePay = gateway_.gateway == u"codepay";
  auto* heading =
      new QLabel(t("online_publish_gateway", codePay ? QStringLiteral("CodePay") : QStringLiteral("Magensa")), body_);
  heading->setObjectName(QStringLiteral("gatewayHeading"));
  column->addWidget(heading);
  column->addWidget(publishDialogLabel(t("online_publish_gateway_hint"), body_, "caption"));
  auto* card = new QFrame(body_);
  card->setObjectName(codePay ? QStringLiteral("codePayCard") : QStringLiteral("magensaCard"));
  // The rule names this one frame. QLabel is itself a QFrame, so a rule for QFrame alone would put
  // a border around every label in the card. The object name must be set first, as it is read
  // here.
  card->setStyleSheet(QStringLiteral("QFrame#%1 { border-radius: 8px; border: 1px solid %2; background: %3; }")
                          .arg(card->objectName(), ui::css(ui::withAlpha(palette().color(QPalette::Mid), 0.4)),
                               ui::css(ui::withAlpha(palette().color(QPalette::Highlight), 0.05))));
  auto* lines = new QVBoxLayout(card);
  lines->setContentsMargins(12, 10, 12, 10);
  const auto rows = codePay ? online_admin::codePayRows(
                                  gateway_, deps_.context->documents().scanAndOrderAdmin().curr({"data"}), deps_.texts)
                            : online_admin::magensaRows(gateway_, deps_.texts);
  if (!codePay) lines->addWidget(publishDialogLabel(QStringLiteral("💳  <b>Magensa</b>"), card, "accent"));
  // Without rows the card stays and carries a notice, for instance when the settings could not be
  // read.
  if (rows.empty()) {
    lines->addWidget(publishDialogLabel(codePay ? t("online_publish_no_codepay") : t("online_publish_no_magensa"), card,
                                        "caption", "gatewayNotice"));
  }
  for (const online_admin::InfoRow& row : rows) {
    auto* line = new QHBoxLayout;
    line->addWidget(publishDialogLabel(row.icon, card, "caption"));
    auto* label = publishDialogLabel(row.label + QStringLiteral(": "), card, "caption");
    // The name keeps to one line, while the value beside it takes the remaining width and may
    // wrap.
    label->setWordWrap(false);
    line->addWidget(label);
    auto* value =
        publishDialogLabel(row.value.isEmpty() ? QStringLiteral("—") : row.value, card, "strong", "gatewayValue");
    // All values share one object name, so the row's label is attached to tell them apart.
    value->setProperty("label", row.label);
    line->addWidget(value, 1);
    lines->addLayout(line);
  }
  column->addWidget(card);
}

// The only place that makes the body. It may be called at any time after the scroll area exists,
// and widgets from an earlier body must not be kept across it. Text typed so far is not lost,
// because the fields write to values_ as they change.
void PublishDialog::rebuild() {
  // The old body goes once the event that asked for this is done with it.
  const int scrolled = scroll_->verticalScrollBar()->value();
  // takeWidget() hands the old body over without deleting it, and from then on it has to be
  // disposed of here. Calling setWidget() with the old body still in place would delete it
  // immediately, possibly in the middle of one of its own signals.
  if (QWidget* old = scroll_->takeWidget()) {
    old->hide();
    old->deleteLater();
  }
  // Has no parent until setWidget() below takes ownership. It must exist before the build methods
  // run, since they create their widgets as its children.
  body_ = new QWidget;
  body_->setObjectName(QStringLiteral("publishBody"));
  bodyColumn_ = new QVBoxLayout(body_);
  bodyColumn_->setContentsMargins(20, 8, 20, 16);
  bodyColumn_->setSpacing(10);
  bodyColumn_->addWidget(buildPartRow(t("online_publish_menu"), t("online_publish_menu_hint"), "menu"));
  bodyColumn_->addWidget(
      buildPartRow(t("online_publish_template"), t("online_publish_template_hint"), "order_template"));
  buildStoreInfo(bodyColumn_);
  buildIconAndGallery(bodyColumn_);
  buildPublicSettings(bodyColumn_);
  buildGateway(bodyColumn_);
  auto* publish = new QPushButton(settingsPublishing_ ? t("online_publish_busy") : t("online_publish_settings"), body_);
  publish->setObjectName(QStringLiteral("publishSettings"));
  // The settings are published whole: only over what the record holds, once it is read.
  publish->setEnabled(!settingsPublishing_ && (!deps_.client || recordRead_));
  ui::setRole(publish, "filled");
  connect(publish, &QPushButton::clicked, this, [this] { (void)_publishSettings(); });
  bodyColumn_->addWidget(publish, 0, Qt::AlignHCenter);
  bodyColumn_->addStretch(1);
  scroll_->setWidget(body_);
  QPointer<QScrollArea> scroll(scroll_);
  // The scroll bar limits its value to its current range, and the new body has yet to be laid out.
  // Setting 400 while the range still ends at 0 would jump to the top, so the old position is
  // restored one turn of the event loop later.
  QTimer::singleShot(0, this, [scroll, scrolled] {
    if (scroll) scroll->verticalScrollBar()->setValue(scrolled);
  });
}

}  // namespace kestrio
