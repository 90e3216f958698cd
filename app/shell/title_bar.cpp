/*
 * Draws the window's own title bar and turns clicks, drags and double clicks on it into calls on
 * the window handle. The maximize button and a double click share toggleMaximized, which asks the
 * window for its state, requests the opposite and then updates the button through setMaximized.
 */
#include "app/shell/title_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>

#include "app/shell/app_window_handle.h"

namespace kestrio {
namespace {

// The object name is more than a label: the style sheet finds the close button by it. Without
// focus, a click on a button leaves the keyboard focus in the page below.
QToolButton* chromeButton(const QString& glyph, const QString& tip, const char* name, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(glyph);
  button->setToolTip(tip);
  button->setObjectName(QString::fromLatin1(name));
  button->setAutoRaise(true);
  button->setFocusPolicy(Qt::NoFocus);
  button->setFixedSize(46, TitleBar::kHeight);
  return button;
}

}  // namespace

// The window is kept by reference and used by later clicks, so it must outlive the bar.
TitleBar::TitleBar(AppWindowHandle& window, const QString& title, QWidget* parent) : QWidget(parent), window_(window) {
  setObjectName(QStringLiteral("titleBar"));
  setFixedHeight(kHeight);
  auto* layout = new QHBoxLayout(this);
  // Only the left side is inset, for the title; the close button reaches the right edge.
  layout->setContentsMargins(12, 0, 0, 0);
  layout->setSpacing(0);
  title_ = new QLabel(title, this);
  title_->setObjectName(QStringLiteral("titleBarTitle"));
  layout->addWidget(title_);
  layout->addStretch();
  auto* minimize = chromeButton(QStringLiteral("\u2014"), QStringLiteral("Minimize"), "titleBarMinimize", this);
  maximize_ = chromeButton(QStringLiteral("\u25A1"), QStringLiteral("Maximize"), "titleBarMaximize", this);
  auto* close = chromeButton(QStringLiteral("\u2715"), QStringLiteral("Close"), "titleBarClose", this);
  layout->addWidget(minimize);
  layout->addWidget(maximize_);
  layout->addWidget(close);
  connect(minimize, &QToolButton::clicked, this, [this] { window_.minimize(); });
  connect(maximize_, &QToolButton::clicked, this, &TitleBar::toggleMaximized);
  connect(close, &QToolButton::clicked, this, [this] { window_.close(); });
  // The close button's red hover wins over the general hover rule because a selector with an
  // object name is more specific than one with just a type.
  setStyleSheet(
      QStringLiteral("#titleBar { background: #263238; }"
                     "#titleBarTitle { color: #ECEFF1; font-size: 13px; font-weight: 600; }"
                     "QToolButton { color: #ECEFF1; background: transparent; border: none; font-size: 14px; }"
                     "QToolButton:hover { background: rgba(255,255,255,0.14); }"
                     "#titleBarClose:hover { background: #E81123; color: white; }"));
}

// Changes the button's glyph and tip only and leaves the window as it is.
void TitleBar::setMaximized(bool maximized) {
  maximize_->setText(maximized ? QStringLiteral("\u2750") : QStringLiteral("\u25A1"));
  maximize_->setToolTip(maximized ? QStringLiteral("Restore") : QStringLiteral("Maximize"));
}

void TitleBar::toggleMaximized() {
  // Read from the window rather than from the button, so the choice holds even if the window was
  // maximized by other means.
  const bool maximized = window_.isMaximized();
  if (maximized)
    window_.restore();
  else
    window_.maximize();
  setMaximized(!maximized);
}

void TitleBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    // Buttons take their own presses, so a drag starts only from the rest of the bar.
    window_.startMove();
    event->accept();
    return;
  }
  QWidget::mousePressEvent(event);
}

// Qt delivers the first press of a double click as an ordinary press, so startMove has already
// been called once by the time this toggles.
void TitleBar::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    toggleMaximized();
    event->accept();
    return;
  }
  QWidget::mouseDoubleClickEvent(event);
}

// Style sheet backgrounds on a plain QWidget need the style to paint them.
void TitleBar::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  // Passing this widget lets the style match the #titleBar rule and paint its background.
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace kestrio
