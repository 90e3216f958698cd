/*
 * Shows one row per station with a gateway menu and a chip for each tender method, and writes a
 * station's whole entry at every change. The panel keeps no copy of the settings: a choice goes to
 * the document through stationPaymentWrite, the document's changed signal calls rebuild, and the
 * rows are made anew from what is stored. The method table links the enum, the menu and the stored
 * flags, so its order matters to them all. Palette changes lead to the same rebuild, but queued,
 * because the colours are fixed in style sheets when a row is built.
 */
#include "app/apps/admin/payment/station_payment_panel.h"

#include "app/apps/admin/common/admin_save.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/shell/store_shell.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// The name is what hidden_methods stores, so changing one would orphan the entries already saved.
// The label is only a catalogue key and can differ, as with "credit_card" and "credit".
const PaymentTender kPaymentTenders[6] = {
    {"cash", "cash"},         {"credit_card", "credit"},    {"gift_card", "giftcard"},
    {"on_house", "on_house"}, {"online_pay", "online_pay"}, {"points", "points"},
};

namespace {

struct StationPaymentMethodInfo {
  _PaymentMethod method;
  const char* name;
  // Shown as it is, except for noGateway, whose text comes from the catalogue.
  const char* label;
  const char* glyph;
  // The key of this method's flag in a station entry.
  const char* flag;
};

// The rows must stay in the order of the enum: stationPaymentInfo uses the enum value as an index
// here, and the dropdown uses it as the item index. codepay, for instance, has the value 2 and
// must be the third row.
constexpr StationPaymentMethodInfo kStationPaymentMethodInfo[] = {
    {_PaymentMethod::noGateway, "noGateway", "No Gateway", "\u2298", "no_gateway"},
    {_PaymentMethod::pax, "pax", "PAX", "\U0001F4B0", "pax"},
    {_PaymentMethod::codepay, "codepay", "CodePay", "\U0001F4F1", "codepay"},
    {_PaymentMethod::codepayWlan, "codepayWlan", "CodePay WLAN", "\U0001F4F6", "codepay_wlan"},
};

const StationPaymentMethodInfo& stationPaymentInfo(_PaymentMethod method) {
  return kStationPaymentMethodInfo[static_cast<int>(method)];
}

bool stationPaymentFlag(const Json& entry, const char* key) {
  if (!entry.is_object()) return false;
  auto it = entry.find(key);
  // Only a JSON true counts. A missing key or the text "true" reads as not set.
  return it != entry.end() && *it == Json(true);
}

// The id and the entry are taken by value, so the coroutine owns them if it suspends after the
// caller's variables are gone. The document is a plain pointer and must outlive the write.
QCoro::Task<SettingSaveResult> stationPaymentWrite(PaymentSettingsSession* document, std::string stationId,
                                                   Json entry) {
  // The path ends at the station, so the save replaces that station's entry whole and leaves the
  // other keys under "data" alone.
  JsonPath path{"data", std::move(stationId)};
  co_return co_await document->set_curr_and_save(std::move(path), std::move(entry));
}

}  // namespace

l10n::AppLocalizations StationPaymentPanel::texts() const {
  // The panel can be built without a shell; its texts then come from a default catalogue.
  return deps_.shell ? deps_.shell->localizations() : l10n::AppLocalizations();
}

QString paymentMethodLabel(_PaymentMethod method, const l10n::AppLocalizations& texts) {
  // The gateways go by their makers' names; only their absence is a word.
  if (method == _PaymentMethod::noGateway) return texts.text(QStringLiteral("payment_no_gateway"));
  return QString::fromUtf8(stationPaymentInfo(method).label);
}

QString paymentMethodText(_PaymentMethod method) {
  return QStringLiteral("_PaymentMethod.") + QString::fromLatin1(stationPaymentInfo(method).name);
}

_PaymentMethod paymentMethodOf(const Json& entry) {
  // The "no_gateway" flag is not consulted: an entry with both "codepay_wlan" and "no_gateway"
  // true reads as codepayWlan.
  if (stationPaymentFlag(entry, "pax")) return _PaymentMethod::pax;
  if (stationPaymentFlag(entry, "codepay")) return _PaymentMethod::codepay;
  if (stationPaymentFlag(entry, "codepay_wlan")) return _PaymentMethod::codepayWlan;
  return _PaymentMethod::noGateway;
}

Json paymentMethodEntry(_PaymentMethod chosen) {
  Json entry = Json::object();
  // The flags that are off are written as false, not left out. For pax the entry is no_gateway
  // false, pax true, codepay false, codepay_wlan false. It has no hidden_methods key.
  for (const StationPaymentMethodInfo& info : kStationPaymentMethodInfo) entry[info.flag] = info.method == chosen;
  return entry;
}

_PaymentDropdown::_PaymentDropdown(_PaymentMethod value, const l10n::AppLocalizations& texts, QWidget* parent)
    : QComboBox(parent) {
  for (const StationPaymentMethodInfo& info : kStationPaymentMethodInfo) {
    addItem(QString::fromUtf8(info.glyph) + QStringLiteral("  ") + paymentMethodLabel(info.method, texts),
            static_cast<int>(info.method));
  }
  setCurrentIndex(static_cast<int>(value));
  // activated fires on a user's choice but not on setCurrentIndex. With currentIndexChanged,
  // setting a value from code would count as a choice and could write to the document.
  connect(this, &QComboBox::activated, this, [this](int index) {
    if (index >= 0) emit methodChosen(static_cast<_PaymentMethod>(itemData(index).toInt()));
  });
}

_PaymentMethod _PaymentDropdown::value() const { return static_cast<_PaymentMethod>(currentData().toInt()); }

void _PaymentDropdown::choose(_PaymentMethod method) {
  setCurrentIndex(static_cast<int>(method));
  // setCurrentIndex does not emit activated, so it is emitted by hand to send the choice down the
  // same path as a click.
  emit activated(currentIndex());
}

StationPaymentPanel::StationPaymentPanel(PaymentPanelDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  if (!deps_.payment) throw std::logic_error("station payment panel built without the payment document");
  setObjectName(QStringLiteral("stationPaymentPanel"));
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  column->addWidget(scroll_);
  // Every write of the tab comes back here too: the tab shows the document, never a copy.
  connect(deps_.payment, &SettingSession::changed, this, &StationPaymentPanel::rebuild);
  // The first fill needs scroll_ to exist already, since rebuild puts its content there.
  rebuild();
}

void StationPaymentPanel::chooseGateway(const std::string& stationId, _PaymentMethod method) {
  // The entry is replaced whole, so a gateway change also clears the hidden methods.
  const l10n::AppLocalizations t = texts();
  // Composed before the write starts, for example "Saved: station1 → PAX", so the message names
  // the choice made here whatever the document holds by the time the save ends.
  const QString saved =
      t.text(QStringLiteral("payment_station_saved"))
          .replace(QStringLiteral("{}"),
                   QString::fromStdString(stationId) + QStringLiteral(" \u2192 ") + paymentMethodLabel(method, t));
  // The menu is not updated here; the redraw comes from the document's changed signal. A failure
  // is shown for four seconds, a success for one.
  whenSaved(
      stationPaymentWrite(deps_.payment, stationId, paymentMethodEntry(method)), this,
      [this](const QString& failed) {
        if (deps_.snack) deps_.snack(failed, 4000);
      },
      [this, saved] {
        if (deps_.snack) deps_.snack(saved, 1000);
      });
}

void StationPaymentPanel::toggleTender(const std::string& stationId, const std::string& method, bool shown) {
  std::vector<std::string> hidden = deps_.payment->getHiddenMethods(stationId);
  if (shown) {
    // Removes only the first occurrence. With gift_card, cash, gift_card stored, turning gift_card
    // on leaves cash, gift_card, and the redrawn chip is still off.
    auto it = std::find(hidden.begin(), hidden.end(), method);
    if (it != hidden.end()) hidden.erase(it);
  } else {
    hidden.push_back(method);
  }
  // Starts from the stored entry and replaces one key, so the gateway flags survive. A station
  // without an entry gets one that holds just hidden_methods.
  Json entry = deps_.payment->getStationSettings(stationId);
  if (!entry.is_object()) entry = Json::object();
  entry["hidden_methods"] = hidden;
  // A successful save shows no message; the redrawn chip is the only sign of it.
  whenSaved(stationPaymentWrite(deps_.payment, stationId, std::move(entry)), this, [this](const QString& failed) {
    if (deps_.snack) deps_.snack(failed, 4000);
  });
}

void StationPaymentPanel::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The rows carry colours computed from the old palette, so restyling alone would not refresh
  // them.
  if (event->type() == QEvent::PaletteChange) rebuildLater();
}

void StationPaymentPanel::rebuildLater() {
  // Several requests made before the event loop runs lead to one queued rebuild.
  if (rebuildPending_) return;
  rebuildPending_ = true;
  QMetaObject::invokeMethod(this, &StationPaymentPanel::rebuild, Qt::QueuedConnection);
}

void StationPaymentPanel::rebuild() {
  // A rebuild started by the document clears the flag too; a call still in the queue then just
  // redraws once more.
  rebuildPending_ = false;
  const l10n::AppLocalizations t = texts();
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(0);

  auto* banner = new QFrame(content);
  banner->setObjectName(QStringLiteral("paymentBanner"));
  ui::setRole(banner, "banner");
  auto* bannerLine = new QHBoxLayout(banner);
  bannerLine->setContentsMargins(14, 10, 14, 10);
  bannerLine->addWidget(new QLabel(QStringLiteral("\u2139"), banner));
  bannerLine->addWidget(new QLabel(t.text(QStringLiteral("payment_station_banner")), banner), 1);
  col->addWidget(banner);
  col->addSpacing(12);

  auto* header = new QHBoxLayout;
  header->setContentsMargins(12, 6, 12, 6);
  auto* stationHead = new QLabel(t.text(QStringLiteral("user_station")), content);
  auto* methodHead = new QLabel(t.text(QStringLiteral("online_payment_method")), content);
  ui::setRole(stationHead, "strong");
  ui::setRole(methodHead, "strong");
  // The 2 to 3 stretch is repeated in buildRow, which keeps the headings above their columns.
  header->addWidget(stationHead, 2);
  header->addWidget(methodHead, 3);
  col->addLayout(header);
  auto* headLine = new QFrame(content);
  ui::setRole(headLine, "divider");
  col->addWidget(headLine);

  // Without a users session the list is empty, which shows the same notice as a store with no
  // stations.
  const std::vector<std::string> ids = deps_.users ? deps_.users->station_ids() : std::vector<std::string>{};
  if (ids.empty()) {
    auto* none = new QLabel(t.text(QStringLiteral("custom_no_stations")), content);
    none->setObjectName(QStringLiteral("noStations"));
    none->setAlignment(Qt::AlignCenter);
    ui::setRole(none, "caption");
    col->addSpacing(24);
    col->addWidget(none);
  }
  for (std::size_t i = 0; i < ids.size(); ++i) {
    if (i > 0) {
      auto* divider = new QFrame(content);
      ui::setRole(divider, "divider");
      col->addWidget(divider);
    }
    col->addWidget(buildRow(ids[i], content));
  }
  col->addStretch(1);
  // A combo or chip of the old content may still be in its signal.
  if (QWidget* old = scroll_->takeWidget()) old->deleteLater();
  // The scroll area takes ownership of the new content. Had the old content still been installed,
  // this call would have deleted it at once.
  scroll_->setWidget(content);
}

QWidget* StationPaymentPanel::buildRow(const std::string& stationId, QWidget* parent) {
  const QString id = QString::fromStdString(stationId);
  // An unset station id matches no row, so nothing is highlighted.
  const bool current = deps_.station && *deps_.station == id;
  const Json entry = deps_.payment->getStationSettings(stationId);
  const std::vector<std::string> hidden = deps_.payment->getHiddenMethods(stationId);
  const ui::Palette& palette = ui::paletteOf(this);
  const l10n::AppLocalizations t = texts();

  auto* row = new QFrame(parent);
  row->setObjectName(QStringLiteral("stationRow_") + id);
  // Set before the style sheet below, whose selector reads it; a later change of the property
  // would not restyle the row by itself.
  row->setProperty("current", current);
  if (current) {
    // Keyed on the property: station ids may hold blanks, which an id selector cannot.
    row->setStyleSheet(QStringLiteral("QFrame[current=\"true\"] { background: %1; border-radius: 8px; }")
                           .arg(ui::css(ui::withAlpha(palette.primary, palette.dark ? 0.16 : 0.07))));
  }
  auto* col = new QVBoxLayout(row);
  col->setContentsMargins(12, 10, 12, 10);
  col->setSpacing(8);
  auto* line = new QHBoxLayout;
  auto* nameBox = new QHBoxLayout;
  auto* name = new QLabel(id, row);
  if (current) ui::setRole(name, "strong");
  nameBox->addWidget(name);
  if (current) {
    auto* badge = new QLabel(t.text(QStringLiteral("log_current")), row);
    badge->setObjectName(QStringLiteral("current_") + id);
    ui::setRole(badge, "chip");
    nameBox->addWidget(badge);
  }
  nameBox->addStretch(1);
  line->addLayout(nameBox, 2);
  auto* menu = new _PaymentDropdown(paymentMethodOf(entry), t, row);
  menu->setObjectName(QStringLiteral("gateway_") + id);
  // The id is captured by value because the list it comes from ends with rebuild, while the menu
  // lives on.
  connect(menu, &_PaymentDropdown::methodChosen, this,
          [this, stationId](_PaymentMethod method) { chooseGateway(stationId, method); });
  line->addWidget(menu, 3);
  col->addLayout(line);

  auto* chips = new QHBoxLayout;
  chips->setSpacing(6);
  for (const PaymentTender& tender : kPaymentTenders) {
    // A chip is on when its method is not in the hidden list: with "cash" stored there, the cash
    // chip is off and the other five are on.
    const bool shown = std::find(hidden.begin(), hidden.end(), tender.name) == hidden.end();
    auto* chip = new QPushButton(row);
    chip->setObjectName(QStringLiteral("chip_%1_%2").arg(id, QLatin1String(tender.name)));
    chip->setCheckable(true);
    chip->setChecked(shown);
    chip->setText((shown ? QStringLiteral("\u2713 ") : QString()) + t.text(QString::fromLatin1(tender.label)));
    chip->setStyleSheet(
        shown ? QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; padding: 4px 10px; }")
                    .arg(ui::css(palette.secondaryContainer), ui::css(palette.onSecondaryContainer))
              : QStringLiteral("QPushButton { background: transparent; border: 1px solid %1; border-radius: 8px; "
                               "padding: 4px 10px; }")
                    .arg(ui::css(palette.outline)));
    const std::string method = tender.name;
    // Connected after setChecked because toggled also fires on changes made in code. Connected
    // earlier, building a row could itself write to the document.
    connect(chip, &QPushButton::toggled, this,
            [this, stationId, method](bool on) { toggleTender(stationId, method, on); });
    chips->addWidget(chip);
  }
  chips->addStretch(1);
  col->addLayout(chips);
  return row;
}

}  // namespace kestrio
