#include "app/widgets/lan_toggle_button.h"

#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {
void dress(QToolButton* b, const QString& glyph, const QString& tip, std::optional<QColor> color) {
  b->setText(glyph);
  b->setToolTip(tip);
  b->setAccessibleName(tip);
  b->setFocusPolicy(Qt::NoFocus);
  ui::setRole(b, "icon");
  if (color) b->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(*color)));
}
}  // namespace

LangToggleBtn::LangToggleBtn(const QString& tooltip, std::optional<QColor> color, QWidget* parent)
    : QToolButton(parent) {
  dress(this, QStringLiteral("文A"), tooltip, color);
}

ThemeToggleBtn::ThemeToggleBtn(const QString& tooltip, std::optional<QColor> color, QWidget* parent)
    : QToolButton(parent) {
  dress(this, QStringLiteral("🎨"), tooltip, color);
}

}  // namespace kestrio
