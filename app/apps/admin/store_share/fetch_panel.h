#pragma once
// Fetching another store's shared settings with its store id and passcode, looking at
// which documents it holds, and importing the chosen ones over this store's own.
#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QWidget>
#include <optional>

#include "app/apps/admin/customization/customization_env.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class StoreContext;

namespace store_share {
// The document an import writes for `key` from the fetched document, or none when the
// key is not one a store may share or the fetched value or its data is not an object.
// The "users" document keeps the fetched salt of its passcode and card hashes, so its
// codes still match.
std::optional<Json> importDocument(const std::string& key, const Json& fetched, const QString& storeId,
                                   const QString& utcNow);
}  // namespace store_share

class FetchPanel : public QWidget {
  Q_OBJECT
 public:
  explicit FetchPanel(CustomizationEnv env, QWidget* parent = nullptr);

  bool fetching() const { return fetching_; }
  bool importing() const { return importing_; }
  const std::optional<Json>& payload() const { return payload_; }
  const QStringList& availableKeys() const { return available_; }
  const QStringList& selection() const { return selection_; }
  QString errorText() const { return error_; }
  QLineEdit* storeIdField() const { return storeId_; }
  QLineEdit* passcodeField() const { return passcode_; }
  QPushButton* fetchButton() const { return fetch_; }
  QPushButton* importButton() const { return import_; }
  QPushButton* startOverButton() const { return startOver_; }
  QLabel* previewHeadline() const { return headline_; }
  // The preview's rows, in the order shown (sorted by key).
  QStringList rowKeys() const;

  QCoro::Task<> _fetch();
  QCoro::Task<> _import();
  void _reset();
  void toggleKey(const QString& key, bool on);

 signals:
  // One imported document was saved (tests pace an import by it).
  void documentImported(const QString& key);

 private:
  void redraw();
  void rebuildRows();

  CustomizationEnv env_;
  std::optional<Json> payload_;
  QStringList available_;
  QStringList selection_;
  bool fetching_ = false;
  bool importing_ = false;
  bool passcodeHidden_ = true;
  QString error_;

  QWidget* form_;
  QLineEdit* storeId_;
  QLineEdit* passcode_;
  QToolButton* eye_;
  QLabel* error_label_;
  QPushButton* fetch_;
  QProgressBar* fetchBar_;
  QWidget* preview_;
  QLabel* headline_;
  QPushButton* startOver_;
  QWidget* rows_;
  QVBoxLayout* rowsColumn_;
  QPushButton* import_;
  QProgressBar* importBar_;
};

}  // namespace kestrio
