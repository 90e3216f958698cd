/*
 * Frames a store's screens and keeps their theme, locale and texts in step with the store's look.
 * The constructor applies the current look once and then listens to the theme notifier; from there
 * onLookChanged compares each change with what is already applied and redoes only the parts that
 * differ. The access calls are separate from this and pass the question to the functions given in
 * the inputs.
 */
#include "app/shell/store_shell.h"

#include <QVBoxLayout>

#include "app/poslink2/console/l10n.h"
#include "app/theme/store_look.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/theme/theme_style.h"
#include "app/theme/theme_transition.h"
#include "app/theme/touch_mouse_scroll_behavior.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Tests support first, so an unsupported locale gets the English catalogue and never reaches the
// lookup.
l10n::AppLocalizations catalogueFor(const QLocale& locale) {
  if (!l10n::isSupportedLocale(locale)) return l10n::AppLocalizations(l10n::AppLanguage::en);
  return l10n::lookupAppLocalizations(locale);
}

}  // namespace

const QList<QLocale>& StoreShell::supportedLocales() {
  static const QList<QLocale> locales = {QLocale(QLocale::English), QLocale(QLocale::Chinese),
                                         QLocale(QLocale::Japanese), QLocale(QLocale::Korean),
                                         QLocale(QLocale::Vietnamese)};
  return locales;
}

// The look must be set and must outlive the shell: it is dereferenced here and again on each
// change. The notifier and catalogue read it from inputs_, which is declared, and so filled,
// before them.
StoreShell::StoreShell(StoreShellInputs inputs, QWidget* navigator, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      themeNotifier_(std::make_unique<ThemeNotifier>(*inputs_.look)),
      localizations_(catalogueFor(inputs_.look->locale())) {
  setObjectName(QStringLiteral("storeShell"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  if (inputs_.layer) {
    // The layer is built while the shell is still under construction: theme data and texts can be
    // read, but the shell's style sheet and locale are not set yet.
    screenLayer_ = inputs_.layer(*this, navigator);
    layout->addWidget(screenLayer_);
  } else {
    layout->addWidget(navigator);
  }
  appliedTheme_ = appThemeName(themeNotifier_->currentTheme());
  restyle();
  setLocale(inputs_.look->locale());
  // After the application's catalogue: the terminal console's own texts.
  poslink::installConsoleTexts(this, inputs_.look->locale());
  TouchMouseScrollBehavior::install(this);
  connect(themeNotifier_.get(), &ThemeNotifier::changed, this, &StoreShell::onLookChanged);
}

StoreShell::~StoreShell() = default;

const ThemeData& StoreShell::themeData() const { return themeNotifier_->themeData(); }

QCoro::Task<bool> StoreShell::requestAccess(QString appKey) const {
  if (inputs_.requestAccess) co_return co_await inputs_.requestAccess(std::move(appKey));
  if (inputs_.askAccess) co_return co_await inputs_.askAccess(std::move(appKey)) == StoreAccessVerdict::granted;
  co_return false;
}

QCoro::Task<StoreAccessVerdict> StoreShell::askAccess(QString appKey) const {
  // The two access calls fall back on each other without looping: requestAccess is reached from
  // here only when inputs_.askAccess is empty, so it uses its own function or answers false.
  if (inputs_.askAccess) co_return co_await inputs_.askAccess(std::move(appKey));
  const bool granted = co_await requestAccess(std::move(appKey));
  co_return granted ? StoreAccessVerdict::granted : StoreAccessVerdict::refused;
}

void StoreShell::onLookChanged() {
  const QString theme = appThemeName(themeNotifier_->currentTheme());
  // The notifier also reports changes that keep the theme, such as a new locale; comparing names
  // avoids a needless cross-fade and restyle.
  if (theme != appliedTheme_) {
    appliedTheme_ = theme;
    animateThemeChange(this, [this] { restyle(); });
  }
  const QLocale locale = inputs_.look->locale();
  const l10n::AppLocalizations next = catalogueFor(locale);
  setLocale(locale);
  // Moving from one unsupported locale to another gives English both times, so pages are not told
  // to re-read their texts. The catalogue is replaced before the signal, as receivers read it
  // through localizations().
  if (next.language() != localizations_.language()) {
    localizations_ = next;
    poslink::installConsoleTexts(this, locale);
    emit localizationsChanged();
  }
}

void StoreShell::restyle() {
  // The theme's palette, then one sheet: setting a sheet restyles every screen below.
  applyThemePalette(this, themeData());
  ui::applyStyle(this, ui::paletteFor(themeData()), themeStyleSheet(themeData()));
}

// Looks at the given object alone, not at its parents; a null scope gives null.
StoreShell* storeShellOf(QObject* scope) { return qobject_cast<StoreShell*>(scope); }

}  // namespace kestrio
