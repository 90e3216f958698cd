#pragma once
// A report table in a titled card: the model's columns share the width by their shares,
// every other row shaded.
#include <QTableView>

#include "app/widgets/ui_style.h"

namespace kestrio::reports {

class ReportTableModel;

class ReportTable : public QTableView {
  Q_OBJECT
 public:
  // Takes the model.
  ReportTable(ReportTableModel* model, const ui::Palette& palette, QWidget* parent = nullptr);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void shareWidth();
};

// The table under a bold title (none when empty), in a card, in the palette's colours.
QWidget* reportTableCard(const QString& title, ReportTableModel* model, const ui::Palette& palette,
                         QWidget* parent = nullptr);

}  // namespace kestrio::reports
