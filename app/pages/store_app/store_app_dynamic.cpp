#include "app/pages/store_app/store_app_dynamic.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

#include "app/apps/kds/kds_screen.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/theme/store_look.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/pages/placeholder/unavailable_page.h"
#include "app/pages/store/recall_route.h"
#include "app/pages/store_app/store_app_sections.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/router/router.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/state/store/store_boundary.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/theme/theme_style.h"

namespace kestrio {

StoreAppDynamic::StoreAppDynamic(StoreShell& shell, Router& router, QString storeId, QString section, QVariant extra,
                                 QWidget* parent)
    : QWidget(parent),
      shell_(shell),
      router_(router),
      storeId_(std::move(storeId)),
      section_(std::move(section)),
      extra_(std::move(extra)) {
  setObjectName(QStringLiteral("storeAppDynamic"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  page_ = loadPage();
  layout->addWidget(page_);
  applyStoreTheme();
  connect(&shell_.themeNotifier(), &ThemeNotifier::changed, this, &StoreAppDynamic::applyStoreTheme);
}

void StoreAppDynamic::applyStoreTheme() { applyTheme(this, shell_.themeNotifier().themeData()); }

QWidget* StoreAppDynamic::loadPage() {
  const store_app::Section* section = store_app::findSection(section_);
  if (!section) return fallbackPage();
  if (section->key == "kds") return kdsPage();
  if (section->key == "recall")
    if (QWidget* recall = createRecallRoute(shell_, router_, [this] { runDetached(handleExit()); })) return recall;
  QStringList arguments;
  if (section->takesStoreId) arguments << QStringLiteral("storeId: %1").arg(storeId_);
  if (section->key == "handheld_pay_order") {
    arguments << QStringLiteral("orderId: %1").arg(store_app::handheldPayOrderId(extra_));
  }
  // Until the application exists its stand-in offers the exit, so nobody is stuck.
  return new UnavailablePage(QString::fromLatin1(section->page.data(), static_cast<qsizetype>(section->page.size())),
                             arguments, QStringLiteral("Back to store"), [this] { runDetached(handleExit()); });
}

QWidget* StoreAppDynamic::kdsPage() {
  // The shell is built before the boundary adopts it; its look belongs to the boundary.
  StoreBoundary* boundary = StoreBoundary::above(&shell_);
  if (!boundary) boundary = StoreBoundary::above(&shell_.look());
  StoreProviders* providers = boundary ? boundary->providers() : nullptr;
  KdsScreen::Deps deps;
  deps.manager = providers ? providers->read<KdsSessionManager>() : nullptr;
  StoreContext* context = providers ? providers->read<StoreContext>() : nullptr;
  QPointer<StoreContext> station(context);
  deps.stationId = [station] { return station ? station->station().value_or(QString()) : QString(); };
  deps.label = tileLabel(shell_.localizations(), QStringLiteral("kds"));
  deps.exit = [this] { runDetached(handleExit()); };
  return new KdsScreen(storeId_, std::move(deps));
}

QWidget* StoreAppDynamic::fallbackPage() {
  auto* page = new QWidget;
  page->setObjectName(QStringLiteral("storeAppFallback"));
  auto* layout = new QVBoxLayout(page);
  layout->setContentsMargins(0, 0, 0, 0);
  const ThemeData& theme = shell_.themeNotifier().themeData();
  auto* bar = new AppBar(QStringLiteral("App: %1").arg(section_),
                         theme.components && theme.components->appBarCenteredTitle, page);
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, [this] { runDetached(handleExit()); });
  layout->addWidget(bar);
  layout->addStretch();
  auto addLine = [&](const QString& text, const char* name) {
    auto* label = new QLabel(text, page);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    layout->addWidget(label);
    return label;
  };
  setThemeRole(addLine(QStringLiteral("Section: %1").arg(section_), "fallbackSection"), theme_role::kHeadlineSmall);
  layout->addSpacing(12);
  addLine(QStringLiteral("Store: %1").arg(storeId_), "fallbackStore");
  if (extra_.isValid() && !extra_.isNull()) {
    layout->addSpacing(12);
    addLine(QStringLiteral("Payload: %1").arg(store_app::extraAsText(extra_)), "fallbackPayload");
  }
  layout->addStretch();
  return page;
}

QCoro::Task<void> StoreAppDynamic::handleExit() {
  QPointer<StoreAppDynamic> self(this);
  const bool granted = co_await shell_.requestAccess(exitKey());
  if (!self || !granted) co_return;
  router_.go(R::store(storeId_));
}

}  // namespace kestrio
