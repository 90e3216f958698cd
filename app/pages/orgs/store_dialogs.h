#pragma once
// The stores home's dialogs: a new store by slug and name, and the transfer request
// with its organisation search.
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <functional>
#include <optional>
#include <vector>

#include "app/platform/supabase/api_result.h"
#include "app/utils/json_row.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace kestrio {

class AddStoreDialog : public QDialog {
  Q_OBJECT
 public:
  explicit AddStoreDialog(QWidget* parent);
  QLineEdit* slugField() const { return slug_; }
  QLineEdit* nameField() const { return name_; }
  QPushButton* createButton() const { return create_; }
  QString slugError() const;
  QString slug() const;
  QString displayName() const;

 private:
  QLineEdit* slug_;
  QLabel* slugError_;
  QLineEdit* name_;
  QPushButton* create_;
  bool slugEdited_ = false;
};

using OrgSearch = std::function<QCoro::Task<supabase::ApiResult<std::vector<JsonRow>>>(QString)>;

class TransferStoreDialog : public QDialog {
  Q_OBJECT
 public:
  TransferStoreDialog(QWidget* parent, const QString& storeName, QString ownOrgId, OrgSearch search);

  QLineEdit* searchField() const { return search_; }
  QListWidget* results() const { return results_; }
  // Why the last search was refused; empty after one that answered.
  QString searchError() const;
  QPushButton* requestButton() const { return request_; }
  // The chosen organisation's id, empty while none.
  QString targetId() const { return targetId_; }
  // The trimmed notes, none when blank.
  std::optional<QString> notes() const;
  void chooseResult(int index);
  void clearTarget();
  // The search step for the field's text; a search that does not start counts nothing.
  QCoro::Task<void> doSearch(QString text);
  int searchesStarted() const { return searchesStarted_; }
  static constexpr int kSearchPauseMs = 300;

 private:
  void refresh();

  QString ownOrgId_;
  OrgSearch searchFn_;
  QLineEdit* search_;
  QTimer* searchPause_;
  QLabel* searching_;
  QLabel* searchError_;
  QPushButton* chip_;
  QListWidget* results_;
  QPlainTextEdit* notes_;
  QPushButton* request_;
  std::vector<JsonRow> rows_;
  QString targetId_;
  QString targetName_;
  int running_ = 0;
  int searchesStarted_ = 0;
};

}  // namespace kestrio
