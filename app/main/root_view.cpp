#include "app/main/root_view.h"

#include <QLabel>
#include <QVBoxLayout>

namespace kestrio::app {

RootView::RootView(QWidget* parent) : QWidget(parent) {
  auto* layout = new QVBoxLayout(this);
  auto* title = new QLabel(QStringLiteral("Kestrio"), this);
  title->setAlignment(Qt::AlignCenter);
  QFont f = title->font();
  f.setPointSize(28);
  f.setBold(true);
  title->setFont(f);
  auto* subtitle = new QLabel(QStringLiteral("Point of Sale"), this);
  subtitle->setAlignment(Qt::AlignCenter);
  layout->addStretch();
  layout->addWidget(title);
  layout->addWidget(subtitle);
  layout->addStretch();
}

}  // namespace kestrio::app
