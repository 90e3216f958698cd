/*
 * Builds the admin screen for receipt printing: a panel of receipt options above one card per
 * station, where the station's three receipt printers are chosen and a test receipt can be sent.
 * Both parts work on the same printers document: a user action goes straight to that session as a
 * save, and its changed signal brings the stored values back into the widgets. The option widgets
 * are built once from fixed key tables and then updated in place, while the station cards are
 * thrown away and rebuilt when a snapshot of what they show differs. Saves and the test print are
 * coroutines, so the code after a wait first checks that its panel still exists. Handlers listen
 * to signals that Qt sends for user input only, which keeps a refresh from being saved again.
 */
#include "app/apps/admin/printers/printer_receipt.h"

#include <QPointer>

#include "app/apps/admin/common/admin_save.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/printers/printer_test_order.h"
#include "app/services/receipts/receipt_print_service.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/users_settings_session.h"
#include "app/apps/admin/printers/chip_flow_layout.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Turns a stored value into field or label text. Null becomes empty text, a string loses its JSON
// quotes, and other values use their JSON form, so 3 gives "3" and true gives "true".
QString printerReceiptShown(const Json& value) {
  if (value.is_null()) return {};
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString::fromStdString(value.dump());
}

}  // namespace

// The key does double duty: it names the stored setting, and with "rcpt_" in front it is the id of
// the translated caption, so tip_qr looks up rcpt_tip_qr. The list is built on the first call and
// lives until the program ends, so the returned reference stays valid.
const std::vector<ReceiptSettingControl>& receiptTipChips() {
  static const std::vector<ReceiptSettingControl> chips{
      {"Tip Prompt", "tip_prompt"},       {"Tip Prompt w. Checkbox", "tip_prompt_with_checkbox"},
      {"Tip Prompt on Receipt", "tip_prompt_on_receipt"}, {"Tip Include Tax", "tip_include_tax"},
      {"No Tip Line", "no_tip_line"},     {"Tip QR Code", "tip_qr"},
  };
  return chips;
}

// The chips appear in this order. Keys must not repeat here or in receiptTipChips(), because both
// lists fill the same chips_ map; a repeated key would leave the earlier chip out of follow().
const std::vector<ReceiptSettingControl>& receiptFlagChips() {
  static const std::vector<ReceiptSettingControl> chips{
      {"Print Void Item", "print_void_item"},
      {"Print Server Name", "print_server_name"},
      {"Bold Server Name", "bold_server_name"},
      {"Print Service Time", "print_service_time"},
      {"Additional Receipt on CC", "additional_receipt_on_cc"},
      {"Print Order on Pay Slip", "print_order_on_pay_slip"},
      {"Skip Cust. Pay Slip", "skip_cust_pay_slip"},
      {"Print Order on Merchant Pay Slip", "print_order_on_merchant_pay_slip"},
      {"Skip Cust. Pay Summary", "skip_cust_pay_summary"},
      {"Print Separator", "separator"},
      {"Print SubTotal", "print_subtotal"},
      {"No Print $0 Items", "no_print_zero_items"},
      {"Print Pay Status", "print_pay_status"},
      {"Print Grand Total", "print_grand_total"},
      {"Print CD Cash", "print_cd_cash"},
      {"Print CD Cash Price", "print_cd_cash_price"},
      {"CD Cash Bold", "cd_cash_bold"},
      {"Print CD Fee", "print_cd_fee"},
      {"Print CD Str.", "print_cd_str"},
      {"Unpaid no CD Str.", "unpaid_no_cd_str"},
      {"Bold CD Str.", "bold_cd_str"},
      {"Print CD Applied", "print_cd_applied"},
      {"Print CD on Pay", "print_cd_on_pay"},
      {"Print Modifier Price", "print_mod_price"},
      {"Bold Grat.", "bold_grat"},
      {"Print Tax", "print_tax"},
      {"Print Tax Rate", "print_tax_rate"},
      {"Print Guest", "print_guest"},
      {"2nd Lan Only", "lan2_only"},
      {"Print 2nd Lan", "dual_lan"},
      {"Order # QR", "order_qr"},
      {"Print Code", "print_code"},
      {"Print Online Time", "print_online_time"},
      {"Print Phone", "print_phone"},
      {"Table New Line", "table_new_line"},
      {"Use Bracket for Count", "count_bracket"},
      {"Item Bold", "item_bold"},
      {"Pay Info. Bold", "pay_info_bold"},
      {"Print KH Number", "print_kh_number"},
  };
  return chips;
}

// These settings hold 1 or 2, which receiptFontSize() enforces on reading. The order is also the
// order of the cells in the grid, ahead of the ones from receiptNumbers().
const std::vector<ReceiptSettingControl>& receiptFontSizes() {
  static const std::vector<ReceiptSettingControl> sizes{
      {"Order Type", "kind_size"},          {"Service Time", "online_time_size"},  {"Item", "item_size"},
      {"Modifier", "mod_item_size"},        {"2nd Language", "lan2_size"},         {"Modifier 2nd Lan.", "mod_item_size2"},
      {"Phone", "phone_size"},              {"Customer Name", "cust_name_size"},   {"CC Amount", "cc_amount_size"},
      {"CD / Grand Total", "cd_cash_size"}, {"Payment Info", "pay_info_size"},
  };
  return sizes;
}

// Whole numbers edited as text. An emptied field is stored as null, not as 0.
const std::vector<ReceiptSettingControl>& receiptNumbers() {
  static const std::vector<ReceiptSettingControl> numbers{
      {"Cash Receipt #", "cash_receipt_num"},
      {"Bottom Margin", "bottom_margin"},
      {"Item Indent", "item_indent"},
      {"Modifier Indent", "mod_item_indent"},
  };
  return numbers;
}

// Each word is both the chip's caption, shown untranslated, and the value written to the
// tip_qr_kinds list, so changing one here also changes what is matched against stored lists.
const std::vector<const char*>& receiptTipQrKinds() {
  static const std::vector<const char*> kinds{"dinein", "pickup", "togo", "delivery", "online", "thirdparty", "ecr"};
  return kinds;
}

// Accepts a number or numeric text and forces the result into 1 to 2, since the size box has just
// those two entries. For example 2.7 gives 2, " 2 " gives 2, 0 gives 1 and 5 gives 2; null, a
// boolean or unreadable text gives 1.
int receiptFontSize(const Json& value) {
  int size = 1;
  if (value.is_number()) {
    size = static_cast<int>(value.get<double>());
  } else if (value.is_string()) {
    bool ok = false;
    const int parsed = QString::fromStdString(value.get<std::string>()).trimmed().toInt(&ok);
    if (ok) size = parsed;
  }
  return std::clamp(size, 1, 2);
}

// Text that is not a whole number in int range becomes null. "12" gives 12 and "-3" gives -3,
// while "", "-" and "1-2" give null, although the field's validator lets all of them be typed.
Json receiptNumberValue(const QString& text) {
  bool ok = false;
  const int value = text.trimmed().toInt(&ok);
  return ok ? Json(value) : Json(nullptr);
}

// The limits are exclusive: a width of 1000 gives 3 columns, 1001 gives 4, and 480 still gives 1.
// layoutGrid() relies on the result staying between 1 and 4.
int receiptGridColumns(int width) {
  if (width > 1000) return 4;
  if (width > 700) return 3;
  if (width > 480) return 2;
  return 1;
}

// ---- the settings ----

ReceiptSettingsPanel::ReceiptSettingsPanel(PrintersSettingsSession& printers, QWidget* parent,
                                           std::function<void(const QString&)> snack, l10n::AppLocalizations texts)
    : QWidget(parent), texts_(texts), printers_(printers), snack_(std::move(snack)) {
  setObjectName(QStringLiteral("receiptSettings"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  auto* title = new QLabel(texts_.text(QStringLiteral("rcpt_settings")), this);
  ui::setRole(title, "title");
  col->addWidget(title);

  // section() hands back a body without a layout, so the caller has to install one; it has also
  // already added the header and body to col.
  QWidget* tips = section(texts_.text(QStringLiteral("rcpt_sec_tips")), col);
  auto* tipCol = new QVBoxLayout(tips);
  auto* tipChips = new QWidget(tips);
  auto* tipFlow = new ChipFlowLayout(tipChips, 0, 6, 6);
  for (const ReceiptSettingControl& c : receiptTipChips()) {
    QPushButton* chip = makeChip(texts_.text(QStringLiteral("rcpt_") + QLatin1String(c.key)), tipChips);
    chips_.insert(QString::fromLatin1(c.key), chip);
    tipFlow->addWidget(chip);
    // The handler keeps its own std::string copy of the key. It uses clicked and not toggled
    // because follow() calls setChecked(), which would fire toggled and write the value back.
    const std::string key = c.key;
    connect(chip, &QPushButton::clicked, this, [this, key](bool on) { store(key, on); });
  }
  tipCol->addWidget(tipChips);
  // Caption and chips share one holder widget so that follow() can show or hide them together,
  // depending on tip_qr.
  kindRow_ = new QWidget(tips);
  auto* kindCol = new QVBoxLayout(kindRow_);
  kindCol->setContentsMargins(0, 0, 0, 0);
  auto* kindCaption = new QLabel(texts_.text(QStringLiteral("rcpt_qr_tip_kinds")), kindRow_);
  ui::setRole(kindCaption, "caption");
  kindCol->addWidget(kindCaption);
  auto* kindChips = new QWidget(kindRow_);
  auto* kindFlow = new ChipFlowLayout(kindChips, 0, 6, 6);
  for (const char* kind : receiptTipQrKinds()) {
    QPushButton* chip = makeChip(QString::fromLatin1(kind), kindChips);
    kinds_.insert(QString::fromLatin1(kind), chip);
    kindFlow->addWidget(chip);
    const std::string k = kind;
    connect(chip, &QPushButton::clicked, this, [this, k](bool on) {
      // The list is read at click time, so it builds on the current setting and not on the one
      // from when the chip was made.
      const Json stored = printers_.receipt_settings().value("tip_qr_kinds", Json::array());
      Json list = Json::array();
      if (stored.is_array()) {
        for (const Json& v : stored) {
          // Copying all but this kind removes duplicates as well, and a kind switched on goes to
          // the end. With ["dinein","togo"] stored, switching dinein off saves ["togo"], and
          // switching it on again saves ["togo","dinein"]. A stored value that is not an array
          // counts as an empty list.
          if (v != Json(k)) list.push_back(v);
        }
      }
      if (on) list.push_back(k);
      store("tip_qr_kinds", list);
    });
  }
  kindCol->addWidget(kindChips);
  tipCol->addWidget(kindRow_);
  auto* tipNumbers = new QHBoxLayout;
  // The fourth character of the key supplies the number in the caption, so tip2 puts "2" in place
  // of "{}". A key of another shape would break this.
  for (const char* key : {"tip1", "tip2", "tip3"}) {
    auto* cell = new QVBoxLayout;
    auto* caption =
        new QLabel(texts_.text(QStringLiteral("rcpt_tip_n")).replace(QStringLiteral("{}"), QChar(key[3])), tips);
    ui::setRole(caption, "caption");
    cell->addWidget(caption);
    cell->addWidget(makeField(key, true, tips));
    tipNumbers->addLayout(cell);
  }
  tipCol->addLayout(tipNumbers);
  auto* qrCaption = new QLabel(texts_.text(QStringLiteral("rcpt_tip_qr_text")), tips);
  ui::setRole(qrCaption, "caption");
  tipCol->addWidget(qrCaption);
  tipCol->addWidget(makeField("tip_qr_text", false, tips));

  QWidget* flags = section(texts_.text(QStringLiteral("rcpt_sec_flags")), col);
  auto* flagFlow = new ChipFlowLayout(flags, 8, 6, 6);
  for (const ReceiptSettingControl& c : receiptFlagChips()) {
    QPushButton* chip = makeChip(texts_.text(QStringLiteral("rcpt_") + QLatin1String(c.key)), flags);
    chips_.insert(QString::fromLatin1(c.key), chip);
    flagFlow->addWidget(chip);
    const std::string key = c.key;
    connect(chip, &QPushButton::clicked, this, [this, key](bool on) { store(key, on); });
  }

  gridHost_ = section(texts_.text(QStringLiteral("rcpt_sec_sizes")), col);
  grid_ = new QGridLayout(gridHost_);
  grid_->setHorizontalSpacing(12);
  for (const ReceiptSettingControl& c : receiptFontSizes()) {
    auto* cell = new QWidget(gridHost_);
    auto* cellCol = new QVBoxLayout(cell);
    cellCol->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(texts_.text(QStringLiteral("rcpt_") + QLatin1String(c.key)), cell);
    ui::setRole(caption, "caption");
    cellCol->addWidget(caption);
    auto* box = new QComboBox(cell);
    box->setObjectName(QStringLiteral("size_") + QLatin1String(c.key));
    // The entry data is the stored size, and the entry order matters too: follow() selects by size
    // minus 1, so size 1 must be index 0 and size 2 index 1.
    box->addItem(texts_.text(QStringLiteral("rcpt_size_normal")), 1);
    box->addItem(texts_.text(QStringLiteral("rcpt_size_double")), 2);
    cellCol->addWidget(box);
    sizes_.insert(QString::fromLatin1(c.key), box);
    const std::string key = c.key;
    // activated fires only when the user picks an entry, so setCurrentIndex() in follow() does not
    // cause a save.
    connect(box, &QComboBox::activated, this, [this, key, box](int) { store(key, box->currentData().toInt()); });
    gridCells_ << cell;
  }
  // The number fields join the same gridCells_ list as the size boxes, giving 11 + 4 = 15 cells
  // that flow through one grid.
  for (const ReceiptSettingControl& c : receiptNumbers()) {
    auto* cell = new QWidget(gridHost_);
    auto* cellCol = new QVBoxLayout(cell);
    cellCol->setContentsMargins(0, 0, 0, 0);
    auto* caption = new QLabel(texts_.text(QStringLiteral("rcpt_") + QLatin1String(c.key)), cell);
    ui::setRole(caption, "caption");
    cellCol->addWidget(caption);
    cellCol->addWidget(makeField(c.key, true, cell));
    gridCells_ << cell;
  }

  QWidget* footer = section(texts_.text(QStringLiteral("rcpt_sec_footer")), col);
  auto* footerCol = new QVBoxLayout(footer);
  // The caption ids do not follow the "rcpt_" plus key pattern here, so each is paired with its
  // settings key by hand.
  for (const auto& [label, key] :
       {std::pair{"rcpt_footer_text", "cust_trailer"}, std::pair{"rcpt_footer_qr", "cust_qr"}}) {
    auto* caption = new QLabel(texts_.text(QString::fromLatin1(label)), footer);
    ui::setRole(caption, "caption");
    footerCol->addWidget(caption);
    footerCol->addWidget(makeField(key, false, footer));
  }

  connect(&printers_, &SettingSession::changed, this, &ReceiptSettingsPanel::follow);
  // Both calls need the finished widgets: follow() fills in the stored values, and layoutGrid()
  // puts the cells in the grid, which until now are only listed in gridCells_.
  follow();
  layoutGrid();
}

// Adds a collapsible section to the given layout and returns its body, which starts hidden. Header
// and body are stored under the translated title, so two sections with the same title would leave
// only the later one reachable through sectionHeader() and sectionBody().
QWidget* ReceiptSettingsPanel::section(const QString& title, QVBoxLayout* into) {
  auto* header = new QToolButton(this);
  header->setObjectName(QStringLiteral("receiptSection"));
  // Qt reads a single & in button text as a shortcut marker and does not draw it, so it is
  // doubled. The toggle handler builds the text anew from the title and has to do the same.
  header->setText(QStringLiteral("▸  ") + QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
  header->setCheckable(true);
  header->setAutoRaise(true);
  header->setToolButtonStyle(Qt::ToolButtonTextOnly);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header->setStyleSheet(QStringLiteral("QToolButton{font-weight:600;font-size:15px;text-align:left;padding:8px;}"));
  auto* body = new QWidget(this);
  body->hide();
  connect(header, &QToolButton::toggled, this, [header, body, title](bool open) {
    header->setText((open ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) +
                    QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    body->setVisible(open);
  });
  into->addWidget(header);
  into->addWidget(body);
  headers_.insert(title, header);
  bodies_.insert(title, body);
  return body;
}

QToolButton* ReceiptSettingsPanel::sectionHeader(const QString& title) const { return headers_.value(title); }
QWidget* ReceiptSettingsPanel::sectionBody(const QString& title) const { return bodies_.value(title); }

QPushButton* ReceiptSettingsPanel::makeChip(const QString& label, QWidget* parent) {
  return makeChoiceChip(label, parent);
}

// Creates a line edit and registers it under its settings key in fields_ and numeric_. That
// registration is what lets _commit() read it and follow() fill it, so a key may be used for one
// field only.
QLineEdit* ReceiptSettingsPanel::makeField(const char* key, bool number, QWidget* parent) {
  auto* edit = new QLineEdit(parent);
  edit->setObjectName(QStringLiteral("field_") + QLatin1String(key));
  const QString k = QString::fromLatin1(key);
  if (number) {
    // The validator limits the characters, not the form of the number; receiptNumberValue()
    // decides what counts as one.
    edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9\\-]*")), edit));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  }
  fields_.insert(k, edit);
  numeric_.insert(k, number);
  const std::string stdKey = key;
  // All three signals lead to the same commit, which does nothing when the value is already
  // stored. Typing saves at each keystroke, and Enter or leaving the field tries again if the
  // session still reports a different value.
  connect(edit, &QLineEdit::textEdited, this, [this, stdKey](const QString&) { _commit(stdKey); });
  connect(edit, &QLineEdit::returnPressed, this, [this, stdKey] { _commit(stdKey); });
  connect(edit, &QLineEdit::editingFinished, this, [this, stdKey] { _commit(stdKey); });
  return edit;
}

// Saves one field if its value differs from the stored one. An unknown key is ignored.
void ReceiptSettingsPanel::_commit(const std::string& key) {
  const QString k = QString::fromStdString(key);
  QLineEdit* edit = fields_.value(k);
  if (!edit) return;
  const Json value = numeric_.value(k) ? receiptNumberValue(edit->text()) : Json(edit->text().toStdString());
  // An equal value is skipped only if the document really has a settings object at that path.
  // Without one, the save goes ahead even when receipt_settings() already reports the same value.
  if (printers_.receipt_settings().value(key, Json()) == value && printers_.curr({"data", "receipt", "settings"}).is_object())
    return;
  // What the field shows now is what is stored, so the change that follows keeps it.
  shown_.insert(k, printerReceiptShown(value));
  store(key, value);
}

// Sends a change object holding just this key. The parameters are taken by value because the
// coroutine can outlive the caller's arguments, and callers drop the returned task, so a failure
// is reported here or nowhere.
QCoro::Task<> ReceiptSettingsPanel::store(std::string key, Json value) {
  QPointer<ReceiptSettingsPanel> self(this);
  Json change = Json::object();
  change[key] = std::move(value);
  const SettingSaveResult saved = co_await printers_.set_receipt_settings(std::move(change));
  // The panel may have been destroyed during the wait, so self is tested before snack_, which is a
  // member, is touched.
  if (self && !saved.ok() && snack_) snack_(saveFailedText(saved));
}

// Brings the widgets in line with the stored settings; runs once at the end of construction and
// then on each change of the session.
void ReceiptSettingsPanel::follow() {
  const Json settings = printers_.receipt_settings();
  for (auto it = chips_.begin(); it != chips_.end(); ++it) {
    // Only a JSON true switches a chip on; a missing key, 1 or "true" shows as off.
    it.value()->setChecked(settings.value(it.key().toStdString(), Json()) == Json(true));
  }
  kindRow_->setVisible(settings.value("tip_qr", Json()) == Json(true));
  const Json kinds = settings.value("tip_qr_kinds", Json::array());
  for (auto it = kinds_.begin(); it != kinds_.end(); ++it) {
    bool on = false;
    if (kinds.is_array()) {
      for (const Json& k : kinds) on = on || k == Json(it.key().toStdString());
    }
    it.value()->setChecked(on);
  }
  for (auto it = sizes_.begin(); it != sizes_.end(); ++it) {
    it.value()->setCurrentIndex(receiptFontSize(settings.value(it.key().toStdString(), Json())) - 1);
  }
  for (auto it = fields_.begin(); it != fields_.end(); ++it) {
    const QString stored = printerReceiptShown(settings.value(it.key().toStdString(), Json()));
    // shown_ holds the text last taken from the store. With "5" remembered and "5" in the field, a
    // new stored "8" replaces it; if the field reads "57", it stays. This also protects half-typed
    // input: "-" is stored as null, whose text is empty, so the field differs and keeps the "-"
    // while the user goes on to type "-5".
    const auto previous = shown_.find(it.key());
    // Text the user changed is never overwritten.
    if (previous == shown_.end() || it.value()->text() == previous.value()) it.value()->setText(stored);
    shown_.insert(it.key(), stored);
  }
}

void ReceiptSettingsPanel::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutGrid();
}

void ReceiptSettingsPanel::layoutGrid() {
  const int columns = receiptGridColumns(width());
  // Resizing calls this very often, so the cells are moved only when the column count changes.
  if (columns == columns_) return;
  columns_ = columns;
  for (QWidget* cell : gridCells_) grid_->removeWidget(cell);
  // Cells fill row by row: with 3 columns, cell 5 goes to row 1, column 2.
  for (int i = 0; i < gridCells_.size(); ++i) grid_->addWidget(gridCells_[i], i / columns, i % columns);
  // All four possible columns are set, since a column left over from a wider layout would
  // otherwise keep its stretch and take up space while empty.
  for (int c = 0; c < 4; ++c) grid_->setColumnStretch(c, c < columns ? 1 : 0);
}

// ---- the panel ----

PrintersReceiptPanel::PrintersReceiptPanel(PrinterPanelDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // The printers document is required, as the code below uses it without further checks. The users
  // document is optional; without it there are no stations and the notice is shown.
  if (!deps_.printers) throw std::logic_error("receipt panel built without the printers document");
  setObjectName(QStringLiteral("printersReceiptPanel"));
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("receiptBody"));
  auto* col = new QVBoxLayout(body);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(12);
  settings_ = new ReceiptSettingsPanel(*deps_.printers, body, deps_.snack, deps_.texts);
  col->addWidget(settings_);
  stationsHost_ = new QWidget(body);
  stations_ = new QVBoxLayout(stationsHost_);
  stations_->setContentsMargins(0, 0, 0, 0);
  stations_->setSpacing(8);
  col->addWidget(stationsHost_);
  col->addStretch(1);

  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  frame_ = new PrinterPanelFrame(deps_,
                                 {.body = body,
                                  .addControl = nullptr,
                                  .uploadId = QStringLiteral("upload_receipt"),
                                  .inlineUpload = false,
                                  .layeredTop = 12,
                                  .layeredBottom = 96},
                                 this);
  outer->addWidget(frame_);
  // Stations come from the users document, printers and slots from the printers document, so a
  // change in either can alter the cards.
  connect(deps_.printers, &SettingSession::changed, this, &PrintersReceiptPanel::refreshStations);
  if (deps_.users) connect(deps_.users, &SettingSession::changed, this, &PrintersReceiptPanel::refreshStations);
  refreshStations();
}

// Collects what the cards should show, compares it with the last build and replaces the cards only
// on a difference. It is cheap to call at any time, and _testPrint() uses it to switch the
// progress bar on and off.
void PrintersReceiptPanel::refreshStations() {
  QStringList stations;
  if (deps_.users) {
    for (const std::string& id : deps_.users->station_ids()) stations << QString::fromStdString(id);
  }
  const Json labels = deps_.printers->pool_labels_by_id();
  QStringList poolIds;
  for (const auto& [id, label] : labels.items()) poolIds << QString::fromStdString(id);
  // Sorted by label without regard to case, so "apple" comes before "Bar". The lookups use
  // operator[] on a const object, which requires the key to exist; that holds because the ids were
  // taken from labels itself.
  std::sort(poolIds.begin(), poolIds.end(), [&labels](const QString& a, const QString& b) {
    const QString la = printerReceiptShown(labels[a.toStdString()]).toLower();
    const QString lb = printerReceiptShown(labels[b.toStdString()]).toLower();
    return la < lb;
  });
  // Rebuilt only when what the cards show changed: the stations, the choices, the slots.
  Json state = Json::object();
  state["labels"] = labels;
  // Without this flag the start and end of a test print would compare as unchanged, and the button
  // and progress bar would not swap.
  state["testing"] = testing_;
  state["own"] = deps_.station().value_or(QString()).toStdString();
  Json slotIds = Json::array();
  for (const QString& station : stations) {
    Json row = {station.toStdString()};
    const Json rows = deps_.printers->receipt_rows_for_station(station.toStdString());
    // A missing or malformed row leaves null, so a station always adds four entries: with only the
    // first slot set, station "1" might give ["1","p3",null,null].
    for (std::size_t i = 0; i < 3; ++i) {
      Json id;
      if (i < rows.size() && rows[i].is_object() && rows[i].value("printer", Json()).is_object()) {
        id = rows[i]["printer"].value("pool_id", Json());
      }
      row.push_back(id);
    }
    slotIds.push_back(row);
  }
  state["slots"] = slotIds;
  // Leaving here on unrelated changes also keeps an open printer list from being destroyed under
  // the user.
  if (state == shownState_) return;
  shownState_ = state;

  while (QLayoutItem* item = stations_->takeAt(0)) {
    // Deletion is deferred because the rebuild can start inside a click on one of these widgets:
    // the test button calls _testPrint(), which gets here before the click handler has returned.
    // The layout item itself belongs to the caller after takeAt() and is deleted at once.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  if (stations.isEmpty()) {
    auto* card = new QFrame(stationsHost_);
    card->setObjectName(QStringLiteral("receiptNotice"));
    ui::setRole(card, "card");
    auto* line = new QVBoxLayout(card);
    line->addWidget(new QLabel(deps_.texts.text(QStringLiteral("rcpt_no_stations")), card));
    stations_->addWidget(card);
    return;
  }
  for (const QString& station : stations) stations_->addWidget(makeStationCard(station, poolIds, labels));
}

QWidget* PrintersReceiptPanel::makeStationCard(const QString& station, const QStringList& poolIds, const Json& labels) {
  auto* card = new QFrame(stationsHost_);
  card->setObjectName(QStringLiteral("receiptStation"));
  // slotBox() finds the card again by this property.
  card->setProperty("station", station);
  ui::setRole(card, "card");
  auto* col = new QVBoxLayout(card);
  auto* head = new QHBoxLayout;
  auto* title =
      new QLabel(deps_.texts.text(QStringLiteral("rcpt_station")).replace(QStringLiteral("{}"), station), card);
  title->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
  head->addWidget(title, 1);
  // Only the card of this device's own station gets the test control. If no station is known, the
  // comparison is false for every card.
  if (deps_.station() == station) {
    if (testing_) {
      auto* progress = new QProgressBar(card);
      // A range of 0 to 0 makes Qt show a busy bar without a percentage.
      progress->setRange(0, 0);
      progress->setTextVisible(false);
      progress->setFixedSize(32, 8);
      head->addWidget(progress);
    } else {
      auto* test = new QToolButton(card);
      test->setObjectName(QStringLiteral("receiptTest"));
      test->setText(QStringLiteral("🖶"));
      test->setToolTip(deps_.texts.text(QStringLiteral("rcpt_test_print")));
      test->setAutoRaise(true);
      test->setStyleSheet(QStringLiteral("QToolButton{font-size:18px;}"));
      connect(test, &QToolButton::clicked, this, [this, station] { _testPrint(station); });
      head->addWidget(test);
    }
  }
  col->addLayout(head);
  const Json rows = deps_.printers->receipt_rows_for_station(station.toStdString());
  const char* names[] = {"rcpt_slot_primary", "rcpt_slot_secondary", "rcpt_slot_tertiary"};
  for (int slot = 0; slot < 3; ++slot) {
    auto* line = new QHBoxLayout;
    auto* label = new QLabel(deps_.texts.text(QString::fromLatin1(names[slot])), card);
    label->setFixedWidth(96);
    line->addWidget(label);
    auto* box = new QComboBox(card);
    box->setObjectName(QStringLiteral("slot%1").arg(slot));
    // The entry for no printer must stay first and carry empty data: index 0 is the fallback
    // below, and empty data is what the handler turns into an unset pool id.
    box->addItem(deps_.texts.text(QStringLiteral("rcpt_slot_none")), QString());
    for (const QString& id : poolIds) {
      const QString shown = printerReceiptShown(labels.value(id.toStdString(), Json()));
      // A pool printer without a label is listed by its id, so it can still be picked.
      box->addItem(shown.isEmpty() ? id : shown, id);
    }
    QString current;
    if (slot < static_cast<int>(rows.size()) && rows[slot].is_object() &&
        rows[slot].value("printer", Json()).is_object()) {
      current = printerReceiptShown(rows[slot]["printer"].value("pool_id", Json()));
    }
    // findData() returns -1 for an id that is not in the list, and max() turns that into 0, the
    // entry for no printer. With p1 and p2 listed in that order, a stored p2 selects index 2.
    box->setCurrentIndex(std::max(0, box->findData(current.isEmpty() ? QStringLiteral("\x01") : current)));
    connect(box, &QComboBox::activated, this, [this, box, station, slot](int) {
      const QString id = box->currentData().toString();
      std::optional<std::string> pool;
      if (!id.isEmpty()) pool = id.toStdString();
      whenSaved(deps_.printers->set_receipt_slot_copy(station.toStdString(), slot, std::move(pool)), this,
                [this](const QString& failed) {
                  if (deps_.snack) deps_.snack(failed);
                });
    });
    line->addWidget(box, 1);
    col->addLayout(line);
  }
  return card;
}

// Looks only at what is in the layout, so cards already taken out but still waiting for deletion
// are not returned. The object name keeps the notice out.
QList<QWidget*> PrintersReceiptPanel::stationCards() const {
  QList<QWidget*> out;
  for (int i = 0; i < stations_->count(); ++i) {
    if (QWidget* w = stations_->itemAt(i)->widget()) {
      if (w->objectName() == QLatin1String("receiptStation")) out << w;
    }
  }
  return out;
}

QWidget* PrintersReceiptPanel::notice() const {
  for (int i = 0; i < stations_->count(); ++i) {
    if (QWidget* w = stations_->itemAt(i)->widget()) {
      if (w->objectName() == QLatin1String("receiptNotice")) return w;
    }
  }
  return nullptr;
}

// Returns null if the station has no card or the slot is outside 0 to 2. The pointer is good only
// until the next rebuild, so it should not be kept.
QComboBox* PrintersReceiptPanel::slotBox(const QString& station, int slot) const {
  for (QWidget* card : stationCards()) {
    if (card->property("station").toString() == station) return card->findChild<QComboBox*>(QStringLiteral("slot%1").arg(slot));
  }
  return nullptr;
}

// Null while a test print is running, since the progress bar then takes the button's place, and
// also when no card belongs to this device's station.
QToolButton* PrintersReceiptPanel::testButton() const {
  for (QWidget* card : stationCards()) {
    if (auto* b = card->findChild<QToolButton*>(QStringLiteral("receiptTest"))) return b;
  }
  return nullptr;
}

// Prints a test order for the station and reports the outcome. The station is taken by value
// because refreshStations() discards the button whose handler supplied it.
QCoro::Task<> PrintersReceiptPanel::_testPrint(QString station) {
  // Only one test print runs at a time, and without a store context there is nothing to build an
  // order from.
  if (testing_ || !deps_.context) co_return;
  QPointer<PrintersReceiptPanel> self(this);
  // Must be set before refreshStations(), which reads it to decide whether the cards need
  // rebuilding. The same order applies when it is cleared at the end.
  testing_ = true;
  refreshStations();
  StoreContext& store = *deps_.context;
  Json order = printerTestOrder(&store, station, deps_.now());
  ReceiptPrintContext context =
      deps_.receipts ? deps_.receipts->context() : ReceiptPrintContext::fromStore(store);
  // The context may come from the shared receipts service, so the printers document is replaced
  // with the one this panel edits, and the transport too if one was supplied.
  context.printers = deps_.printers;
  if (deps_.transport) context.transport = deps_.transport;
  PrintResult result = co_await ReceiptPrintService::printReceipt(std::move(context), std::move(order));
  // If the panel is gone, testing_ and the rest of its members are gone too, so nothing after this
  // point may run.
  if (!self) co_return;
  // The empty branch skips the messages when there is no way to show them, yet still reaches the
  // reset of testing_ below; returning here would leave the test control blocked.
  if (!deps_.snack) {
  } else if (result.ok()) {
    deps_.snack(deps_.texts.text(QStringLiteral("rcpt_test_sent")).replace(QStringLiteral("{}"), station));
  } else if (result.outcome() == PrintOutcome::noPrinter || result.outcome() == PrintOutcome::queueRefused) {
    // A refusing remote queue leaves this station without a printer that takes its receipt.
    deps_.snack(deps_.texts.text(QStringLiteral("rcpt_no_printer_for")).replace(QStringLiteral("{}"), station));
  } else {
    deps_.snack(deps_.texts.text(QStringLiteral("rcpt_test_failed"))
                    .replace(QStringLiteral("{}"), QString::fromStdString(result.message())));
  }
  testing_ = false;
  refreshStations();
}

}  // namespace kestrio
