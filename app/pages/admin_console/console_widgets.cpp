/*
 * Builds the widgets that console pages are assembled from and the coroutines that wait for a
 * dialog's answer. A list page switches one ConsoleListArea between its four states and fills it
 * with cards from consoleCard, while user actions come back as signals or callbacks. Dialog
 * helpers run in a fixed order: construct a ConsoleDialog, fill its body, add the buttons, connect
 * the confirming one, then await the result. Widgets belong to their Qt parents, except that a
 * dialog is deleted by the coroutine that awaited it.
 */
#include "app/pages/admin_console/console_widgets.h"

#include <qcoro/qcorosignal.h>
#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/shell/window_drag_area.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// A card whose every tap outside its menu button runs `onTap`.
class ConsoleTapCard : public QFrame {
 public:
  ConsoleTapCard(QWidget* parent, std::function<void()> onTap) : QFrame(parent), onTap_(std::move(onTap)) {
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  // Runs on release, so a press that is dragged off the card before letting go does nothing. The
  // event position is local to the card, which is why it can be tested against rect(). Clicks on
  // the labels reach this handler because a label passes mouse events up to its parent, whereas
  // the menu button keeps its own. An empty onTap_ makes the card inert.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap_) onTap_();
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> onTap_;
};

// Plain text format keeps markup in a message, such as an error from the backend, from being
// rendered as rich text.
QLabel* consoleWidgetsLabel(const QString& text, QWidget* parent, const char* name) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QString::fromLatin1(name));
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

// Keeps a floating button 16 pixels off the page's lower right corner.
class ConsoleFloatPlacer : public QObject {
 public:
  // The button is the parent, so the placer dies with it and Qt then drops the filter from the
  // page. The page must be a different widget that contains the button, because place() uses
  // coordinates relative to the page.
  ConsoleFloatPlacer(QWidget* page, QWidget* button) : QObject(button), page_(page), button_(button) {
    page->installEventFilter(this);
    place();
  }
  // Show is handled as well as Resize because the page may get its real size before the button's
  // final style and font are known. Returning false lets the page go on to process the event
  // itself.
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == page_ && (event->type() == QEvent::Resize || event->type() == QEvent::Show)) place();
    return false;
  }

 private:
  // Size comes first, since the position depends on it. On an 800 by 600 page, a button of 180 by
  // 44 lands at x = 800 - 180 - 16 = 604 and y = 600 - 44 - 16 = 540. The button is in no layout,
  // so raise() is what keeps it above siblings that cover the same corner.
  void place() {
    button_->adjustSize();
    button_->move(page_->width() - button_->width() - 16, page_->height() - button_->height() - 16);
    button_->raise();
  }
  QWidget* page_;
  QWidget* button_;
};

}  // namespace

QPushButton* consoleFloatingButton(QWidget* page, const QString& objectName, const QString& text) {
  auto* button = new QPushButton(text, page);
  button->setObjectName(objectName);
  setThemeRole(button, theme_role::kFilledButton);
  button->setMinimumHeight(44);
  button->setCursor(Qt::PointingHandCursor);
  // Created after the text, role and minimum height are set, because its constructor measures the
  // button at once. No pointer is kept: the button owns it.
  new ConsoleFloatPlacer(page, button);
  return button;
}

ConsoleTitleBar::ConsoleTitleBar(const QString& title, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("consoleTitleBar"));
  setThemeRole(this, theme_role::kAppBar);
  // A plain QWidget subclass does not paint a style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(64);
  makeWindowDragArea(this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 12, 4);
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("backButton"));
  back_->setText(QStringLiteral("\u2190"));
  back_->setToolTip(QStringLiteral("Back"));
  setThemeRole(back_, theme_role::kAppBarAction);
  connect(back_, &QToolButton::clicked, this, &ConsoleTitleBar::backRequested);
  row->addWidget(back_);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("title"));
  title_->setTextFormat(Qt::PlainText);
  setThemeRole(title_, theme_role::kAppBarTitle);
  texts->addWidget(title_);
  subtitle_ = new QLabel(this);
  subtitle_->setObjectName(QStringLiteral("subtitle"));
  subtitle_->setTextFormat(Qt::PlainText);
  subtitle_->setStyleSheet(QStringLiteral("font-size: 12px; color: #9e9e9e;"));
  // Hidden until setSubtitle gets text, so that the title alone is centred in the bar's height.
  subtitle_->hide();
  texts->addWidget(subtitle_);
  row->addLayout(texts);
  row->addStretch();
  actions_ = new QWidget(this);
  auto* actionRow = new QHBoxLayout(actions_);
  actionRow->setContentsMargins(0, 0, 0, 0);
  row->addWidget(actions_);
}

void ConsoleTitleBar::setTitle(const QString& title) { title_->setText(title); }

// An empty subtitle hides the label instead of leaving a blank line under the title.
void ConsoleTitleBar::setSubtitle(const QString& subtitle) {
  subtitle_->setText(subtitle);
  subtitle_->setVisible(!subtitle.isEmpty());
}

QString ConsoleTitleBar::title() const { return title_->text(); }
// isVisibleTo asks whether the label would show if the bar did, so the answer is right even before
// the window is on screen; isVisible would be false then.
QString ConsoleTitleBar::subtitle() const { return subtitle_->isVisibleTo(this) ? subtitle_->text() : QString(); }
void ConsoleTitleBar::setBackVisible(bool visible) { back_->setVisible(visible); }

// Actions line up from left to right in the order of the calls. The button comes back unconnected,
// so the caller attaches the click. The tooltip doubles as the accessible name because a glyph
// means little to a screen reader.
QToolButton* ConsoleTitleBar::addAction(const QString& objectName, const QString& glyph, const QString& tooltip) {
  auto* button = new QToolButton(actions_);
  button->setObjectName(objectName);
  button->setText(glyph);
  button->setToolTip(tooltip);
  button->setAccessibleName(tooltip);
  setThemeRole(button, theme_role::kAppBarAction);
  actions_->layout()->addWidget(button);
  return button;
}

// The order in which the four pages are added is a contract: 0 loading, 1 error, 2 empty, 3 cards.
// The show methods switch by these numbers and state() uses them to index its names, so a page
// inserted in between means changing them too. A new area starts on loading, since a stacked
// widget shows its first page.
ConsoleListArea::ConsoleListArea(QWidget* parent) : QWidget(parent), stack_(new QStackedWidget(this)) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(stack_);

  auto* loading = new QWidget(stack_);
  auto* loadingColumn = new QVBoxLayout(loading);
  auto* spinner = new QProgressBar(loading);
  spinner->setObjectName(QStringLiteral("spinner"));
  // Equal minimum and maximum of zero turn the bar into Qt's busy indicator, which has no
  // percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(160, 6);
  loadingColumn->addStretch();
  loadingColumn->addWidget(spinner, 0, Qt::AlignCenter);
  loadingColumn->addStretch();
  stack_->addWidget(loading);

  auto* failed = new QWidget(stack_);
  auto* failedColumn = new QVBoxLayout(failed);
  failedColumn->addStretch();
  auto* errorIcon = consoleWidgetsLabel(QStringLiteral("\u26A0"), failed, "errorIcon");
  errorIcon->setStyleSheet(QStringLiteral("font-size: 40px; color: #d32f2f;"));
  failedColumn->addWidget(errorIcon);
  error_ = consoleWidgetsLabel(QString(), failed, "errorText");
  failedColumn->addWidget(error_);
  auto* retry = new QPushButton(QStringLiteral("Retry"), failed);
  retry->setObjectName(QStringLiteral("retry"));
  setThemeRole(retry, theme_role::kFilledButton);
  connect(retry, &QPushButton::clicked, this, &ConsoleListArea::retryRequested);
  failedColumn->addWidget(retry, 0, Qt::AlignCenter);
  failedColumn->addStretch();
  stack_->addWidget(failed);

  auto* empty = new QWidget(stack_);
  auto* emptyColumn = new QVBoxLayout(empty);
  emptyColumn->addStretch();
  emptyGlyph_ = consoleWidgetsLabel(QString(), empty, "emptyIcon");
  emptyGlyph_->setStyleSheet(QStringLiteral("font-size: 48px; color: #9e9e9e;"));
  emptyColumn->addWidget(emptyGlyph_);
  emptyTitle_ = consoleWidgetsLabel(QString(), empty, "emptyTitle");
  setThemeRole(emptyTitle_, theme_role::kTitleMedium);
  emptyColumn->addWidget(emptyTitle_);
  emptyDetail_ = consoleWidgetsLabel(QString(), empty, "emptyDetail");
  emptyDetail_->setStyleSheet(QStringLiteral("color: #9e9e9e;"));
  emptyColumn->addWidget(emptyDetail_);
  emptyColumn->addStretch();
  stack_->addWidget(empty);

  auto* scroll = new QScrollArea(stack_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  cardsHost_ = new QWidget(scroll);
  cardsHost_->setObjectName(QStringLiteral("cards"));
  cards_ = new QVBoxLayout(cardsHost_);
  // The deep bottom margin lets the last card scroll clear of a floating button: at its minimum
  // height the button takes 44 + 16 = 60 pixels, which leaves 28 free.
  cards_->setContentsMargins(16, 16, 16, 88);
  cards_->setSpacing(8);
  // This stretch stays the last item for good and pushes a short list to the top. showCards counts
  // on it being there.
  cards_->addStretch();
  scroll->setWidget(cardsHost_);
  stack_->addWidget(scroll);
}

void ConsoleListArea::showLoading() { stack_->setCurrentIndex(0); }

void ConsoleListArea::showError(const QString& text) {
  error_->setText(text);
  stack_->setCurrentIndex(1);
}

void ConsoleListArea::showEmpty(const QString& glyph, const QString& title, const QString& detail) {
  emptyGlyph_->setText(glyph);
  emptyTitle_->setText(title);
  emptyDetail_->setText(detail);
  emptyDetail_->setVisible(!detail.isEmpty());
  stack_->setCurrentIndex(2);
}

// Replaces the whole list and takes over the cards by reparenting them. An empty vector gives a
// blank list, not the empty state, so callers choose showEmpty themselves.
void ConsoleListArea::showCards(const std::vector<QWidget*>& cards) {
  // Stops at one item because the trailing stretch must survive. With three cards the count falls
  // from 4 to 1.
  while (cards_->count() > 1) {
    QLayoutItem* item = cards_->takeAt(0);
    if (QWidget* w = item->widget()) {
      // The old card is hidden at once so that it does not linger beside the new ones, and deleted
      // later because the call may come from a click handler of that same card or its menu.
      w->hide();
      w->deleteLater();
    }
    // Frees the layout's wrapper; the widget inside is not owned by it.
    delete item;
  }
  int at = 0;
  for (QWidget* card : cards) {
    card->setParent(cardsHost_);
    // Inserting at 0, 1, 2 and so on keeps the given order and leaves the stretch behind the last
    // card.
    cards_->insertWidget(at++, card);
    // Changing a widget's parent hides it, so it has to be shown again.
    card->show();
  }
  stack_->setCurrentIndex(3);
}

QString ConsoleListArea::state() const {
  static const char* const names[] = {"loading", "error", "empty", "cards"};
  return QString::fromLatin1(names[stack_->currentIndex()]);
}
QString ConsoleListArea::errorText() const { return error_->text(); }
QString ConsoleListArea::emptyTitle() const { return emptyTitle_->text(); }

// Takes ownership of the menu when one is given; a null menu leaves out the corner button. The
// title and the lines are shown as plain text because they may hold names that users typed.
QWidget* consoleCard(QWidget* parent, const QString& glyph, const QString& title, const QStringList& lines,
                     QMenu* menu, std::function<void()> onTap, const QString& objectName) {
  auto* card = new ConsoleTapCard(parent, std::move(onTap));
  card->setObjectName(objectName);
  setThemeRole(card, theme_role::kCard);
  card->setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(card);
  row->setContentsMargins(12, 10, 8, 10);
  row->setSpacing(12);
  auto* icon = new QLabel(glyph, card);
  icon->setObjectName(QStringLiteral("icon"));
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedSize(40, 40);
  // The radius is half of the fixed 40 pixel side, which makes the background a circle.
  icon->setStyleSheet(QStringLiteral("QLabel { border-radius: 20px; background: rgba(127,127,127,0.18);"
                                     " font-size: 18px; }"));
  row->addWidget(icon, 0, Qt::AlignTop);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  auto* heading = new QLabel(title, card);
  heading->setObjectName(QStringLiteral("cardTitle"));
  heading->setTextFormat(Qt::PlainText);
  heading->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
  texts->addWidget(heading);
  for (const QString& line : lines) {
    auto* label = new QLabel(line, card);
    label->setObjectName(QStringLiteral("cardLine"));
    label->setTextFormat(Qt::PlainText);
    label->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 12px;"));
    texts->addWidget(label);
  }
  // The stretch factor gives the texts the spare width and so pushes the menu button to the right
  // edge.
  row->addLayout(texts, 1);
  if (menu) {
    auto* button = new QToolButton(card);
    button->setObjectName(QStringLiteral("cardMenu"));
    button->setText(QStringLiteral("\u22EE"));
    button->setToolTip(QStringLiteral("More"));
    button->setAutoRaise(true);
    button->setPopupMode(QToolButton::InstantPopup);
    button->setStyleSheet(QStringLiteral("QToolButton { font-size: 18px; padding: 2px 8px; }"
                                         " QToolButton::menu-indicator { image: none; }"));
    // setMenu does not take ownership, so the menu is made a child of its button and goes away
    // with the card. The window flags are passed along because setParent without them would turn
    // the popup into an ordinary embedded child.
    menu->setParent(button, menu->windowFlags());
    button->setMenu(menu);
    row->addWidget(button, 0, Qt::AlignVCenter);
  }
  return card;
}

QLabel* consoleValueLine(QWidget* parent, const QString& text, bool muted) {
  auto* label = new QLabel(text, parent);
  label->setObjectName(QStringLiteral("valueLine"));
  label->setTextFormat(Qt::PlainText);
  label->setStyleSheet(muted ? QStringLiteral("font-family: monospace; color: #9e9e9e;")
                             : QStringLiteral("font-family: monospace;"));
  return label;
}

ConsoleDialog::ConsoleDialog(QWidget* parent, const QString& title, bool dismissible)
    : QDialog(parent), dismissible_(dismissible) {
  setObjectName(QStringLiteral("consoleDialog"));
  setWindowTitle(title);
  setMinimumWidth(420);
  auto* layout = new QVBoxLayout(this);
  auto* heading = new QLabel(title, this);
  heading->setObjectName(QStringLiteral("dialogTitle"));
  heading->setTextFormat(Qt::PlainText);
  setThemeRole(heading, theme_role::kTitleMedium);
  layout->addWidget(heading);
  // A layout of its own for the content: widgets added to it even after addButtons still appear
  // above the buttons.
  body_ = new QVBoxLayout;
  body_->setSpacing(8);
  layout->addLayout(body_);
}

// Connects Cancel but leaves the confirming button to the caller, who can check the input before
// accepting. Without a colour that button gets the filled theme role; with one it gets bold text
// in that colour.
QPushButton* ConsoleDialog::addButtons(const QString& confirmLabel, const QString& confirmColor) {
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  auto* cancelButton = new QPushButton(QStringLiteral("Cancel"), this);
  cancelButton->setObjectName(QStringLiteral("cancel"));
  setThemeRole(cancelButton, theme_role::kTextButton);
  auto* confirm = new QPushButton(confirmLabel, this);
  confirm->setObjectName(QStringLiteral("confirm"));
  if (confirmColor.isEmpty())
    setThemeRole(confirm, theme_role::kFilledButton);
  else
    confirm->setStyleSheet(QStringLiteral("QPushButton { color: %1; font-weight: 600; }").arg(confirmColor));
  buttons->addWidget(cancelButton);
  buttons->addWidget(confirm);
  // The cast holds because the constructor installs a QVBoxLayout as the dialog's layout.
  static_cast<QVBoxLayout*>(layout())->addLayout(buttons);
  connect(cancelButton, &QPushButton::clicked, this, &ConsoleDialog::cancel);
  return confirm;
}

// QDialog sends Escape and the window's close button through this virtual method. When the dialog
// is not dismissible the call has no effect and the dialog stays open.
void ConsoleDialog::reject() {
  if (dismissible_) QDialog::reject();
}

// Names the base method explicitly to step around the override above, so the Cancel button closes
// even a dialog that is not dismissible.
void ConsoleDialog::cancel() { QDialog::reject(); }

void ConsoleDialog::keyPressEvent(QKeyEvent* event) {
  // Accepting the event also stops Escape from travelling on to the parent widget.
  if (event->key() == Qt::Key_Escape && !dismissible_) {
    event->accept();
    return;
  }
  QDialog::keyPressEvent(event);
}

void styleConsoleInputs(QWidget* root) {
  // Appends to the existing sheet, because setStyleSheet alone would discard the styling that root
  // already has.
  root->setStyleSheet(root->styleSheet() +
                      QStringLiteral("QLineEdit, QPlainTextEdit, QComboBox { background: rgba(128, 128, 128, 0.14);"
                                     " border: 1px solid rgba(128, 128, 128, 0.45); border-radius: 6px;"
                                     " padding: 4px 8px; }"));
}

// True means accepted; Cancel and a dismissal both give false. The caller must not delete the
// dialog or keep using it later, since its deletion is scheduled here.
QCoro::Task<bool> awaitConsoleDialog(QDialog* dialog) {
  QPointer<QDialog> guard(dialog);
  styleConsoleInputs(dialog);
  // A window takes no palette from its parent: the page's theme is handed over.
  if (QWidget* page = dialog->parentWidget()) {
    dialog->setPalette(page->palette());
    dialog->setAutoFillBackground(true);
  }
  dialog->setWindowModality(Qt::WindowModal);
  // open() returns immediately, and no click can be delivered before the wait below is set up,
  // because control has not gone back to the event loop.
  dialog->open();
  const int result = co_await qCoro(dialog, &QDialog::finished);
  // The guard covers a dialog destroyed along with its parent during the wait. Deletion is
  // deferred because the dialog may still be finishing its own signal.
  if (guard) guard->deleteLater();
  co_return result == QDialog::Accepted;
}

// The strings are taken by value because a coroutine outlives the call that started it, and
// references to a caller's temporaries would dangle after the first suspension.
QCoro::Task<bool> askConsoleConfirmation(QWidget* parent, QString title, QString text, QString confirmLabel,
                                         QString color, bool dismissible) {
  auto* dialog = new ConsoleDialog(parent, title, dismissible);
  auto* body = new QLabel(text, dialog);
  body->setObjectName(QStringLiteral("dialogText"));
  body->setTextFormat(Qt::PlainText);
  body->setWordWrap(true);
  dialog->body()->addWidget(body);
  QPushButton* confirm = dialog->addButtons(confirmLabel, color);
  QObject::connect(confirm, &QPushButton::clicked, dialog, &QDialog::accept);
  co_return co_await awaitConsoleDialog(dialog);
}

}  // namespace kestrio
