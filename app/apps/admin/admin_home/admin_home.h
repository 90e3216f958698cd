#pragma once
// The admin dashboard "/s/<storeId>/admin": one large tile per admin area, each asking
// the store's access check before it opens "/s/<storeId>/admin/<key>".
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <functional>
#include <vector>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/models/store_tile.h"

class QGridLayout;
class QScrollArea;

namespace kestrio {

class AppBar;
class MenuTile;
class SnackBarHost;

// The grid's columns for the width it has: one per 220 pixels, never fewer than two.
int adminGridColumns(double width);

class AdminHome : public QWidget {
  Q_OBJECT
 public:
  // tiles: the dashboard's entries in order (app_utils' adminTiles in the program);
  // haptic: the tap's selection click (the platform's when none).
  AdminHome(AdminPageContext context, std::vector<StoreTile> tiles, std::function<void()> haptic = {},
            QWidget* parent = nullptr);
  explicit AdminHome(AdminPageContext context, QWidget* parent = nullptr);
  ~AdminHome() override;

  // The tile's tap: the click, the access check, then the section or "Not authorized".
  QCoro::Task<> _onTileTap(QString key);

  const std::vector<MenuTile*>& tiles() const { return tiles_; }
  int columns() const { return columns_; }
  AppBar* appBar() const { return bar_; }
  QString lastSnack() const { return lastSnack_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void buildTiles();
  void layoutGrid();
  void snack(const QString& message);

  AdminPageContext context_;
  std::vector<StoreTile> entries_;
  std::function<void()> haptic_;
  std::shared_ptr<AppBarActions> actions_;
  AppBar* bar_;
  QScrollArea* scroll_;
  QWidget* grid_;
  QGridLayout* gridLayout_;
  std::vector<MenuTile*> tiles_;
  int columns_ = 0;
  SnackBarHost* snacks_;
  QString lastSnack_;
};

}  // namespace kestrio
