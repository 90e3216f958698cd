/*
 * Turns a theme's colours into a Palette and puts it on a widget tree as one style sheet plus a
 * QPalette. paletteFor blends the roles, styleSheet writes them into rules keyed on kRole and
 * state properties, and applyStyle sets the result on a root and keeps the palette in a child
 * object there. Code that needs a colour directly calls paletteOf, which climbs the parents to the
 * nearest such object, so it sees the theme's colours once applyStyle has run. setRole and
 * setState write the properties that the rules match.
 */
#include "app/widgets/ui_style.h"

#include "app/theme/theme_data.h"

#include <QPalette>
#include <QStyle>
#include <QVariant>
#include <QWidget>
#include <algorithm>
#include <cmath>

// The style sheet's images live in this library's resources; a static library has to
// register them itself.
static void initWidgetResources() { Q_INIT_RESOURCE(widgets); }

namespace kestrio::ui {
namespace {

// Kept as a child of the styled root, so paletteOf can find it by walking up.
// Found by its object name: the class has no meta-object of its own to cast to.
const QString kHolderName = QStringLiteral("kestrioUiPalette");

// The root owns it as a QObject child, so it is deleted with the root and needs no cleanup
// elsewhere.
class PaletteHolder : public QObject {
 public:
  PaletteHolder(const Palette& p, QObject* parent) : QObject(parent), palette(p) { setObjectName(kHolderName); }
  Palette palette;
};

// Looks at direct children alone: a recursive search from an outer root could return the palette
// of a styled root nested inside it. The cast is unchecked, so no other direct child of a styled
// widget may carry this object name. Returns null when w was not styled itself; w must not be
// null.
PaletteHolder* holderOf(const QWidget* w) {
  return static_cast<PaletteHolder*>(w->findChild<QObject*>(kHolderName, Qt::FindDirectChildrenOnly));
}

// Fixed colours for widgets with no styled ancestor; nothing here is blended or checked for
// contrast. A new role in Palette has to be set here and in paletteFor, because a QColor left
// unset is written by css as black.
Palette lightDefault() {
  Palette p;
  p.primary = QColor("#3f5f90");
  p.onPrimary = Qt::white;
  p.primaryContainer = QColor("#d6e3ff");
  p.onPrimaryContainer = QColor("#001b3d");
  p.secondary = QColor("#565f71");
  p.onSecondary = Qt::white;
  p.secondaryContainer = QColor("#dae2f9");
  p.onSecondaryContainer = QColor("#131c2b");
  p.tertiary = QColor("#705575");
  p.error = QColor("#ba1a1a");
  p.onError = Qt::white;
  p.errorContainer = QColor("#ffdad6");
  p.onErrorContainer = QColor("#410002");
  p.surface = QColor("#f9f9ff");
  p.onSurface = QColor("#191c20");
  p.surfaceVariant = QColor("#e0e2ec");
  p.onSurfaceVariant = QColor("#44474e");
  p.surfaceContainerLow = QColor("#f3f3fa");
  p.surfaceContainer = QColor("#ededf4");
  p.surfaceContainerHigh = QColor("#e7e8ee");
  p.surfaceContainerHighest = QColor("#e2e2e9");
  p.outline = QColor("#74777f");
  p.outlineVariant = QColor("#c4c6cf");
  p.appBar = p.primary;
  p.onAppBar = Qt::white;
  p.success = QColor("#2e7d32");
  return p;
}

// Straight blend per channel: t = 0 gives a, t = 1 gives b. With t = 0.8, a channel of 0 in a and
// 1 in b comes out as 0.8. The alpha of both inputs is dropped and the result is opaque.
QColor mix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(static_cast<float>(a.redF() * (1 - t) + b.redF() * t),
                          static_cast<float>(a.greenF() * (1 - t) + b.greenF() * t),
                          static_cast<float>(a.blueF() * (1 - t) + b.blueF() * t));
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white. The channels are made
// linear first, since sRGB values are not proportional to light; green weighs most and blue least.
double luminance(const QColor& c) {
  auto channel = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
  return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) + 0.0722 * channel(c.blueF());
}

// The WCAG contrast ratio, the same whichever colour comes first. It runs from 1 for equal colours
// to 1.05 / 0.05 = 21 for black on white; the 0.05 also keeps the division away from zero.
double contrast(const QColor& a, const QColor& b) {
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// fg moved towards black (on a light bg) or white (on a dark one) until it reads on bg.
QColor readableOn(const QColor& fg, const QColor& bg, double ratio) {
  const QColor end = luminance(bg) > 0.5 ? QColor(Qt::black) : QColor(Qt::white);
  QColor c = fg;
  // The test comes before the first step, so a colour that already reads well is returned
  // untouched. Each step mixes from fg again and not from c, so t is the whole distance covered:
  // the third step is 15% of the way to end. The bound on t ends the loop even if the ratio is
  // never reached, and the last mix is then returned.
  for (double t = 0.05; contrast(c, bg) < ratio && t <= 1.0; t += 0.05) c = mix(fg, end, t);
  return c;
}

}  // namespace

// Takes the main roles over from the scheme and derives the containers and surface steps by
// mixing, so a preset needs to supply just a few colours. The base for all the blends is the
// theme's page background, because that is what the controls lie on.
Palette paletteFor(const ThemeData& theme) {
  const ColorScheme& s = theme.scheme;
  Palette p;
  p.dark = s.dark;
  const QColor surface = theme.pageBackground();
  // The share of the surface in a container: at 0.80 a light primaryContainer is 20% primary and
  // 80% page. Dark themes keep 30% of the colour.
  const double tint = s.dark ? 0.70 : 0.80;  // how far containers lean to the surface
  p.primary = s.primary;
  p.onPrimary = s.onPrimary;
  p.primaryContainer = mix(s.primary, surface, tint);
  // Text on a container leans to the normal text colour and keeps a trace of the role's hue, here
  // 35% in a light theme and 25% in a dark one.
  p.onPrimaryContainer = mix(s.primary, s.onSurface, s.dark ? 0.75 : 0.65);
  p.secondary = s.secondary;
  p.onSecondary = s.onSecondary;
  p.secondaryContainer = mix(s.secondary, surface, tint);
  p.onSecondaryContainer = mix(s.secondary, s.onSurface, s.dark ? 0.8 : 0.75);
  p.tertiary = s.secondary;
  // Some presets' error red is too light for text on the page and for white on it.
  p.error = readableOn(s.error, surface, 4.5);
  p.onError = s.onError;
  // Mixed from the corrected p.error, not from s.error, so the box and its text keep the same hue
  // as the error text. The correction above must therefore come first.
  p.errorContainer = mix(p.error, surface, tint);
  p.onErrorContainer = mix(p.error, s.onSurface, s.dark ? 0.75 : 0.6);
  p.surface = surface;
  p.onSurface = s.onSurface;
  p.surfaceVariant = s.surfaceVariant;
  p.onSurfaceVariant = s.onSurfaceVariant;
  // The steps move from the page towards the text colour, so they darken a light page and lighten
  // a dark one with the same formula. The shares must keep rising from Low to Highest, since hover
  // and pressed states are told apart by the next steps. Dark themes use about twice the share.
  p.surfaceContainerLow = mix(surface, s.onSurface, s.dark ? 0.05 : 0.025);
  p.surfaceContainer = mix(surface, s.onSurface, s.dark ? 0.08 : 0.045);
  p.surfaceContainerHigh = mix(surface, s.onSurface, s.dark ? 0.12 : 0.07);
  p.surfaceContainerHighest = mix(surface, s.onSurface, s.dark ? 0.16 : 0.095);
  p.outline = s.outline;
  p.outlineVariant = s.outlineVariant;
  p.appBar = theme.appBarBackground();
  p.onAppBar = theme.appBarForeground();
  // The scheme's colours are not used for success; it has one fixed green for dark themes and one
  // for light.
  p.success = s.dark ? QColor("#66bb6a") : QColor("#2e7d32");
  return p;
}

Palette paletteFor(const QString& themeName) { return paletteFor(getThemeData(themeName)); }

QFont scaledFont(QFont font, double factor) {
  // QFont reports -1 for the unit that is not in use, so the sign tells which one to scale. Pixel
  // sizes are whole numbers: 20 at 0.85 becomes 17, and 1 at 0.1 rounds to 0 and is raised to 1,
  // as Qt rejects a pixel size of 0. A font with neither size comes back unchanged.
  if (font.pixelSize() > 0) font.setPixelSize(std::max(1, int(std::lround(font.pixelSize() * factor))));
  else if (font.pointSizeF() > 0) font.setPointSizeF(font.pointSizeF() * factor);
  return font;
}

// Opaque colours take the short form. Otherwise alpha is written on the 0 to 255 scale and not as
// a fraction: a colour from withAlpha(c, 0.60) ends in 153.
QString css(const QColor& c) {
  if (c.alpha() == 255) return c.name(QColor::HexRgb);
  return QStringLiteral("rgba(%1,%2,%3,%4)").arg(c.red()).arg(c.green()).arg(c.blue()).arg(c.alpha());
}

// Replaces the alpha and does not multiply it, so a colour that was already translucent loses its
// old value. c is a copy; the caller's colour stays as it was.
QColor withAlpha(QColor c, double alpha) {
  c.setAlphaF(static_cast<float>(alpha));
  return c;
}

// The text below is a template: each @name stands for a colour and is filled in at the end, so it
// is no valid style sheet before that. Where two rules are equally specific the later one wins,
// which is why general rules such as QPushButton stand above those for a kRole. State selectors
// compare with the text "true", the form in which a boolean property is matched.
QString styleSheet(const Palette& p) {
  QString s = QStringLiteral(R"(
QWidget { color: @onSurface; font-size: 14px; }
QWidget[kRole="page"], QDialog, QWidget[kRole="surface"] { background: @surface; }
QLabel { background: transparent; }
QToolTip { color: @surface; background: @onSurface; border: none; padding: 4px; }

QFrame[kRole="card"] { background: @surfaceContainerLow; border: 1px solid @outlineVariant; border-radius: 20px; }
QFrame[kRole="section"] { background: @surfaceContainerLow; border: none; border-radius: 12px; }
QFrame[kRole="tile"] { background: @surfaceContainerLow; border: 1px solid @outlineVariant; border-radius: 16px; }
QFrame[kRole="tile"]:hover { background: @surfaceContainer; }
QFrame[kRole="divider"] { background: @outlineVariant; border: none; max-height: 1px; min-height: 1px; }
QFrame[kRole="vdivider"] { background: @outlineVariant; border: none; max-width: 1px; min-width: 1px; }
QFrame[kRole="appbar"] { background: @surfaceContainer; border: none; border-bottom: 1px solid @outlineVariant; }
QFrame[kRole="pageappbar"] { background: @appBarBackground; border: none; border-bottom: 1px solid @outlineVariant; }
QFrame[kRole="pageappbar"] QLabel, QFrame[kRole="pageappbar"] QToolButton { color: @appBarForeground; }
QFrame[kRole="pageappbar"] QToolButton:hover { background: @appBarHover; }
QFrame[kRole="footer"] { background: @surfaceContainerLow; border: none; border-top: 1px solid @outlineVariant; }
QFrame[kRole="banner"] { background: @primaryContainer; border-radius: 16px; border: 1px solid @outlineVariant; }
QFrame[kRole="banner"] QLabel { color: @onPrimaryContainer; }
QFrame[kRole="errorbox"] { background: @errorTint; border: 1px solid @errorSoft; border-radius: 8px; }
QFrame[kRole="errorbox"] QLabel { color: @error; }
QFrame[kRole="successbox"] { background: @successTint; border: 1px solid @successSoft; border-radius: 8px; }
QFrame[kRole="successbox"] QLabel { color: @onSurface; }
QFrame[kRole="successbox"] QLabel[kRole="success"] { color: @success; }
QFrame[kRole="fieldframe"] { border: 1px solid transparent; border-radius: 6px; }
QFrame[kRole="fieldframe"][dirty="true"] { border: 1px solid @errorSoft; }
QFrame[kRole="dayline"] { border: 1px solid @outlineVariant; border-radius: 8px; background: transparent; }
QFrame[kRole="dayline"][dirty="true"] { border: 1px solid @error; background: @errorTint; }
QFrame[kRole="pricerow"] { border: 1px solid @outlineVariant; border-radius: 8px; }
QFrame[kRole="pricerow"][dirty="true"] { border: 1px solid @error; }

QLabel[kRole="title"] { font-size: 18px; font-weight: bold; }
QLabel[kRole="heading"] { font-size: 16px; font-weight: bold; }
QLabel[kRole="caption"] { font-size: 12px; color: @onSurfaceVariant; }
QLabel[kRole="fieldlabel"] { font-size: 13px; color: @onSurfaceVariant; }
QLabel[dirty="true"], QLabel[kRole="fieldlabel"][dirty="true"] { color: @error; font-weight: 600; }
QLabel[kRole="error"] { color: @error; font-size: 13px; }
QLabel[kRole="success"], QLabel[kRole="caption"][found="true"] { color: @success; font-size: 13px; }
QLabel[kRole="accent"] { color: @primary; }
QLabel[kRole="reading"] { color: @primary; font-size: 16px; }
QLabel[kRole="strong"] { font-weight: 600; }
QLabel[kRole="pindots"] { font-size: 30px; letter-spacing: 2px; color: @onSurface; }
QLabel[kRole="pindots"][wrong="true"] { color: @error; }
QLabel[kRole="caption"][wrong="true"] { color: @error; }
QLabel[kRole="bignumber"] { font-size: 22px; font-weight: bold; }
QLabel[kRole="chip"] { background: @secondaryContainer; color: @onSecondaryContainer; border-radius: 8px; padding: 1px 6px; font-size: 11px; }

QPushButton, QToolButton { background: @surfaceContainerHigh; color: @onSurface; border: 1px solid transparent; border-radius: 10px; padding: 7px 14px; }
QPushButton:hover, QToolButton:hover { background: @surfaceContainerHighest; }
QPushButton:disabled, QToolButton:disabled { color: @disabledText; background: @disabledFill; }
QPushButton[kRole="filled"] { background: @primary; color: @onPrimary; font-weight: 600; }
QPushButton[kRole="filled"]:hover { background: @primaryHover; }
QPushButton[kRole="filled"]:disabled { background: @disabledFill; color: @disabledText; }
QPushButton[kRole="tonal"] { background: @secondaryContainer; color: @onSecondaryContainer; }
QPushButton[kRole="danger"] { background: transparent; color: @error; border: 1px solid @error; }
QPushButton[kRole="dangerfilled"] { background: @error; color: @onError; font-weight: 600; }
QPushButton[kRole="text"], QToolButton[kRole="text"] { background: transparent; color: @primary; padding: 6px 10px; }
QPushButton[kRole="text"]:hover, QToolButton[kRole="text"]:hover { background: @primaryTint; }
QPushButton[kRole="text"]:disabled { background: transparent; color: @disabledText; }
QPushButton[kRole="dangertext"] { background: transparent; color: @error; padding: 6px 10px; }
QPushButton[kRole="dangertext"]:disabled { background: transparent; color: @disabledText; }
QToolButton[kRole="icon"], QPushButton[kRole="icon"] { background: transparent; border-radius: 18px; padding: 4px; min-width: 28px; min-height: 28px; font-size: 17px; }
QToolButton[kRole="icon"]:hover, QPushButton[kRole="icon"]:hover { background: @primaryTint; }
QToolButton[kRole="icon"]:disabled { background: transparent; color: @disabledText; }
QToolButton[kRole="icon"][accent="true"] { color: @primary; }
QToolButton[kRole="icon"][danger="true"] { color: @error; }

QPushButton[kRole="key-digit"] { background: @surface; color: @onSurface; border: 1px solid @outlineVariantSoft; font-size: 18px; font-weight: 500; padding: 0; }
QPushButton[kRole="key-digit"]:pressed { background: @surfaceContainerHigh; }
QPushButton[kRole="key-ok"] { background: @secondaryContainer; color: @onSecondaryContainer; border: 1px solid @primarySoft; font-size: 18px; font-weight: 600; padding: 0; }
QPushButton[kRole="key-clear"] { background: @errorContainer; color: @onErrorContainer; font-size: 18px; font-weight: 600; padding: 0; }
QPushButton[kRole="key-back"] { background: @surfaceContainerHighest; color: @onSurfaceVariant; font-size: 20px; padding: 0; }
QPushButton[kRole="pin-key"] { background: @surfaceContainerHigh; color: @onSurface; font-size: 24px; font-weight: 500; border-radius: 14px; padding: 0; }
QPushButton[kRole="pin-key"][highlighted="true"], QPushButton[kRole="pin-key"]:pressed { background: @primaryContainer; color: @onPrimaryContainer; }

QPushButton[kRole="time"] { background: @surfaceContainer; color: @onSurfaceVariant; min-width: 72px; }
QPushButton[kRole="time"][hasTime="true"] { background: @secondaryContainer; color: @onSecondaryContainer; font-weight: 600; }
QPushButton[kRole="swatch"] { border: 1px solid @outline; border-radius: 6px; padding: 0; }
QPushButton[kRole="swatch"][selected="true"] { border: 3px solid @primary; }

QLineEdit, QTimeEdit, QComboBox { background: @surfaceContainerHighest; color: @onSurface; border: none; border-bottom: 1px solid @outline; border-radius: 4px; padding: 5px 8px; selection-background-color: @primary; selection-color: @onPrimary; }
QLineEdit:focus, QComboBox:focus, QTimeEdit:focus { border-bottom: 2px solid @primary; }
QLineEdit[dirty="true"], QComboBox[dirty="true"] { border-bottom: none; }
QLineEdit[active="true"] { border: 2px solid @primary; }
QLineEdit:disabled, QComboBox:disabled { color: @disabledText; }
QLineEdit[kRole="pinfield"] { font-size: 26px; qproperty-alignment: AlignCenter; }
QLineEdit[kRole="pinfield"][wrong="true"] { color: @error; }
QLineEdit[kRole="codefield"] { font-size: 22px; letter-spacing: 4px; qproperty-alignment: AlignCenter; }
QComboBox QAbstractItemView { background: @surfaceContainer; color: @onSurface; selection-background-color: @primaryContainer; selection-color: @onPrimaryContainer; }

QCheckBox { spacing: 6px; background: transparent; }
QCheckBox::indicator { width: 18px; height: 18px; border: 2px solid @onSurfaceVariant; border-radius: 3px; background: transparent; }
QCheckBox::indicator:checked { background: @primary; border-color: @primary; image: url(:/kestrio/widgets/check.svg); }
QCheckBox:disabled { color: @disabledText; }

QListWidget[kRole="rail"] { background: @surfaceContainerLow; border: none; outline: none; }
QListWidget[kRole="rail"]::item { color: @onSurfaceVariant; padding: 8px 2px; border-radius: 12px; margin: 2px 6px; }
QListWidget[kRole="rail"]::item:selected { background: @secondaryContainer; color: @primary; }
QListWidget[kRole="calls"] { background: transparent; border: none; outline: none; }
QListWidget[kRole="calls"]::item { border-bottom: 1px solid @outlineVariant; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }

QScrollBar:vertical { background: transparent; width: 8px; margin: 0; }
QScrollBar::handle:vertical { background: @outlineVariant; border-radius: 4px; min-height: 24px; }
QScrollBar:horizontal { background: transparent; height: 8px; margin: 0; }
QScrollBar::handle:horizontal { background: @outlineVariant; border-radius: 4px; min-width: 24px; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: transparent; }
QSlider::groove:horizontal { height: 4px; background: @outlineVariant; border-radius: 2px; }
QSlider::sub-page:horizontal { background: @primary; border-radius: 2px; }
QSlider::handle:horizontal { background: @primary; width: 18px; height: 18px; margin: -7px 0; border-radius: 9px; }
QProgressBar { background: @surfaceContainerHighest; border: none; border-radius: 2px; max-height: 4px; }
QProgressBar::chunk { background: @primary; }
)");
  // Every @name used in the template needs an entry, or it stays in the sheet as plain text. Order
  // matters, as the names are replaced one after another: with "@error" ahead of "@errorTint", the
  // latter would turn into something like "#ba1a1aTint". The translucent entries let whatever lies
  // beneath show through, so a single tint serves on several surfaces. Disabled colours are the
  // normal text colour at low alpha and so follow light and dark themes by themselves.
  const QList<std::pair<const char*, QColor>> vars = {
      {"@appBarBackground", p.appBar},
      {"@appBarForeground", p.onAppBar},
      {"@appBarHover", withAlpha(p.onAppBar, 0.16)},
      {"@primaryHover", p.primary.lighter(p.dark ? 115 : 112)},
      {"@primaryTint", withAlpha(p.primary, 0.10)},
      {"@primarySoft", withAlpha(p.primary, 0.60)},
      {"@primaryContainer", p.primaryContainer},
      {"@onPrimaryContainer", p.onPrimaryContainer},
      {"@primary", p.primary},
      {"@onPrimary", p.onPrimary},
      {"@secondaryContainer", p.secondaryContainer},
      {"@onSecondaryContainer", p.onSecondaryContainer},
      {"@errorContainer", p.errorContainer},
      {"@onErrorContainer", p.onErrorContainer},
      {"@successTint", withAlpha(p.success, 0.10)},
      {"@successSoft", withAlpha(p.success, 0.60)},
      {"@success", p.success},
      {"@errorTint", withAlpha(p.error, 0.08)},
      {"@errorSoft", withAlpha(p.error, 0.60)},
      {"@onError", p.onError},
      {"@error", p.error},
      {"@surfaceContainerHighest", p.surfaceContainerHighest},
      {"@surfaceContainerHigh", p.surfaceContainerHigh},
      {"@surfaceContainerLow", p.surfaceContainerLow},
      {"@surfaceContainer", p.surfaceContainer},
      {"@onSurfaceVariant", p.onSurfaceVariant},
      {"@onSurface", p.onSurface},
      {"@surface", p.surface},
      {"@outlineVariantSoft", withAlpha(p.outlineVariant, 0.70)},
      {"@outlineVariant", p.outlineVariant},
      {"@outline", p.outline},
      {"@disabledText", withAlpha(p.onSurface, 0.38)},
      {"@disabledFill", withAlpha(p.onSurface, 0.10)},
  };
  // Longer names first in the list, so "@primaryContainer" is not read as "@primary".
  for (const auto& [name, colour] : vars) s.replace(QLatin1String(name), css(colour));
  return s;
}

// May be called again on the same root to change the theme: the palette, QPalette and sheet are
// replaced, not added to. baseSheet is not remembered, so a frame with its own rules has to pass
// them each time.
void applyStyle(QWidget* root, const Palette& p, const QString& baseSheet) {
  // A local static runs its initialiser once, at the first call, and so before the first sheet
  // that names the check mark image is set.
  static const bool resources = (initWidgetResources(), true);
  (void)resources;
  // The palette is stored before anything is set on root. setPalette and setStyleSheet send change
  // events, and a widget that answers them through paletteOf, as SmsDisclosure does to redraw its
  // links, would otherwise read the old colours. An existing holder is overwritten in place, so a
  // root never collects a second one.
  if (auto* h = holderOf(root))
    h->palette = p;
  else
    new PaletteHolder(p, root);
  QPalette qp = root->palette();
  // Serves drawing that reads the QPalette and not the sheet. Without a colour group, setColor
  // covers active, inactive and disabled alike, so the disabled look comes from the sheet's
  // :disabled rules. Roles not named here keep what root had before.
  qp.setColor(QPalette::Window, p.surface);
  qp.setColor(QPalette::WindowText, p.onSurface);
  qp.setColor(QPalette::Base, p.surfaceContainerHighest);
  qp.setColor(QPalette::AlternateBase, p.surfaceContainer);
  qp.setColor(QPalette::Text, p.onSurface);
  qp.setColor(QPalette::Button, p.surfaceContainerHigh);
  qp.setColor(QPalette::ButtonText, p.onSurface);
  qp.setColor(QPalette::Highlight, p.primary);
  qp.setColor(QPalette::HighlightedText, p.onPrimary);
  qp.setColor(QPalette::Link, p.primary);
  qp.setColor(QPalette::LinkVisited, p.primary);
  qp.setColor(QPalette::PlaceholderText, withAlpha(p.onSurfaceVariant, 0.8));
  qp.setColor(QPalette::ToolTipBase, p.onSurface);
  qp.setColor(QPalette::ToolTipText, p.surface);
  root->setPalette(qp);
  // The base rules go first, so at equal specificity the controls' rules win; a frame that wants
  // to override one needs a more specific selector.
  root->setStyleSheet(baseSheet + styleSheet(p));
  root->update();
}

// The nearest styled ancestor wins, so a part with its own applyStyle keeps its own colours inside
// a differently themed window. The reference points into the holder: it shows the new colours
// after the next applyStyle and must not outlive that root. Copy the palette to keep it longer. A
// null w gives the fallback.
const Palette& paletteOf(const QWidget* w) {
  for (; w; w = w->parentWidget()) {
    if (auto* h = holderOf(w)) return h->palette;
  }
  // Built once, at the first lookup that finds no holder, and shared from then on.
  static const Palette fallback = lightDefault();
  return fallback;
}

// Just stores the property and does not restyle. Name the role before the widget is first shown;
// on a widget that is already polished the new rules need a repolish, as setState does for states.
void setRole(QWidget* w, const char* role) { w->setProperty("kRole", QString::fromLatin1(role)); }

void setState(QWidget* w, const char* name, bool on) {
  // An unset property also reads as false, so isValid is asked too: the first call stores the
  // state even when it is false. Later calls with the same value return here and save the
  // restyling, so callers may set states on every refresh.
  if (w->property(name).toBool() == on && w->property(name).isValid()) return;
  w->setProperty(name, on);
  // Qt does not match the selectors again when a dynamic property changes; taking the style off
  // and putting it on again makes it do so. The state selectors above sit on the widget itself, so
  // its children need no such pass.
  w->style()->unpolish(w);
  w->style()->polish(w);
  w->update();
}

}  // namespace kestrio::ui
