/*
 * Shows a list of strings as one row and edits it on a window-sized page of swipeable cards with a
 * small add dialog. The row holds the stored texts and gives each page it opens a copy, which
 * swipes and confirmed adds change. Only back() passes that copy to the row's callback, which
 * updates the row before telling its owner. The add dialog writes what is typed into a scratch map
 * that the page reads on confirm, so the dialog never touches the list itself.
 */
#include "app/poslink2/console/editors/string_list_editors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScrollArea>
#include <QVBoxLayout>
#include <memory>

#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/editors/console_widgets.h"
#include "app/poslink2/console/editors/swipe_card.h"
#include "app/poslink2/console/toast_util.h"

namespace kestrio::poslink {
namespace {

// Pixels given to each text of a read-only row: three texts make it 3 * 30 = 90 high.
constexpr int kLineHeight = 30;
const QString kBlue = QStringLiteral("#2196F3");

}  // namespace

// Shared by the cards and the dismissal toast, so both name a text by the same one-based number:
// position 1 of "tags" is "tags -  2".
QString _itemTitle(const QString& name, int position) {
  return name + QStringLiteral(" -  ") + QString::number(position + 1);
}

// Mode 1 builds count_ and leaves lines_ null; any other mode does the reverse. Code that uses
// either pointer has to know the mode first.
StringListItem::StringListItem(std::int64_t level, const QString& name, QStringList texts, int editMode,
                               std::function<void(const QStringList&)> onChanged, QWidget* parent)
    : QWidget(parent), name_(name), texts_(std::move(texts)), editMode_(editMode), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("stringListItem"));
  auto* line = new QHBoxLayout(this);
  // Each level indents by 15 pixels, so level 2 starts at 30.
  line->setContentsMargins(static_cast<int>(level) * 15, 0, 15, 0);
  auto* label = new QLabel(editMode_ == 1 ? name_ : name_ + u':', this);
  label->setStyleSheet(QStringLiteral("color:black;font-size:14px;font-weight:500;"));
  line->addWidget(label, 0, editMode_ == 1 ? Qt::AlignVCenter : Qt::AlignTop);
  if (editMode_ == 1) {
    setFixedHeight(60);
    line->addStretch(1);
    // shownText() reads editMode_ and texts_, which the initialiser list has already set.
    count_ = new QLabel(shownText(), this);
    count_->setObjectName(QStringLiteral("stringListCount"));
    count_->setAlignment(Qt::AlignCenter);
    count_->setFixedWidth(200);
    line->addWidget(count_);
    line->addWidget(new QLabel(QStringLiteral("›"), this));
  } else {
    // One line per text; an empty list takes no height.
    setFixedHeight(static_cast<int>(texts_.size()) * kLineHeight);
    lines_ = new QPlainTextEdit(shownText(), this);
    lines_->setObjectName(QStringLiteral("stringListLines"));
    lines_->setReadOnly(true);
    lines_->setFrameShape(QFrame::NoFrame);
    lines_->setStyleSheet(QStringLiteral("QPlainTextEdit{color:%1;font-size:14px;background:transparent;}").arg(kBlue));
    line->addWidget(lines_, 1);
  }
}

QString StringListItem::_appendData(const QStringList& texts) { return texts.join(QStringLiteral(",\n")); }

QString StringListItem::shownText() const {
  if (editMode_ == 1) return QStringLiteral("item count: ") + QString::number(texts_.size());
  return _appendData(texts_);
}

// Returns null outside mode 1. The page is a child of this row, so the row captured by the
// callback outlives it. The returned pointer is good only until the page closes, because the page
// then deletes itself.
StringListPage* StringListItem::open() {
  if (editMode_ != 1) return nullptr;
  auto* page = new StringListPage(name_, texts_,
                                  [this](const QStringList& texts) {
                                    // texts_ must change before the label does, since shownText()
                                    // counts it. count_ is set here because only mode 1 gets this
                                    // far.
                                    texts_ = texts;
                                    count_->setText(shownText());
                                    if (onChanged_) onChanged_(texts);
                                  },
                                  this);
  page->open();
  return page;
}

void StringListItem::mouseReleaseEvent(QMouseEvent* event) {
  // A press dragged off the row and released outside opens nothing.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open();
  QWidget::mouseReleaseEvent(event);
}

StringListPage::StringListPage(const QString& name, QStringList texts,
                               std::function<void(const QStringList&)> onChanged, QWidget* parent)
    : QDialog(parent), name_(name), data_(std::move(texts)), onChanged_(std::move(onChanged)) {
  setObjectName(QStringLiteral("stringListPage"));
  // open() builds a new page each time, so a closed one has to free itself.
  setAttribute(Qt::WA_DeleteOnClose);
  // The parent is normally the row, so the size comes from the top-level window around it.
  if (parent) resize(parent->window()->size());
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  col->addWidget(listPageBar(QStringLiteral("Add ") + name_, this,
                             new StackButton(QStringLiteral("admback"), [this] { back(); }, QStringLiteral("←"), Qt::white),
                             {new StackButton(QStringLiteral("admadd"), [this] { addAction(); }, QStringLiteral("+"), Qt::white)}));
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  cards_ = new QVBoxLayout(body);
  cards_->setContentsMargins(15, 15, 15, 15);
  cards_->setSpacing(15);
  // The body already has its layout at this point, as QScrollArea needs in order to size the
  // content.
  scroll->setWidget(body);
  col->addWidget(scroll, 1);
  redraw();
}

// Reads the live labels, not data_. After dismiss() it therefore still gives the old titles until
// the queued redraw has run.
QStringList StringListPage::cardTitles() const {
  QStringList titles;
  for (const QLabel* title : findChildren<QLabel*>(QStringLiteral("stringCardTitle"))) titles << title->text();
  return titles;
}

// Rebuilds every card, because each one carries its index in its title and its swipe callback, and
// a removal shifts all the later indexes.
void StringListPage::redraw() {
  // takeAt() hands over the item but not its widget, so both are deleted. The trailing stretch has
  // no widget, and deleting null does nothing.
  while (QLayoutItem* item = cards_->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < data_.size(); ++i) {
    // Has no parent yet; the SwipeCard made below adopts it.
    auto* card = new QWidget;
    card->setObjectName(QStringLiteral("stringCard"));
    card->setAttribute(Qt::WA_StyledBackground);
    // The "#stringCard" selector keeps the blue on the card itself instead of passing it to the
    // child widgets.
    card->setStyleSheet(QStringLiteral("#stringCard{background:%1;}").arg(kBlue));
    auto* inner = new QVBoxLayout(card);
    inner->setContentsMargins(0, 10, 0, 0);
    auto* title = new QLabel(_itemTitle(name_, i), card);
    title->setObjectName(QStringLiteral("stringCardTitle"));
    title->setFixedHeight(30);
    title->setStyleSheet(QStringLiteral("color:white;font-weight:bold;padding-left:15px;"));
    inner->addWidget(title);
    auto* text = new DisplayTextField(data_[i], card);
    text->setFixedHeight(60);
    text->setStyleSheet(QStringLiteral("QPlainTextEdit{background:white;}"));
    inner->addWidget(text);
    // The index is captured by value and holds only for this build of the cards, so each change to
    // data_ must lead to a redraw().
    cards_->addWidget(new SwipeCard(card, [this, i] { dismiss(i); }, cards_->parentWidget()));
  }
  // Takes the spare height so that a short list stays at the top; it has to come after the last
  // card.
  cards_->addStretch(1);
}

// An out-of-range position is ignored. The text leaves data_ at once but the cards are rebuilt
// later from the event loop; the page is the context of that queued call, so it is dropped if the
// page is destroyed first.
void StringListPage::dismiss(int position) {
  if (position < 0 || position >= data_.size()) return;
  data_.removeAt(position);
  ToastUtil::showToast(_itemTitle(name_, position) + QStringLiteral(" dismissed"));
  // Later events of the swiped card must not reach it once it is gone.
  QMetaObject::invokeMethod(this, [this] { redraw(); }, Qt::QueuedConnection);
}

void StringListPage::addAction() {
  // The confirm callback keeps the scratch map for as long as the dialog lives.
  auto scratch = std::make_shared<QVariantMap>();
  auto* dialog = new StringListItemAddDialog(
      [this, scratch] {
        // The text may be empty, if something was typed and then erased. This runs from the
        // dialog's button and not from a card's mouse handler, so the cards can be rebuilt at
        // once, unlike in dismiss().
        data_.push_back(scratch->value(QStringLiteral("data")).toString());
        redraw();
      },
      name_, scratch.get(), this);
  // Returns immediately; the list grows later, if the confirm callback runs.
  dialog->open();
}

// The only exit that reports the texts: reject() closes the page without calling onChanged_.
void StringListPage::back() {
  if (onChanged_) onChanged_(data_);
  accept();
}

// scratch is not owned and must outlive the dialog, which writes to it on each edit and reads it
// in confirm().
StringListItemAddDialog::StringListItemAddDialog(std::function<void()> onConfirm, const QString& name,
                                                 QVariantMap* scratch, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), onConfirm_(std::move(onConfirm)), scratch_(scratch) {
  setObjectName(QStringLiteral("stringListAddDialog"));
  setAttribute(Qt::WA_DeleteOnClose);
  setModal(true);
  setStyleSheet(QStringLiteral("QDialog#stringListAddDialog{background:white;}"));
  setFixedHeight(120);
  if (parent) setFixedWidth(parent->window()->width());
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 8);
  auto* top = new QHBoxLayout;
  // Closes without calling onConfirm_, so the typed text is lost with the scratch map.
  top->addWidget(new StackButton(QStringLiteral("admcancel"), [this] { done(0); }, QStringLiteral("✕")));
  top->addStretch(1);
  auto* title = new QLabel(QStringLiteral("Add"), this);
  title->setAlignment(Qt::AlignCenter);
  top->addWidget(title);
  auto* keyboardDown = new QPushButton(QStringLiteral("kbdown"), this);
  keyboardDown->setObjectName(QStringLiteral("kbdown"));
  keyboardDown->setFlat(true);
  keyboardDown->setStyleSheet(QStringLiteral("QPushButton{color:transparent;background:transparent;border:none;font-size:13px;}"));
  connect(keyboardDown, &QPushButton::clicked, this, [this] {
    // field_ is assigned further down the constructor; this body runs only on a click, by which
    // time it is set.
    if (field_->hasFocus()) field_->clearFocus();
  });
  top->addWidget(keyboardDown);
  top->addStretch(1);
  top->addWidget(new StackButton(QStringLiteral("admconfirm"), [this] { confirm(); }, QStringLiteral("✓"), QColor(kBlue)));
  col->addLayout(top);
  auto* divider = new QFrame(this);
  divider->setFrameShape(QFrame::HLine);
  col->addWidget(divider);
  auto* field = new LabelledField(QStringLiteral("stringListAddField"), this);
  field->setLabel(name);
  field->layout()->setContentsMargins(15, 0, 15, 0);
  field_ = field->edit();
  // textEdited fires for user edits but not for setText(), so the key's presence means that the
  // user has typed. Typing "x" and erasing it leaves the key with an empty text.
  connect(field_, &QLineEdit::textEdited, this,
          [this](const QString& text) { scratch_->insert(QStringLiteral("data"), text); });
  col->addWidget(field);
  centreOnWindow(this, parent);
}

// The callback runs before done(), because closing deletes the dialog and with it the callback
// that keeps the scratch map alive.
void StringListItemAddDialog::confirm() {
  // Nothing typed yet: nothing to add, and the dialog stays for the text.
  if (!scratch_->contains(QStringLiteral("data"))) return;
  if (onConfirm_) onConfirm_();
  done(1);
}

}  // namespace kestrio::poslink
