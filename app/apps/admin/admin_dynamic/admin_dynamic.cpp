/*
 * Turns a section name into the widget that serves it, inside a host that wears the store's theme.
 * adminPageContext gathers the shell, the store id, the navigation callback and, where a ready
 * boundary is found, the open store's objects. AdminDynamic keeps that context, lets _loadPage
 * look the section up in the section table and lays out the result. The row's builder goes first,
 * a null from it leads to a page that shows the row's page name, and a section without a row gives
 * _UnknownPage.
 */
#include "app/apps/admin/admin_dynamic/admin_dynamic.h"

#include <QLabel>
#include <QVBoxLayout>

#include "app/apps/admin/admin_dynamic/admin_sections.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/unavailable_page.h"
#include "app/shell/window_drag_area.h"
#include "app/state/store/store_providers.h"
#include "app/store/store_boundary.h"
#include "app/theme/store_look.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

AdminPageContext adminPageContext(StoreShell& shell, std::function<void(const QString&)> go) {
  AdminPageContext context;
  context.shell = &shell;
  context.storeId = shell.storeId();
  context.go = std::move(go);
  // The shell is built before the boundary adopts it; the look belongs to the boundary.
  StoreBoundary* boundary = StoreBoundary::above(&shell);
  if (!boundary) boundary = StoreBoundary::above(&shell.look());
  // Session and providers are tested together, so the two store fields are either both filled in
  // here or both left at their defaults.
  if (boundary && boundary->session() && boundary->providers()) {
    context.providers = boundary->providers();
    context.context = boundary->session()->context();
  }
  return context;
}

AdminDynamic::AdminDynamic(AdminPageContext context, QString section, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), section_(std::move(section)) {
  // Must come first: applyStoreTheme and the unknown-section branch of _loadPage use the shell
  // without a test of their own.
  if (!context_.shell) throw std::logic_error("admin page built outside the store shell");
  setObjectName(QStringLiteral("adminDynamic"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  page_ = _loadPage(section_);
  layout->addWidget(page_);
  applyStoreTheme();
  // The signal reports later changes only, so the constructor has applied the current theme itself
  // just before.
  connect(&context_.shell->themeNotifier(), &ThemeNotifier::changed, this, &AdminDynamic::applyStoreTheme);
}

void AdminDynamic::applyStoreTheme() { applyTheme(this, context_.shell->themeNotifier().themeData()); }

QWidget* AdminDynamic::_loadPage(const QString& section) {
  auto go = context_.go;
  auto pop = context_.pop;
  const QString home = adminHomeLocation(context_.storeId);
  // A page pushed over another (the menu editor's settings, say) returns to it.
  auto back = [go, pop, home] {
    // pop tells by its result whether it left the page; on false, or when none is set, the
    // dashboard is opened instead.
    if (pop && pop()) return;
    if (go) go(home);
  };
  // The suffix is added here, so callers pass "menu" and the table is searched for
  // "menu_edit_sub". An empty section searches for "_edit_sub", which no row has.
  const AdminSection* row = findAdminSection(section + QStringLiteral("_edit_sub"));
  if (!row) {
    const ThemeData& theme = context_.shell->themeData();
    return new _UnknownPage(section, back, theme.components && theme.components->appBarCenteredTitle);
  }
  if (row->build) {
    if (QWidget* page = row->build(context_)) return page;
  }
  // Until its page is built (or outside an open store) the section names what it will hold.
  return new UnavailablePage(QString::fromLatin1(row->page.data(), static_cast<qsizetype>(row->page.size())), {},
                             QStringLiteral("Back to Admin"), back);
}

_UnknownPage::_UnknownPage(QString section, std::function<void()> back, bool centeredTitle, QWidget* parent)
    : QWidget(parent), section_(std::move(section)), back_(std::move(back)) {
  setObjectName(QStringLiteral("unknownAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* bar = new AppBar(QStringLiteral("Unknown Admin Page"), centeredTitle, this);
  bar->showBackButton();
  connect(bar, &AppBar::backRequested, this, &_UnknownPage::goBack);
  makeWindowDragArea(bar);
  column->addWidget(bar);
  auto* text = new QLabel(QStringLiteral("No page defined for %1").arg(section_), this);
  text->setObjectName(QStringLiteral("unknownAdminSection"));
  // The section is shown as it came: with the label's default format, a name that looks like HTML
  // would be rendered as rich text.
  text->setTextFormat(Qt::PlainText);
  text->setAlignment(Qt::AlignCenter);
  column->addWidget(text, 1);
}

void _UnknownPage::goBack() {
  if (back_) back_();
}

}  // namespace kestrio
