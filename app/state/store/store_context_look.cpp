/*
 * Presents a store context as a look for the shell: nothing is cached, and the context's change
 * signal is relayed, so a listener that reads again sees current values.
 */
#include "app/state/store/store_context_look.h"

#include "app/state/store/store_context.h"
#include "app/utils/log.h"

namespace kestrio {

StoreContextLook::StoreContextLook(StoreContext& context, QObject* parent) : StoreLook(parent), context_(context) {
  connect(&context_, &StoreContext::changed, this, &StoreLook::changed);
}

QString StoreContextLook::themeName() const {
  return context_.theme().isEmpty() ? QStringLiteral("modern") : context_.theme();
}

QLocale StoreContextLook::locale() const { return QLocale(context_.locale()); }

QCoro::Task<void> StoreContextLook::setTheme(QString name) {
  const StoreContextResult stored = co_await context_.setTheme(std::move(name));
  // A failed write ends in the log; the caller's task still completes normally.
  if (!stored.ok())
    logw(QStringLiteral("StoreLook"), QStringLiteral("Theme not stored"), QString::fromStdString(stored.message()));
}

}  // namespace kestrio
