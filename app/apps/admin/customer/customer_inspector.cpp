/*
 * Builds two forms from one ordered key array: a fixed-width pane that edits an existing customer,
 * and a dialog that collects a new one. In the pane, setTexts() loads a record silently, while a
 * later change to a field recomputes the balance and emits edited(). The pane does not work out
 * which fields are dirty; showState() is told, and sets the buttons, rate and balance from that.
 * texts() hands the current contents back by key. The dialog shares the label lookup and the field
 * factory, but fills in starting values and converts its texts with customerForm() only when it is
 * accepted.
 */
#include "app/apps/admin/customer/customer_inspector.h"

#include <QDialogButtonBox>
#include <QDoubleValidator>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/customer/customer_table.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/ui_style.h"

namespace kestrio::customer {
namespace {

// The inspector's order; the add dialog's differs only by the balance line.
constexpr const char* kCustomerInspectorOrder[] = {"phone",   "email",    "name",      "point", "ticket",
                                                   "checkin", "spending", "street",    "city",  "state",
                                                   "zip",     "pvt",      "last_visit"};

// Creates one line edit named after its key, so "point" becomes "customerField_point". The input
// hints only steer an input method such as an on-screen keyboard; they reject nothing, so a
// numeric field can still hold letters or be empty when its text is read.
QLineEdit* customerInspectorField(const std::string& key, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QStringLiteral("customerField_") + QString::fromStdString(key));
  if (key == "email") edit->setInputMethodHints(Qt::ImhEmailCharactersOnly);
  if (key == "point" || key == "ticket" || key == "checkin") edit->setInputMethodHints(Qt::ImhDigitsOnly);
  if (key == "spending") edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return edit;
}

// "Balance (Points ÷ 10)": the balance's label with the rate it is worked out at.
QString balanceWithRate(const l10n::AppLocalizations& texts, std::int64_t rate) {
  // Every "{}" in the catalogue text is replaced by the rate, so a translation can place the
  // number wherever its word order needs it.
  return texts.text(QStringLiteral("customer_balance")) + u' ' +
         texts.text(QStringLiteral("customer_points_per_rate")).replace(QStringLiteral("{}"), QString::number(rate));
}

}  // namespace

// Returns an empty string for an unknown key, never null, so the result can go straight into
// QString::fromLatin1(). The pointers refer to string literals and stay valid for the whole run.
const char* customerFieldLabelKey(const std::string& key) {
  // Built once, on the first call. A key added to kCustomerInspectorOrder needs an entry here too,
  // or its label looks up an empty catalogue key.
  static const std::map<std::string, const char*> labels = {
      {"phone", "customer_phone_label"},    {"email", "customer_email"},   {"name", "customer_name"},
      {"point", "customer_point"},          {"ticket", "customer_ticket"}, {"checkin", "customer_checkin"},
      {"spending", "customer_spending"},    {"street", "customer_street"}, {"city", "customer_city"},
      {"state", "customer_state"},          {"zip", "customer_zip"},       {"pvt", "customer_private_msg"},
      {"last_visit", "customer_last_visit"}};
  const auto it = labels.find(key);
  return it == labels.end() ? "" : it->second;
}

// The catalogue is kept as a pointer and not owned, so it must outlive the pane or be replaced
// through retranslate(), because showState() reads it again.
CustomerInspector::CustomerInspector(const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent), texts_(&texts) {
  setObjectName(QStringLiteral("customerInspector"));
  setFixedWidth(360);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent; scroll->setWidget() below takes ownership of it.
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* form = new QVBoxLayout(content);
  form->setContentsMargins(16, 12, 16, 12);
  form->setSpacing(4);
  for (const char* key : kCustomerInspectorOrder) {
    auto* label = new QLabel(texts.text(QString::fromLatin1(customerFieldLabelKey(key))), content);
    ui::setRole(label, "fieldlabel");
    // Labels, edits and restore buttons are stored under the same key, which lets later calls
    // update them without knowing the layout.
    labels_[key] = label;
    form->addWidget(label);
    auto* line = new QHBoxLayout;
    QLineEdit* edit = customerInspectorField(key, content);
    // The record is addressed by its phone, which an update never changes.
    if (std::string(key) == "phone") edit->setReadOnly(true);
    fields_[key] = edit;
    line->addWidget(edit, 1);
    auto* restore = new QToolButton(content);
    restore->setObjectName(QStringLiteral("customerRestore_") + QString::fromLatin1(key));
    restore->setText(QStringLiteral("↺"));
    restore->setToolTip(texts.text(QStringLiteral("dialog_cancel")));
    restore->hide();
    restores_[key] = restore;
    line->addWidget(restore);
    form->addLayout(line);
    const QString name = QString::fromLatin1(key);
    // textChanged also fires for a programmatic setText(), so code that loads values has to block
    // it. The handler uses balance_, which exists only after the "point" pass, so no field may be
    // given text inside this loop before then.
    connect(edit, &QLineEdit::textChanged, this, [this] {
      showBalance();
      emit edited();
    });
    // The key is captured by value because the loop variable is gone by the time the button is
    // clicked.
    connect(restore, &QToolButton::clicked, this, [this, name] { emit revertRequested(name); });
    // The balance sits directly under the points it is derived from. It is not put in fields_, so
    // texts() never reports it and setTexts() never looks for it in the record.
    if (std::string(key) == "point") {
      balanceLabel_ = new QLabel(content);
      ui::setRole(balanceLabel_, "fieldlabel");
      form->addWidget(balanceLabel_);
      balance_ = new QLineEdit(content);
      balance_->setObjectName(QStringLiteral("customerBalance"));
      balance_->setReadOnly(true);
      balance_->setEnabled(false);
      form->addWidget(balance_);
    }
  }
  form->addStretch(1);
  scroll->setWidget(content);
  column->addWidget(scroll, 1);

  auto* bar = new QWidget(this);
  ui::setRole(bar, "footer");
  auto* buttons = new QHBoxLayout(bar);
  buttons->setContentsMargins(16, 10, 16, 10);
  delete_ = new QToolButton(bar);
  delete_->setObjectName(QStringLiteral("customerDelete"));
  delete_->setText(QStringLiteral("🗑"));
  delete_->setToolTip(QStringLiteral("Delete"));
  ui::setRole(delete_, "danger");
  buttons->addWidget(delete_);
  buttons->addStretch(1);
  update_ = new QPushButton(texts.text(QStringLiteral("customer_update")), bar);
  update_->setObjectName(QStringLiteral("customerUpdate"));
  update_->setMinimumSize(120, 44);
  ui::setRole(update_, "filled");
  cancel_ = new QPushButton(texts.text(QStringLiteral("dialog_cancel")), bar);
  cancel_->setObjectName(QStringLiteral("customerCancel"));
  buttons->addWidget(update_);
  buttons->addWidget(cancel_);
  column->addWidget(bar);

  connect(update_, &QPushButton::clicked, this, &CustomerInspector::updateRequested);
  connect(cancel_, &QPushButton::clicked, this, &CustomerInspector::revertAllRequested);
  connect(delete_, &QToolButton::clicked, this, &CustomerInspector::deleteRequested);
  // Starts with nothing selected: restore and delete buttons hidden, update and cancel disabled,
  // and the balance label filled in at rate 10. It must come last, since it touches the buttons
  // and the balance widgets made above.
  showState({}, false, false, 10);
}

// Returns the texts exactly as typed, neither trimmed nor parsed. The map is sorted by key, so its
// order differs from the order on screen.
std::map<std::string, QString> CustomerInspector::texts() const {
  std::map<std::string, QString> out;
  for (const auto& [key, edit] : fields_) out[key] = edit->text();
  return out;
}

void CustomerInspector::setTexts(const Json& row) {
  for (const auto& [key, edit] : fields_) {
    // Without the blocker, loading a record would emit edited() for each field that changes, as if
    // the user had typed. It lasts for one pass of the loop.
    const QSignalBlocker quiet(edit);
    edit->setText(customerFieldText(row, key.c_str()));
    edit->deselect();
  }
  // The blocked signals also skipped the balance update, so it is done once here, after the point
  // field has its new text.
  showBalance();
}

void CustomerInspector::showState(const std::map<std::string, bool>& dirty, bool anyDirty, bool selected,
                                  std::int64_t rate) {
  for (const auto& [key, button] : restores_) {
    // A key missing from the map counts as clean, so an empty map hides every restore button.
    const auto it = dirty.find(key);
    button->setVisible(it != dirty.end() && it->second);
  }
  update_->setEnabled(anyDirty);
  cancel_->setEnabled(anyDirty);
  delete_->setVisible(selected);
  // Stored before showBalance(), which reads rate_; the other way round, the balance would still
  // show the previous rate beside the new label.
  rate_ = rate;
  balanceLabel_->setText(balanceWithRate(*texts_, rate));
  showBalance();
}

// Replaces the stored catalogue first, so later showState() calls use the new language as well.
// Field contents are left alone, and the balance label keeps the current rate.
void CustomerInspector::retranslate(const l10n::AppLocalizations& texts) {
  texts_ = &texts;
  for (const auto& [key, label] : labels_) label->setText(texts.text(QString::fromLatin1(customerFieldLabelKey(key))));
  for (const auto& [key, button] : restores_) button->setToolTip(texts.text(QStringLiteral("dialog_cancel")));
  update_->setText(texts.text(QStringLiteral("customer_update")));
  cancel_->setText(texts.text(QStringLiteral("dialog_cancel")));
  balanceLabel_->setText(balanceWithRate(texts, rate_));
}

// Works from the text in the point field, not from a stored record, so the balance follows points
// that are typed but not yet saved.
void CustomerInspector::showBalance() {
  balance_->setText(balanceText(typedInteger(fields_.at("point")->text()), rate_));
}

// The catalogue is held by reference and must outlive the dialog, as _onSave() reads it. `initial`
// is used only during construction.
_AddCustomerDialog::_AddCustomerDialog(const l10n::AppLocalizations& texts, const Json& initial,
                                       std::function<void(const QString&)> snack, QWidget* parent)
    : QDialog(parent), texts_(texts), snack_(std::move(snack)) {
  setObjectName(QStringLiteral("addCustomerDialog"));
  setWindowTitle(texts.text(QStringLiteral("customer_add")));
  auto* column = new QVBoxLayout(this);
  auto* title = new QLabel(texts.text(QStringLiteral("customer_add")), this);
  ui::setRole(title, "title");
  column->addWidget(title);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  scroll->setFixedWidth(500);
  scroll->setMinimumHeight(420);
  auto* content = new QWidget;
  auto* form = new QVBoxLayout(content);
  for (const char* key : kCustomerInspectorOrder) {
    auto* label = new QLabel(texts.text(QString::fromLatin1(customerFieldLabelKey(key))), content);
    ui::setRole(label, "fieldlabel");
    form->addWidget(label);
    QLineEdit* edit = customerInspectorField(key, content);
    const std::string k = key;
    QString start = customerFieldText(initial, key);
    // An absent or null value gets a default, while a value that is present is kept even if it is
    // an empty string. With only a phone of "555" in `initial`, phone starts as "555", point as
    // "0", spending as "0.0" and email empty. The order of the tests matters: the key is read only
    // once it is known to exist in an object.
    if (!initial.is_object() || !initial.contains(key) || initial[key].is_null())
      start = k == "point" || k == "ticket" || k == "checkin" ? QStringLiteral("0")
              : k == "spending"                               ? QStringLiteral("0.0")
                                                              : QString();
    edit->setText(start);
    fields_[key] = edit;
    form->addWidget(edit);
  }
  scroll->setWidget(content);
  column->addWidget(scroll, 1);
  auto* buttons = new QDialogButtonBox(this);
  QPushButton* cancel = buttons->addButton(texts.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  QPushButton* add = buttons->addButton(texts.text(QStringLiteral("customer_add")), QDialogButtonBox::AcceptRole);
  cancel->setObjectName(QStringLiteral("addCustomerCancel"));
  add->setObjectName(QStringLiteral("addCustomerSave"));
  ui::setRole(add, "filled");
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The click goes to _onSave() rather than to accept(), so a failed check can keep the dialog
  // open.
  connect(add, &QPushButton::clicked, this, &_AddCustomerDialog::_onSave);
  column->addWidget(buttons);
}

void _AddCustomerDialog::_onSave() {
  // Trimming applies to this test only: a phone of three spaces is refused, but " 555 " passes and
  // goes on to customerForm() with its spaces.
  if (fields_.at("phone")->text().trimmed().isEmpty()) {
    // Calling an empty std::function would throw, so a dialog made without `snack` just stays open
    // with no message.
    if (snack_) snack_(texts_.text(QStringLiteral("customer_phone_label")) + QStringLiteral(" is required"));
    return;
  }
  std::map<std::string, QString> texts;
  for (const auto& [key, edit] : fields_) texts[key] = edit->text();
  // Filled before accept(), so form() is ready for whoever reacts to the dialog being accepted.
  // After a cancel it keeps its initial value.
  form_ = customerForm(texts);
  accept();
}

}  // namespace kestrio::customer
