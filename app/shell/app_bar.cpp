#include "app/shell/app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QStyleOption>
#include <QToolButton>

#include "app/theme/theme_style.h"
#include "app/widgets/elided_label.h"

namespace kestrio {

AppBar::AppBar(const QString& title, bool centeredTitle, QWidget* parent) : QWidget(parent) {
  setThemeRole(this, theme_role::kAppBar);
  setFixedHeight(kHeight);
  layout_ = new QHBoxLayout(this);
  layout_->setContentsMargins(8, 0, 8, 0);
  // The title gives way (ends in "…") rather than setting the bar's least width: a page
  // that switches to a narrow layout below some width must be able to get there.
  title_ = new ElidedLabel(title, this);
  setThemeRole(title_, theme_role::kAppBarTitle);
  title_->setAlignment(centeredTitle ? Qt::AlignCenter : (Qt::AlignLeft | Qt::AlignVCenter));
  layout_->addSpacing(8);
  layout_->addWidget(title_, 1);
}

void AppBar::setTitle(const QString& title) {
  title_->setText(title);
  title_->setToolTip(title);
}
QString AppBar::title() const { return title_->text(); }

void AppBar::showBackButton() {
  if (back_) return;
  back_ = new QToolButton(this);
  back_->setObjectName(QStringLiteral("appBarBack"));
  back_->setText(QStringLiteral("\u2190"));
  back_->setToolTip(QStringLiteral("Back"));
  setThemeRole(back_, theme_role::kAppBarAction);
  layout_->insertWidget(0, back_);
  connect(back_, &QToolButton::clicked, this, &AppBar::backRequested);
}

void AppBar::addAction(QWidget* action) {
  setThemeRole(action, theme_role::kAppBarAction);
  layout_->addWidget(action);
}

void AppBar::paintEvent(QPaintEvent*) {
  QStyleOption option;
  option.initFrom(this);
  QPainter painter(this);
  style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
}

}  // namespace kestrio
