#include "app/apps/caller_id/caller_id_showcase.h"

#include <QDateTime>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>

#include "app/apps/caller_id/caller_id_history_dialog.h"
#include "app/apps/caller_id/caller_id_overlay.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

GalleryShowcase callerIdShowcase(CallerIdService& service) {
  GalleryShowcase showcase;
  showcase.callerIdBanner = [&service](QWidget* page) -> QWidget* {
    auto* callHost = new QFrame(page);
    ui::setRole(callHost, "section");
    auto* screen = new QLabel(QStringLiteral("Store screen"), callHost);
    screen->setAlignment(Qt::AlignBottom | Qt::AlignLeft);
    screen->setContentsMargins(12, 0, 0, 10);
    ui::setRole(screen, "caption");
    CallerIdOverlayContext ctx;
    ctx.storeId = QStringLiteral("demo");
    ctx.enabled = [] { return true; };
    auto* overlay = new CallerIdOverlay(service, ctx, screen, callHost);
    auto* cl = new QVBoxLayout(callHost);
    cl->setContentsMargins(0, 0, 0, 0);
    cl->addWidget(overlay);
    callHost->setFixedHeight(230);
    emit service.callReceived(
        CallerIdData{QStringLiteral("15551234567"), QStringLiteral("Sample Customer"), QDateTime::currentDateTime()});
    overlay->resize(840, 230);
    overlay->dragBy(QPoint(0, 60));  // below the banner
    return callHost;
  };
  showcase.callerIdHistory = [&service]() -> QDialog* {
    auto* history = new CallerIdHistoryDialog(service, QStringLiteral("demo"), QStringLiteral("COM3"), {}, nullptr);
    history->setFixedHeight(420);
    return history;
  };
  return showcase;
}

}  // namespace kestrio
