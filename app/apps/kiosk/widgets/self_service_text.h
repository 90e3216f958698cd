#pragma once
// Text size, weight and colour of the self-service views. The app's style sheet sets
// every widget's font size, so a size given by QFont would not show: it goes into the
// widget's own style sheet instead.
#include <QColor>
#include <QString>
#include <QWidget>
#include <optional>

#include "app/widgets/ui_style.h"

namespace kestrio {

inline void selfServiceTextStyle(QWidget* w, int px, int weight = 400, std::optional<QColor> colour = std::nullopt,
                                 const QString& extra = {}) {
  QString sheet = QStringLiteral("font-size: %1px; font-weight: %2;").arg(px).arg(weight);
  if (colour) sheet += QStringLiteral(" color: %1;").arg(ui::css(*colour));
  w->setStyleSheet(sheet + extra);
}

}  // namespace kestrio
