// The coupon editor and its item picker.
#include "app/apps/admin/coupon/coupon_editor.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/coupon/coupon_table.h"
#include "app/services/payments/coupon_service.h"
#include "app/state/menu_session.h"
#include "app/utils/money.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/pickers/pick_date.h"
#include "app/widgets/ui_style.h"

namespace kestrio::coupon {
namespace {

// Stored code, catalogue key of its label.
constexpr const char* kCouponEditorTypes[][2] = {{"dollar", "coupon_type_dollar"},
                                                 {"percent", "coupon_type_percent"},
                                                 {"free", "coupon_type_free"},
                                                 {"checkin", "coupon_type_checkin"},
                                                 {"points", "coupon_type_points"}};
// The empty code stands for no restriction. It is the first entry, so it is also what the box
// falls back to, and save() turns it into null when it updates a coupon.
constexpr const char* kCouponEditorScopes[][2] = {
    {"", "coupon_scope_any"}, {"order", "coupon_scope_order"}, {"item", "coupon_scope_item"}};

QLabel* couponEditorLabel(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  ui::setRole(label, "fieldlabel");
  return label;
}

QString couponEditorValueProblem(const QString& type, double value, const l10n::AppLocalizations& texts) {
  if (type == QLatin1String("percent") && !(value > 0 && value <= 100))
    return texts.text(QStringLiteral("coupon_percent_problem"));
  if (type == QLatin1String("dollar") && !(value > 0 && value <= 9999999.99))
    return texts.text(QStringLiteral("coupon_dollar_problem"));
  return {};
}

// Turns a stored number into text for a line field. Integers print as they are, strings are passed
// through unchanged, and null or any other kind gives an empty field.
QString couponEditorNumberText(const Json& value) {
  if (value.is_number_integer()) return QString::number(value.get<std::int64_t>());
  if (value.is_number()) {
    // A whole double keeps one decimal, so 10.0 shows as "10.0". Others print with up to 15
    // significant digits, which keeps 2.75 as "2.75" and hides binary rounding tails such as
    // 0.30000000000000004, shown as "0.3".
    const double number = value.get<double>();
    return number == static_cast<double>(static_cast<std::int64_t>(number)) ? QString::number(number, 'f', 1)
                                                                            : QString::number(number, 'g', 15);
  }
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return QString();
}

// A missing key, a value that is not a string and a node that is not an object all give an empty
// string, so callers need only one emptiness test.
QString couponEditorNodeText(const Json& node, const char* key) {
  if (!node.is_object()) return QString();
  auto it = node.find(key);
  return it != node.end() && it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString();
}

}  // namespace

// Walks groups, then categories, then their children, so entries come out in menu order. An id
// listed under two categories gives two entries, since nothing here drops duplicates. Without a
// menu the result is empty.
std::vector<Json> itemEntries(const MenuSession* menu, const QString& query) {
  std::vector<Json> entries;
  if (!menu) return entries;
  const Json& saved = menu->orig({"data", "menu"});
  // Treats an id that is absent and one stored as null alike. The pointer leads into the saved
  // document and must not be kept past a change to it.
  auto savedNode = [&saved](const std::string& id) -> const Json* {
    if (!saved.is_object()) return nullptr;
    auto it = saved.find(id);
    return it == saved.end() || it->is_null() ? nullptr : &*it;
  };
  // An empty needle switches the filter off. A query of "  Tea " is compared as "tea".
  const QString needle = query.trimmed().toLower();
  for (const std::string& group : menu->groupIds("menu")) {
    for (const std::string& category : menu->catIds(group)) {
      // A category without a saved node does not hide its children; they just get an empty
      // category name and can then be found by their own name only.
      const Json* categoryNode = savedNode(category);
      const QString categoryName = categoryNode ? couponEditorNodeText(*categoryNode, "name") : QString();
      for (const std::string& child : menu->subsOf("menu", category)) {
        const Json* node = savedNode(child);
        if (!node) continue;
        Json entry = itemData(child, *node);
        // An entry is dropped only when neither its own name nor its category's name holds the
        // needle, so typing a category name lists all its items. The get() call throws unless
        // itemData() has set "item_name" to a string.
        if (!needle.isEmpty() &&
            !QString::fromStdString(entry["item_name"].get<std::string>()).toLower().contains(needle) &&
            !categoryName.toLower().contains(needle))
          continue;
        // This key is for searching and display in the picker. chooseItem() removes it again, so
        // it does not reach the stored coupon.
        entry["_category"] = categoryName.toStdString();
        entries.push_back(std::move(entry));
      }
    }
  }
  return entries;
}

// The dialog owns the entries for its whole life, because shown_ holds pointers into them. The
// widgets must all exist before the closing refill() call, which fills the list for the first
// time.
CouponItemPicker::CouponItemPicker(std::vector<Json> entries, NetworkImageLoader* images,
                                   const l10n::AppLocalizations& texts, QWidget* parent)
    : QDialog(parent), entries_(std::move(entries)), images_(images) {
  setWindowTitle(texts.text(QStringLiteral("coupon_select_item_title")));
  resize(400, 400);
  auto* column = new QVBoxLayout(this);
  search_ = new QLineEdit(this);
  search_->setPlaceholderText(texts.text(QStringLiteral("coupon_search_items")));
  addSearchIcon(search_);
  column->addWidget(search_);
  list_ = new QListWidget(this);
  column->addWidget(list_, 1);
  empty_ = new QLabel(texts.text(QStringLiteral("coupon_no_items")), this);
  empty_->setAlignment(Qt::AlignCenter);
  // The list and this note have the same stretch, and refill() shows just one of them, so
  // whichever is visible takes the whole middle of the dialog.
  column->addWidget(empty_, 1);
  auto* buttons = new QDialogButtonBox(this);
  buttons->addButton(texts.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  column->addWidget(buttons);
  connect(search_, &QLineEdit::textChanged, this, &CouponItemPicker::refill);
  // One click both picks the item and closes the dialog. The row number is enough to find the
  // entry, because list rows and shown_ are filled in the same order.
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
  refill();
}

// Rebuilds the list from scratch on each change of the search text. list_ and shown_ are cleared
// and filled together, so row n of the list is always shown_[n]; choose() depends on that.
void CouponItemPicker::refill() {
  const QString needle = search_->text().trimmed().toLower();
  shown_.clear();
  list_->clear();
  for (const Json& entry : entries_) {
    const QString name = QString::fromStdString(entry.value("item_name", std::string()));
    const QString category = QString::fromStdString(entry.value("_category", std::string()));
    if (!needle.isEmpty() && !name.toLower().contains(needle) && !category.toLower().contains(needle)) continue;
    // A pointer into entries_, not a copy: adding to or removing from that vector while the list
    // is up would leave it dangling.
    shown_.push_back(&entry);
    // Passing the list as parent already appends the item, so no addItem() call follows.
    auto* item = new QListWidgetItem(list_);
    auto* row = new QWidget(list_);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(6, 4, 6, 4);
    const QString icon = QString::fromStdString(entry.value("icon", std::string()));
    // Without an icon no thumbnail is made, and the texts start at the left edge of the row.
    if (!icon.isEmpty()) {
      auto* thumb = new NetworkImage(icon, {QStringLiteral("🍽"), 18, false}, row, images_);
      thumb->setFixedSize(32, 32);
      line->addWidget(thumb);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new QLabel(name, row));
    auto* sub = new QLabel(category, row);
    ui::setRole(sub, "caption");
    texts->addWidget(sub);
    line->addLayout(texts, 1);
    auto* price = new QLabel(QString::fromStdString(money(entry.value("item_price", 0.0))), row);
    ui::setRole(price, "strong");
    line->addWidget(price);
    // The list does not take a row's height from the widget set on it, so the size has to be
    // copied to the item or the row content would be cut off.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  list_->setVisible(!shown_.empty());
  empty_->setVisible(shown_.empty());
}

// The bounds check also covers -1, which QListWidget::row() gives for an item it does not hold.
// The entry is copied into chosen_ before accept(), so the result is ready when exec() returns.
void CouponItemPicker::choose(int row) {
  if (row < 0 || row >= static_cast<int>(shown_.size())) return;
  chosen_ = *shown_[static_cast<std::size_t>(row)];
  accept();
}

// Works in a fixed order: default callbacks, then state read from the existing row, then widgets
// filled from that state, then signals, and last the show functions. For a new coupon the row is
// an empty object, so each lookup falls back to its default.
CouponEditorDialog::CouponEditorDialog(CouponEditorInputs inputs, std::optional<Json> existing, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)), existing_(std::move(existing)) {
  setObjectName(QStringLiteral("couponEditor"));
  const l10n::AppLocalizations& t = inputs_.texts;
  setWindowTitle(t.text(editing() ? QStringLiteral("coupon_edit_title") : QStringLiteral("coupon_new_title")));
  if (!inputs_.pickDay) inputs_.pickDay = pickDate;
  if (!inputs_.today) inputs_.today = [] { return QDate::currentDate(); };
  // A pickItem that is already set is kept. The default runs the picker modally on the stack, so
  // chosen() has to be read before the lambda returns.
  if (!pickItem) {
    pickItem = [](CouponEditorDialog* editor) -> std::optional<Json> {
      // The entries are gathered anew each time the picker opens, with no query, because the
      // picker does its own filtering.
      CouponItemPicker picker(itemEntries(editor->inputs_.menu), editor->inputs_.images, editor->inputs_.texts, editor);
      if (picker.exec() != QDialog::Accepted) return std::nullopt;
      return picker.chosen();
    };
  }
  const Json row = existing_ ? *existing_ : Json::object();
  if (existing_) {
    // A row with no type, or an empty one, is edited as a dollar coupon.
    type_ = rowText(row, "type").isEmpty() ? QStringLiteral("dollar") : rowText(row, "type");
    scope_ = rowText(row, "scope");
    imageUrl_ = rowText(row, "image_url");
    const Json kept = keptItem(row.value("data", Json()));
    // item_ stays unset when there is nothing to keep, so has_value() alone tells whether the
    // coupon is tied to an item.
    if (!kept.is_null()) item_ = kept;
    const Json stored = row.value("expires_at", Json());
    if (stored.is_string()) {
      // The text is first tried as plain ISO 8601. Only if that fails is it rewritten below and
      // parsed a second time.
      const QDateTime parsed =
          QDateTime::fromString(QString::fromStdString(stored.get<std::string>()), Qt::ISODateWithMs);
      if (parsed.isValid()) {
        expiry_ = parsed;
      } else if (auto day = storedDay(stored)) {
        // The backend's "2025-12-31 00:00:00+00" form.
        expiry_ = QDateTime::fromString(
            QString::fromStdString(stored.get<std::string>()).replace(10, 1, QLatin1Char('T')) + QStringLiteral(":00"),
            Qt::ISODateWithMs);
        // The rewrite turns "2025-12-31 00:00:00+00" into "2025-12-31T00:00:00+00:00": the
        // character at index 10 becomes T and the offset gets its minutes. If even that does not
        // parse, the coupon is held as having no expiry.
        if (!expiry_->isValid()) expiry_.reset();
      }
    }
  }

  auto* outer = new QVBoxLayout(this);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* content = new QWidget(scroll);
  content->setFixedWidth(400);
  auto* form = new QVBoxLayout(content);
  form->setContentsMargins(0, 0, 0, 0);
  form->setSpacing(6);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  form->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_code_required")), content));
  code_ = new QLineEdit(rowText(row, "code"), content);
  code_->setPlaceholderText(t.text(QStringLiteral("coupon_code_hint")));
  code_->setInputMethodHints(Qt::ImhUppercaseOnly);
  // The code is fixed once a coupon exists. save() relies on this: when editing it neither tests
  // the code for reuse nor sends it.
  code_->setEnabled(!editing());
  form->addWidget(code_);
  form->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_name_required")), content));
  name_ = new QLineEdit(rowText(row, "name"), content);
  name_->setPlaceholderText(t.text(QStringLiteral("coupon_name_hint")));
  form->addWidget(name_);
  form->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_description")), content));
  description_ = new QPlainTextEdit(rowText(row, "description"), content);
  // Room for two lines of text, plus 16 pixels for the margins around them.
  description_->setFixedHeight(description_->fontMetrics().lineSpacing() * 2 + 16);
  {
    // The shared sheet styles line fields only; the two-line field takes their look.
    const ui::Palette& palette = ui::paletteOf(parent ? parent : this);
    description_->setStyleSheet(
        QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none;"
                       " border-bottom: 1px solid %3; border-radius: 4px; }")
            .arg(ui::css(palette.surfaceContainerHighest), ui::css(palette.onSurface), ui::css(palette.outline)));
  }
  form->addWidget(description_);

  pictureRow_ = new QHBoxLayout;
  imageButton_ = new QPushButton(content);
  // Without a pickImages callback there is nothing to open, so the button stays disabled.
  imageButton_->setEnabled(static_cast<bool>(inputs_.pickImages));
  clearImage_ = new QToolButton(content);
  clearImage_->setText(QStringLiteral("✕"));
  clearImage_->setToolTip(t.text(QStringLiteral("coupon_remove_image")));
  pictureRow_->addWidget(imageButton_);
  pictureRow_->addWidget(clearImage_);
  pictureRow_->addStretch(1);
  form->addLayout(pictureRow_);

  auto* choices = new QHBoxLayout;
  auto* typeColumn = new QVBoxLayout;
  typeColumn->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_type_required")), content));
  typeBox_ = new QComboBox(content);
  for (const auto& type : kCouponEditorTypes)
    typeBox_->addItem(t.text(QString::fromLatin1(type[1])), QString::fromUtf8(type[0]));
  // findData() gives -1 for a code that is not in the table, and max() then shows the first entry.
  // Only the display changes: type_ keeps the stored code, and save() writes it back unless the
  // user picks a type.
  typeBox_->setCurrentIndex(std::max(0, typeBox_->findData(type_)));
  typeColumn->addWidget(typeBox_);
  auto* scopeColumn = new QVBoxLayout;
  scopeColumn->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_scope_label")), content));
  scopeBox_ = new QComboBox(content);
  for (const auto& scope : kCouponEditorScopes)
    scopeBox_->addItem(t.text(QString::fromLatin1(scope[1])), QString::fromUtf8(scope[0]));
  // Works as for the type: an unknown scope shows as the first entry while scope_ keeps the stored
  // code.
  scopeBox_->setCurrentIndex(std::max(0, scopeBox_->findData(scope_)));
  scopeColumn->addWidget(scopeBox_);
  choices->addLayout(typeColumn, 1);
  choices->addLayout(scopeColumn, 1);
  form->addLayout(choices);

  valueLabel_ = couponEditorLabel(QString(), content);
  form->addWidget(valueLabel_);
  value_ = new QLineEdit(couponEditorNumberText(row.value("value", Json())), content);
  value_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  form->addWidget(value_);

  form->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_item_label")), content));
  itemBox_ = new QFrame(content);
  ui::setRole(itemBox_, "fieldframe");
  itemBox_->setFrameShape(QFrame::StyledPanel);
  itemRow_ = new QHBoxLayout(itemBox_);
  itemRow_->setContentsMargins(8, 4, 4, 4);
  itemName_ = new QLabel(itemBox_);
  itemName_->setMinimumWidth(10);
  // The Ignored policy lets the label shrink below its text width, so a long item name cannot push
  // the buttons out of the fixed-width form.
  itemName_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
  itemRow_->addWidget(itemName_, 1);
  auto* selectItem = new QToolButton(itemBox_);
  selectItem->setObjectName(QStringLiteral("couponSelectItem"));
  selectItem->setText(QStringLiteral("🔍"));
  selectItem->setToolTip(t.text(QStringLiteral("coupon_select_item")));
  itemRow_->addWidget(selectItem);
  clearItem_ = new QToolButton(itemBox_);
  clearItem_->setText(QStringLiteral("✕"));
  clearItem_->setToolTip(t.text(QStringLiteral("coupon_clear_item")));
  itemRow_->addWidget(clearItem_);
  form->addWidget(itemBox_);

  form->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_max_redemptions")), content));
  maximum_ = new QLineEdit(couponEditorNumberText(row.value("max_redemptions", Json())), content);
  maximum_->setInputMethodHints(Qt::ImhDigitsOnly);
  form->addWidget(maximum_);

  form->addWidget(couponEditorLabel(t.text(QStringLiteral("coupon_expires_label")), content));
  auto* expiryRow = new QHBoxLayout;
  expires_ = new QLineEdit(existing_ ? dateText(row.value("expires_at", Json())) : QStringLiteral("-"), content);
  // The field only displays the date. The value that gets saved is expiry_, which changes through
  // the calendar and the clear button.
  expires_->setReadOnly(true);
  expiryRow->addWidget(expires_, 1);
  auto* calendar = new QToolButton(content);
  calendar->setObjectName(QStringLiteral("couponCalendar"));
  calendar->setText(QStringLiteral("📅"));
  expiryRow->addWidget(calendar);
  clearExpiry_ = new QToolButton(content);
  clearExpiry_->setText(QStringLiteral("✕"));
  clearExpiry_->setVisible(expiry_.has_value());
  expiryRow->addWidget(clearExpiry_);
  form->addLayout(expiryRow);

  orgWide_ = new QCheckBox(t.text(QStringLiteral("coupon_org_wide")), content);
  // Only a stored true ticks the box; null, a missing key or another kind of value leaves it off.
  orgWide_->setChecked(row.value("org_wide", Json()).is_boolean() && row["org_wide"].get<bool>());
  form->addWidget(orgWide_);
  auto* orgWideNote = new QLabel(t.text(QStringLiteral("coupon_org_wide_note")), content);
  ui::setRole(orgWideNote, "caption");
  form->addWidget(orgWideNote);
  active_ = new QCheckBox(t.text(QStringLiteral("coupon_active_label")), content);
  const Json active = row.value("active", Json());
  // The default is the reverse of the box above: only a stored false clears it, so a row without
  // the key counts as active.
  active_->setChecked(!active.is_boolean() || active.get<bool>());
  // A new coupon does not offer the choice, and the draft built in save() carries no active flag.
  active_->setVisible(editing());
  form->addWidget(active_);
  error_ = new QLabel(content);
  ui::setRole(error_, "error");
  error_->setWordWrap(true);
  error_->hide();
  form->addWidget(error_);
  form->addStretch(1);

  // "Cancel", then the filled primary button, at the right; the role comes before the
  // first layout so that the style sheet sees it.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(t.text(QStringLiteral("dialog_cancel")), this);
  saveButton_ =
      new QPushButton(t.text(editing() ? QStringLiteral("coupon_save") : QStringLiteral("coupon_create")), this);
  ui::setRole(saveButton_, "filled");
  buttons->addWidget(cancel);
  buttons->addWidget(saveButton_);
  outer->addLayout(buttons);

  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  // The returned task is dropped and the coroutine runs on by itself. It may therefore resume
  // after the dialog is gone, which is why the coroutines here hold a QPointer to it.
  connect(saveButton_, &QPushButton::clicked, this, [this] { save(); });
  // activated fires for choices made by the user, not for setCurrentIndex(), so setType() can move
  // the box without being called back.
  connect(typeBox_, &QComboBox::activated, this, [this](int index) { setType(typeBox_->itemData(index).toString()); });
  connect(scopeBox_, &QComboBox::activated, this,
          [this](int index) { setScope(scopeBox_->itemData(index).toString()); });
  connect(imageButton_, &QPushButton::clicked, this, [this] { pickImage(); });
  connect(clearImage_, &QToolButton::clicked, this, [this] {
    imageUrl_.clear();
    showPicture();
  });
  connect(selectItem, &QToolButton::clicked, this, [this] {
    if (auto entry = pickItem(this)) chooseItem(std::move(*entry));
  });
  connect(clearItem_, &QToolButton::clicked, this, &CouponEditorDialog::clearItem);
  connect(calendar, &QToolButton::clicked, this, [this] { pickExpiry(); });
  connect(clearExpiry_, &QToolButton::clicked, this, &CouponEditorDialog::clearExpiry);
  // These calls set the labels, thumbnails and clear buttons that depend on state. They touch
  // widgets from all over the form, so they come after it is built.
  showValueField();
  showPicture();
  showItem();
  resize(440, 720);
}

CouponEditorDialog::~CouponEditorDialog() = default;

// Keeps type_, the box and the value field in step, so a type change should go through here. An
// empty type becomes "dollar".
void CouponEditorDialog::setType(const QString& type) {
  type_ = type.isEmpty() ? QStringLiteral("dollar") : type;
  typeBox_->setCurrentIndex(std::max(0, typeBox_->findData(type_)));
  showValueField();
}

// Unlike the type, an empty scope is kept as it is, since it is one of the choices.
void CouponEditorDialog::setScope(const QString& scope) {
  scope_ = scope;
  scopeBox_->setCurrentIndex(std::max(0, scopeBox_->findData(scope_)));
}

// Fits the value field to type_. For "free" the field is only hidden: its text stays, chooseItem()
// may write to it, and save() still reads it.
void CouponEditorDialog::showValueField() {
  const bool whole = type_ == QLatin1String("checkin") || type_ == QLatin1String("points");
  const bool hidden = type_ == QLatin1String("free");
  value_->setVisible(!hidden);
  valueLabel_->setVisible(!hidden);
  if (type_ == QLatin1String("percent"))
    valueLabel_->setText(inputs_.texts.text(QStringLiteral("coupon_percent_value")));
  else if (type_ == QLatin1String("checkin"))
    valueLabel_->setText(inputs_.texts.text(QStringLiteral("coupon_checkins")));
  else if (type_ == QLatin1String("points"))
    valueLabel_->setText(inputs_.texts.text(QStringLiteral("coupon_points_value")));
  else
    valueLabel_->setText(inputs_.texts.text(QStringLiteral("coupon_dollar_amount")));
  // Only new typing is held to digits; the text already there stays.
  value_->setValidator(whole ? new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), value_)
                             : nullptr);
  // The hint merely suggests a layout to on-screen keyboards; it is the validator that limits what
  // can be typed.
  value_->setInputMethodHints(whole ? Qt::ImhDigitsOnly : Qt::ImhFormattedNumbersOnly);
}

// Replaces the thumbnail with one for imageUrl_, so it must run after each change to that member.
// A URL of blanks counts as no picture.
void CouponEditorDialog::showPicture() {
  if (picture_) {
    picture_->deleteLater();
    // deleteLater() destroys the widget from the event loop, so the pointer is cleared at once to
    // keep a second call from using it.
    picture_ = nullptr;
  }
  const bool has = !imageUrl_.trimmed().isEmpty();
  if (has) {
    auto* image = new NetworkImage(imageUrl_.trimmed(), {QStringLiteral("🖼"), 24, false}, this, inputs_.images);
    image->setFixedSize(48, 48);
    picture_ = image;
    // Index 0 keeps the thumbnail left of the buttons, which are already in the row.
    pictureRow_->insertWidget(0, picture_);
  }
  imageButton_->setText(QStringLiteral("🖼 ") + inputs_.texts.text(has ? QStringLiteral("coupon_change_image")
                                                                         : QStringLiteral("coupon_pick_image")));
  clearImage_->setVisible(has);
}

// Redraws the item box from item_: the old icon goes, a new one is made if the item has one, and
// the name or the "no item" text is set. It has to follow each change to item_.
void CouponEditorDialog::showItem() {
  if (itemIcon_) {
    itemIcon_->deleteLater();
    itemIcon_ = nullptr;
  }
  const QString icon = item_ ? couponEditorNodeText(*item_, "icon") : QString();
  if (!icon.isEmpty()) {
    // Nothing shows in the box when the picture cannot be loaded.
    auto* image = new NetworkImage(icon, {QString(), 1, false}, itemBox_, inputs_.images);
    image->setFixedSize(32, 32);
    itemIcon_ = image;
    itemRow_->insertWidget(0, itemIcon_);
  }
  const QString name = item_ ? couponEditorNodeText(*item_, "item_name") : QString();
  if (item_) {
    // The name is cut to 300 pixels with an ellipsis; the tooltip set below carries it in full.
    itemName_->setText(itemName_->fontMetrics().elidedText(name, Qt::ElideRight, 300));
    ui::setRole(itemName_, "text");
  } else {
    itemName_->setText(inputs_.texts.text(QStringLiteral("coupon_no_item")));
    ui::setRole(itemName_, "caption");
  }
  itemName_->setToolTip(name);
  // A widget that is already styled does not pick up a changed role by itself. Unpolishing and
  // polishing again makes the style sheet rules apply anew.
  itemName_->style()->unpolish(itemName_);
  itemName_->style()->polish(itemName_);
  clearItem_->setVisible(item_.has_value());
}

// Takes over an entry from the picker. For a "free" coupon the item's price is also written to the
// hidden value field, from where save() reads it, so the price must be taken before the entry is
// moved away.
void CouponEditorDialog::chooseItem(Json entry) {
  if (entry.is_object()) entry.erase("_category");
  if (type_ == QLatin1String("free") && entry.contains("item_price") && entry["item_price"].is_number())
    value_->setText(QString::fromStdString(fixedText(entry["item_price"].get<double>(), 2)));
  item_ = std::move(entry);
  showItem();
}

void CouponEditorDialog::clearItem() {
  item_.reset();
  showItem();
}

// The dialog can be destroyed while the picker is open, so no member is touched after the wait
// until self has been tested. A cancelled or empty choice keeps the present picture, and of
// several URLs the first is used.
QCoro::Task<> CouponEditorDialog::pickImage() {
  if (!inputs_.pickImages) co_return;
  QPointer<CouponEditorDialog> self(this);
  const std::optional<QStringList> urls = co_await inputs_.pickImages(this, false, inputs_.storeId);
  if (!self || !urls || urls->isEmpty()) co_return;
  imageUrl_ = urls->first();
  showPicture();
}

QCoro::Task<> CouponEditorDialog::pickExpiry() {
  QPointer<CouponEditorDialog> self(this);
  const QDate today = inputs_.today();
  // The stored instant is turned into a local calendar day before it is offered. An expiry of
  // 2025-12-31 02:00 UTC is 30 December for a user five hours behind UTC.
  const std::optional<QDate> stored = expiry_ ? std::optional<QDate>(expiry_->toLocalTime().date()) : std::nullopt;
  // Days before today cannot be chosen. The max() keeps the range valid should calendarLast() lie
  // before today: the range is then today alone.
  const std::optional<QDate> day =
      co_await inputs_.pickDay(this, calendarDay(stored, today), today, std::max(today, calendarLast()));
  if (!self || !day) co_return;
  expiry_ = expiryInstant(*day);
  // The new instant goes through the same ISO text that save() writes, so the field looks as it
  // will when the coupon is opened again.
  expires_->setText(dateText(Json(expiry_->toString(Qt::ISODateWithMs).toStdString())));
  clearExpiry_->setVisible(true);
}

void CouponEditorDialog::clearExpiry() {
  expiry_.reset();
  expires_->setText(QStringLiteral("-"));
  clearExpiry_->setVisible(false);
}

QString CouponEditorDialog::errorText() const {
  // isVisible() is false as long as the dialog itself is not on screen, so the text is tested as
  // well and an error can be read before the dialog is shown.
  return error_->isVisible() || !error_->text().isEmpty() ? error_->text() : QString();
}

// An empty text hides the label, so this both sets and clears the error.
void CouponEditorDialog::setError(const QString& text) {
  error_->setText(text);
  error_->setVisible(!text.isEmpty());
}

// Checks the input, tests a new code for reuse, writes the coupon and closes on success. Each
// failure leaves the dialog open with the input in place and a message shown. It does nothing
// while another save runs or without a coupon service.
QCoro::Task<> CouponEditorDialog::save() {
  if (saving_ || !inputs_.coupons) co_return;
  QPointer<CouponEditorDialog> self(this);
  // The service is copied to a local so that the calls below do not reach it through the dialog,
  // but it must itself outlive the save.
  CouponService* service = inputs_.coupons;
  setError(QString());
  const QString code = code_->text().trimmed();
  const QString name = name_->text().trimmed();
  std::optional<double> value = typedValue(type_, value_->text());
  // A "free" coupon may have no typed value. It then takes the price of its item, or 0 without
  // one; a typed value wins over both.
  if (type_ == QLatin1String("free") && !value) value = item_ ? rowNumber(*item_, "item_price") : 0.0;
  if (code.isEmpty() || name.isEmpty() || !value) {
    setError(inputs_.texts.text(QStringLiteral("coupon_required")));
    co_return;
  }
  // Pricing takes a coupon's value as it stands: one below nothing adds to the bill, a
  // percent above the whole takes more than the order.
  if (const QString problem = couponEditorValueProblem(type_, *value, inputs_.texts); !problem.isEmpty()) {
    setError(problem);
    co_return;
  }
  // A second tap while the code test or the write runs would create the coupon twice.
  saving_ = true;
  saveButton_->setEnabled(false);
  // Once saving_ is set, each way out with the dialog still alive has to go through this, or the
  // save button would stay disabled. An empty error clears the message.
  auto finish = [self](const QString& error) {
    if (!self) return;
    self->saving_ = false;
    self->saveButton_->setEnabled(true);
    self->setError(error);
  };
  if (!editing()) {
    const bool used = co_await service->isCodeUsed(code.toStdString());
    // This test comes before anything else after the wait, even the error text, since inputs_
    // belongs to the dialog.
    if (!self) co_return;
    if (used) {
      finish(inputs_.texts.text(QStringLiteral("coupon_code_exists")).replace(QStringLiteral("{}"), code));
      co_return;
    }
  }
  const std::optional<int> maximum = typedMaximum(maximum_->text());
  const Json data = item_ ? *item_ : Json(nullptr);
  bool ok = false;
  if (editing()) {
    // The fields are sent whether or not they changed. Null is written for an empty scope,
    // maximum, expiry or item, so that clearing one in the form also clears it in the stored row.
    Json changes{{"name", name.toStdString()},
                 {"description", description_->toPlainText().trimmed().toStdString()},
                 {"image_url", imageUrl_.trimmed().toStdString()},
                 {"type", type_.toStdString()},
                 {"scope", scope_.isEmpty() ? Json(nullptr) : Json(scope_.toStdString())},
                 {"value", *value},
                 {"data", data},
                 {"max_redemptions", maximum ? Json(*maximum) : Json(nullptr)},
                 {"expires_at", expiry_ ? Json(expiry_->toString(Qt::ISODateWithMs).toStdString()) : Json(nullptr)},
                 {"org_wide", orgWide_->isChecked()},
                 {"active", active_->isChecked()}};
    ok = co_await service->updateCoupon(rowText(*existing_, "id").toStdString(), std::move(changes));
  } else {
    // The draft takes the scope as a plain string, empty for no restriction, and the maximum and
    // expiry as optionals, where the update above writes null.
    CouponDraft draft;
    draft.code = code.toStdString();
    draft.name = name.toStdString();
    draft.type = type_.toStdString();
    draft.scope = scope_.toStdString();
    draft.value = *value;
    draft.description = description_->toPlainText().trimmed().toStdString();
    draft.imageUrl = imageUrl_.trimmed().toStdString();
    draft.data = data;
    draft.maxRedemptions = maximum;
    draft.expiresAt = expiry_;
    draft.orgWide = orgWide_->isChecked();
    // Creating gives back a JSON value rather than a flag; null means that it failed.
    ok = !(co_await service->createCoupon(std::move(draft))).is_null();
  }
  // The write is already done at this point, so a dialog closed in the meantime only loses the
  // message and the accept().
  if (!self) co_return;
  if (!ok) {
    finish(inputs_.texts.text(QStringLiteral("coupon_save_failed"))
               .replace(QStringLiteral("{}"), service->error().value_or(QString())));
    co_return;
  }
  // The state is reset before accept(), because closing the dialog may lead its owner to destroy
  // it.
  finish(QString());
  accept();
}

}  // namespace kestrio::coupon
