/*
 * Puts a title bar with one button per theme above a scroll area that holds the widget gallery.
 * The constructor and the theme buttons both go through showTheme(), so gallery() is non-null once
 * the page is built.
 */
#include "app/pages/dev/controls_gallery_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/caller_id/caller_id_showcase.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/gallery/widget_gallery.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

ControlsGalleryPage::ControlsGalleryPage(QWidget* parent)
    : QWidget(parent), service_(new CallerIdService(this)), scroll_(new QScrollArea(this)) {
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);
  auto* bar = new QFrame(this);
  ui::setRole(bar, "appbar");
  bar->setFixedHeight(ui::metrics::appBarHeight);
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(20, 0, 12, 0);
  auto* title = new QLabel(QStringLiteral("Controls"), bar);
  ui::setRole(title, "heading");
  row->addWidget(title, 1);
  for (const QString theme : {"modern", "cafe", "dark"}) {
    auto* b = new QPushButton(theme, bar);
    ui::setRole(b, "text");
    connect(b, &QPushButton::clicked, this, [this, theme] { showTheme(theme); });
    row->addWidget(b);
  }
  col->addWidget(bar);
  scroll_->setWidgetResizable(false);
  col->addWidget(scroll_, 1);
  showTheme(QStringLiteral("modern"));
}

// Qt deletes child objects in the order they were added, and service_ is created before scroll_,
// so left to the base class the service would be destroyed first.
ControlsGalleryPage::~ControlsGalleryPage() {
  // The gallery's overlay stops the service as it goes: it goes first.
  delete scroll_;
}

void ControlsGalleryPage::showTheme(const QString& themeName) {
  ui::applyStyle(this, ui::paletteFor(themeName));
  // A fresh gallery: its PIN pads and dialogs start from their shown states again.
  gallery_ = new WidgetGalleryPage(themeName, callerIdShowcase(*service_));
  gallery_->resize(gallery_->sizeHint());
  // The scroll area takes ownership and deletes the gallery it held before, so a pointer taken
  // from gallery() lasts only until the next theme change.
  scroll_->setWidget(gallery_);
}

}  // namespace kestrio
