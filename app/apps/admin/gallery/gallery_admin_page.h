#pragma once
// The open store's picture gallery: the pictures under the store's gallery folder of
// the "store_gallery" bucket with their metadata rows, shown as tiles; uploading from
// files, deleting the selected pictures, and each picture's details dialog (title,
// tags, note, thumbnail, a retried upload).
#include <QMap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/gallery/gallery_model.h"
#include "app/l10n/app_localizations.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kestrio {

class AppBar;
class FileDialogs;
class GalleryTile;
class SnackBarHost;
struct AppBarActions;

struct GalleryPageDeps {
  std::shared_ptr<gallery::GalleryRemote> remote;  // none: every operation fails with a message
  FileDialogs* files = nullptr;                    // none: the system's
};

class GalleryAdminPage : public QWidget {
  Q_OBJECT
 public:
  GalleryAdminPage(AdminPageContext context, GalleryPageDeps deps, QWidget* parent = nullptr);
  ~GalleryAdminPage() override;

  QCoro::Task<> _refresh();
  QCoro::Task<QMap<QString, gallery::GalleryMeta>> _loadMeta(QString storeId);
  QCoro::Task<> _upload();
  QCoro::Task<supabase::ApiResult<Json>> _upsertMetaSafe(Json row);
  QCoro::Task<> _deleteSelected();
  QCoro::Task<std::optional<QString>> _deleteMeta(QStringList paths);
  void _toggleSelected(const QString& path);
  // The details dialog of one tile; completes when it closes.
  QCoro::Task<> _openDetails(gallery::GalleryObject picture);

  static QString _prefixForStore(const QString& storeId) { return gallery::prefixForStore(storeId); }
  static int columnsFor(int width);

  const std::vector<gallery::GalleryObject>& pictures() const { return pictures_; }
  const QMap<QString, gallery::GalleryMeta>& meta() const { return meta_; }
  const QSet<QString>& selection() const { return selection_; }
  const std::optional<QString>& errorText() const { return error_; }
  bool loading() const { return loading_; }
  bool uploading() const { return uploading_; }
  bool deleting() const { return deleting_; }
  QString lastSnack() const { return snackLog_.isEmpty() ? QString() : snackLog_.back(); }
  // Every message shown, oldest first.
  const QStringList& snackLog() const { return snackLog_; }
  QWidget* grid() const { return grid_; }
  std::vector<GalleryTile*> tiles() const { return tiles_; }
  gallery::GalleryRemote* remote() const { return deps_.remote.get(); }
  FileDialogs& files() const;
  QString storeId() const { return context_.storeId; }
  // The store's language; English without a store frame.
  l10n::AppLocalizations texts() const;
  // Messages of the page and its dialog, on the page's bar.
  void snack(const QString& text, int durationMs = 4000);
  // The page's record of one picture replaced (the details dialog's saves).
  void replaceMeta(const QString& objectPath, const gallery::GalleryMeta& meta);
  void redrawNow();

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  bool busy() const { return loading_ || uploading_ || deleting_; }
  void requestRedraw();
  void redraw();
  void layoutGrid();

  AdminPageContext context_;
  GalleryPageDeps deps_;
  std::shared_ptr<AppBarActions> actions_;
  AppBar* bar_ = nullptr;
  SnackBarHost* snacks_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QToolButton* uploadButton_ = nullptr;
  QToolButton* deleteButton_ = nullptr;
  QWidget* banner_ = nullptr;
  QLabel* bannerText_ = nullptr;
  QLabel* count_ = nullptr;
  QLabel* selectedCount_ = nullptr;
  QProgressBar* loadingBar_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* grid_ = nullptr;
  QWidget* bottom_ = nullptr;
  QLabel* bottomCount_ = nullptr;
  QPushButton* clearSelection_ = nullptr;
  QPushButton* bottomDelete_ = nullptr;
  std::vector<GalleryTile*> tiles_;
  int columns_ = 0;
  bool redrawPending_ = false;
  bool firstShown_ = false;

  bool loading_ = false;
  bool uploading_ = false;
  bool deleting_ = false;
  std::optional<QString> error_;
  QSet<QString> selection_;
  std::vector<gallery::GalleryObject> pictures_;
  QMap<QString, gallery::GalleryMeta> meta_;
  QStringList snackLog_;
};

// The page over the open store's backend client.
QWidget* buildGalleryAdminPage(const AdminPageContext& context);

}  // namespace kestrio
