#pragma once
// The admin host's section table: the key "<section>_edit_sub" of every admin page, the
// page that serves it and, once that page is built, its builder.
#include <QString>
#include <span>
#include <string_view>

class QWidget;

namespace kestrio {

struct AdminPageContext;

// Builds the page over the open store; null when the store lacks what the page needs.
using AdminPageBuilder = QWidget* (*)(const AdminPageContext& context);

struct AdminSection {
  std::string_view key;   // "<section>_edit_sub"
  std::string_view page;  // the page's name
  AdminPageBuilder build;  // none until the page is built
};

std::span<const AdminSection> adminSections();
// The first row whose key is exactly key (case-sensitive); null for none.
const AdminSection* findAdminSection(const QString& key);

}  // namespace kestrio
