#pragma once
// The order search's controls: the filter panel with its date card, source, kind,
// payment and status toggles and five search fields, and the keypad and choice
// dialogs the fields open. They show the search's values and call its operations.
#include <QCoro/QCoroTask>
#include <QDate>
#include <QWidget>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/l10n/app_localizations.h"

class QLabel;
class QPushButton;

namespace kestrio {

class OrderDialogFrame;

struct FilterPanelInputs {
  QDate selectedDate;
  std::function<void()> pickDate, prevDay, nextDay;
  std::optional<std::string> selectedKind, selectedSource, selectedPayment;
  std::function<void(const std::string&)> toggleKind, toggleSource, togglePayment;
  std::set<std::string> selectedStatuses;
  std::string orderNumber, server, card, phone, table;
  std::vector<std::string> serverChoices, tableChoices;
  std::function<void()> search;
  std::function<void(const std::string& field, const std::string& value)> searchByField;
  std::function<void(const std::string& label)> searchByStatus;
};

// "(555) 123-4567" for a stored phone number.
QString _formatPhoneDisplay(const QString& text);

class _NumericInputDialog : public QWidget {
  Q_OBJECT
 public:
  _NumericInputDialog(const QString& title, const QString& initial, bool phone, OrderDialogFrame* frame,
                      const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  void _press(const QString& digit);
  void _back();
  void _clear();
  QString _displayValue() const;
  static QString _formatPhone(const QString& digits);
  const QString& digits() const { return _digits; }
  // The actions: OK answers the display value, Clear the empty text, Cancel nothing.
  void ok();
  void clearAndClose();
  void cancel();
  // Opens the dialog over `host`; none when cancelled.
  static QCoro::Task<std::optional<QString>> show(QWidget* host, QString title, QString initial, bool phone,
                                                  l10n::AppLocalizations texts = l10n::AppLocalizations());

 private:
  QWidget* _buildKeypad();
  void refresh();
  bool phone_;
  QString _digits;
  QLabel* display_;
  OrderDialogFrame* frame_;
};

class _PickerDialog : public QWidget {
  Q_OBJECT
 public:
  _PickerDialog(const QString& title, const std::vector<std::string>& choices, const QString& current,
                OrderDialogFrame* frame, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  void choose(const QString& choice);
  void clearAndClose();
  void cancel();
  QLabel* emptyLabel() const { return empty_; }
  static QCoro::Task<std::optional<QString>> show(QWidget* host, QString title, std::vector<std::string> choices,
                                                  QString current,
                                                  l10n::AppLocalizations texts = l10n::AppLocalizations());

 private:
  OrderDialogFrame* frame_;
  QLabel* empty_ = nullptr;
};

class _NumericSearchField : public QWidget {
  Q_OBJECT
 public:
  _NumericSearchField(QString text, QString label, bool phone, std::function<void(const QString&)> onSearch,
                      QWidget* parent = nullptr, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  QString shownText() const;
  // Opens the keypad and hands a result on (the phone field keeps digits only).
  QCoro::Task<> _showNumericDialog();
  // What the field does with a dialog's result.
  void accept(std::optional<QString> result);

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString text_, label_;
  bool phone_;
  std::function<void(const QString&)> onSearch_;
  l10n::AppLocalizations texts_;  // the keypad's
  QLabel* shown_;
};

class _PickerSearchField : public QWidget {
  Q_OBJECT
 public:
  _PickerSearchField(QString text, QString label, std::vector<std::string> choices,
                     std::function<void(const QString&)> onSelect, QWidget* parent = nullptr,
                     const l10n::AppLocalizations& texts = l10n::AppLocalizations());
  QCoro::Task<> _showPickerDialog();
  void accept(std::optional<QString> result);

 protected:
  void mouseReleaseEvent(QMouseEvent*) override;

 private:
  QString text_, label_;
  std::vector<std::string> choices_;
  std::function<void(const QString&)> onSelect_;
  l10n::AppLocalizations texts_;  // the choice dialog's
};

class _FilterPanel : public QWidget {
  Q_OBJECT
 public:
  // The side panel: the content scrolling, with a line along its left edge.
  _FilterPanel(const FilterPanelInputs& inputs, const l10n::AppLocalizations& l10n, QWidget* parent = nullptr);
  // The content alone, as the narrow layout's sheet shows it.
  static QWidget* buildContent(const FilterPanelInputs& inputs, const l10n::AppLocalizations& l10n, QWidget* parent);
};

}  // namespace kestrio
