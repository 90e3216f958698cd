#include "app/pages/store/store_home_header.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>

#include "app/shell/app_window_handle.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

StoreHomeHeader::StoreHomeHeader(QWidget* parent)
    : QWidget(parent),
      logo_(new QLabel),
      title_(new QToolButton),
      wideActions_(new QWidget),
      lang_(new LangToggleBtn),
      theme_(new ThemeToggleBtn),
      pin_(new QPushButton),
      admin_(new QPushButton),
      menu_(new QToolButton) {
  ui::setRole(this, "appbar");
  setAttribute(Qt::WA_StyledBackground);
  setFixedHeight(ui::metrics::appBarHeight);
  auto* layout = new QHBoxLayout(this);
  layout->setContentsMargins(12, 4, 12, 4);
  layout->setSpacing(8);

  logo_->setText(QStringLiteral("🏪 Kestrio"));
  logo_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: 18px;"));
  logo_->setMinimumWidth(140);
  layout->addWidget(logo_);

  title_->setToolButtonStyle(Qt::ToolButtonTextOnly);
  title_->setAutoRaise(true);
  title_->setCursor(Qt::PointingHandCursor);
  title_->setParent(this);
  title_->setStyleSheet(QStringLiteral("QToolButton { background: transparent; border: none; padding: 4px 8px; }"));
  QFont bold = title_->font();
  bold.setBold(true);
  bold.setPixelSize(18);
  title_->setFont(bold);
  connect(title_, &QToolButton::clicked, this, &StoreHomeHeader::titleTapped);
  // The title is centred on the bar, not between the sides, so it sits outside the layout.
  layout->addStretch(1);

  auto* wide = new QHBoxLayout(wideActions_);
  wide->setContentsMargins(0, 0, 0, 0);
  wide->setSpacing(4);
  wide->addWidget(lang_);
  wide->addWidget(theme_);
  ui::setRole(pin_, "tonal");
  ui::setRole(admin_, "tonal");
  wide->addWidget(pin_);
  wide->addWidget(admin_);
  connect(lang_, &QToolButton::clicked, this, &StoreHomeHeader::languageRequested);
  connect(theme_, &QToolButton::clicked, this, &StoreHomeHeader::themeRequested);
  connect(pin_, &QPushButton::clicked, this, &StoreHomeHeader::pinRequested);
  connect(admin_, &QPushButton::clicked, this, &StoreHomeHeader::adminRequested);
  wideActions_->setMinimumWidth(140);
  layout->addWidget(wideActions_);

  menu_->setText(QStringLiteral("⋮"));
  menu_->setPopupMode(QToolButton::InstantPopup);
  menu_->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
  ui::setRole(menu_, "icon");
  menu_->setMenu(new QMenu(menu_));
  layout->addWidget(menu_);
}

void StoreHomeHeader::setContent(const HomeHeaderContent& c) {
  content_ = c;
  logo_->setVisible(!c.narrow);
  wideActions_->setVisible(!c.narrow);
  menu_->setVisible(c.narrow);
  lang_->setToolTip(c.switchLanguage);
  theme_->setToolTip(c.toggleTheme);
  const bool pinned = !c.pinnedServer.isEmpty();
  pin_->setText(QStringLiteral("📌 ") + (pinned ? c.pinnedServer : c.pin));
  admin_->setText(QStringLiteral("⚙ ") + c.admin);

  QMenu* menu = menu_->menu();
  menu->clear();
  const auto add = [&](const QString& glyph, const QString& text, const char* value, auto signal) {
    QAction* a = menu->addAction(glyph + QStringLiteral("  ") + text);
    a->setData(QString::fromLatin1(value));
    connect(a, &QAction::triggered, this, signal);
  };
  add(QStringLiteral("文A"), c.switchLanguage, "lang", &StoreHomeHeader::languageRequested);
  add(QStringLiteral("🎨"), c.toggleTheme, "theme", &StoreHomeHeader::themeRequested);
  menu->addSeparator();
  // A filled pin while someone is pinned, an outlined one otherwise.
  add(pinned ? QStringLiteral("📌") : QStringLiteral("📍"), pinned ? c.pinnedServer : c.pinServer, "pin",
      &StoreHomeHeader::pinRequested);
  add(QStringLiteral("⚙"), c.admin, "admin", &StoreHomeHeader::adminRequested);
  layout()->activate();
  elideTitle();
}

void StoreHomeHeader::mousePressEvent(QMouseEvent* event) {
  // The bar is the window's move area.
  if (event->button() == Qt::LeftButton) appWindowHandle().startMove();
  QWidget::mousePressEvent(event);
}

void StoreHomeHeader::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  elideTitle();
}

void StoreHomeHeader::elideTitle() {
  // Room between whichever side reaches furthest in, mirrored.
  const int left = content_.narrow ? 0 : logo_->geometry().right();
  const QWidget* right = content_.narrow ? static_cast<QWidget*>(menu_) : wideActions_;
  const int rightReach = width() - right->geometry().left();
  const int side = std::max(left, rightReach) + 8;
  const int room = std::max(60, width() - 2 * side);
  const QString arrow = QStringLiteral(" ▾");
  const QFontMetrics fm(title_->font());
  const QString text = fm.elidedText(content_.title, Qt::ElideRight, room - 16 - fm.horizontalAdvance(arrow)) + arrow;
  title_->setText(text);
  title_->setToolTip(content_.title);
  const int w = std::min(room, fm.horizontalAdvance(text) + 24);
  title_->setGeometry((width() - w) / 2, 0, w, height());
  title_->raise();
}

}  // namespace kestrio
