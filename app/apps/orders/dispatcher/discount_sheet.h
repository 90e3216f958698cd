#pragma once
// The two-panel entry of a discount or gratuity: an amount typed in cents on the left,
// a percentage on the right, each with its presets and keypad. It changes nothing; the
// caller applies what it returns.
#include <QCoro/QCoroTask>
#include <QString>
#include <optional>
#include <vector>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"

class QLabel;

namespace kestrio::discount_sheet {

struct DiscountResult {
  bool is_percent = false;
  double value = 0;  // dollars, or a percentage within 0..100
};

// None when dismissed (the close button or a tap outside).
QCoro::Task<std::optional<DiscountResult>> show_discount_sheet(QWidget* host, std::optional<double> initialAmount,
                                                               std::optional<double> initialPercent,
                                                               std::vector<double> preset_percents = {10, 15, 20},
                                                               QString title = QStringLiteral("Item Discount"));

// The entry buffers: the amount as a string of cent digits (held to 999999 cents), the
// percentage as typed.
inline constexpr std::int64_t kMaxAmountCents = 999999;
QString initialAmountBuffer(std::optional<double> amount);
QString initialPercentBuffer(std::optional<double> percent);
QString amountAfterKey(const QString& buffer, const QString& key);  // a digit or "00"
QString amountAfterPreset(double dollars);
QString percentAfterKey(const QString& buffer, const QString& key);  // a digit or "."
QString percentAfterPreset(double percent);
QString backspaced(const QString& buffer);
double amountValue(const QString& buffer);
double percentValue(const QString& buffer);
QString amountDisplay(const QString& buffer);
QString percentDisplay(const QString& buffer);
QString percentPresetLabel(double percent);

class DiscountSheet : public OrderDialogFrame {
  Q_OBJECT
 public:
  DiscountSheet(QWidget* host, std::optional<double> initialAmount, std::optional<double> initialPercent,
                std::vector<double> presetPercents, QString title);

  const QString& amountBuffer() const { return amount_; }
  const QString& percentBuffer() const { return percent_; }
  QString amountText() const;
  QString percentText() const;

  // The keys of each panel: digits, "00" / ".", "←", "CC", "OK".
  void pressAmountKey(const QString& key);
  void pressPercentKey(const QString& key);
  void chooseAmountPreset(double dollars);
  void choosePercentPreset(double percent);

 private:
  void refresh();

  QString amount_;
  QString percent_;
  QLabel* amountShown_;
  QLabel* percentShown_;
};

}  // namespace kestrio::discount_sheet
