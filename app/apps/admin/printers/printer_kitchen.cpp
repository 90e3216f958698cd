/*
 * Edits, lists and test-prints named printers, with one dialog and panel for kitchen and package
 * printers; a form description says which options, sizes and numbers an entry has. The panel
 * rebuilds its cards when the printers document changes, and the dialog turns a stored entry into
 * widgets, checks the input and writes a new entry back. The document's change signal thus carries
 * a save or a removal to the list, with no direct call from dialog to panel. Saves, removals and
 * test prints are coroutines, and the code after their waits checks that its dialog or panel still
 * exists.
 */
#include "app/apps/admin/printers/printer_kitchen.h"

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
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/printers/chip_flow_layout.h"
#include "app/apps/admin/printers/printer_test_order.h"
#include "app/services/kitchen/kitchen_print_service.h"
#include "app/services/kitchen/kitchen_station.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Text of a value for display and comparison: a string as stored, anything else as JSON, so 5
// gives "5" and true gives "true". A missing key, null or a map that is not an object gives an
// empty text.
QString printerKitchenText(const Json& map, const char* key) {
  if (!map.is_object()) return {};
  auto it = map.find(key);
  if (it == map.end() || it->is_null()) return {};
  if (it->is_string()) return QString::fromStdString(it->get<std::string>());
  return QString::fromStdString(it->dump());
}

// Absent and null are the same missing value.
Json printerKitchenValue(const Json& map, const char* key) {
  if (!map.is_object()) return Json();
  auto it = map.find(key);
  return it == map.end() ? Json() : *it;
}

QLabel* printerKitchenCaption(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  ui::setRole(label, "caption");
  return label;
}

// The templates a kitchen entry may hold. tspl_label is among them although the dialog's list does
// not offer it, because the chosen printer sets it.
const QStringList& printerKitchenTemplates() {
  static const QStringList templates{QStringLiteral("default"), QStringLiteral("cut"), QStringLiteral("label"),
                                     QStringLiteral("tspl_label")};
  return templates;
}

}  // namespace

// Describes kitchen entries to the shared dialog and panel. The flag on an option decides what a
// missing value means: without print_store stored its chip is on, without enable it is off. The
// key list at the end is what buildEntry() copies, so a new option, size or number must be added
// there too or it is dropped on save.
const NamedPrinterForm& kitchenPrinterForm() {
  static const NamedPrinterForm form{
      QStringLiteral("Kitchen Printer"),
      QStringLiteral("kitchen"),
      QStringLiteral("Add kitchen printer"),
      QStringLiteral("No kitchen printers configured"),
      QStringLiteral("upload_kitchen"),
      true,
      {{"hw_printer_dialog_opt_enable", "enable", false},
       {"hw_printer_dialog_opt_separator", "separator", false},
       {"hw_printer_dialog_opt_print_subtotal", "print_subtotal", false},
       {"hw_printer_dialog_opt_print_store", "print_store", true},
       {"hw_printer_dialog_opt_print_summary", "print_summary", false},
       {"hw_printer_dialog_opt_print_master_summary", "print_master_summary", false},
       {"hw_printer_dialog_opt_print_cust", "print_cust", true},
       {"hw_printer_dialog_opt_print_item_price", "print_item_price", true},
       {"hw_printer_dialog_opt_print_mod_price", "print_mod_price", true},
       {"hw_printer_dialog_opt_group_item", "group_item", false},
       {"hw_printer_dialog_opt_lan2_only", "lan2_only", false},
       {"hw_printer_dialog_opt_dual_lan", "dual_lan", false},
       {"hw_printer_dialog_opt_lan2_top", "lan2_top", false},
       {"hw_printer_dialog_opt_print_code", "print_code", false},
       {"hw_printer_dialog_opt_print_online_time", "print_online_time", false},
       {"hw_printer_dialog_opt_print_phone", "print_phone", true},
       {"hw_printer_dialog_opt_print_pay_status", "print_pay_status", false},
       {"hw_printer_dialog_opt_print_guest", "print_guest", false},
       {"hw_printer_dialog_opt_auto_group", "auto_group", false},
       {"hw_printer_dialog_opt_count_bracket", "count_bracket", false},
       {"hw_printer_dialog_opt_item_bold", "item_bold", false}},
      {{"hw_printer_dialog_size_item", "item_size"},
       {"hw_printer_dialog_size_modifier", "mod_item_size"},
       {"hw_printer_dialog_size_modifier_lan2", "mod_item_size2"},
       {"hw_printer_dialog_size_lan2", "lan2_size"},
       {"hw_printer_dialog_size_order_type", "kind_size"},
       {"hw_printer_dialog_size_online_time", "online_time_size"},
       {"hw_printer_dialog_size_service_time", "service_time_size"},
       {"hw_printer_dialog_size_phone", "phone_size"},
       {"hw_printer_dialog_size_cust_name", "cust_name_size"}},
      {{"hw_printer_dialog_top_margin", "top_margin", 0},
       {"hw_printer_dialog_bottom_margin", "bot_margin", 0},
       {"hw_printer_dialog_separator_width", "sep_width", 1},
       {"hw_printer_dialog_item_indent", "item_indent", 12},
       {"hw_printer_dialog_modifier_indent", "mod_item_indent", 37}},
      {"name",           "printer",           "template",
       "enable",         "separator",         "item_bold",
       "top_margin",     "bot_margin",        "sep_width",
       "item_size",      "mod_item_size",     "mod_item_size2",
       "lan2_size",      "dual_lan",          "lan2_top",
       "item_indent",    "mod_item_indent",   "lan2_only",
       "kind_size",      "online_time_size",  "service_time_size",
       "print_store",    "print_summary",     "print_master_summary",
       "print_cust",     "print_item_price",  "print_mod_price",
       "group_item",     "print_subtotal",    "print_code",
       "count_bracket",  "print_online_time", "phone_size",
       "cust_name_size", "print_phone",       "print_pay_status",
       "print_guest",    "auto_group"},
  };
  return form;
}

// Gives "Grill @ 2" for a printer named Grill at station 2. An entry whose printer is not an
// object gets the no-printer text.
QString _printerLabel(const Json& entry, const l10n::AppLocalizations& texts) {
  const Json printer = printerKitchenValue(entry, "printer");
  if (!printer.is_object()) return texts.text(QStringLiteral("hw_printer_card_no_printer"));
  return printerKitchenText(printer, "name") + QStringLiteral(" @ ") + printerKitchenText(printer, "station");
}

// The first of name, usb_name and ip that is not blank, trimmed: a blank name with usb_name lp0
// gives lp0. Package entries store this text as the printer's name, and the dialog compares by it
// when it looks for the stored printer in the pool.
QString packPrinterReference(const Json& poolEntry) {
  for (const char* key : {"name", "usb_name", "ip"}) {
    const QString text = printerKitchenText(poolEntry, key).trimmed();
    if (!text.isEmpty()) return text;
  }
  return {};
}

// ---- the dialog ----

NamedPrinterDialog::NamedPrinterDialog(const NamedPrinterForm& form, PrintersSettingsSession& printers,
                                       const Json* existing, std::function<void(const QString&)> snack, QWidget* parent,
                                       l10n::AppLocalizations texts)
    : QDialog(parent),
      form_(form),
      printers_(printers),
      editing_(existing != nullptr),
      snack_(std::move(snack)),
      texts_(texts) {
  setObjectName(QStringLiteral("namedPrinterDialog"));
  // Copied here, so the caller's pointer is needed during construction only. A value that is not
  // an object still counts as editing but fills the fields as an empty entry would.
  const Json entry = existing && existing->is_object() ? *existing : Json::object();
  setWindowTitle(
      texts_.text((editing_ ? QStringLiteral("hw_printer_dialog_edit_") : QStringLiteral("hw_printer_dialog_add_")) +
                  form_.section));
  resize(600, 640);

  // The pool and its labels, read once.
  pool_ = printers_.pool();
  const Json labels = printers_.pool_labels_by_id();
  for (const auto& [id, label] : labels.items()) choices_ << QString::fromStdString(id);
  // The ids passed in come from the keys of labels, so the lookup finds one; [] on a constant
  // object requires that. A label that is not text falls back to the id.
  auto labelOf = [&labels](const QString& id) {
    const Json& l = labels[id.toStdString()];
    return l.is_string() ? QString::fromStdString(l.get<std::string>()) : id;
  };
  // Sorted by label without regard to case; equal labels keep the order in which the ids were
  // read.
  std::stable_sort(choices_.begin(), choices_.end(),
                   [&](const QString& a, const QString& b) { return labelOf(a).toLower() < labelOf(b).toLower(); });

  auto* outer = new QVBoxLayout(this);
  auto* heading = new QLabel(windowTitle(), this);
  ui::setRole(heading, "title");
  outer->addWidget(heading);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget;
  auto* col = new QVBoxLayout(content);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  col->addWidget(printerKitchenCaption(texts_.text(QStringLiteral("hw_printer_dialog_name")), content));
  name_ = new QLineEdit(printerKitchenText(entry, "name"), content);
  name_->setObjectName(QStringLiteral("namedPrinterName"));
  // The name tells the save which entry to write, so it is fixed once the entry exists.
  name_->setEnabled(!editing_);
  col->addWidget(name_);

  col->addWidget(printerKitchenCaption(texts_.text(QStringLiteral("hw_printer_dialog_printer")), content));
  printer_ = new QComboBox(content);
  printer_->setObjectName(QStringLiteral("namedPrinterPool"));
  printer_->setPlaceholderText(texts_.text(QStringLiteral("hw_printer_dialog_select_printer")));
  for (const QString& id : choices_) printer_->addItem(labelOf(id), id);
  col->addWidget(printer_);

  // The preselected pool printer: for a new entry the first; otherwise the one the
  // stored printer names (name and station, missing matching missing).
  std::optional<QString> preselected;
  const Json stored = printerKitchenValue(entry, "printer");
  if (!stored.is_object()) {
    // The first in the sorted list. With an empty pool nothing is selected and validate() asks for
    // a printer.
    if (!choices_.isEmpty()) preselected = choices_.front();
  } else {
    for (const Json& p : pool_) {
      const QString id = printerKitchenText(p, "id");
      // Without an id the printer could not be selected or found again by poolEntry().
      if (id.isEmpty()) continue;
      // Kitchen entries hold the pool entry itself, so the raw values are compared and the number
      // 1 differs from the text "1". Package entries hold texts made by packPrinterReference() and
      // printerKitchenText(), so the pool side is converted the same way first. Without a match
      // nothing is preselected.
      const bool sameName = form_.kitchen ? printerKitchenValue(p, "name") == printerKitchenValue(stored, "name")
                                          : packPrinterReference(p) == printerKitchenText(stored, "name");
      const bool sameStation = form_.kitchen
                                   ? printerKitchenValue(p, "station") == printerKitchenValue(stored, "station")
                                   : printerKitchenText(p, "station") == printerKitchenText(stored, "station");
      if (sameName && sameStation) {
        preselected = id;
        break;
      }
    }
  }

  auto* templateRow = new QHBoxLayout;
  templateRow->addWidget(new QLabel(texts_.text(QStringLiteral("hw_printer_dialog_template")), content));
  templateValue_ = printerKitchenText(entry, "template");
  // A package printer has the default template whatever is stored, and a kitchen template outside
  // the known four becomes default.
  if (!form_.kitchen || !printerKitchenTemplates().contains(templateValue_)) templateValue_ = QStringLiteral("default");
  templateText_ = new QLabel(texts_.text(form_.kitchen ? QStringLiteral("hw_printer_dialog_template_tspl_label")
                                                       : QStringLiteral("hw_printer_dialog_template_default")),
                             content);
  templateText_->setObjectName(QStringLiteral("namedPrinterTemplateText"));
  templateText_->setStyleSheet(QStringLiteral("color:#9E9E9E;"));
  templateRow->addWidget(templateText_, 1);
  // The list exists for kitchen printers only; applyTemplateRule() returns before it reaches for
  // it in the other form.
  if (form_.kitchen) {
    template_ = new QComboBox(content);
    template_->setObjectName(QStringLiteral("namedPrinterTemplate"));
    for (const char* value : {"default", "cut", "label"})
      template_->addItem(texts_.text(QStringLiteral("hw_printer_dialog_template_") + QLatin1String(value)),
                         QString::fromLatin1(value));
    // activated reports a choice by the user and not setCurrentIndex, so applyTemplateRule() can
    // move the list without overwriting templateValue_.
    connect(template_, &QComboBox::activated, this,
            [this](int) { templateValue_ = template_->currentData().toString(); });
    templateRow->addWidget(template_, 1);
  }
  col->addLayout(templateRow);

  if (!form_.kitchen) {
    col->addWidget(printerKitchenCaption(texts_.text(QStringLiteral("hw_printer_dialog_order_types")), content));
    auto* kindHost = new QWidget(content);
    auto* flow = new ChipFlowLayout(kindHost, 0, 6, 6);
    const Json stored = printerKitchenValue(entry, "pack_kinds");
    if (stored.is_array()) {
      for (const Json& k : stored) {
        const QString kind =
            k.is_string() ? QString::fromStdString(k.get<std::string>()) : QString::fromStdString(k.dump());
        // Repeats keep their first place: togo, pickup, togo becomes togo, pickup. A kind with no
        // chip below stays in the list and is saved back as it was.
        if (!kindOrder_.contains(kind)) kindOrder_ << kind;
      }
    } else {
      for (const std::string& k : PrintersSettingsSession::packKindsFor(Json::object()))
        kindOrder_ << QString::fromStdString(k);
    }
    for (const char* k : {"dinein", "pickup", "togo", "delivery", "online", "thirdparty", "ecr"}) {
      const QString kind = QString::fromLatin1(k);
      // The kind words in upper case, as the cards show them.
      QPushButton* chip =
          makeChoiceChip(texts_.text(QStringLiteral("hw_printer_dialog_kind_") + kind).toUpper(), kindHost);
      chip->setChecked(kindOrder_.contains(kind));
      connect(chip, &QPushButton::clicked, this, [this, kind](bool on) {
        // Removed first in both cases, so a click cannot list a kind twice. Switching dinein off
        // and on turns dinein, togo into togo, dinein.
        kindOrder_.removeAll(kind);
        if (on) kindOrder_ << kind;
      });
      kinds_.insert(kind, chip);
      flow->addWidget(chip);
    }
    col->addWidget(kindHost);
  }

  auto* optionHost = new QWidget;
  auto* optionFlow = new ChipFlowLayout(optionHost, 0, 6, 6);
  for (const NamedPrinterOption& o : form_.options) {
    const Json v = printerKitchenValue(entry, o.key);
    QPushButton* chip = makeChoiceChip(texts_.text(QString::fromLatin1(o.label)), optionHost);
    // Missing reads as null, which differs from both true and false: an option with onUnlessFalse
    // starts on, the others start off. A text such as "false" is no boolean and counts the same as
    // missing.
    chip->setChecked(o.onUnlessFalse ? v != Json(false) : v == Json(true));
    options_.insert(QString::fromLatin1(o.key), chip);
    optionFlow->addWidget(chip);
  }
  collapsible(texts_.text(QStringLiteral("hw_printer_dialog_print_options")), optionHost, col);

  auto* gridHost = new QWidget;
  auto* grid = new QGridLayout(gridHost);
  grid->setSpacing(8);
  int cell = 0;
  for (const NamedPrinterSize& s : form_.sizes) {
    const Json v = printerKitchenValue(entry, s.key);
    // A number keeps its whole part, a text that parses counts; anything else is 1.
    int size = 1;
    if (v.is_number())
      size = static_cast<int>(v.get<double>());
    else if (v.is_string())
      size = QString::fromStdString(v.get<std::string>()).toInt();
    // toInt() gives 0 for text that does not parse, and that becomes 1. A stored number 0 is left
    // as it is.
    if (!v.is_number() && size == 0) size = 1;
    // Keeps the stored value apart from the list, which offers 1 and 2. A stored 3 shows as double
    // through the clamp below but is saved as 3 again unless the user picks an entry.
    sizeValues_.insert(QString::fromLatin1(s.key), size);
    auto* box = new QWidget(gridHost);
    auto* boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(0, 0, 0, 0);
    boxCol->addWidget(printerKitchenCaption(texts_.text(QString::fromLatin1(s.label)), box));
    auto* list = new QComboBox(box);
    list->setObjectName(QStringLiteral("scale_") + QLatin1String(s.key));
    list->addItem(texts_.text(QStringLiteral("hw_printer_dialog_scale_normal")), 1);
    list->addItem(texts_.text(QStringLiteral("hw_printer_dialog_scale_double")), 2);
    list->setCurrentIndex(std::clamp(size, 1, 2) - 1);
    const QString key = QString::fromLatin1(s.key);
    connect(list, &QComboBox::activated, this,
            [this, key, list](int) { sizeValues_[key] = list->currentData().toInt(); });
    sizes_.insert(key, list);
    boxCol->addWidget(list);
    // Three columns, filled row by row: cell 4 lands in row 1, column 1. The count runs on into
    // the numbers, which follow straight after the sizes.
    grid->addWidget(box, cell / 3, cell % 3);
    ++cell;
  }
  for (const NamedPrinterNumber& n : form_.numbers) {
    auto* box = new QWidget(gridHost);
    auto* boxCol = new QVBoxLayout(box);
    boxCol->setContentsMargins(0, 0, 0, 0);
    boxCol->addWidget(printerKitchenCaption(texts_.text(QString::fromLatin1(n.label)), box));
    const Json v = printerKitchenValue(entry, n.key);
    // A missing number shows its fallback; a stored one shows as it is, even if it is text.
    auto* field = new QLineEdit(v.is_null() ? QString::number(n.fallback) : printerKitchenText(entry, n.key), box);
    field->setObjectName(QStringLiteral("number_") + QLatin1String(n.key));
    // Limits which characters can be typed, not their order: an empty text or "1-2" passes here
    // and is replaced by the fallback in buildEntry().
    field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9\\-]*")), field));
    field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    numbers_.insert(QString::fromLatin1(n.key), field);
    boxCol->addWidget(field);
    grid->addWidget(box, cell / 3, cell % 3);
    ++cell;
  }
  collapsible(texts_.text(QStringLiteral("hw_printer_dialog_sizes_layout")), gridHost, col);

  if (!form_.kitchen) {
    auto* textHost = new QWidget;
    auto* textCol = new QVBoxLayout(textHost);
    textCol->setContentsMargins(0, 0, 0, 0);
    textCol->addWidget(
        printerKitchenCaption(texts_.text(QStringLiteral("hw_printer_dialog_total_balance_text")), textHost));
    const QString stored = printerKitchenText(entry, "total_balance_text");
    // The default stands in for a missing value or one that is not text; a stored empty text stays
    // empty. contains() is asked first because [] on a constant object needs the key to exist.
    totalBalance_ = new QLineEdit(entry.contains("total_balance_text") && entry["total_balance_text"].is_string()
                                      ? stored
                                      : QStringLiteral("Total Balance"),
                                  textHost);
    textCol->addWidget(totalBalance_);
    collapsible(texts_.text(QStringLiteral("hw_printer_dialog_text_settings")), textHost, col);
  }
  col->addStretch(1);

  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* cancel = new QPushButton(texts_.text(QStringLiteral("hw_printer_dialog_cancel")), this);
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(cancel);
  save_ = new QPushButton(
      texts_.text(editing_ ? QStringLiteral("hw_printer_dialog_save") : QStringLiteral("hw_printer_dialog_add")), this);
  ui::setRole(save_, "filled");
  connect(save_, &QPushButton::clicked, this, [this] { _submit(); });
  actions->addWidget(save_);
  outer->addLayout(actions);

  connect(printer_, &QComboBox::activated, this, [this](int) { selectPool(printer_->currentData().toString()); });
  // Last, since it applies the template rule to widgets that have to exist by now. It also runs
  // without a preselection, to clear the list and set selected_.
  selectPool(preselected);
}

// Adds a section that starts closed: the header button shows or hides the body below it. A & in
// the title is doubled because a button takes a single one as a shortcut mark. The connection has
// body as its context and ends with it.
QWidget* NamedPrinterDialog::collapsible(const QString& title, QWidget* body, QVBoxLayout* into) {
  auto* header = new QToolButton(body->parentWidget() ? body->parentWidget() : this);
  header->setObjectName(QStringLiteral("namedPrinterSection"));
  header->setProperty("section", title);
  header->setCheckable(true);
  header->setAutoRaise(true);
  header->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  header->setText(QStringLiteral("▸  ") + QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
  header->setStyleSheet(QStringLiteral("QToolButton{font-weight:600;text-align:left;padding:6px;}"));
  body->hide();
  connect(header, &QToolButton::toggled, body, [header, body, title](bool open) {
    header->setText((open ? QStringLiteral("▾  ") : QStringLiteral("▸  ")) +
                    QString(title).replace(QLatin1Char('&'), QStringLiteral("&&")));
    body->setVisible(open);
  });
  into->addWidget(header);
  into->addWidget(body);
  return body;
}

// The pointer leads into pool_, which the constructor fills, so it is good for as long as pool_ is
// left unchanged. Null if the id is unknown.
const Json* NamedPrinterDialog::poolEntry(const QString& id) const {
  for (const Json& p : pool_) {
    if (printerKitchenText(p, "id") == id) return &p;
  }
  return nullptr;
}

bool NamedPrinterDialog::_isPoolPrinterTspl() const {
  if (!selected_) return false;
  const Json* p = poolEntry(*selected_);
  return p && printerKitchenText(*p, "protocol") == QLatin1String("tspl");
}

void NamedPrinterDialog::selectPool(std::optional<QString> id) {
  // An empty id means no choice, and validate() then asks for a printer.
  if (id && id->isEmpty()) id.reset();
  selected_ = id;
  printer_->setCurrentIndex(id ? printer_->findData(*id) : -1);
  applyTemplateRule();
}

// Ties the template to the printer's protocol. A tspl printer forces tspl_label and replaces the
// list by a fixed text; moving on to another printer gives default. Starting from label, choosing
// a tspl printer and then a plain one therefore ends at default, not at label.
void NamedPrinterDialog::applyTemplateRule() {
  if (!form_.kitchen) {
    templateText_->show();
    return;
  }
  const bool tspl = _isPoolPrinterTspl();
  if (tspl)
    templateValue_ = QStringLiteral("tspl_label");
  else if (templateValue_ == QLatin1String("tspl_label"))
    templateValue_ = QStringLiteral("default");
  templateText_->setVisible(tspl);
  template_->setVisible(!tspl);
  if (!tspl) template_->setCurrentIndex(std::max(0, template_->findData(templateValue_)));
}

// Reports the first problem only, the name before the printer. buildEntry() relies on it having
// passed.
std::optional<QString> NamedPrinterDialog::validate() const {
  if (name_->text().trimmed().isEmpty()) return texts_.text(QStringLiteral("hw_printer_dialog_name_required"));
  if (!selected_ || !poolEntry(*selected_)) return texts_.text(QStringLiteral("hw_printer_dialog_printer_required"));
  return std::nullopt;
}

Json NamedPrinterDialog::buildEntry() const {
  Json values = Json::object();
  values["name"] = name_->text().trimmed().toStdString();
  // Dereferenced without a test: validate() has to have found this printer in the pool beforehand.
  const Json& pool = *poolEntry(*selected_);
  if (form_.kitchen) {
    // The kitchen entry copies the whole pool entry; the package entry below keeps a name and a
    // station, both as text.
    values["printer"] = pool;
  } else {
    values["printer"] = Json{{"name", packPrinterReference(pool).toStdString()},
                             {"station", printerKitchenText(pool, "station").toStdString()}};
    Json kinds = Json::array();
    for (const QString& k : kindOrder_) kinds.push_back(k.toStdString());
    values["pack_kinds"] = kinds;
    values["total_balance_text"] = totalBalance_->text().trimmed().toStdString();
  }
  values["template"] = templateValue_.toStdString();
  for (auto it = options_.begin(); it != options_.end(); ++it) values[it.key().toStdString()] = it.value()->isChecked();
  for (auto it = sizeValues_.begin(); it != sizeValues_.end(); ++it) values[it.key().toStdString()] = it.value();
  for (const NamedPrinterNumber& n : form_.numbers) {
    bool ok = false;
    // A text that is not a whole number gives the fallback: an emptied item_indent is saved as 12.
    const int value = numbers_.value(QString::fromLatin1(n.key))->text().trimmed().toInt(&ok);
    values[n.key] = ok ? value : n.fallback;
  }
  Json entry = Json::object();
  // Copies the keys the form lists, in its order. Values gathered above under a key outside the
  // list are left out, and a listed key with no value becomes null.
  for (const char* key : form_.keyOrder) entry[key] = values[key];
  return entry;
}

// Validates, writes and closes. A failure at either step leaves the dialog open with its input
// and, if there is a snack callback, shows a message.
QCoro::Task<> NamedPrinterDialog::_submit() {
  if (submitting_) co_return;
  if (auto failed = validate()) {
    if (snack_) snack_(*failed);
    co_return;
  }
  QPointer<NamedPrinterDialog> self(this);
  // Keeps a second press during the write from starting another one; cleared again before the
  // result is looked at, so a failed save can be repeated.
  submitting_ = true;
  Json entry = buildEntry();
  std::string name = name_->text().trimmed().toStdString();
  QCoro::Task<SettingSaveResult> saving = form_.kitchen
                                              ? printers_.set_kitchen_printer(std::move(name), std::move(entry))
                                              : printers_.set_package_printer(std::move(name), std::move(entry));
  SettingSaveResult saved = co_await std::move(saving);
  // The dialog may have been closed and deleted during the write, after which no member can be
  // read.
  if (!self) co_return;
  submitting_ = false;
  if (!saved.ok()) {
    if (snack_)
      snack_(texts_.text(QStringLiteral("hw_printer_dialog_save_failed"))
                 .replace(QStringLiteral("{}"), QString::fromStdString(saved.message())));
    co_return;
  }
  accept();
}

// ---- the panel ----

NamedPrintersPanel::NamedPrintersPanel(const NamedPrinterForm& form, PrinterPanelDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), form_(form) {
  if (!deps_.printers) throw std::logic_error("printer panel built without the printers document");
  body_ = new QWidget;
  list_ = new QVBoxLayout(body_);
  list_->setContentsMargins(12, 12, 12, 12);
  list_->setSpacing(8);
  add_ = new QToolButton;
  add_->setObjectName(QStringLiteral("addNamedPrinter"));
  add_->setText(QStringLiteral("+"));
  add_->setToolTip(deps_.texts.text(QStringLiteral("prt_add_") + form_.section));
  add_->setStyleSheet(QStringLiteral("QToolButton{font-size:22px;padding:2px 10px;}"));
  connect(add_, &QToolButton::clicked, this, [this] { _showDialog(nullptr); });
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  frame_ = new PrinterPanelFrame(deps_,
                                 {.body = body_,
                                  .addControl = add_,
                                  .uploadId = form_.uploadId,
                                  .inlineUpload = true,
                                  .layeredTop = 48,
                                  .layeredBottom = 96},
                                 this);
  col->addWidget(frame_);
  // Brings in changes to the document, among them this panel's own saves and removals, which do
  // not rebuild the list themselves.
  connect(deps_.printers, &SettingSession::changed, this, &NamedPrintersPanel::rebuild);
  rebuild();
}

Json NamedPrintersPanel::entries() const {
  return form_.kitchen ? deps_.printers->kitchen_printers() : deps_.printers->package_printers();
}

void NamedPrintersPanel::message(const QString& text) {
  if (deps_.snack) deps_.snack(text);
}

// Failures go to keptSnack where the page provides one and otherwise appear like an ordinary
// message.
void NamedPrintersPanel::failure(const QString& text) {
  if (deps_.keptSnack)
    deps_.keptSnack(text);
  else
    message(text);
}

// Walks the layout and not the children of body_, because cards removed by rebuild() remain
// children until the event loop deletes them.
QList<QWidget*> NamedPrintersPanel::cards() const {
  QList<QWidget*> out;
  for (int i = 0; i < list_->count(); ++i) {
    QWidget* w = list_->itemAt(i)->widget();
    if (w && w->objectName() == QLatin1String("namedPrinterCard")) out << w;
  }
  return out;
}

QString NamedPrintersPanel::emptyText() const {
  auto* empty = body_->findChild<QLabel*>(QStringLiteral("namedPrinterEmpty"));
  return empty ? empty->text() : QString();
}

void NamedPrintersPanel::rebuild() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // Deferred because rebuild() can run inside a click on one of these cards, as in _testPrint(),
    // and the button must survive its own signal. The layout item does not own the widget and is
    // deleted separately.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  const Json list = entries();
  if (list.empty()) {
    auto* card = new QFrame(body_);
    ui::setRole(card, "card");
    auto* line = new QVBoxLayout(card);
    auto* text = new QLabel(deps_.texts.text(QStringLiteral("prt_none_") + form_.section), card);
    text->setObjectName(QStringLiteral("namedPrinterEmpty"));
    line->addWidget(text);
    list_->addWidget(card);
  }
  for (const Json& entry : list) list_->addWidget(makeCard(entry));
  list_->addStretch(1);
}

QWidget* NamedPrintersPanel::makeCard(const Json& entry) {
  auto* card = new QFrame(body_);
  card->setObjectName(QStringLiteral("namedPrinterCard"));
  ui::setRole(card, "card");
  auto* line = new QHBoxLayout(card);
  line->setContentsMargins(12, 8, 8, 8);
  // Only a stored true counts; a missing or textual value gives the grey icon.
  const bool enabled = printerKitchenValue(entry, "enable") == Json(true);
  auto* icon = new QLabel(form_.kitchen ? QStringLiteral("🖨") : QStringLiteral("📦"), card);
  icon->setObjectName(QStringLiteral("namedPrinterIcon"));
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedSize(40, 40);
  const QString tint = !enabled        ? QStringLiteral("#9E9E9E")
                       : form_.kitchen ? QStringLiteral("#43A047")
                                       : QStringLiteral("#1E88E5");
  icon->setStyleSheet(QStringLiteral("QLabel{background:%1;border-radius:20px;font-size:18px;}").arg(tint));
  icon->setProperty("enabled", enabled);
  line->addWidget(icon);
  auto* texts = new QVBoxLayout;
  const QString name = printerKitchenText(entry, "name");
  auto* title = new QLabel(name, card);
  title->setObjectName(QStringLiteral("namedPrinterTitle"));
  title->setStyleSheet(QStringLiteral("font-weight:600;font-size:15px;"));
  QString templ = printerKitchenText(entry, "template");
  if (templ.isEmpty()) templ = QStringLiteral("default");
  // A template the catalogue has no word for shows as stored.
  const QString templKey = QStringLiteral("prt_template_") + templ;
  if (deps_.texts.contains(templKey)) templ = deps_.texts.text(templKey);
  auto* subtitle =
      new QLabel(_printerLabel(entry, deps_.texts) + u' ' +
                     deps_.texts.text(QStringLiteral("prt_template_line")).replace(QStringLiteral("{}"), templ),
                 card);
  subtitle->setObjectName(QStringLiteral("namedPrinterSubtitle"));
  ui::setRole(subtitle, "caption");
  texts->addWidget(title);
  texts->addWidget(subtitle);
  decorateCard(texts, entry);
  line->addLayout(texts, 1);
  auto tool = [card](const QString& objectName, const QString& glyph, const QString& tip) {
    auto* b = new QToolButton(card);
    b->setObjectName(objectName);
    b->setText(glyph);
    b->setToolTip(tip);
    b->setAutoRaise(true);
    b->setStyleSheet(QStringLiteral("QToolButton{font-size:18px;padding:4px;}"));
    return b;
  };
  // While a test for this name is running, a busy bar takes the button's place; the range 0 to 0
  // below makes it move without a known end.
  if (testing_.contains(name)) {
    auto* progress = new QProgressBar(card);
    progress->setRange(0, 0);
    progress->setTextVisible(false);
    progress->setFixedSize(32, 8);
    line->addWidget(progress);
  } else {
    QToolButton* test = tool(QStringLiteral("namedPrinterTest"), QStringLiteral("🖶"),
                             deps_.texts.text(QStringLiteral("prt_test_print")));
    // The button holds a copy of the entry, as the list read in rebuild() is gone by the time of
    // the click.
    connect(test, &QToolButton::clicked, this, [this, entry] { _testPrint(entry); });
    line->addWidget(test);
  }
  QToolButton* edit =
      tool(QStringLiteral("namedPrinterEdit"), QStringLiteral("✎"), deps_.texts.text(QStringLiteral("edit")));
  // The address is that of the copy in the lambda. That is enough because the dialog copies the
  // entry in its constructor.
  connect(edit, &QToolButton::clicked, this, [this, entry] { _showDialog(&entry); });
  line->addWidget(edit);
  QToolButton* remove = tool(QStringLiteral("namedPrinterDelete"), QStringLiteral("🗑"),
                             deps_.texts.text(QStringLiteral("dialog_delete")));
  connect(remove, &QToolButton::clicked, this, [this, name] { _delete(name); });
  line->addWidget(remove);
  return card;
}

// Keeps one dialog at a time by closing the earlier one. open() returns at once, so the result
// arrives through the document and not from here; closing deletes the dialog.
NamedPrinterDialog* NamedPrintersPanel::_showDialog(const Json* existing) {
  if (dialog_) dialog_->close();
  dialog_ = new NamedPrinterDialog(form_, *deps_.printers, existing, deps_.snack, this, deps_.texts);
  dialog_->setAttribute(Qt::WA_DeleteOnClose);
  dialog_->open();
  return dialog_;
}

// Success needs no message or rebuild here, since the document's change signal refreshes the list.
QCoro::Task<> NamedPrintersPanel::_delete(QString name) {
  QCoro::Task<SettingSaveResult> removing = form_.kitchen ? deps_.printers->remove_kitchen_printer(name.toStdString())
                                                          : deps_.printers->remove_package_printer(name.toStdString());
  QPointer<NamedPrintersPanel> self(this);
  const SettingSaveResult removed = co_await std::move(removing);
  if (self && !removed.ok() && deps_.snack) deps_.snack(saveFailedText(removed));
}

Json NamedPrintersPanel::testOrder(const QString& name) const {
  // Outside a store the test order has no station.
  return printerTestOrder(deps_.context, deps_.context ? deps_.station().value_or(QString()) : QString(), deps_.now(),
                          name);
}

// Uses the station the page supplies if there is one, with a transport from the dependencies
// taking precedence over its own. Otherwise one is put together from the open store; without a
// store just the station id and the transport are filled in.
KitchenStation NamedPrintersPanel::kitchenStation() const {
  if (deps_.kitchenStation) {
    KitchenStation station = deps_.kitchenStation();
    if (deps_.transport) station.transport = deps_.transport;
    return station;
  }
  KitchenStation station;
  station.stationId = deps_.station().value_or(QString());
  if (deps_.context) {
    station.storeData = deps_.context->documents().store().curr({"data"});
    if (!station.storeData.is_object()) station.storeData = Json::object();
    station.lan2Code = deps_.context->selectedLan2();
  }
  station.transport = deps_.transport;
  return station;
}

// Takes the entry by value: rebuild() below discards the card whose button holds the original.
QCoro::Task<> NamedPrintersPanel::_testPrint(Json entry) {
  const QString name = printerKitchenText(entry, "name");
  if (testing_.contains(name)) co_return;
  QPointer<NamedPrintersPanel> self(this);
  // Inserted before the rebuild, so the new card shows the busy bar; after the test the name is
  // removed before the second rebuild, which brings the button back.
  testing_.insert(name);
  rebuild();
  QCoro::Task<TestResult> running = runTest(std::move(entry));
  const TestResult result = co_await std::move(running);
  if (!self) co_return;
  testing_.remove(name);
  rebuild();
  if (result.sent)
    message(result.text);
  else
    failure(result.text);
}

KitchenPrintersPanel::KitchenPrintersPanel(PrinterPanelDeps deps, QWidget* parent)
    : NamedPrintersPanel(kitchenPrinterForm(), std::move(deps), parent) {
  setObjectName(QStringLiteral("kitchenPrintersPanel"));
}

// Prints a sample order through the kitchen service and turns the outcome into a message. Standard
// exceptions are caught here so that _testPrint() goes on to clear the busy mark instead of
// leaving the card stuck on it.
QCoro::Task<NamedPrintersPanel::TestResult> KitchenPrintersPanel::runTest(Json entry) {
  const QString name = printerKitchenText(entry, "name");
  try {
    Json order = testOrder(name);
    // The lines name only this kitchen, so the report says whether this entry printed.
    QCoro::Task<KitchenPrintReport> printing =
        KitchenPrintService::printGrouped(std::move(order), deps_.printers, kitchenStation());
    KitchenPrintReport report = co_await std::move(printing);
    // A report with nothing printed raises no exception; it falls through to the not-configured
    // message, which is shown as a failure.
    if (report.any())
      co_return TestResult{
          deps_.texts.text(QStringLiteral("prt_kitchen_test_sent")).replace(QStringLiteral("{}"), name), true};
    co_return TestResult{
        deps_.texts.text(QStringLiteral("prt_kitchen_not_configured")).replace(QStringLiteral("{}"), name), false};
  } catch (const std::exception& e) {
    co_return TestResult{
        deps_.texts.text(QStringLiteral("rcpt_test_failed")).replace(QStringLiteral("{}"), QString::fromUtf8(e.what())),
        false};
  }
}

}  // namespace kestrio
