/*
 * Turns a ThemeData into what Qt widgets understand: a palette and one style sheet. Widgets carry
 * a role name as a dynamic property, and the sheet's selectors match on it, so role strings here
 * and in theme_role must stay equal. The palette covers what the sheet has no rule for, such as
 * selection and placeholder colours.
 */
#include "app/theme/theme_style.h"

#include <QPalette>
#include <QVariant>
#include <QWidget>

#include "app/theme/theme_data.h"

namespace kestrio {
namespace {

// Opaque colours become "#rrggbb"; others become rgba() with alpha as a fraction of 1, since the
// short form would drop it.
QString css(const QColor& color) {
  if (color.alpha() == 255) return color.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(color.red()).arg(color.green()).arg(color.blue()).arg(color.alphaF());
}

}  // namespace

// Qt matches property selectors when it polishes a widget, so set the role before the widget is
// shown or before the sheet is applied again.
void setThemeRole(QWidget* widget, const char* role) { widget->setProperty("kestrioRole", QString::fromLatin1(role)); }

QString themeStyleSheet(const ThemeData& theme) {
  const ColorScheme& s = theme.scheme;
  // Without components, as in the dark preset, these three fall back to weight 500, 14 points and
  // the surface text colour.
  const int titleWeight = theme.components ? theme.components->titleMediumWeight : 500;
  const int bodySize = theme.components ? theme.components->bodyMediumPointSize : 14;
  const QColor bodyColor = theme.components ? theme.components->bodyMediumColor : s.onSurface;
  QString sheet;
  // The general rule for text; the role rules below win over it because an attribute selector is
  // more specific.
  sheet += QStringLiteral("QWidget { color: %1; }\n").arg(css(s.onSurface));
  sheet += QStringLiteral("QWidget[kestrioRole=\"appBar\"] { background: %1; }\n").arg(css(theme.appBarBackground()));
  sheet += QStringLiteral("QLabel[kestrioRole=\"appBarTitle\"] { color: %1; font-size: 20px; font-weight: 500; }\n")
               .arg(css(theme.appBarForeground()));
  sheet += QStringLiteral(
               "QToolButton[kestrioRole=\"appBarAction\"] { color: %1; background: transparent; border: none;"
               " border-radius: 18px; padding: 6px; font-size: 18px; }\n"
               "QToolButton[kestrioRole=\"appBarAction\"]:hover { background: rgba(255,255,255,0.18); }\n")
               .arg(css(theme.appBarForeground()));
  sheet += QStringLiteral("QWidget[kestrioRole=\"card\"] { background: %1; border-radius: %2px; }\n")
               .arg(css(theme.cardColor()))
               .arg(theme.cardRadius());
  // The pressed shade divides the colour's HSV value by 1.15: modern's primary 0x009688 goes from
  // 150 to about 130.
  sheet +=
      QStringLiteral(
          "QPushButton[kestrioRole=\"filled\"] { background: %1; color: %2; border: none; border-radius: 20px;"
          " padding: 10px 24px; font-size: 15px; font-weight: 500; }\n"
          "QPushButton[kestrioRole=\"filled\"]:pressed { background: %3; }\n"
          "QPushButton[kestrioRole=\"filled\"]:disabled { background: %4; color: %5; }\n")
          .arg(css(s.primary), css(s.onPrimary), css(s.primary.darker(115)), css(s.surfaceVariant), css(s.outline));
  sheet += QStringLiteral(
               "QPushButton[kestrioRole=\"text\"] { background: transparent; color: %1; border: none;"
               " padding: 8px 16px; font-size: 15px; font-weight: 500; }\n")
               .arg(css(s.primary));
  sheet +=
      QStringLiteral("QLabel[kestrioRole=\"titleMedium\"] { font-size: 16px; font-weight: %1; }\n").arg(titleWeight);
  sheet += QStringLiteral("QLabel[kestrioRole=\"headlineSmall\"] { font-size: 24px; }\n");
  sheet += QStringLiteral("QLabel[kestrioRole=\"bodyMedium\"] { font-size: %1pt; color: %2; }\n")
               .arg(bodySize)
               .arg(css(bodyColor));
  sheet += QStringLiteral("QLabel[kestrioRole=\"error\"] { color: %1; }\n").arg(css(s.error));
  return sheet;
}

void applyTheme(QWidget* frame, const ThemeData& theme) {
  applyThemePalette(frame, theme);
  // Replaces any sheet the frame already had.
  frame->setStyleSheet(themeStyleSheet(theme));
}

void applyThemePalette(QWidget* frame, const ThemeData& theme) {
  const ColorScheme& s = theme.scheme;
  // Starting from the frame's own palette keeps the roles not set below. Each setColor covers the
  // active, inactive and disabled groups alike.
  QPalette p = frame->palette();
  p.setColor(QPalette::Window, theme.pageBackground());
  p.setColor(QPalette::WindowText, s.onSurface);
  // Base lies behind input fields and lists. Dark takes the lighter container colour, 0x1E1E1E, so
  // they stand out from the 0x121212 page.
  p.setColor(QPalette::Base, s.dark ? s.surfaceContainerHighest : s.background);
  p.setColor(QPalette::AlternateBase, s.surfaceVariant);
  p.setColor(QPalette::Text, s.onSurface);
  p.setColor(QPalette::Button, s.surfaceVariant);
  p.setColor(QPalette::ButtonText, s.onSurfaceVariant);
  p.setColor(QPalette::Highlight, s.primary);
  p.setColor(QPalette::HighlightedText, s.onPrimary);
  p.setColor(QPalette::PlaceholderText, s.outline);
  // Tooltips swap the surface pair, so they contrast with the page.
  p.setColor(QPalette::ToolTipBase, s.onSurface);
  p.setColor(QPalette::ToolTipText, s.surface);
  p.setColor(QPalette::Mid, s.outlineVariant);
  p.setColor(QPalette::Shadow, s.shadow.value_or(QColor(Qt::black)));
  frame->setPalette(p);
  // A child widget does not paint its Window colour by itself; without this the parent would show
  // through.
  frame->setAutoFillBackground(true);
}

}  // namespace kestrio
