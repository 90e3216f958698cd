/*
 * Hosts a store's guest pages inside one PublicStoreBoundary. The constructor hands the boundary a
 * builder; when the boundary calls it, build() makes a styled frame, puts the child widget in it
 * and listens to the store context. A change signal then runs restyle(), which repaints the frame
 * from the online order theme and leaves the child in place.
 */
#include "app/apps/online_order/public_online_order_shell.h"

#include <QVBoxLayout>

#include "app/state/store/public_store_context.h"
#include "app/state/store/store_providers.h"
#include "app/theme/online_order_theme.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

PublicOnlineOrderShell::PublicOnlineOrderShell(QString storeId, PublicStoreBoundary::Deps deps, ChildFactory child,
                                               QWidget* parent)
    : QWidget(parent), makeChild_(std::move(child)) {
  setObjectName(QStringLiteral("PublicOnlineOrderShell"));
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  boundary_ = new PublicStoreBoundary(
      std::move(storeId), std::move(deps),
      [this](StoreProviders& providers, QWidget* parent) { return build(providers, parent); }, this);
  v->addWidget(boundary_);
}

// Deleting a child widget also takes it out of its parent's child list, so QWidget's own
// destructor does not delete the boundary again.
PublicOnlineOrderShell::~PublicOnlineOrderShell() {
  // The pages go before the boundary's context and session they read.
  delete boundary_;
}

QWidget* PublicOnlineOrderShell::build(StoreProviders& providers, QWidget* parent) {
  frame_ = new QWidget(parent);
  frame_->setObjectName(QStringLiteral("onlineOrderFrame"));
  frame_->setAttribute(Qt::WA_StyledBackground);
  auto* v = new QVBoxLayout(frame_);
  v->setContentsMargins(0, 0, 0, 0);
  if (makeChild_) {
    if (QWidget* child = makeChild_(frame_)) v->addWidget(child);
  }
  // A change of the context (language, refreshed settings, the store's theme) draws the
  // site again, always in its own look.
  if (auto* context = providers.read<PublicStoreContext>())
    connect(context, &PublicStoreContext::changed, frame_, [this] { restyle(); });
  // The signal covers later changes, so the first look is applied by hand.
  restyle();
  return frame_;
}

void PublicOnlineOrderShell::restyle() {
  if (!frame_) return;
  const ThemeData& theme = onlineOrderTheme();
  ui::applyStyle(frame_, ui::paletteFor(theme),
                 QStringLiteral("#onlineOrderFrame { background: %1; }").arg(ui::css(theme.pageBackground())));
}

}  // namespace kestrio
