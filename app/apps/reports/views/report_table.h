#pragma once
// A report table in a titled card: the model's columns share the width by their shares,
// every other row shaded.
#include <QTableView>

namespace kestrio::reports {

class ReportTableModel;

class ReportTable : public QTableView {
  Q_OBJECT
 public:
  // Takes the model.
  explicit ReportTable(ReportTableModel* model, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void shareWidth();
};

// The table under a bold title, in a card.
QWidget* reportTableCard(const QString& title, ReportTableModel* model, QWidget* parent = nullptr);

}  // namespace kestrio::reports
