#include "app/store/boundary_pages.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kestrio {

QWidget* makeOpeningPage(QWidget* parent) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* spinner = new QProgressBar(page);
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(240);
  layout->addStretch();
  layout->addWidget(spinner, 0, Qt::AlignCenter);
  layout->addStretch();
  return page;
}

QLabel* makeErrorPage(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setAlignment(Qt::AlignCenter);
  label->setWordWrap(true);
  return label;
}

}  // namespace kestrio
