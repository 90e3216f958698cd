#pragma once
// The item's pictures as a reorderable list: each URL with its picture, removable and
// draggable; "Done" hands the edited list and its ids back, Cancel and Close nothing.
#include <QDialog>
#include <QStringList>
#include <optional>

class QVBoxLayout;
class QLabel;

namespace kestrio::menu_edit {

struct GalleryEditResult {
  QStringList urls;
  QStringList ids;  // one per URL, in the same order
};

class GalleryManagerDialog : public QDialog {
  Q_OBJECT
 public:
  GalleryManagerDialog(QStringList urls, QStringList ids, QWidget* parent = nullptr);

  void _reorder(int from, int to);
  void _removeAt(int index);
  const QStringList& urls() const { return _urls; }
  const QStringList& ids() const { return _ids; }
  // Set by "Done" only.
  const std::optional<GalleryEditResult>& edited() const { return result_; }
  void done_();

  // Opens it over parent; none unless "Done" closed it.
  static std::optional<GalleryEditResult> edit(QWidget* parent, const QStringList& urls, const QStringList& ids);

 private:
  void redraw();

  QStringList _urls;
  QStringList _ids;
  std::optional<GalleryEditResult> result_;
  QVBoxLayout* list_ = nullptr;
  QLabel* count_ = nullptr;
};

}  // namespace kestrio::menu_edit
