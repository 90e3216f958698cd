#pragma once
// The pane beside the menu editor's grids while an item is selected: every field of
// the item in eleven sections (names, prices, availability, modifiers, combo, prices by
// service, channels, printing, schedule, kiosk).
#include "app/apps/admin/menu_edit/inspectors/menu_node_inspector.h"
#include "app/apps/admin/menu_edit/inspectors/out_of_stock_row.h"

#include <QScrollArea>

class QCheckBox;
class QHBoxLayout;
class QScrollArea;

namespace kestrio {

class PricesField;

namespace menu_edit {

class ItemInspector : public MenuNodeInspector {
  Q_OBJECT
 public:
  ItemInspector(InspectorDeps deps, std::string categoryId, std::string itemId, EndTimeEnv endTime = {},
                QWidget* parent = nullptr);

  // "unit_price" or a service: "dinein", "pickup", "togo", "delivery", "online", "ecr".
  PricesField* priceEditor(const std::string& block) const;
  QWidget* servicePrices() const { return servicePrices_; }
  OutOfStockScheduleRow* outOfStockRow() const { return outOfStock_; }

  // The item's pictures ("gallery") and its icon.
  QStringList _gallery() const;
  QString _newGalleryId();
  void _syncGalleryIdsFor(const QStringList& urls);
  void _setGallery(const QStringList& urls);
  void _setGalleryWithIds(const QStringList& urls, QStringList ids);
  QCoro::Task<> _addGalleryUrl();
  QCoro::Task<> _pickGalleryFromStore();
  QCoro::Task<> _uploadGalleryImages();
  void _reorderGallery(int from, int to);
  void _removeGalleryAt(int index);
  void _clearGallery() { _setGallery({}); }
  QCoro::Task<> _openGalleryManager();
  QCoro::Task<> _pickIconFromThumbnails();
  const QStringList& galleryIds() const { return galleryIds_; }
  bool galleryUploading() const { return galleryUploading_; }
  QWidget* galleryStrip() const { return galleryStrip_; }

 protected:
  void onAfterHydrate() override;

 private:
  PricesField* priceRow(const std::string& block, const QString& label);
  QWidget* byServiceRow();

  QWidget* gallerySection();
  QWidget* iconRow();
  void refreshGallery();
  QString galleryStoreId() const;

  std::map<std::string, PricesField*> prices_;
  QStringList galleryIds_;
  int galleryCounter_ = 0;
  bool galleryUploading_ = false;
  QWidget* galleryHolder_ = nullptr;
  QWidget* galleryEmpty_ = nullptr;
  QScrollArea* galleryStrip_ = nullptr;
  QWidget* galleryButtons_ = nullptr;
  QWidget* iconPreview_ = nullptr;
  QString iconShown_;
  Json galleryShown_;
  QWidget* servicePrices_ = nullptr;
  OutOfStockScheduleRow* outOfStock_ = nullptr;
};

}  // namespace menu_edit
}  // namespace kestrio
