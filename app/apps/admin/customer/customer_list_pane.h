#pragma once
// The left pane of the customer page: the search, the pager and the table of one page.
// A view: it shows what the page gives it and reports the user's intents.
#include <QWidget>

#include "kestrio/json.h"

class QComboBox;
class QLabel;
class QLineEdit;
class QTableView;
class QToolButton;

namespace kestrio {
namespace l10n {
class AppLocalizations;
}
namespace customer {

class CustomerListModel;

class CustomerListPane : public QWidget {
  Q_OBJECT
 public:
  explicit CustomerListPane(QWidget* parent = nullptr);

  void retranslate(const l10n::AppLocalizations& texts);
  // The pager's state; `selectedRow` is the page row shown selected, -1 for none.
  void showPage(int pageIndex, int pageCount, int pageSize, int selectedRow);

  CustomerListModel* model() const { return model_; }
  QLineEdit* search() const { return search_; }
  QLabel* pageLabel() const { return pageLabel_; }
  QToolButton* previous() const { return previous_; }
  QToolButton* next() const { return next_; }
  QComboBox* pageSizes() const { return sizes_; }
  QTableView* table() const { return table_; }

 signals:
  void searchChanged(const QString& text);
  void pageChanged(int index);
  void pageSizeChanged(int size);
  void sortRequested(int column);
  void rowSelected(int pageRow);

 private:
  CustomerListModel* model_;
  QLineEdit* search_;
  QLabel* pageLabel_;
  QToolButton* previous_;
  QToolButton* next_;
  QComboBox* sizes_;
  QTableView* table_;
  int page_ = 0;
  bool showing_ = false;
};

}  // namespace customer
}  // namespace kestrio
