/*
 * Shows the rows of a model-list entry as a chain of Qt widgets: a summary line opens a page over
 * the list, and that page opens a dialog over one row. Edits in the dialog are written straight
 * into the row's entries, a confirmed new row is added to the page's model, and the page hands its
 * whole list to a callback once when it is left. Page and dialog bodies are rebuilt from their
 * data after each change instead of being patched, so handlers running inside a widget that the
 * rebuild deletes mostly queue it for the event loop. The read-only form uses the same widgets
 * with fewer controls.
 */
#include "app/poslink2/console/editors/model_list_editors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/editors/console_widgets.h"
#include "app/poslink2/console/editors/field_editors.h"
#include "app/poslink2/console/editors/string_list_editors.h"
#include "app/poslink2/console/editors/swipe_card.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/scroll_height.h"

namespace kestrio::poslink {
namespace {

const QString kModelListEditorsNameStyle = QStringLiteral("color:black;font-size:14px;font-weight:500;");

QString text(const FieldValue& v) {
  const auto* s = v.get<std::string>();
  return s ? QString::fromStdString(*s) : QString();
}

// Keeps "not set" apart from false, so each caller picks its own default: most read a missing flag
// as true with value_or, while foldGroup treats it as open and closes it.
std::optional<bool> flag(const FieldValue& v) {
  const auto* b = v.get<bool>();
  return b ? std::optional<bool>(*b) : std::nullopt;
}

std::int64_t levelOr(const Entry& e, std::int64_t fallback) {
  const auto* n = e["level"].get<std::int64_t>();
  return n ? *n : fallback;
}

// Anything that is not a list, a missing value included, reads as an empty list, so callers can
// loop over the result without a check.
FieldList listOf(const FieldValue& v) {
  const auto* l = v.get<FieldList>();
  return l ? *l : FieldList{};
}

// The pointers are borrowed from the row and stay valid only while something still holds its
// entries. Items that are not entries, or hold a null one, are skipped, so positions here may
// differ from positions in the row.
std::vector<Entry*> entriesOf(const FieldList& row) {
  std::vector<Entry*> out;
  for (const FieldValue& item : row)
    if (const auto* e = item.get<EntryPtr>(); e && *e) out.push_back(e->get());
  return out;
}

// A tappable row of `height` with the name, an optional centre and a forward arrow.
class ArrowRow : public QWidget {
 public:
  ArrowRow(const QString& name, const QString& centre, int height, std::function<void()> tapped, QWidget* parent)
      : QWidget(parent), tapped_(std::move(tapped)) {
    setFixedHeight(height);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(15, 0, 15, 0);
    auto* label = new QLabel(name, this);
    label->setObjectName(QStringLiteral("arrowRowName"));
    label->setStyleSheet(kModelListEditorsNameStyle);
    line->addWidget(label);
    line->addStretch(1);
    centre_ = new QLabel(centre, this);
    centre_->setAlignment(Qt::AlignCenter);
    centre_->setFixedWidth(200);
    line->addWidget(centre_);
    line->addWidget(new QLabel(QStringLiteral("›"), this));
  }
  QLabel* centre_;

 protected:
  // The tap counts on release and only inside the row, so a press that is dragged off the row
  // before release does nothing. An empty callback is allowed.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tapped_) tapped_();
  }

 private:
  std::function<void()> tapped_;
};

// Makes a button whose text is transparent: it takes taps without being seen, and the label
// doubles as the object name it can be found by. The parent is also the connection's context, so
// the callback cannot run after the parent is gone.
QPushButton* hiddenLabel(const QString& label, int size, QWidget* parent, std::function<void()> tapped) {
  auto* b = new QPushButton(label, parent);
  b->setObjectName(label);
  b->setFlat(true);
  b->setStyleSheet(QStringLiteral("QPushButton{color:transparent;background:transparent;border:none;font-size:%1px;}")
                       .arg(size));
  QObject::connect(b, &QPushButton::clicked, parent, std::move(tapped));
  return b;
}

// Deletes at once rather than with deleteLater, so a findChildren right after a rebuild meets no
// stale rows. The price is that it must not run while one of these widgets is still using itself
// in a handler. A stretch has no widget, and deleting null is harmless.
void clearLayout(QVBoxLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    delete item->widget();
    delete item;
  }
}

// Every second tap scrolls down by the scroll height over a second.
void hiddenScroll(int& counter, QScrollArea* scroll, QPropertyAnimation* animation, const QWidget* screen) {
  // The counter moves between 0 and 1: the first tap sets it to 1 and returns, the second resets
  // it to 0 and scrolls, so taps 2, 4 and 6 move the list.
  if (counter < 1) {
    ++counter;
    return;
  }
  counter = 0;
  QScrollBar* bar = scroll->verticalScrollBar();
  // A scroll still under way is stopped first, so the new one starts from where the bar stands
  // now. An end value past the bottom needs no check, as the scroll bar limits its value to its
  // range.
  animation->stop();
  animation->setStartValue(bar->value());
  animation->setEndValue(bar->value() + static_cast<int>(ScrollHeight::getScrollHeight(screen->window()->height())));
  animation->start();
}

QPropertyAnimation* scrollAnimation(QScrollArea* scroll, QObject* owner) {
  auto* animation = new QPropertyAnimation(scroll->verticalScrollBar(), "value", owner);
  animation->setDuration(1000);
  animation->setEasingCurve(QEasingCurve::InOutQuad);
  return animation;
}

// Returns the scroll area and hands the layout for its content back through `items`. The layout is
// set on the body before setWidget, because QScrollArea needs it there for the body to show
// properly. The scroll area then owns the body.
QScrollArea* scrollingList(QWidget* parent, QVBoxLayout*& items) {
  auto* scroll = new QScrollArea(parent);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  items = new QVBoxLayout(body);
  items->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(body);
  return scroll;
}

}  // namespace

// Each cell becomes a new Entry, so setting a value in the new row does not change the template's
// entry.
FieldList newModelListRow(const FieldList& rowTemplate) {
  FieldList row;
  for (const Entry* cell : entriesOf(rowTemplate)) {
    auto entry = std::make_shared<Entry>();
    // Only these six keys are carried over. The fold state in kShow and kGroupArrowOpen is left
    // out, so a new row starts with its texts visible and its groups open, whatever the template
    // holds.
    for (const char* key : {"type", "kID", "name", "kValue", "level", "data"}) entry->set(key, (*cell)[key]);
    row.emplace_back(EntryPtr(std::move(entry)));
  }
  return row;
}

// Without rows the item starts from an empty list and reads "item count: 0". The rows are held
// here and replaced when the opened page is left.
ModelListItem::ModelListItem(FieldList rowTemplate, std::int64_t level, const QString& name, bool kEnable,
                             std::optional<FieldList> rows, std::function<void(const FieldList&)> onChanged,
                             QWidget* parent)
    : QWidget(parent), template_(std::move(rowTemplate)), name_(name), editable_(kEnable),
      rows_(rows.value_or(FieldList{})), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("modelListItem"));
  setFixedHeight(60);
  auto* line = new QHBoxLayout(this);
  // Each level indents by 15 pixels, so level 2 starts at 30 and level 0 at the edge.
  line->setContentsMargins(static_cast<int>(level) * 15, 0, 15, 0);
  auto* label = new QLabel(name_, this);
  label->setStyleSheet(kModelListEditorsNameStyle);
  line->addWidget(label);
  line->addStretch(1);
  count_ = new QLabel(countText(), this);
  count_->setObjectName(QStringLiteral("modelListCount"));
  count_->setAlignment(Qt::AlignCenter);
  count_->setFixedWidth(200);
  line->addWidget(count_);
  line->addWidget(new QLabel(QStringLiteral("›"), this));
}

QString ModelListItem::countText() const { return QStringLiteral("item count: ") + QString::number(rows_.size()); }

// The page is a child of this item, so the item captured by the callback outlives the page. The
// callback stores the rows before it refreshes the count, which is read from them, and then passes
// them on to the owner if there is one.
ModelListPages* ModelListItem::open() {
  return ModelListPageView::show(this, name_, template_, rows_, editable_, [this](const FieldList& rows) {
    rows_ = rows;
    count_->setText(countText());
    if (onChanged_) onChanged_(rows);
  });
}

void ModelListItem::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  QWidget::mouseReleaseEvent(event);
}

// Returns without waiting for the user, as open() does not block. The result arrives through
// onChanged, and the returned page deletes itself once closed, so the pointer must not be kept
// beyond that.
ModelListPages* ModelListPageView::show(QWidget* parent, const QString& title, FieldList rowTemplate, FieldList rows,
                                        bool editable, std::function<void(const FieldList&)> onChanged) {
  auto* model = new ModelListViewModel(std::move(rows));
  auto* page = new ModelListPages(model, editable, title, std::move(rowTemplate), std::move(onChanged), parent);
  // The model has to exist before the page, whose constructor already draws from it, so it gets
  // its parent only now. From here on it is deleted together with the page.
  model->setParent(page);
  page->open();
  return page;
}

// An editable page gets an add button and the left scroll button, a read-only one just the right
// scroll button. The two scroll buttons count their taps separately.
ModelListPages::ModelListPages(ModelListViewModel* model, bool editable, const QString& title, FieldList rowTemplate,
                               std::function<void(const FieldList&)> onChanged, QWidget* parent)
    : QDialog(parent), model_(model), editable_(editable), title_(title), template_(std::move(rowTemplate)),
      onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("modelListPage"));
  setAttribute(Qt::WA_DeleteOnClose);
  if (parent) resize(parent->window()->size());
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  std::vector<QWidget*> right;
  if (editable_) {
    right = {new StackButton(QStringLiteral("scroll-l-u"), [this] { _clickScrollL(); }),
             new StackButton(QStringLiteral("admadd"), [this] { addAction(); }, QStringLiteral("+"), Qt::white)};
  } else {
    right = {new StackButton(QStringLiteral("scroll-r-u"), [this] { _clickScrollR(); })};
  }
  col->addWidget(listPageBar(
      title_, this, new StackButton(QStringLiteral("admback"), [this] { back(); }, QStringLiteral("←"), Qt::white),
      right));
  scroll_ = scrollingList(this, rows_);
  col->addWidget(scroll_, 1);
  scrollAnimation_ = scrollAnimation(scroll_, this);
  // Has to come last: it fills rows_, which scrollingList has just set.
  redraw();
}

// Finds the titles by object name, which is why both forms of a row in redraw must name their
// title label "modelRowTitle".
QStringList ModelListPages::rowTitles() const {
  QStringList titles;
  for (const QLabel* l : findChildren<QLabel*>(QStringLiteral("modelRowTitle"))) titles << l->text();
  return titles;
}

void ModelListPages::setCollapsed(int position, bool collapsed) {
  // Removing first keeps a position in the list at most once, so unfolding clears it fully and
  // folding twice changes nothing.
  collapsed_.removeAll(position);
  if (collapsed) collapsed_.push_back(position);
  redraw();
}

// Rebuilds all rows from the model. The callbacks capture the position n, which is right only
// until the list changes, so every change to the list must be followed by a redraw.
void ModelListPages::redraw() {
  clearLayout(rows_);
  QWidget* body = rows_->parentWidget();
  const auto& shown = model_->showList();
  for (int n = 0; n < static_cast<int>(shown.size()); ++n) {
    const QString rowTitle = _itemTitle(title_, n);
    if (!editable_) {
      auto* row = new ArrowRow(rowTitle, QString(), 80, [this, n] { openRow(n); }, body);
      // ArrowRow names its label for general use; renaming it lets rowTitles find read-only rows
      // as well.
      row->findChild<QLabel*>(QStringLiteral("arrowRowName"))->setObjectName(QStringLiteral("modelRowTitle"));
      rows_->addWidget(row);
      continue;
    }
    auto* tile = new QWidget;
    tile->setObjectName(QStringLiteral("modelRow"));
    // Opaque, so the "Delete" band shows only when the row is swiped aside.
    tile->setAttribute(Qt::WA_StyledBackground);
    // The selector names the tile itself, so the white background is not forced on the widgets
    // inside it.
    tile->setStyleSheet(QStringLiteral("#modelRow{background:white;}"));
    auto* tileCol = new QVBoxLayout(tile);
    tileCol->setContentsMargins(15, 15, 15, 15);
    const bool expanded = !collapsed_.contains(n);
    auto* header = new QPushButton(tile);
    header->setFlat(true);
    header->setObjectName(QStringLiteral("modelRowHeader"));
    auto* headerLine = new QHBoxLayout(header);
    auto* title = new QLabel(rowTitle, header);
    title->setObjectName(QStringLiteral("modelRowTitle"));
    title->setStyleSheet(QStringLiteral("font-weight:bold;"));
    headerLine->addWidget(title);
    headerLine->addStretch(1);
    headerLine->addWidget(new QLabel(expanded ? QStringLiteral("▲") : QStringLiteral("▼"), header));
    header->setMinimumHeight(40);
    // Passing the present expanded state as the new collapsed state makes the header a toggle: an
    // expanded row (true) becomes collapsed, a collapsed one (false) expands.
    connect(header, &QPushButton::clicked, this, [this, n, expanded] { setCollapsed(n, expanded); });
    tileCol->addWidget(header);
    if (expanded) {
      for (const EntryPtr& entry : shown[static_cast<size_t>(n)]) {
        const DataItemType* type = entry->type();
        const QString name = QString::fromStdString(entry->name());
        if (type && *type == DataItemType::Group) {
          const std::string id = entry->kID();
          tileCol->addWidget(new GroupItem({QString::fromStdString(id), flag((*entry)["kGroupArrowOpen"]).value_or(true),
                                            name, levelOr(*entry, 1), 2, std::nullopt},
                                           [this, n, id] {
                                             model_->refreshGroupTypeStatus(static_cast<size_t>(n), id);
                                             // The group being tapped is one of the widgets that
                                             // redraw deletes, so the redraw waits until this
                                             // callback has returned. With the page as context,
                                             // the call is dropped if the page goes away first.
                                             QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
                                           }));
        } else if (type && (*type == DataItemType::CellInput || *type == DataItemType::Menu)) {
          auto* label = new QLabel(name, tile);
          label->setStyleSheet(QStringLiteral("font-weight:bold;font-size:14px;padding:0 15px;"));
          tileCol->addWidget(label);
          // A menu shows the display text of its chosen value, a cell its plain string. Both are
          // display fields here, so values are not edited on the page itself.
          const QString value = *type == DataItemType::Menu ? _getShowMenuString(menuTextForm((*entry)["kValue"]))
                                                             : text((*entry)["kValue"]);
          auto* field = new DisplayTextField(value, tile);
          field->setObjectName(QStringLiteral("modelRowValue"));
          field->setFixedHeight(36);
          tileCol->addWidget(field);
        } else {
          // Everything else, an entry without a type included, becomes a nested summary with
          // kValue as the row template and data as the rows. It is created not editable and
          // without a callback, so its page opens read-only and nothing is written back.
          tileCol->addWidget(new ModelListItem(listOf((*entry)["kValue"]), levelOr(*entry, 1), name, false,
                                               listOf((*entry)["data"]), {}, tile));
        }
      }
    }
    rows_->addWidget(new SwipeCard(tile, [this, n] { dismiss(n); }, body));
  }
  rows_->addStretch(1);
}

void ModelListPages::dismiss(int position) {
  // The range is checked on the signed value before the cast to size_t, where a negative position
  // would turn into a huge one. A read-only list ignores the call.
  if (!editable_ || position < 0 || position >= static_cast<int>(model_->elements().size())) return;
  model_->removeElements(static_cast<size_t>(position));
  // The folded positions are kept as they are: they name places, not rows.
  ToastUtil::showToast(_itemTitle(title_, position) + QStringLiteral(" dismissed"));
  // Called from the swipe card that the redraw deletes, so the rebuild is left to the event loop.
  // Until then the removed row is still on the page.
  QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

// The dialog works on a fresh row that the model does not know yet, so a cancel needs no undo: the
// row is simply dropped.
ModelListItemAddDialog* ModelListPages::addAction() {
  auto* dialog = new ModelListItemAddDialog(newModelListRow(template_), true, QString(), this);
  connect(dialog, &QDialog::finished, this, [this, dialog](int result) {
    if (result != 1) return;
    // The dialog can still be read here, since closing it only schedules its deletion. Typed text
    // is already in the row's entries, so there is nothing left to collect from the fields.
    model_->addElements(FieldValue(dialog->row()));
    redraw();
  });
  dialog->open();
  return dialog;
}

// Gives null for a position outside the list. No result is connected, so confirming the dialog
// just closes it.
ModelListItemAddDialog* ModelListPages::openRow(int position) {
  if (position < 0 || position >= static_cast<int>(model_->elements().size())) return nullptr;
  auto* dialog = new ModelListItemAddDialog(listOf(model_->elements()[static_cast<size_t>(position)]), false,
                                            _itemTitle(title_, position), this);
  dialog->open();
  return dialog;
}

void ModelListPages::_clickScrollL() { hiddenScroll(tapsL_, scroll_, scrollAnimation_, this); }
void ModelListPages::_clickScrollR() { hiddenScroll(tapsR_, scroll_, scrollAnimation_, this); }

void ModelListPages::back() {
  // Shared with reject() so that the rows are handed back once, however the page is left. The mark
  // is set before the callback, which keeps a second call made during it from reporting again.
  if (left_) return;
  left_ = true;
  if (onChanged_) onChanged_(model_->elements());
  accept();
}

void ModelListPages::reject() {
  // A platform back hands the rows back as "admback" does.
  if (!left_) {
    left_ = true;
    if (onChanged_) onChanged_(model_->elements());
  }
  QDialog::reject();
}

ModelListItemAddTextView::ModelListItemAddTextView(const QString& name, const QString& value, bool shown, bool editable,
                                                   std::int64_t level, std::function<void(const QString&)> onChanged,
                                                   QWidget* parent)
    : QWidget(parent) {
  setObjectName(QStringLiteral("modelListText"));
  // A hidden entry takes no height and gets no field, so field() is null for it. The view itself
  // still exists and can be found by its name.
  if (!shown) {
    setFixedHeight(0);
    hide();
    return;
  }
  auto* line = new QHBoxLayout(this);
  auto* label = new QLabel(editable ? name : name + u':', this);
  label->setStyleSheet(kModelListEditorsNameStyle);
  field_ = new QLineEdit(this);
  field_->setObjectName(QStringLiteral("modelListTextField"));
  field_->setText(value);
  field_->setCursorPosition(static_cast<int>(value.size()));
  line->addWidget(label);
  line->addWidget(field_, 1);
  if (editable) {
    line->setContentsMargins(15, 0, 0, 10);
    // textEdited fires for the user's typing but not for setText, so filling the field never
    // reports a change.
    connect(field_, &QLineEdit::textEdited, this, [onChanged = std::move(onChanged)](const QString& t) {
      if (onChanged) onChanged(t);
    });
  } else {
    setFixedHeight(50);
    // Only the read-only form indents by level; the editable one keeps a fixed left margin of 15.
    line->setContentsMargins(static_cast<int>(level) * 15, 0, 15, 0);
    field_->setReadOnly(true);
    field_->setStyleSheet(QStringLiteral("QLineEdit{color:#2196F3;font-size:14px;border:none;"
                                         "border-bottom:0.5px solid rgba(0,0,0,31);}"));
  }
}

ModelListItemAddDialog::ModelListItemAddDialog(FieldList row, bool editable, const QString& title, QWidget* parent)
    // A popup closes, as a cancel, when tapped outside.
    : QDialog(parent, Qt::Popup) {
  setObjectName(QStringLiteral("modelListItemAddDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral("QDialog#modelListItemAddDialog{background:white;}"));
  if (parent) {
    const QWidget* window = parent->window();
    // The height never drops below 200: a window 800 high gives 600, one 350 high gives 200
    // instead of 150.
    setFixedSize(window->width(), std::max(200, window->height() - 200));
  }
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  subView_ = new ModelListItemAddDialogSubView(std::move(row), editable, title, [this](int result) { done(result); },
                                               this);
  col->addWidget(subView_);
  // Comes after the size is fixed, so that the dialog is centred with its final size.
  centreOnWindow(this, parent);
}

// The confirm button is there in both forms, cancel and "kbdown" only when editing. `close`
// receives 0 or 1, the values of QDialog's Rejected and Accepted.
ModelListItemAddDialogSubView::ModelListItemAddDialogSubView(FieldList row, bool editable, const QString& title,
                                                             std::function<void(int)> close, QWidget* parent)
    : QWidget(parent), row_(std::move(row)), editable_(editable) {
  setObjectName(QStringLiteral("modelListItemAddDialogSubView"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  auto* top = new QHBoxLayout;
  if (editable_) top->addWidget(new StackButton(QStringLiteral("admcancel"), [close] { close(0); }, QStringLiteral("✕")));
  top->addStretch(1);
  titleLabel_ = new QLabel(editable_ ? QStringLiteral("Add") : title, this);
  titleLabel_->setObjectName(QStringLiteral("modelListDialogTitle"));
  titleLabel_->setStyleSheet(kModelListEditorsNameStyle);
  top->addWidget(titleLabel_);
  if (editable_) {
    top->addWidget(hiddenLabel(QStringLiteral("kbdown"), 9, this, [this] {
      if (QWidget* focused = focusWidget()) focused->clearFocus();
    }));
    top->addSpacing(10);
  }
  top->addWidget(hiddenLabel(QStringLiteral("scroll-l-u"), 9, this, [this] { _clickScrollL(); }));
  top->addSpacing(10);
  top->addWidget(hiddenLabel(QStringLiteral("scrtopl"), 9, this, [this] { _clickScrollTop(); }));
  top->addStretch(1);
  top->addWidget(new StackButton(QStringLiteral("admconfirm"), [close] { close(1); }, QStringLiteral("✓"),
                                 QColor(0x21, 0x96, 0xF3)));
  col->addLayout(top);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  col->addWidget(divider);
  scroll_ = scrollingList(this, items_);
  col->addWidget(scroll_, 1);
  scrollAnimation_ = scrollAnimation(scroll_, this);
  redraw();
}

QString ModelListItemAddDialogSubView::titleText() const { return titleLabel_->text(); }

// Looks up the name in a property, because the views all share one object name. With equal names
// the first match wins; an entry of another kind gives null.
ModelListItemAddTextView* ModelListItemAddDialogSubView::textEntry(const QString& name) const {
  for (ModelListItemAddTextView* view : findChildren<ModelListItemAddTextView*>())
    if (view->property("entryName").toString() == name) return view;
  return nullptr;
}

QStringList ModelListItemAddDialogSubView::notImplementedTexts() const {
  QStringList out;
  for (const QLabel* l : findChildren<QLabel*>(QStringLiteral("notImplemented"))) out << l->text();
  return out;
}

// The callbacks keep plain pointers to the entries. That holds because row_ is set once in the
// constructor and keeps the entries for as long as this view lives. Values are read back from the
// entries, so typed text survives a fold.
void ModelListItemAddDialogSubView::redraw() {
  clearLayout(items_);
  QWidget* body = items_->parentWidget();
  for (Entry* entry : entriesOf(row_)) {
    const DataItemType* type = entry->type();
    const QString name = QString::fromStdString(entry->name());
    if (type && *type == DataItemType::CellInput) {
      auto* view = new ModelListItemAddTextView(name, text((*entry)["kValue"]), flag((*entry)["kShow"]).value_or(true),
                                                editable_, levelOr(*entry, 0),
                                                [entry](const QString& t) { entry->set("kValue", t.toStdString()); }, body);
      view->setProperty("entryName", name);
      items_->addWidget(view);
    } else if (type && *type == DataItemType::Menu) {
      items_->addWidget(new MenuItemView({QString::fromStdString(entry->kID()), (*entry)["kValue"], name,
                                          listOf((*entry)["data"]), levelOr(*entry, 0), editable_ ? 1 : 2},
                                         [entry](const FieldValue& chosen) { entry->set("kValue", chosen); }, body));
    } else if (type && *type == DataItemType::Group) {
      items_->addWidget(new GroupItem({QString::fromStdString(entry->kID()),
                                       flag((*entry)["kGroupArrowOpen"]).value_or(true), name, levelOr(*entry, 0), 2,
                                       std::nullopt},
                                      [this, entry] {
                                        foldGroup(*entry);
                                        // Queued for the same reason as on the page: the redraw
                                        // deletes the tapped group item.
                                        QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
                                      },
                                      {}, body));
    } else if (type && *type == DataItemType::ModelList) {
      items_->addWidget(new ArrowRow(name, QString(), 80,
                                     [this, entry, name] {
                                       // Template and rows are read at the time of the tap, not
                                       // when the line is drawn, so opening the list again shows
                                       // the rows handed back last.
                                       ModelListPageView::show(this, name, listOf((*entry)["kValue"]),
                                                               listOf((*entry)["data"]), editable_,
                                                               [entry](const FieldList& rows) { entry->set("data", rows); });
                                     },
                                     body));
    } else {
      // Other kinds get a visible orange block in place of an editor, with one text for an
      // unsupported type and another for an entry that has no type.
      auto* block = new QLabel(type ? QStringLiteral("Type ") + QString::fromStdString(textForm(*type)) +
                                          QStringLiteral(" is not implemented")
                                    : QStringLiteral("Name ") + name + QStringLiteral(" has no type"),
                               body);
      block->setObjectName(QStringLiteral("notImplemented"));
      block->setAlignment(Qt::AlignCenter);
      block->setFixedHeight(80);
      block->setStyleSheet(QStringLiteral("background:orange;"));
      items_->addWidget(block);
    }
  }
  items_->addStretch(1);
}

void ModelListItemAddDialogSubView::foldGroup(Entry& group) {
  const std::string id = group.kID();
  const std::optional<bool> open = flag(group["kGroupArrowOpen"]);
  // A missing flag is drawn as open, so the first tap has to close: unset gives false, then true,
  // then false again.
  const bool next = open ? !*open : false;
  group.set("kGroupArrowOpen", next);
  for (Entry* e : entriesOf(row_)) {
    // An entry belongs to the group when its kID contains the group's kID, as "fleet_odometer"
    // contains "fleet". The group itself matches too and is skipped.
    if (e == &group || e->kID().find(id) == std::string::npos) continue;
    const auto* level = (*e)["level"].get<std::int64_t>();
    // Only entries deeper than level 1 follow the group. Without a level, or at level 1, an entry
    // keeps its state even when its kID matches.
    if (level && *level > 1) e->set("kShow", next);
  }
}

void ModelListItemAddDialogSubView::_clickScrollL() { hiddenScroll(taps_, scroll_, scrollAnimation_, this); }

// Unlike the scroll button this works on the first tap, and it leaves the tap counter alone.
void ModelListItemAddDialogSubView::_clickScrollTop() {
  scrollAnimation_->stop();
  scrollAnimation_->setStartValue(scroll_->verticalScrollBar()->value());
  scrollAnimation_->setEndValue(0);
  scrollAnimation_->start();
}

}  // namespace kestrio::poslink
