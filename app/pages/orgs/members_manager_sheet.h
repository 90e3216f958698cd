#pragma once
// A store's members beside its organisation's member directory: add organisation
// members to the store, take members off it. Side by side from 800 px, stacked below.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <vector>

#include "app/platform/supabase/api_result.h"
#include "app/utils/json_row.h"

class QBoxLayout;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class QVBoxLayout;

namespace kestrio {

class StoreRepo;

class MembersManagerSheet : public QWidget {
  Q_OBJECT
 public:
  // `repo` is the stores home's and must outlive the sheet.
  MembersManagerSheet(QString orgId, QString storeId, QString storeName, StoreRepo& repo, QWidget* parent = nullptr);

  QCoro::Task<void> reload();
  bool loading() const { return loading_; }
  bool sideBySide() const { return sideBySide_; }
  QLineEdit* searchField() const { return search_; }
  // Directory rows shown for adding, in directory order.
  std::vector<JsonRow> availableToAdd() const;
  QCoro::Task<void> add(JsonRow row);
  QCoro::Task<void> remove(JsonRow row);

 signals:
  void closeRequested();

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QCoro::Task<supabase::ApiResult<supabase::Done>> load();
  void showRows();
  void setBusy(bool busy);
  void arrange();

  QString orgId_;
  QString storeId_;
  StoreRepo& repo_;
  std::vector<JsonRow> directory_;
  std::vector<JsonRow> storeMembers_;
  QString searchText_;
  bool busy_ = false;
  bool loading_ = false;
  bool sideBySide_ = false;
  QLabel* state_ = nullptr;
  QPushButton* retry_ = nullptr;
  QWidget* content_ = nullptr;
  QProgressBar* busyBar_ = nullptr;
  QToolButton* refresh_ = nullptr;
  QBoxLayout* cards_ = nullptr;
  QWidget* storeCard_ = nullptr;
  QWidget* directoryCard_ = nullptr;
  QVBoxLayout* storeRows_ = nullptr;
  QVBoxLayout* directoryRows_ = nullptr;
  QLineEdit* search_ = nullptr;
};

}  // namespace kestrio
