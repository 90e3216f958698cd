#pragma once
// The scan-and-order route's page: the store's guest boundary (its box, public context,
// menu and the guest's order session) around the table page, in the store's theme.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/apps/kestrio_online/scan_and_order_page.h"
#include "app/store/public_store_boundary.h"

namespace kestrio {

class PublicScanAndOrderPage : public QWidget {
  Q_OBJECT
 public:
  struct Env {
    QString publicWebBase;
    QString websiteBase;
    std::function<void(QString)> go;
    QString tableToken;  // the link's "token": the table's (or the counter's) proof that the guest is there
  };
  PublicScanAndOrderPage(QString storeId, std::optional<QString> tableId, PublicStoreBoundary::Deps deps, Env env,
                         QWidget* parent = nullptr);
  ~PublicScanAndOrderPage() override;

  const QString& storeId() const { return storeId_; }
  const std::optional<QString>& tableId() const { return tableId_; }
  PublicStoreBoundary* boundary() const { return boundary_; }
  // The table page once the store opened.
  ScanAndOrderPage* page() const { return page_; }
  // The theme last applied.
  const QString& themeName() const { return themeName_; }

 private:
  QWidget* build(StoreProviders& providers, QWidget* parent);
  void applyTheme();

  QString storeId_;
  std::optional<QString> tableId_;
  Env env_;
  PublicStoreBoundary* boundary_;
  QPointer<ScanAndOrderPage> page_;
  QString themeName_;
  struct Guest;
  std::unique_ptr<Guest> guest_;
};

}  // namespace kestrio
