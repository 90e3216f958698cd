/*
 * Lays out a centred column with a heading, the failed location above its error, and a button
 * whose click is passed on as `homeRequested`, so the page itself never navigates.
 */
#include "app/router/router_error_page.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace kestrio {

RouterErrorPage::RouterErrorPage(const QString& location, const QString& error, QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  layout->addStretch();
  auto* title = new QLabel(QStringLiteral("Page not found"), this);
  title->setProperty("kestrioRole", QStringLiteral("headlineSmall"));
  title->setAlignment(Qt::AlignCenter);
  // Both strings are escaped because the label renders rich text for the sake of the line break; a
  // `<` or `&` in a location would otherwise be read as markup.
  auto* detail = new QLabel(location.toHtmlEscaped() + QStringLiteral("<br>") + error.toHtmlEscaped(), this);
  detail->setTextFormat(Qt::RichText);
  detail->setAlignment(Qt::AlignCenter);
  auto* home = new QPushButton(QStringLiteral("Go to start"), this);
  home->setProperty("kestrioRole", QStringLiteral("filled"));
  connect(home, &QPushButton::clicked, this, &RouterErrorPage::homeRequested);
  layout->addWidget(title);
  layout->addSpacing(12);
  layout->addWidget(detail);
  layout->addSpacing(24);
  layout->addWidget(home, 0, Qt::AlignCenter);
  layout->addStretch();
}

}  // namespace kestrio
