#include "app/store/boundary_pages.h"

#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>

namespace kestrio {

QWidget* makeOpeningPage(QWidget* parent, const QString& text) {
  auto* page = new QWidget(parent);
  auto* layout = new QVBoxLayout(page);
  auto* spinner = new QProgressBar(page);
  spinner->setObjectName(QStringLiteral("openingBar"));
  spinner->setRange(0, 0);
  spinner->setMaximumWidth(240);
  layout->addStretch();
  layout->addWidget(spinner, 0, Qt::AlignCenter);
  if (!text.isEmpty()) {
    // A thin bar alone reads as an empty page on a wide screen: the words say it is coming.
    spinner->setMinimumWidth(240);
    auto* words = new QLabel(text, page);
    words->setObjectName(QStringLiteral("openingText"));
    words->setAlignment(Qt::AlignCenter);
    layout->addSpacing(12);
    layout->addWidget(words, 0, Qt::AlignCenter);
  }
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
