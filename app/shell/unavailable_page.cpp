/*
 * Builds a placeholder page: a bar with the page name, a centred message, the arguments joined on
 * one line, and a button that leads back. The constructor lays everything out once, and the bar's
 * back signal and the button both end in goBack(), which runs the callback handed in.
 */
#include "app/shell/unavailable_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/shell/app_bar.h"
#include "app/theme/theme_style.h"

namespace kestrio {

UnavailablePage::UnavailablePage(QString pageName, QStringList arguments, QString backLabel, std::function<void()> back,
                                 QWidget* parent)
    : QWidget(parent), pageName_(std::move(pageName)), arguments_(std::move(arguments)), back_(std::move(back)) {
  setObjectName(QStringLiteral("unavailablePage"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  auto* bar = new AppBar(pageName_, false, this);
  // With an empty callback the page offers no way back: neither this bar button nor the one below
  // is made.
  if (back_) {
    bar->showBackButton();
    connect(bar, &AppBar::backRequested, this, &UnavailablePage::goBack);
  }
  layout->addWidget(bar);
  layout->addStretch();
  auto* title = new QLabel(QStringLiteral("%1 is not available yet").arg(pageName_), this);
  setThemeRole(title, theme_role::kHeadlineSmall);
  title->setAlignment(Qt::AlignCenter);
  layout->addWidget(title);
  if (!arguments_.isEmpty()) {
    auto* detail = new QLabel(arguments_.join(QStringLiteral("   ")), this);
    // Shows the arguments literally; QLabel's default format would render text that looks like
    // markup.
    detail->setTextFormat(Qt::PlainText);
    detail->setAlignment(Qt::AlignCenter);
    layout->addSpacing(12);
    layout->addWidget(detail);
  }
  if (back_) {
    auto* button = new QPushButton(backLabel, this);
    setThemeRole(button, theme_role::kFilledButton);
    connect(button, &QPushButton::clicked, this, &UnavailablePage::goBack);
    layout->addSpacing(24);
    layout->addWidget(button, 0, Qt::AlignCenter);
  }
  layout->addStretch();
}

void UnavailablePage::goBack() {
  if (back_) back_();
}

}  // namespace kestrio
