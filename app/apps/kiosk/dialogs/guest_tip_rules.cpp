#include "app/apps/kiosk/dialogs/guest_tip_rules.h"

#include <cmath>

#include "app/utils/money.h"

namespace kestrio::guest_tip {

std::vector<double> presets(const std::vector<double>& given) {
  if (!given.empty()) return given;
  return {0.15, 0.18, 0.20};
}

int initialPreset(std::size_t count) { return count > 1 ? 1 : 0; }

double tipForPercent(double amount, double fraction) { return centsToDollars(dollarsToCents(amount * fraction)); }

QString percentLabel(double fraction) {
  return QString::number(static_cast<long long>(std::round(fraction * 100))) + QLatin1Char('%');
}

double parseTip(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  // A tip past the station's money pads is a slip of the keys, not a tip to charge.
  constexpr double kMaxTip = 9999999.99;
  return ok && std::isfinite(value) && value <= kMaxTip ? value : 0.0;
}

QString fieldText(double value) { return QString::fromStdString(moneyText(value)); }
QString moneyShown(double value) { return QString::fromStdString(money(value)); }

}  // namespace kestrio::guest_tip
