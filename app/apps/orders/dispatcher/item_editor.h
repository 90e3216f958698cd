#pragma once
// The dialog in which a station edits the free values of a ticket line: name, unit
// price, quantity and tax (in percent), with its own letter keyboard and number pad.
// The price is keyed in cents, digits shifting in from the right.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QStackedWidget;

namespace kestrio {

class ItemTextKeyboard;

enum class ItemEditorField { name, price, qty, tax };
enum class ItemEditorKeyboard { text, number };

struct ItemEditorResult {
  QString name;  // trimmed, never empty
  double price = 0;
  double qty = 0;
  double tax = 0;  // percent
};

struct ItemEditorInput {
  ItemEditorField initialField = ItemEditorField::name;
  QString name;
  QString title;
  double price = 0;
  double qty = 1;
  double defaultTax = 0;  // what the clear key puts into the tax field
  double tax = 0;
  QString itemLabel;             // a second line under the title; empty: none
  l10n::AppLocalizations texts;  // the store's language
};

namespace item_editor {

// Opens the editor over host's window; none when it was closed or the name left empty.
QCoro::Task<std::optional<ItemEditorResult>> show_item_editor(QWidget* host, ItemEditorField field, QString name,
                                                              QString title, double price, double qty,
                                                              double defaultTax, double tax, QString item_label = {},
                                                              l10n::AppLocalizations texts = l10n::AppLocalizations());

// The cents shown with two decimals (5 gives "0.05"); a display text's digits as cents.
QString _centsToDisplay(std::int64_t cents);
std::int64_t _displayToCents(const QString& text);
// Key height for a screen of that height: 5 rows of letters or 4 of digits.
int _calcKeyHeight(int screenHeight, ItemEditorKeyboard keyboard);

}  // namespace item_editor

class ItemEditorDialog : public OrderDialogFrame {
  Q_OBJECT
 public:
  ItemEditorDialog(QWidget* host, ItemEditorInput input);

  ItemEditorField activeField() const { return active_; }
  ItemEditorKeyboard keyboard() const;
  bool shift() const { return shift_; }
  int rememberedCaret() const { return caret_; }
  QString text(ItemEditorField field) const;
  QWidget* fieldWidget(ItemEditorField field) const;

  void _set_active_field(ItemEditorField field);
  void _insert_text(const QString& text);
  void _backspace();
  void _clear();
  void _on_ok();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  struct Selection {
    int start = 0;
    int end = 0;
  };
  Selection selectionOf(ItemEditorField field) const;
  void setTextWithCaret(ItemEditorField field, const QString& text, int caret);
  void selectAll(ItemEditorField field);
  void setCaret(ItemEditorField field, int caret);
  void prepare(ItemEditorField field);
  void keepFocus();
  void _onSelectionChanged();
  QString taxText(double tax) const;

  ItemEditorInput input_;
  ItemEditorField active_ = ItemEditorField::name;
  bool shift_ = false;
  int caret_ = -1;
  bool started_ = false;
  QPlainTextEdit* name_;
  QLineEdit* price_;
  QLineEdit* qty_;
  QLineEdit* tax_;
  QStackedWidget* keyboards_;
  ItemTextKeyboard* letters_;
};

}  // namespace kestrio
