/*
 * Builds the store-wide payment rows from one static table and keeps three things in step: the
 * widgets, a settings form and the payment document. User input goes from a widget into the form,
 * and the row's marking and the save bar then follow from what the form reports as changed.
 * Loading runs the other way, from document to form to widgets. Save lays the form over the
 * document's current data, writes the result and reloads once the write went through. The panel
 * can be destroyed during that write, so the code after the wait tests for it first.
 */
#include "app/apps/admin/payment/store_wide_payment_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/l10n/app_localizations.h"
#include "app/mixins/settings_sync_mixin.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/state/station_settings_sessions.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

const char* const kStoreWidePaymentLegacyKeys[6] = {"quicksale",       "host_capture",     "scan_pay",
                                                    "tender_close_in", "tip_alert_dollar", "tip_alert_percent"};

namespace {

constexpr int kStoreWidePaymentLabelWidth = 180;

// The sixth value is the default as JSON text, so "\"15\"" is the string 15 and not the number.
// The four check rows must stay ahead of the text rows, since the constructor places its gap by
// counting them.
constexpr admin::SettingRow kStoreWidePaymentRows[] = {
    {"", "show_cd", "payment_show_cd", admin::RowControl::check, admin::StoredAs::boolean, "false", "",
     admin::Keyboard::text, false, false},
    {"", "one_click", "payment_one_click", admin::RowControl::check, admin::StoredAs::boolean, "false", "",
     admin::Keyboard::text, false, false},
    {"", "auth_pay_method", "payment_auth_pay_method", admin::RowControl::check, admin::StoredAs::boolean, "false", "",
     admin::Keyboard::text, false, false},
    {"", "default_to_credit", "payment_default_to_credit", admin::RowControl::check, admin::StoredAs::boolean, "false",
     "", admin::Keyboard::text, false, false},
    {"", "tender_close", "payment_tender_close_in", admin::RowControl::text, admin::StoredAs::text, "\"15\"", "15",
     admin::Keyboard::numeric, false, false},
    {"", "tip_amount_alert", "payment_tip_alert_dollar", admin::RowControl::text, admin::StoredAs::text, "\"50\"", "50",
     admin::Keyboard::decimal, false, false},
    {"", "tip_percentage_alert", "payment_tip_alert_percent", admin::RowControl::text, admin::StoredAs::text,
     "\"0.50\"", "0.50", admin::Keyboard::decimal, false, false},
};

// Names the same seven keys as the rows above, in the same order, so a row added there belongs
// here too.
constexpr const char* kStoreWidePaymentSaveOrder[] = {
    "show_cd",      "one_click",        "auth_pay_method",     "default_to_credit",
    "tender_close", "tip_amount_alert", "tip_percentage_alert"};

// Path and data are held in the coroutine's own frame, so they last through the wait; the document
// is a bare pointer and has to outlive the write.
QCoro::Task<SettingSaveResult> storeWidePaymentWrite(PaymentSettingsSession* document, Json data) {
  JsonPath path{"data"};
  co_return co_await document->set_curr_and_save(std::move(path), std::move(data));
}

}  // namespace

admin::SettingsTable storeWidePaymentTable() {
  return admin::SettingsTable{kStoreWidePaymentRows, {}, kStoreWidePaymentSaveOrder};
}

StoreWidePaymentPanel::StoreWidePaymentPanel(PaymentPanelDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), form_(storeWidePaymentTable()) {
  if (!deps_.payment || !deps_.shell) throw std::logic_error("store-wide payment panel built without its document");
  setObjectName(QStringLiteral("storeWidePaymentPanel"));
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  auto snack = deps_.snack;
  sync_ = new SettingsSyncMixin(this, "payment", texts, [snack](const QString& message) {
    if (snack) snack(message, 4000);
  });
  sync_->initSync(deps_.sync);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(2);
  auto* heading = new QLabel(deps_.shell->localizations().text(QStringLiteral("payment_store_wide_title")), content);
  ui::setRole(heading, "heading");
  col->addWidget(heading);
  col->addSpacing(8);

  for (const admin::SettingRow& def : kStoreWidePaymentRows) {
    const std::string key = def.key;
    // The count is taken before this row is inserted: at tender_close the map holds the four
    // checks, so the gap goes there, and at tip_amount_alert it already holds five.
    if (def.control == admin::RowControl::text && rows_.size() == 4) col->addSpacing(16);
    Row& row = rows_[key];
    row.shell = new QFrame(content);
    row.shell->setObjectName(QStringLiteral("paymentRow"));
    auto* line = new QHBoxLayout(row.shell);
    line->setContentsMargins(8, 2, 4, 2);
    auto* label = new QLabel(texts.text(QString::fromLatin1(def.label)), row.shell);
    label->setFixedWidth(kStoreWidePaymentLabelWidth);
    label->setWordWrap(true);
    line->addWidget(label);
    if (def.control == admin::RowControl::check) {
      row.box = new QCheckBox(row.shell);
      row.box->setObjectName(QStringLiteral("check_") + QString::fromLatin1(def.key));
      line->addWidget(row.box);
      line->addStretch(1);
      // clicked reports a click and not setChecked, so refresh() can set the box without writing
      // back into the form. textEdited below is chosen over textChanged for the same reason.
      connect(row.box, &QCheckBox::clicked, this, [this, key](bool on) {
        form_.setBox(key, on);
        _row_shell(key);
      });
    } else {
      row.field = new QLineEdit(row.shell);
      row.field->setObjectName(QStringLiteral("field_") + QString::fromLatin1(def.key));
      row.field->setPlaceholderText(QString::fromLatin1(def.hint));
      row.field->setInputMethodHints(def.keyboard == admin::Keyboard::numeric ? Qt::ImhDigitsOnly
                                                                              : Qt::ImhFormattedNumbersOnly);
      // A dense underline, not the filled field of the other pages.
      row.field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; padding: 3px 2px; }"));
      line->addWidget(row.field, 1);
      connect(row.field, &QLineEdit::textEdited, this, [this, key](const QString& text) {
        form_.setText(key, text);
        _row_shell(key);
      });
    }
    row.undo = new QToolButton(row.shell);
    row.undo->setObjectName(QStringLiteral("undo_") + QString::fromLatin1(def.key));
    row.undo->setText(QStringLiteral("\u21BA"));
    row.undo->setToolTip(texts.text(QStringLiteral("payment_undo")));
    row.undo->setFixedSize(28, 28);
    ui::setRole(row.undo, "icon");
    const bool check = def.control == admin::RowControl::check;
    // The revert changes the form alone; refresh() then brings the widget, the marking and the
    // save bar into line.
    connect(row.undo, &QToolButton::clicked, this, [this, key, check] {
      if (check) {
        form_._revert_bool(key);
      } else {
        form_._revert_text(key);
      }
      refresh();
    });
    line->addWidget(row.undo);
    col->addWidget(row.shell);
  }
  col->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  saveBar_ = new QFrame(this);
  saveBar_->setObjectName(QStringLiteral("paymentSaveBar"));
  ui::setRole(saveBar_, "footer");
  auto* barLine = new QHBoxLayout(saveBar_);
  barLine->setContentsMargins(16, 10, 16, 10);
  save_ = new QPushButton(texts.text(QStringLiteral("save")), saveBar_);
  save_->setObjectName(QStringLiteral("paymentSave"));
  ui::setRole(save_, "filled");
  save_->setMinimumHeight(44);
  barLine->addWidget(save_);
  column->addWidget(saveBar_);
  connect(save_, &QPushButton::clicked, this, [this] { runDetached(_on_save()); });

  // Comes last because it goes through refresh(), which needs the rows and the save bar to exist.
  _hydrate_from_cache();
}

StoreWidePaymentPanel::~StoreWidePaymentPanel() = default;

// Gives the form a new baseline from the document's data. In this class it runs on construction
// and after a successful save, not when the document changes elsewhere.
void StoreWidePaymentPanel::_hydrate_from_cache() {
  form_._hydrate_from_cache(deps_.payment->curr({"data"}));
  refresh();
}

// Started by the Save click, which does not wait for it. The write takes a whole data object, so
// keys the form does not own, such as the station entries, have to be carried over from the
// current document.
QCoro::Task<> StoreWidePaymentPanel::_on_save() {
  if (saving_) co_return;
  QPointer<StoreWidePaymentPanel> self(this);
  // From the document as it is now: station entries written meanwhile stay.
  Json data = form_.savedData(deps_.payment->curr({"data"}));
  for (const char* legacy : kStoreWidePaymentLegacyKeys) data.erase(legacy);
  // Set before the wait, so a second call that arrives during the write ends at the check on top
  // and starts no write of its own.
  saving_ = true;
  save_->setEnabled(false);
  const SettingSaveResult result = co_await storeWidePaymentWrite(deps_.payment, std::move(data));
  // The panel may have been deleted during the write; no member may be touched before this test.
  if (!self) co_return;
  saving_ = false;
  save_->setEnabled(true);
  if (!result.ok()) {
    // The form keeps the edits, so Save can be tried again.
    if (deps_.snack)
      deps_.snack(deps_.shell->localizations()
                      .text(QStringLiteral("user_save_failed"))
                      .replace(QStringLiteral("{}"), QString::fromStdString(result.message())),
                  4000);
    co_return;
  }
  sync_->markDirtyAndNotify();
  if (deps_.snack) deps_.snack(deps_.shell->localizations().text(QStringLiteral("payment_store_wide_saved")), 4000);
  // The saved values become the baseline, which clears the marks, hides the bar and shows texts as
  // stored: " 30 " was typed, "30" comes back.
  _hydrate_from_cache();
}

void StoreWidePaymentPanel::refresh() {
  for (auto& [key, row] : rows_) {
    if (row.box) row.box->setChecked(form_.box(key));
    // setText would move the cursor to the end and drop the field's undo history, so equal text is
    // left alone.
    if (row.field && row.field->text() != form_.text(key)) row.field->setText(form_.text(key));
    _row_shell(key);
  }
}

// Needs a key that has a row, as at() throws for others. The save bar depends on the whole form,
// so it is worked out again here even when a single row changed.
void StoreWidePaymentPanel::_row_shell(const std::string& key) {
  Row& row = rows_.at(key);
  const bool changed = form_.changed(key);
  row.undo->setVisible(changed);
  const ui::Palette& palette = ui::paletteOf(this);
  const QString background =
      changed ? ui::css(ui::withAlpha(palette.secondary, palette.dark ? 0.22 : 0.12)) : QStringLiteral("transparent");
  row.shell->setStyleSheet(QStringLiteral("QFrame#paymentRow { background: %1; border-radius: 8px; }").arg(background));
  bool any = false;
  // Reverting one row must not hide the bar while another still differs, hence the pass over the
  // full map.
  for (const auto& [other, unused] : rows_) any = any || form_.changed(other);
  saveBar_->setVisible(any);
}

// isHidden() reports the bar's own flag; isVisible() would also be false while the window around
// it is not shown.
bool StoreWidePaymentPanel::saveBarShown() const { return !saveBar_->isHidden(); }

QCheckBox* StoreWidePaymentPanel::checkBox(const std::string& key) const {
  auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second.box;
}

QLineEdit* StoreWidePaymentPanel::field(const std::string& key) const {
  auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second.field;
}

QToolButton* StoreWidePaymentPanel::undoButton(const std::string& key) const {
  auto it = rows_.find(key);
  return it == rows_.end() ? nullptr : it->second.undo;
}

}  // namespace kestrio
