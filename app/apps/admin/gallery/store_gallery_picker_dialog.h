#pragma once
// A modal chooser of the store's gallery pictures: one or several, handed back as
// public URLs (the original or its thumbnail). It only reads the gallery's rows.
#include <QDialog>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <memory>
#include <optional>
#include <vector>

#include "app/apps/admin/gallery/gallery_model.h"
#include "app/l10n/app_localizations.h"

class QGridLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QToolButton;

namespace kestrio {

enum class StoreGalleryPickerResultMode { original, thumb };
// "StoreGalleryPickerResultMode.original" / ".thumb".
QString toString(StoreGalleryPickerResultMode mode);

// Where the picker opens and what it reads through.
struct StoreGalleryPickerContext {
  QWidget* parent = nullptr;                       // the dialog opens over it
  std::shared_ptr<gallery::GalleryRemote> remote;  // none: the error line says so
  l10n::AppLocalizations texts;                    // the store's language
};

class StoreGalleryPickerDialog : public QDialog {
  Q_OBJECT
 public:
  struct Asset {
    QString objectPath;
    std::optional<QString> title;
    std::optional<QString> thumbPath;
    std::optional<QString> thumbStatus;
  };

  StoreGalleryPickerDialog(StoreGalleryPickerContext context, bool multiSelect, QString storeId,
                           StoreGalleryPickerResultMode resultMode, bool thumbsOnly);

  // The chosen pictures' URLs in listed order; none when dismissed. An empty list only
  // when every selected picture vanished on a refresh before "Add".
  static QCoro::Task<std::optional<QStringList>> pickUrls(
      StoreGalleryPickerContext context, bool multiSelect, QString storeId,
      StoreGalleryPickerResultMode resultMode = StoreGalleryPickerResultMode::original, bool thumbsOnly = false);

  QCoro::Task<> _load();
  static bool _isFailed(const std::optional<QString>& status);
  QString _publicUrl(const QString& path) const;
  QString _displayUrl(const Asset& asset) const;
  QString _resultUrl(const Asset& asset) const;
  void _toggle(const Asset& asset);
  // Taps a tile by its place in the list (single mode closes).
  void tapTile(int index);
  void _finish();

  const std::vector<Asset>& assets() const { return assets_; }
  const QSet<QString>& selection() const { return selection_; }
  bool loading() const { return loading_; }
  const std::optional<QString>& errorText() const { return error_; }
  const std::optional<QStringList>& urls() const { return result_; }
  // Columns of the grid for an available width.
  static int columnsFor(int width);

 protected:
  void resizeEvent(QResizeEvent* event) override;
  void done(int code) override;

 private:
  void redraw();
  void layoutTiles();

  StoreGalleryPickerContext context_;
  bool multiSelect_ = false;
  QString storeId_;
  StoreGalleryPickerResultMode resultMode_ = StoreGalleryPickerResultMode::original;
  bool thumbsOnly_ = false;
  bool loading_ = true;
  std::optional<QString> error_;
  std::vector<Asset> assets_;
  QSet<QString> selection_;
  std::optional<QStringList> result_;

  QToolButton* refresh_ = nullptr;
  QLabel* errorLine_ = nullptr;
  QWidget* body_ = nullptr;
  QScrollArea* scroll_ = nullptr;
  QWidget* footer_ = nullptr;
  QLabel* count_ = nullptr;
  QPushButton* clear_ = nullptr;
  QPushButton* add_ = nullptr;
  int columns_ = 0;
  bool closed_ = false;
};

}  // namespace kestrio
