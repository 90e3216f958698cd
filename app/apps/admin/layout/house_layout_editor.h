#pragma once
// The floor-plan editor: the house canvas with its rooms or one room's canvas with its
// tables and walls, beside the inspector panel. Edits stay in the "house" session's
// document in memory until "Save layout" writes them to the box.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <memory>

#include "app/apps/admin/common/admin_settings_page.h"
#include "app/apps/admin/layout/house_layout_state.h"

class QGraphicsOpacityEffect;
class QHBoxLayout;
class QToolButton;

namespace kestrio {

class AppBar;
class FloorCanvas;
class HouseInspectorPanel;
class SettingsSyncMixin;
class SnackBarHost;

class HouseLayoutEditor : public QWidget {
  Q_OBJECT
 public:
  explicit HouseLayoutEditor(AdminPageDeps deps, QWidget* parent = nullptr);
  ~HouseLayoutEditor() override;

  HouseLayoutState& state() { return state_; }
  FloorCanvas* canvas() const { return canvas_; }
  HouseInspectorPanel* panel() const { return panel_; }
  AppBar* appBar() const { return bar_; }
  QToolButton* saveButton() const { return save_; }
  // Null without a sync service.
  QWidget* syncButton() const { return syncButton_; }
  QString lastSnack() const { return lastSnack_; }

  // The back button: from a room to the house, from the house to the admin home.
  void goBack();
  // Writes the document to the box; the message follows only while the page is shown.
  QCoro::Task<> save();

 private:
  void refresh();
  void snack(const QString& message);

  AdminPageDeps deps_;
  HouseLayoutState state_;
  AppBar* bar_;
  QWidget* syncButton_ = nullptr;
  QToolButton* save_;
  QGraphicsOpacityEffect* saveFade_;
  QHBoxLayout* body_;
  FloorCanvas* canvas_ = nullptr;
  HouseViewMode canvasMode_ = HouseViewMode::house;
  HouseInspectorPanel* panel_;
  SettingsSyncMixin* sync_;
  SnackBarHost* snacks_;
  QString lastSnack_;
  bool saving_ = false;
};

// The editor over the open store's "house" document; null outside an open store.
QWidget* buildHouseLayoutEditor(const AdminPageContext& context);

}  // namespace kestrio
