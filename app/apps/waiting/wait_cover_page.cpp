/*
 * Fills the general guest cover with the waiting list's texts and icon, and supplies the page that
 * follows it.
 */
#include "app/apps/waiting/wait_cover_page.h"

#include "app/widgets/icon_glyphs.h"
#include "app/widgets/orientation_scope.h"

namespace kestrio {

GuestCoverConfig WaitCoverPage::config(std::function<QWidget*()> signIn) {
  GuestCoverConfig c;
  c.title = QStringLiteral("Waiting List");
  c.emblem = iconGlyph(QStringLiteral("group"));
  c.prompt = QStringLiteral("Tap anywhere to join\nthe waiting list");
  c.note = QStringLiteral("We'll send you a text when\nyour table is ready");
  c.guestPage = [signIn = std::move(signIn)]() -> QWidget* {
    // Both an empty callback and one that returns null end in null, so no orientation wrapper is
    // ever built around a missing form.
    QWidget* form = signIn ? signIn() : nullptr;
    return form ? new OrientationScope(Qt::PortraitOrientation, form) : nullptr;
  };
  return c;
}

WaitCoverPage::WaitCoverPage(GuestCoverDeps deps, std::function<QWidget*()> signIn, QWidget* parent)
    : GuestCoverPage(config(std::move(signIn)), std::move(deps), parent) {
  setObjectName(QStringLiteral("waitCoverPage"));
}

}  // namespace kestrio
