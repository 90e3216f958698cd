/*
 * Builds the recall filter panel: a date card, buttons for source, kind, payment and status, and
 * search fields that open a keypad or a list in a dialog. The panel is drawn from one set of
 * inputs, and clicks leave through callbacks copied from them. A tap on a search field starts a
 * coroutine that shows the dialog and waits for its answer. Three answers are kept apart: no value
 * for cancel, an empty text for clear, and a text for an entry. The last two reach the search
 * callback, cancel does not.
 */
#include "app/apps/orders/recall/recall_filter_panel.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QLocale>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/apps/orders/recall/recall_controls.h"
#include "app/apps/orders/recall/recall_rules.h"
#include "app/domain/orders/order_kinds.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/router/detached_task.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

QLabel* heading(const QString& text, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14px;"));
  return l;
}

// Answers of the two dialogs: a text, or nothing.
std::optional<QString> answerOf(const std::any& value) {
  // The pointer form of any_cast gives null instead of throwing when the value holds no QString.
  // An empty QString is still an answer, so it must not be turned into nullopt here.
  if (const auto* s = std::any_cast<QString>(&value)) return *s;
  return std::nullopt;
}

struct GridItem {
  std::string key;
  QString label;
  QColor color;
};

// Lays the items out three to a row, with at most one of them selected as long as the keys differ.
// Unlike the quick filters it knows no counts, so each item gets a button.
QWidget* _buildFilterGrid(const std::vector<GridItem>& items, const std::function<void(const std::string&)>& onTap,
                          const std::optional<std::string>& selected, QWidget* parent) {
  auto* block = new QWidget(parent);
  auto* grid = new QGridLayout(block);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(6);
  int n = 0;
  for (const GridItem& item : items) {
    const std::string key = item.key;
    // The tap handler keeps its own copies of onTap and key, as it outlives both the loop and the
    // caller's arguments.
    auto* b = new _FilterButton(
        item.label, item.color, selected && *selected == key,
        [onTap, key] {
          if (onTap) onTap(key);
        },
        block);
    b->setObjectName(QStringLiteral("filter_") + q(key));
    grid->addWidget(b, n / 3, n % 3);
    ++n;
  }
  for (int c = 0; c < 3; ++c) grid->setColumnStretch(c, 1);
  return block;
}

// Turns owner itself into the box instead of adding one inside it. The text label is handed back
// through label, which must not be null; empty only picks the grey of a placeholder.
QWidget* fieldBox(QWidget* owner, const QString& shown, bool empty, const QString& icon, QLabel** label) {
  owner->setObjectName(QStringLiteral("searchField"));
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  owner->setAttribute(Qt::WA_StyledBackground);
  // The #searchField selector keeps border and background on the box; without it the labels inside
  // would get them too.
  owner->setStyleSheet(
      QStringLiteral("#searchField { background: #f5f5f5; border: 1px solid #9e9e9e;"
                     " border-radius: 6px; }"));
  owner->setCursor(Qt::PointingHandCursor);
  auto* row = new QHBoxLayout(owner);
  row->setContentsMargins(10, 8, 10, 8);
  *label = new QLabel(shown, owner);
  (*label)->setStyleSheet(empty ? QStringLiteral("color: #9e9e9e; font-size: 14px;")
                                : QStringLiteral("color: #212121; font-size: 14px;"));
  row->addWidget(*label, 1);
  auto* i = new QLabel(icon, owner);
  i->setStyleSheet(QStringLiteral("color: #616161;"));
  row->addWidget(i);
  return owner;
}

}  // namespace

QString _formatPhoneDisplay(const QString& text) { return q(recall::formatPhone(text.toStdString())); }

// ---- keypad dialog ----------------------------------------------------------------

_NumericInputDialog::_NumericInputDialog(const QString& title, const QString& initial, bool phone,
                                         OrderDialogFrame* frame, const l10n::AppLocalizations& texts)
    : QWidget(frame ? frame->card() : nullptr), phone_(phone), frame_(frame) {
  setObjectName(QStringLiteral("numericInputDialog"));
  // The initial text may come formatted, so it is reduced to digits first. _digits holds the bare
  // entry, and the format is added only for display.
  _digits = q(recall::digitsOnly(initial.toStdString()));
  // 260 px for the content plus the 16 px margins on the left and right.
  setFixedWidth(260 + 32);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 12);
  col->setSpacing(10);
  auto* t = new QLabel(title, this);
  t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
  col->addWidget(t);
  display_ = new QLabel(this);
  display_->setObjectName(QStringLiteral("numericDisplay"));
  display_->setAlignment(Qt::AlignCenter);
  display_->setMinimumHeight(48);
  col->addWidget(display_);
  col->addWidget(_buildKeypad(), 0, Qt::AlignHCenter);
  auto* row = new QHBoxLayout;
  row->addStretch();
  // Named by their English labels; shown in the store's language.
  for (const auto& [label, entry, role, fn] :
       {std::tuple{"Cancel", "dialog_cancel", "text", &_NumericInputDialog::cancel},
        {"Clear", "clear", "text", &_NumericInputDialog::clearAndClose},
        {"OK", "dialog_ok", "filled", &_NumericInputDialog::ok}}) {
    auto* b = new QPushButton(texts.text(QString::fromLatin1(entry)), this);
    // The object name uses the English label, so it stays the same in each language while the
    // shown text changes.
    b->setObjectName(QStringLiteral("dialog_") + QString::fromLatin1(label));
    ui::setRole(b, role);
    connect(b, &QPushButton::clicked, this, fn);
    row->addWidget(b);
  }
  col->addLayout(row);
  // Must come after display_ is made; it fills in the initial value.
  refresh();
}

// Builds four rows of three keys. Each key acts on _digits through _press, _back or _clear, which
// redraw the display themselves.
QWidget* _NumericInputDialog::_buildKeypad() {
  auto* pad = new QWidget(this);
  pad->setFixedWidth(240);
  auto* grid = new QGridLayout(pad);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(8);
  // Captures by reference, which is fine because it is called only while this function runs; the
  // click action itself is moved into the connection.
  auto key = [&](const QString& text, const QString& background, int size, std::function<void()> fn, int r, int c) {
    auto* b = new QPushButton(text, pad);
    b->setObjectName(QStringLiteral("key_") + text);
    b->setFixedHeight(48);
    b->setStyleSheet(QStringLiteral("QPushButton { background: %1; border: none; border-radius: 8px;"
                                    " font-size: %2px; font-weight: 600; color: #212121; }")
                         .arg(background)
                         .arg(size));
    connect(b, &QPushButton::clicked, this, std::move(fn));
    grid->addWidget(b, r, c);
  };
  for (int i = 1; i <= 9; ++i) {
    const QString d = QString::number(i);
    // Digit 5 gives (5 - 1) / 3 = 1 and (5 - 1) % 3 = 1, the middle of the second row. d is copied
    // so that each key keeps its own digit.
    key(
        d, QStringLiteral("#eeeeee"), 20, [this, d] { _press(d); }, (i - 1) / 3, (i - 1) % 3);
  }
  // This key empties the entry and keeps the dialog open, whereas the Clear button below the
  // keypad closes it with an empty answer.
  key(
      QStringLiteral("C"), QStringLiteral("#ffe0b2"), 18, [this] { _clear(); }, 3, 0);
  key(
      QStringLiteral("0"), QStringLiteral("#eeeeee"), 20, [this] { _press(QStringLiteral("0")); }, 3, 1);
  key(
      QStringLiteral("⌫"), QStringLiteral("#e0e0e0"), 18, [this] { _back(); }, 3, 2);
  return pad;
}

void _NumericInputDialog::_press(const QString& digit) {
  // A phone number stops at 10 digits and further keys are ignored. Order and card numbers have no
  // limit here.
  if (phone_ && _digits.size() >= 10) return;
  _digits += digit;
  refresh();
}

void _NumericInputDialog::_back() {
  if (_digits.isEmpty()) return;
  _digits.chop(1);
  refresh();
}

void _NumericInputDialog::_clear() {
  _digits.clear();
  refresh();
}

QString _NumericInputDialog::_formatPhone(const QString& digits) { return _formatPhoneDisplay(digits); }

// The phone format is worked out anew from the bare digits each time, so deleting a digit never
// has to deal with punctuation.
QString _NumericInputDialog::_displayValue() const { return phone_ ? _formatPhone(_digits) : _digits; }

void _NumericInputDialog::refresh() {
  const QString v = _displayValue();
  // An empty entry shows a grey dash in place of a blank box.
  display_->setText(v.isEmpty() ? QStringLiteral("-") : v);
  display_->setStyleSheet(QStringLiteral("background: #f5f5f5; border-radius: 6px; font-size: 24px;"
                                         " font-weight: 600; color: %1;")
                              .arg(v.isEmpty() ? "#9e9e9e" : "#212121"));
}

void _NumericInputDialog::ok() {
  // Sends the text as displayed, so a phone number leaves formatted and the search field reduces
  // it to digits again. For other numbers OK on an empty entry sends an empty text, the same as
  // Clear.
  if (frame_) frame_->finish(_displayValue());
}
void _NumericInputDialog::clearAndClose() {
  // The empty text counts as an answer and so clears the search, unlike cancel. Without a frame
  // there is nobody to tell and nothing happens.
  if (frame_) frame_->finish(QString());
}
void _NumericInputDialog::cancel() {
  // Finishes without a text, which show() passes on as nullopt.
  if (frame_) frame_->finish();
}

// Shows the keypad over host and returns once the dialog has finished. The parameters are taken by
// value so that they live in the coroutine for as long as it is suspended.
QCoro::Task<std::optional<QString>> _NumericInputDialog::show(QWidget* host, QString title, QString initial, bool phone,
                                                              l10n::AppLocalizations texts) {
  // Slightly wider than the 292 px the dialog gives itself.
  auto* frame = new OrderDialogFrame(host, 300);
  auto* layout = new QVBoxLayout(frame->card());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new _NumericInputDialog(title, initial, phone, frame, texts));
  co_return answerOf(co_await OrderDialogFrame::run(frame));
}

// ---- choice dialog ----------------------------------------------------------------

_PickerDialog::_PickerDialog(const QString& title, const std::vector<std::string>& choices, const QString& current,
                             OrderDialogFrame* frame, const l10n::AppLocalizations& texts)
    : QWidget(frame ? frame->card() : nullptr), frame_(frame) {
  setObjectName(QStringLiteral("pickerDialog"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 12);
  auto* t = new QLabel(title, this);
  t->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 14pt;"));
  col->addWidget(t);
  auto* area = new QWidget(this);
  // A fixed size keeps the dialog the same whether the list is long, short or empty.
  area->setFixedSize(280, 300);
  auto* inner = new QVBoxLayout(area);
  inner->setContentsMargins(0, 0, 0, 0);
  // With nothing to choose from, a note takes the list's place; Cancel and Clear below still work.
  if (choices.empty()) {
    empty_ = new QLabel(texts.text(QStringLiteral("recall_no_options")), area);
    empty_->setAlignment(Qt::AlignCenter);
    inner->addWidget(empty_);
  } else {
    auto* list = new QListWidget(area);
    list->setObjectName(QStringLiteral("pickerList"));
    for (const auto& c : choices) {
      const QString choice = q(c);
      // Unmarked rows get leading spaces in place of the tick, so that the names roughly line up.
      auto* item = new QListWidgetItem((choice == current ? QStringLiteral("✓ ") : QStringLiteral("    ")) + choice);
      // The row's text carries the tick or the spaces in front, so the bare choice is stored
      // beside it, and that is what a click returns.
      item->setData(Qt::UserRole, choice);
      if (choice == current) {
        item->setBackground(QColor(0xE3F2FD));
        item->setForeground(QColor(0x1565C0));
      }
      list->addItem(item);
    }
    // One click on a row both picks it and closes the dialog; there is no OK button.
    connect(list, &QListWidget::itemClicked, this,
            [this](QListWidgetItem* item) { choose(item->data(Qt::UserRole).toString()); });
    inner->addWidget(list);
  }
  col->addWidget(area);
  auto* row = new QHBoxLayout;
  row->addStretch();
  auto* cancelB = new QPushButton(texts.text(QStringLiteral("dialog_cancel")), this);
  ui::setRole(cancelB, "text");
  connect(cancelB, &QPushButton::clicked, this, &_PickerDialog::cancel);
  auto* clearB = new QPushButton(texts.text(QStringLiteral("clear")), this);
  ui::setRole(clearB, "text");
  connect(clearB, &QPushButton::clicked, this, &_PickerDialog::clearAndClose);
  row->addWidget(cancelB);
  row->addWidget(clearB);
  col->addLayout(row);
}

void _PickerDialog::choose(const QString& choice) {
  if (frame_) frame_->finish(choice);
}
void _PickerDialog::clearAndClose() {
  // An empty text, not a missing one, so the field is emptied and the search told.
  if (frame_) frame_->finish(QString());
}
void _PickerDialog::cancel() {
  if (frame_) frame_->finish();
}

// Works like the keypad's show(): nullopt for cancel, an empty text for Clear, else the chosen
// entry.
QCoro::Task<std::optional<QString>> _PickerDialog::show(QWidget* host, QString title, std::vector<std::string> choices,
                                                        QString current, l10n::AppLocalizations texts) {
  auto* frame = new OrderDialogFrame(host, 320);
  auto* layout = new QVBoxLayout(frame->card());
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(new _PickerDialog(title, choices, current, frame, texts));
  co_return answerOf(co_await OrderDialogFrame::run(frame));
}

// ---- search fields ----------------------------------------------------------------

_NumericSearchField::_NumericSearchField(QString text, QString label, bool phone,
                                         std::function<void(const QString&)> onSearch, QWidget* parent,
                                         const l10n::AppLocalizations& texts)
    : QWidget(parent),
      text_(std::move(text)),
      label_(std::move(label)),
      phone_(phone),
      onSearch_(std::move(onSearch)),
      texts_(texts) {
  // With no value yet, the field's label stands in as a grey placeholder.
  const QString shown = shownText();
  fieldBox(this, shown.isEmpty() ? label_ : shown, shown.isEmpty(), QStringLiteral("⌨"), &shown_);
}

// text_ stays unformatted for the search; only what is shown gets the phone format.
QString _NumericSearchField::shownText() const { return phone_ ? _formatPhoneDisplay(text_) : text_; }

// An event handler cannot wait for the dialog, so the coroutine is started detached and the
// handler returns.
void _NumericSearchField::mouseReleaseEvent(QMouseEvent*) { runDetached(_showNumericDialog()); }

// While the dialog is open the panel may be rebuilt and this field deleted. After the co_await the
// code therefore uses only its locals, and reaches members through self once that is known to be
// alive.
QCoro::Task<> _NumericSearchField::_showNumericDialog() {
  QPointer<_NumericSearchField> self(this);
  // Copied before the wait, so that the search can still be called when the field is gone.
  auto onSearch = onSearch_;
  const bool phone = phone_;
  const auto result = co_await _NumericInputDialog::show(this, label_, text_, phone, texts_);
  // Cancel leaves the value as it was and starts no search.
  if (!result) co_return;
  // The field may have been redrawn meanwhile; the search takes the result all the same.
  const QString value = phone ? q(recall::digitsOnly(result->toStdString())) : *result;
  // Stored before the callback runs, because the callback may redraw the panel and delete this
  // field.
  if (self) self->text_ = value;
  if (onSearch) onSearch(value);
}

// Applies a result the way the dialog's end does, but at once and without a dialog: nullopt
// changes nothing, an empty text clears, and a phone number is reduced to its digits.
void _NumericSearchField::accept(std::optional<QString> result) {
  if (!result) return;
  text_ = phone_ ? q(recall::digitsOnly(result->toStdString())) : *result;
  if (onSearch_) onSearch_(text_);
}

_PickerSearchField::_PickerSearchField(QString text, QString label, std::vector<std::string> choices,
                                       std::function<void(const QString&)> onSelect, QWidget* parent,
                                       const l10n::AppLocalizations& texts)
    : QWidget(parent),
      text_(std::move(text)),
      label_(std::move(label)),
      choices_(std::move(choices)),
      onSelect_(std::move(onSelect)),
      texts_(texts) {
  QLabel* shown = nullptr;
  // The label is not kept, since only fieldBox needs it.
  fieldBox(this, text_.isEmpty() ? label_ : text_, text_.isEmpty(), QStringLiteral("▾"), &shown);
}

void _PickerSearchField::mouseReleaseEvent(QMouseEvent*) { runDetached(_showPickerDialog()); }

// Follows the same rule as the keypad field: callback copied first, and members touched after the
// wait only through self. The choice goes to the callback unchanged, with no reduction to digits.
QCoro::Task<> _PickerSearchField::_showPickerDialog() {
  QPointer<_PickerSearchField> self(this);
  auto onSelect = onSelect_;
  const auto result = co_await _PickerDialog::show(this, label_, choices_, text_, texts_);
  if (!result) co_return;
  if (self) self->text_ = *result;
  if (onSelect) onSelect(*result);
}

// The counterpart of the numeric field's accept(); the text is taken as it comes, and an empty one
// clears the field.
void _PickerSearchField::accept(std::optional<QString> result) {
  if (!result) return;
  text_ = *result;
  if (onSelect_) onSelect_(text_);
}

// ---- the panel --------------------------------------------------------------------

QWidget* _FilterPanel::buildContent(const FilterPanelInputs& in, const l10n::AppLocalizations& l10n, QWidget* parent) {
  // in is only borrowed for this call, so each handler below copies the callback it needs. The
  // connections use content as their context and end when it is deleted.
  auto* content = new QWidget(parent);
  content->setObjectName(QStringLiteral("filterPanelContent"));
  auto* col = new QVBoxLayout(content);
  col->setContentsMargins(12, 12, 12, 12);
  col->setSpacing(10);
  const ui::Palette& pal = ui::paletteOf(parent);

  // Date card.
  auto* card = new QWidget(content);
  card->setObjectName(QStringLiteral("dateCard"));
  // Needed for the card's background and border to be painted, as it is a plain QWidget.
  card->setAttribute(Qt::WA_StyledBackground);
  card->setStyleSheet(QStringLiteral("#dateCard { background: %1; border: 1px solid %2; border-radius: 4px; }")
                          .arg(ui::css(pal.surfaceContainerHighest), ui::css(pal.outline)));
  auto* dateRow = new QHBoxLayout(card);
  dateRow->setContentsMargins(4, 4, 4, 4);
  auto* prev = new QPushButton(QStringLiteral("‹"), card);
  prev->setObjectName(QStringLiteral("prevDay"));
  prev->setFixedSize(36, 36);
  const QLocale locale(l10n.languageCode());
  // English keeps its own pattern; another language writes the date its usual way.
  const QString dateText = l10n.languageCode() == QLatin1String("en")
                               ? locale.toString(in.selectedDate, QStringLiteral("ddd MMM d, yyyy"))
                               : locale.toString(in.selectedDate, QLocale::LongFormat);
  auto* date = new QPushButton(dateText, card);
  date->setObjectName(QStringLiteral("dateText"));
  date->setFlat(true);
  date->setStyleSheet(QStringLiteral("font-weight: bold; border: none;"));
  auto* next = new QPushButton(QStringLiteral("›"), card);
  next->setObjectName(QStringLiteral("nextDay"));
  next->setFixedSize(36, 36);
  // The arrows and the date button only report the click; the shown date is fixed when the panel
  // is built. A callback that was not set makes its button do nothing.
  QObject::connect(prev, &QPushButton::clicked, content, [f = in.prevDay] {
    if (f) f();
  });
  QObject::connect(date, &QPushButton::clicked, content, [f = in.pickDate] {
    if (f) f();
  });
  QObject::connect(next, &QPushButton::clicked, content, [f = in.nextDay] {
    if (f) f();
  });
  dateRow->addWidget(prev);
  dateRow->addWidget(date, 1);
  dateRow->addWidget(next);
  col->addWidget(card);

  col->addWidget(heading(l10n.text(QStringLiteral("recall_by_source")), content));
  std::vector<GridItem> sources;
  for (const OrderKind& s : orderSources()) {
    // The key "pos" looks for the entry source_pos. A source without a catalogue entry falls back
    // to sourceLabel, so it still has a name.
    const QString entry = QStringLiteral("source_") + QString::fromStdString(s.key);
    sources.push_back(
        {s.key, l10n.contains(entry) ? l10n.text(entry) : q(sourceLabel(s.key)), QColor::fromRgba(s.color)});
  }
  col->addWidget(_buildFilterGrid(sources, in.toggleSource, in.selectedSource, content));

  col->addWidget(heading(tileLabel(l10n, QStringLiteral("order_kind")), content));
  std::vector<GridItem> kinds;
  for (const char* key : {"dinein", "pickup", "togo", "delivery"}) {
    const auto kind = getOrderKind(key);
    kinds.push_back({key, kind ? tileLabel(l10n, QString::fromStdString(kind->key)) : QString::fromLatin1(key),
                     QColor::fromRgba(kind->color)});
  }
  col->addWidget(_buildFilterGrid(kinds, in.toggleKind, in.selectedKind, content));

  col->addWidget(heading(l10n.text(QStringLiteral("recall_by_payment")), content));
  auto* pays = new QWidget(content);
  auto* payGrid = new QGridLayout(pays);
  payGrid->setContentsMargins(0, 0, 0, 0);
  payGrid->setSpacing(8);
  int n = 0;
  // Each method with its catalogue entry.
  for (const auto& [label, entry] : {std::pair{"Cash", "cash"},
                                     {"Credit Card", "credit"},
                                     {"Gift Card", "giftcard"},
                                     {"On House", "on_house"},
                                     {"Online Pay", "online_pay"}}) {
    // The English label is the value that is compared with selectedPayment and sent to the
    // callback; the translated text is only shown. Translating the label would break both.
    const std::string l = label;
    auto* b = new _FilterButton(
        l10n.text(QString::fromLatin1(entry)), QColor(0x616161), in.selectedPayment == l,
        [f = in.togglePayment, l] {
          if (f) f(l);
        },
        pays);
    b->setObjectName(QStringLiteral("pay_") + QString::fromLatin1(label));
    // Three buttons of 98 px and two gaps of 8 px make a row of 310 px, close to the 308 px of the
    // status rows below.
    b->setFixedWidth(98);
    payGrid->addWidget(b, n / 3, n % 3);
    ++n;
  }
  col->addWidget(pays);

  auto* search = new QPushButton(l10n.text(QStringLiteral("recall_search")), content);
  search->setObjectName(QStringLiteral("searchButton"));
  search->setMinimumHeight(44);
  search->setStyleSheet(
      QStringLiteral("QPushButton { background: #0d47a1; color: white; font-weight: bold;"
                     " border: none; border-radius: 8px; }"));
  // Passes no values: the callback has to know the current filters itself.
  QObject::connect(search, &QPushButton::clicked, content, [f = in.search] {
    if (f) f();
  });
  col->addWidget(search);

  // Binds a field's name to the shared callback, so each search field only has to report its text.
  // byField("order") called with "125" runs searchByField("order", "125"); a cleared field sends
  // an empty text.
  auto byField = [f = in.searchByField](const std::string& field) {
    return [f, field](const QString& value) {
      if (f) f(field, value.toStdString());
    };
  };
  // The false turns the phone mode off, so the number is shown as typed and has no length limit.
  col->addWidget(new _NumericSearchField(q(in.orderNumber), l10n.text(QStringLiteral("recall_order_number")), false,
                                         byField("order"), content, l10n));
  col->addWidget(new _PickerSearchField(q(in.server), l10n.text(QStringLiteral("recall_server_field")),
                                        in.serverChoices, byField("server"), content, l10n));
  col->addWidget(new _NumericSearchField(q(in.card), l10n.text(QStringLiteral("giftcard_card_number")), false,
                                         byField("card"), content, l10n));
  // The only field in phone mode: formatted for display, at most 10 digits typed, and searched by
  // digits alone.
  col->addWidget(new _NumericSearchField(q(in.phone), l10n.text(QStringLiteral("customer_phone_label")), true,
                                         byField("phone"), content, l10n));
  col->addWidget(new _PickerSearchField(q(in.table), l10n.text(QStringLiteral("recall_table_field")), in.tableChoices,
                                        byField("table"), content, l10n));

  auto* statuses = new QWidget(content);
  auto* statusGrid = new QGridLayout(statuses);
  statusGrid->setContentsMargins(0, 0, 0, 0);
  statusGrid->setSpacing(8);
  // The counter is reused from the payment grid, where it ended at 5. Without the reset the first
  // status would land in row 2, column 1 instead of the top left.
  n = 0;
  for (const auto& [label, entry] : {std::pair{"Order Voided", "search_voided"},
                                     {"Refunded", "search_refunded"},
                                     {"Discounted", "search_disc"},
                                     {"UnPaid", "search_unpaid"},
                                     {"Pay Voided", "search_pay_voided"},
                                     {"Splitted", "search_splitted"},
                                     {"Offline", "search_offline"},
                                     {"Scheduled", "search_scheduled"},
                                     {"UnKitchened", "unkitchened"}}) {
    const std::string l = label;
    // More than one status can be lit, as the selection is a set, unlike the single payment above.
    const bool on = in.selectedStatuses.count(l) > 0;
    auto* b = new _FilterButton(
        l10n.text(QString::fromLatin1(entry)), QColor(0x424242), on,
        [f = in.searchByStatus, l, on] {
          // A lit button sends an empty text and an unlit one its English label. on is fixed when
          // the button is made, so the panel has to be rebuilt after a change for the next click
          // to send the right one.
          if (f) f(on ? std::string() : l);
        },
        statuses);
    b->setObjectName(QStringLiteral("status_") + QString::fromLatin1(label));
    // Two buttons of 150 px and a gap of 8 px make 308 px.
    b->setFixedWidth(150);
    statusGrid->addWidget(b, n / 2, n % 2);
    ++n;
  }
  col->addWidget(statuses);
  // Takes up spare height, so the sections stay together at the top of a tall panel.
  col->addStretch();
  return content;
}

_FilterPanel::_FilterPanel(const FilterPanelInputs& inputs, const l10n::AppLocalizations& l10n, QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("filterPanel"));
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  row->setSpacing(0);
  // A thin line down the left side sets the panel off from what is beside it.
  auto* edge = new QFrame(this);
  edge->setFixedWidth(1);
  edge->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(ui::paletteOf(parent).outline)));
  row->addWidget(edge);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // Lets the content follow the width of the scroll area; without it the content would keep its
  // own size.
  scroll->setWidgetResizable(true);
  // With no horizontal bar, anything wider than the panel cannot be scrolled into view, so the
  // fixed button widths above have to fit the panel's width.
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // The scroll area takes ownership of the content. The inputs are not kept, so showing new values
  // means building the content again.
  scroll->setWidget(buildContent(inputs, l10n, scroll));
  row->addWidget(scroll, 1);
}

}  // namespace kestrio
