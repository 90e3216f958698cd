#pragma once
// The large button that opens the cash drawer, floated over the middle of the status
// bar on stations with a drawer.
#include <QPushButton>

namespace kestrio {

class CashDrawerButton : public QPushButton {
  Q_OBJECT
 public:
  // label: the catalogue's cash-drawer text.
  CashDrawerButton(const QString& label, bool narrow, QWidget* parent = nullptr);
  void setNarrow(bool narrow);
  // The label again, after the store's language changed.
  void setLabel(const QString& label);

 private:
  QString label_;
};

}  // namespace kestrio
