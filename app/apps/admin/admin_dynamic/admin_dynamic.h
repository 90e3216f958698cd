#pragma once
// The page of "/s/<storeId>/admin/<section>": the admin page of the section in the
// store's theme, or a page that says no page is defined for it.
#include <QWidget>
#include <functional>

#include "app/apps/admin/common/admin_page_context.h"

namespace kestrio {

// The admin pages' context over the store frame: the open store's objects when a store
// boundary frames it, none otherwise.
AdminPageContext adminPageContext(StoreShell& shell, std::function<void(const QString&)> go);

class AdminDynamic : public QWidget {
  Q_OBJECT
 public:
  AdminDynamic(AdminPageContext context, QString section, QWidget* parent = nullptr);

  const QString& section() const { return section_; }
  QWidget* page() const { return page_; }

  // A fresh page for the section: its row's page, the unavailable page naming it while
  // it is not built, or _UnknownPage for a key no row has.
  QWidget* _loadPage(const QString& section);

 private:
  void applyStoreTheme();

  AdminPageContext context_;
  QString section_;
  QWidget* page_;
};

class _UnknownPage : public QWidget {
  Q_OBJECT
 public:
  _UnknownPage(QString section, std::function<void()> back, bool centeredTitle, QWidget* parent = nullptr);

  const QString& section() const { return section_; }
  void goBack();

 private:
  QString section_;
  std::function<void()> back_;
};

}  // namespace kestrio
