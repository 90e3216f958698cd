/*
 * Draws three small controls of the console: an icon button, a read-only text field that copies
 * its content on a long press, and a popup list for choosing a value. The popup turns each value
 * into a row text with menuTextForm and _getShowMenuString, and a tapped row calls back with its
 * index. choose() then hands the original value, not the text, to the caller and closes the popup.
 * Rows and values share their indexes, so both must keep the same order.
 */
#include "app/poslink2/console/editors/console_widgets.h"

#include <QApplication>
#include <QClipboard>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/toast_util.h"

namespace kestrio::poslink {
namespace {

// In milliseconds; letting go or leaving the field earlier cancels the copy.
constexpr int kLongPressMs = 500;

// A row of the choice list: tapping it chooses.
class ChoiceRow : public QLabel {
 public:
  ChoiceRow(const QString& text, std::function<void()> tapped, QWidget* parent)
      : QLabel(text, parent), tapped_(std::move(tapped)) {}

 protected:
  // A press that is dragged off the row and released elsewhere chooses nothing. The callback is
  // called without a check, so it must not be empty.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) tapped_();
  }

 private:
  std::function<void()> tapped_;
};

}  // namespace

// The label stays the button's text and object name, so the button can be found by it, but it is
// drawn transparent and only the icon is seen.
StackButton::StackButton(const QString& label, std::function<void()> onTap, const QString& icon,
                         const QColor& iconColor, QWidget* parent)
    : QPushButton(label, parent) {
  setObjectName(label);
  setFixedSize(50, 50);
  setFlat(true);
  setStyleSheet(QStringLiteral("QPushButton{color:transparent;background:transparent;border:none;}"));
  if (!icon.isEmpty()) {
    auto* glyph = new QLabel(icon, this);
    glyph->setAlignment(Qt::AlignCenter);
    // Relies on the fixed size set above: rect() is already 50 by 50, so the glyph fills the
    // button.
    glyph->setGeometry(rect());
    // The glyph covers the whole button and would otherwise take the clicks meant for it.
    glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
    // An invalid colour leaves the glyph in the default style, which also means without the 22
    // pixel size.
    if (iconColor.isValid()) glyph->setStyleSheet(QStringLiteral("color:%1;font-size:22px;").arg(iconColor.name()));
    glyph->lower();
  }
  connect(this, &QPushButton::clicked, this, [onTap = std::move(onTap)] {
    if (onTap) onTap();
  });
}

DisplayTextField::DisplayTextField(const QString& text, QWidget* parent)
    : QPlainTextEdit(text, parent), longPress_(new QTimer(this)) {
  setObjectName(QStringLiteral("displayTextField"));
  setReadOnly(true);
  setFrameShape(QFrame::NoFrame);
  setViewportMargins(15, 0, 15, 0);
  setWordWrapMode(QTextOption::WrapAnywhere);
  // In a scrolling text widget the mouse events arrive at the viewport, so that is where a press
  // has to be watched.
  viewport()->installEventFilter(this);
  // One press copies once, however long it is held.
  longPress_->setSingleShot(true);
  longPress_->setInterval(kLongPressMs);
  connect(longPress_, &QTimer::timeout, this, &DisplayTextField::copyText);
}

void DisplayTextField::copyText() {
  QApplication::clipboard()->setText(toPlainText());
  ToastUtil::showToast(QStringLiteral("Copy to clipboard successful"));
}

// Only watches the events: pressing starts the timer, and releasing or leaving stops it. The
// events are still passed on, so selecting text keeps working.
bool DisplayTextField::eventFilter(QObject* watched, QEvent* event) {
  if (watched == viewport()) {
    if (event->type() == QEvent::MouseButtonPress) longPress_->start();
    if (event->type() == QEvent::MouseButtonRelease || event->type() == QEvent::Leave) longPress_->stop();
  }
  return QPlainTextEdit::eventFilter(watched, event);
}

// Tries the possible types in turn and uses the first that the value holds: the number 42 gives 42
// and a flag gives true or false. A value of none of these types gives an empty text, so its row
// is blank.
QString menuTextForm(const FieldValue& value) {
  if (const auto* text = value.get<std::string>()) return QString::fromStdString(*text);
  if (const auto* e = value.get<EnumValue>()) return QString::fromStdString(e->textForm());
  if (const auto* flag = value.get<bool>()) return *flag ? QStringLiteral("true") : QStringLiteral("false");
  if (const auto* number = value.get<std::int64_t>()) return QString::number(*number);
  if (const auto* type = value.get<DataItemType>()) return QString::fromStdString(textForm(*type));
  return QString();
}

// Keeps the part between the first and second dot: Level.DEBUG gives DEBUG and a.b.c gives b. The
// check for a dot guarantees that a second part exists.
QString _getShowMenuString(const QString& textForm) {
  if (!textForm.contains(u'.')) return textForm;
  return textForm.split(u'.').at(1);
}

// Leaves 300 pixels of the window free, so a 640 high window allows a list of at most 340 and
// further rows scroll. Under 300 the list height turns negative, which the constructor raises to
// 0.
ShowMenuWidget::Height ShowMenuWidget::_getHeight(int choices, int screenHeight) {
  const int list = std::min(choices * kRowHeight, screenHeight - 300);
  return {list, list + kHeaderHeight};
}

ShowMenuWidget::ShowMenuWidget(std::vector<FieldValue> choices, const QString& title,
                               std::function<void(const FieldValue&)> onSelected, QWidget* parent)
    // A popup closes, without a choice, when tapped outside.
    : QDialog(parent, Qt::Popup), choices_(std::move(choices)), onSelected_(std::move(onSelected)) {
  setObjectName(QStringLiteral("showMenuWidget"));
  // The popup deletes itself when it closes, so callers must not use a plain pointer to it
  // afterwards.
  setAttribute(Qt::WA_DeleteOnClose);
  setStyleSheet(QStringLiteral("QDialog#showMenuWidget{background:white;}"));
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  auto* header = new QWidget(this);
  header->setObjectName(QStringLiteral("showMenuHeader"));
  header->setFixedHeight(kHeaderHeight);
  header->setStyleSheet(QStringLiteral("#showMenuHeader{background:#2196F3;}"));
  auto* line = new QHBoxLayout(header);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  auto* confirm = new QLabel(QStringLiteral("admconfirm"), header);
  confirm->setStyleSheet(QStringLiteral("color:transparent;font-size:7px;"));
  auto* heading = new QLabel(title, header);
  heading->setObjectName(QStringLiteral("showMenuTitle"));
  heading->setAlignment(Qt::AlignCenter);
  heading->setStyleSheet(QStringLiteral("color:white;font-size:17px;font-weight:bold;"));
  auto* hidden = new QPushButton(QStringLiteral("scroll-l-u"), header);
  hidden->setObjectName(QStringLiteral("scroll-l-u"));
  hidden->setFixedHeight(kHeaderHeight);
  hidden->setFlat(true);
  hidden->setStyleSheet(
      QStringLiteral("QPushButton{color:transparent;background:transparent;border:none;font-size:8px;font-weight:bold;}"));
  connect(hidden, &QPushButton::clicked, this, &ShowMenuWidget::tapHiddenScroll);
  // Shares of 1, 6 and 1 keep the title centred, with the transparent text on the left balancing
  // the hidden button on the right.
  line->addWidget(confirm, 1);
  line->addWidget(heading, 6);
  line->addWidget(hidden, 1);
  col->addWidget(header);

  list_ = new QScrollArea(this);
  list_->setObjectName(QStringLiteral("showMenuList"));
  list_->setWidgetResizable(true);
  list_->setFrameShape(QFrame::NoFrame);
  list_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* body = new QWidget(list_);
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(0, 0, 0, 0);
  rows->setSpacing(0);
  for (int i = 0; i < static_cast<int>(choices_.size()); ++i) {
    auto* row = new ChoiceRow(_getShowMenuString(menuTextForm(choices_[static_cast<size_t>(i)])),
                              [this, i] { choose(i); }, body);
    row->setObjectName(QStringLiteral("showMenuRow"));
    row->setAlignment(Qt::AlignCenter);
    row->setFixedHeight(kRowHeight);
    row->setStyleSheet(i % 2 == 0 ? QStringLiteral("background:rgba(0,0,0,31);") : QStringLiteral("background:rgba(0,0,0,66);"));
    rows->addWidget(row);
    rows_.push_back(row);
  }
  // Takes up any spare height, so that a few rows stay together at the top.
  rows->addStretch(1);
  list_->setWidget(body);
  col->addWidget(list_);
  scroll_ = new QPropertyAnimation(list_->verticalScrollBar(), "value", this);
  scroll_->setDuration(1000);
  scroll_->setEasingCurve(QEasingCurve::InOutQuad);

  const QWidget* window = parent ? parent->window() : nullptr;
  // Measures against the parent's window, then the screen, then 800 if neither is there.
  const int screenHeight = window ? window->height() : (screen() ? screen()->size().height() : 800);
  const Height height = _getHeight(static_cast<int>(choices_.size()), screenHeight);
  list_->setFixedHeight(std::max(0, height.list));
  setFixedHeight(std::max(kHeaderHeight, height.box));
  const int available = window ? window->width() - 40 : kMaxWidth;
  // A 220 wide window would leave 180, which is raised to 200. The maximum is applied last and so
  // wins over that minimum.
  setFixedWidth(std::min(kMaxWidth, std::max(200, available)));
  centreOnWindow(this, parent);
}

// Gives null for an index outside the rows.
QWidget* ShowMenuWidget::_menuItem(int index) const {
  return index >= 0 && index < static_cast<int>(rows_.size()) ? rows_[static_cast<size_t>(index)] : nullptr;
}

// Ignores an index out of range. The caller is told while the popup is still open, and the popup
// closes after that; an empty callback just closes it.
void ShowMenuWidget::choose(int index) {
  if (index < 0 || index >= static_cast<int>(choices_.size())) return;
  const FieldValue chosen = choices_[static_cast<size_t>(index)];
  if (onSelected_) onSelected_(chosen);
  accept();
}

// Scrolls on each second tap: the first is only counted, the second moves the list and resets the
// count. There is no time limit between the two.
void ShowMenuWidget::tapHiddenScroll() {
  if (taps_ < 1) {
    ++taps_;
    return;
  }
  taps_ = 0;
  QScrollBar* bar = list_->verticalScrollBar();
  // A scroll still running is stopped first, so the new one starts from where the list stands now.
  scroll_->stop();
  scroll_->setStartValue(bar->value());
  // The target may lie past the end of the list; the scroll bar limits the value to its own range.
  scroll_->setEndValue(bar->value() + kScrollStep);
  scroll_->start();
}

}  // namespace kestrio::poslink
