#include "app/widgets/simple_number_pad.h"

#include <QGridLayout>
#include <QPushButton>

#include "app/widgets/ui_style.h"

namespace kestrio {

QStringList numberPadLayout(const NumberPadOptions& o) {
  const QString extra = o.showDoubleZero ? QStringLiteral("00") : o.showDecimal ? QStringLiteral(".") : QString();
  return {"1",   "2", "3", QStringLiteral("←"),
          "4",   "5", "6", "CC",
          "7",   "8", "9", "",
          extra, "0", "",  o.showOk ? QStringLiteral("OK") : QString()};
}

SimpleNumberPad::SimpleNumberPad(NumberPadOptions o, QWidget* parent) : QWidget(parent) {
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setSpacing(0);
  const QStringList cells = numberPadLayout(o);
  for (int i = 0; i < cells.size(); ++i) {
    const QString key = cells[i];
    const int row = i / 4, col = i % 4;
    grid->setColumnStretch(col, 1);
    auto* cell = new QWidget(this);
    auto* box = new QGridLayout(cell);
    box->setContentsMargins(o.keySpacing, o.keySpacing, o.keySpacing, o.keySpacing);
    cell->setFixedHeight(o.keyHeight + 2 * o.keySpacing);
    grid->addWidget(cell, row, col);
    if (key.isEmpty()) continue;
    auto* b = new QPushButton(key, cell);
    b->setFocusPolicy(Qt::NoFocus);
    b->setFixedHeight(o.keyHeight);
    b->setMinimumWidth(24);
    b->setStyleSheet(QStringLiteral("border-radius: %1px;").arg(o.keyRadius));
    box->addWidget(b);
    if (key == QStringLiteral("←")) {
      ui::setRole(b, "key-back");
      b->setAccessibleName(QStringLiteral("←"));
      connect(b, &QPushButton::clicked, this, &SimpleNumberPad::backspacePressed);
    } else if (key == QLatin1String("CC")) {
      ui::setRole(b, "key-clear");
      connect(b, &QPushButton::clicked, this, &SimpleNumberPad::clearPressed);
    } else if (key == QLatin1String("OK")) {
      ui::setRole(b, "key-ok");
      if (!o.okLabel.isEmpty()) b->setText(o.okLabel);
      connect(b, &QPushButton::clicked, this, &SimpleNumberPad::okPressed);
    } else {
      ui::setRole(b, "key-digit");
      connect(b, &QPushButton::clicked, this, [this, key] { emit keyPressed(key); });
    }
  }
  setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

}  // namespace kestrio
