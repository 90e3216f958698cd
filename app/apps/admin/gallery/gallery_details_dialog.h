#pragma once
// One picture of the gallery page large: its URLs, title, tags and note saved to its
// row, its thumbnail made and shown, and a failed upload picked again.
#include <QDialog>
#include <QPointer>
#include <QStringList>
#include <QCoro/QCoroTask>
#include <functional>

#include "app/apps/admin/gallery/gallery_model.h"
#include "app/l10n/app_localizations.h"

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QVBoxLayout;

namespace kestrio {

class GalleryAdminPage;

class GalleryDetailsDialog : public QDialog {
  Q_OBJECT
 public:
  GalleryDetailsDialog(GalleryAdminPage* page, gallery::GalleryObject picture);

  QCoro::Task<> saveMeta();
  QCoro::Task<> createThumbnail();
  QCoro::Task<> retryUpload();
  // Appends the trimmed text unless it is blank or already a tag.
  void addTag(const QString& text);
  void removeTag(int index);
  void toggleView() {
    viewingThumb_ = !viewingThumb_;
    rebuild();
  }

  QLineEdit* titleField() const { return title_; }
  QPlainTextEdit* noteField() const { return note_; }
  const QStringList& tags() const { return tags_; }
  bool viewingThumb() const { return viewingThumb_; }
  bool creating() const { return creating_; }
  QString shownUrl() const;
  std::optional<QString> thumbUrl() const;
  // Asks for a tag; the default is a small dialog.
  std::function<std::optional<QString>(QWidget*)> askTag;

 private:
  void rebuild();
  QString storeId() const;

  QPointer<GalleryAdminPage> page_;
  l10n::AppLocalizations texts_;
  gallery::GalleryObject picture_;
  QStringList tags_;
  bool creating_ = false;
  bool retrying_ = false;
  bool viewingThumb_ = false;
  QLineEdit* title_ = nullptr;
  QPlainTextEdit* note_ = nullptr;
  QWidget* side_ = nullptr;
  QWidget* viewer_ = nullptr;
};

}  // namespace kestrio
