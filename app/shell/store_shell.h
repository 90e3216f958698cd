#pragma once
// The frame of every screen of an open store: the store's theme (cross-faded when it
// changes), its UI locale and text catalogue, drag-scrolling, around the navigator
// the store's routes show their pages in. Pages under it reach it as their route
// scope and re-read texts on localizationsChanged.
#include <qcoro/qcorotask.h>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/l10n/app_localizations.h"

namespace kestrio {

class StoreLook;
class StoreShell;
class ThemeNotifier;
struct ThemeData;

// The open store's access check for an app key ("kds_exit", ...): true when granted.
using StoreAccessRequest = std::function<QCoro::Task<bool>(QString appKey)>;
// The same check told in full: a PIN pad closed with its × is the person changing their
// mind, not a refusal.
enum class StoreAccessVerdict { granted, refused, closed };
using StoreAccessAsk = std::function<QCoro::Task<StoreAccessVerdict>(QString appKey)>;

// A layer over the store's screens (the caller-ID banner, app/apps/caller_id): made while
// the shell is built, with the navigator as its child and the shell as its parent; the
// shell shows it in the navigator's place.
using StoreScreenLayer = std::function<QWidget*(StoreShell& shell, QWidget* navigator)>;

struct StoreShellInputs {
  QString storeId;
  StoreLook* look = nullptr;
  StoreAccessRequest requestAccess;
  StoreScreenLayer layer;  // none: the navigator is the body
  StoreAccessAsk askAccess;  // none: requestAccess's answer, never "closed"
};

class StoreShell : public QWidget {
  Q_OBJECT
 public:
  // The store's supported UI languages, in order.
  static const QList<QLocale>& supportedLocales();

  StoreShell(StoreShellInputs inputs, QWidget* navigator, QWidget* parent = nullptr);
  ~StoreShell() override;

  const QString& storeId() const { return inputs_.storeId; }
  StoreLook& look() const { return *inputs_.look; }
  ThemeNotifier& themeNotifier() const { return *themeNotifier_; }
  const ThemeData& themeData() const;
  // The catalogue of the store's locale; English when the locale is not supported.
  const l10n::AppLocalizations& localizations() const { return localizations_; }
  // Asks the store for access; refused when the store gave no way to ask.
  QCoro::Task<bool> requestAccess(QString appKey) const;
  QCoro::Task<StoreAccessVerdict> askAccess(QString appKey) const;
  // The layer over the navigator; null when the store has none.
  QWidget* screenLayer() const { return screenLayer_; }

 signals:
  void localizationsChanged();

 private:
  void onLookChanged();
  // The theme's palette and one style sheet: its frame rules with the controls' own over
  // them, in the theme's colours.
  void restyle();

  StoreShellInputs inputs_;
  std::unique_ptr<ThemeNotifier> themeNotifier_;
  l10n::AppLocalizations localizations_;
  QString appliedTheme_;
  QWidget* screenLayer_ = nullptr;
};

// The store shell a store's route scope holds, or null outside a store.
StoreShell* storeShellOf(QObject* scope);

}  // namespace kestrio
