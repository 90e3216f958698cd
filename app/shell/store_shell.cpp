#include "app/shell/store_shell.h"

#include <QVBoxLayout>

#include "app/theme/store_look.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/theme/theme_style.h"
#include "app/theme/theme_transition.h"
#include "app/theme/touch_mouse_scroll_behavior.h"

namespace kestrio {
namespace {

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

StoreShell::StoreShell(StoreShellInputs inputs, QWidget* navigator, QWidget* parent)
    : QWidget(parent),
      inputs_(std::move(inputs)),
      themeNotifier_(std::make_unique<ThemeNotifier>(*inputs_.look)),
      localizations_(catalogueFor(inputs_.look->locale())) {
  setObjectName(QStringLiteral("storeShell"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  // TODO(#11): the caller-ID banner wraps the navigator here once it exists.
  layout->addWidget(navigator);
  appliedTheme_ = appThemeName(themeNotifier_->currentTheme());
  applyTheme(this, themeData());
  setLocale(inputs_.look->locale());
  TouchMouseScrollBehavior::install(this);
  connect(themeNotifier_.get(), &ThemeNotifier::changed, this, &StoreShell::onLookChanged);
}

StoreShell::~StoreShell() = default;

const ThemeData& StoreShell::themeData() const { return themeNotifier_->themeData(); }

QCoro::Task<bool> StoreShell::requestAccess(QString appKey) const {
  if (!inputs_.requestAccess) co_return false;
  co_return co_await inputs_.requestAccess(std::move(appKey));
}

void StoreShell::onLookChanged() {
  const QString theme = appThemeName(themeNotifier_->currentTheme());
  if (theme != appliedTheme_) {
    appliedTheme_ = theme;
    animateThemeChange(this, themeData());
  }
  const QLocale locale = inputs_.look->locale();
  const l10n::AppLocalizations next = catalogueFor(locale);
  setLocale(locale);
  if (next.language() != localizations_.language()) {
    localizations_ = next;
    emit localizationsChanged();
  }
}

StoreShell* storeShellOf(QObject* scope) { return qobject_cast<StoreShell*>(scope); }

}  // namespace kestrio
