#pragma once
// The per-station tab of the payment page: each station's card gateway and the tender
// methods its payment panel hides, written to the "payment" document at every change.
#include <QComboBox>
#include <QWidget>
#include <string>

#include "app/apps/admin/payment/payment_panel_deps.h"
#include "app/l10n/app_localizations.h"
#include "kestrio/json.h"

class QScrollArea;

namespace kestrio {

// One station's gateway; a station entry keeps it as four flags, exactly one true.
enum class _PaymentMethod { noGateway, pax, codepay, codepayWlan };

inline constexpr _PaymentMethod kPaymentMethods[] = {_PaymentMethod::noGateway, _PaymentMethod::pax,
                                                     _PaymentMethod::codepay, _PaymentMethod::codepayWlan};

QString paymentMethodLabel(_PaymentMethod method, const l10n::AppLocalizations& texts = l10n::AppLocalizations());
// "_PaymentMethod.<name>".
QString paymentMethodText(_PaymentMethod method);
// pax wins over codepay, codepay over codepay_wlan; no flag set (or no entry) is no gateway.
_PaymentMethod paymentMethodOf(const Json& stationEntry);
// The whole entry a gateway choice writes: the four flags, only the chosen one true.
Json paymentMethodEntry(_PaymentMethod method);

// The tender methods a station can hide, in chip order: stored name and label.
struct PaymentTender {
  const char* name;
  const char* label;  // the catalogue entry of its name
};
extern const PaymentTender kPaymentTenders[6];

// The gateway menu of one station; `methodChosen` fires on the user's choice only.
class _PaymentDropdown : public QComboBox {
  Q_OBJECT
 public:
  _PaymentDropdown(_PaymentMethod value, const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
  _PaymentMethod value() const;
  void choose(_PaymentMethod method);  // as the user would

 signals:
  void methodChosen(kestrio::_PaymentMethod method);
};

class StationPaymentPanel : public QWidget {
  Q_OBJECT
 public:
  explicit StationPaymentPanel(PaymentPanelDeps deps, QWidget* parent = nullptr);

  void chooseGateway(const std::string& stationId, _PaymentMethod method);
  // shown: the chip was turned on (the method is offered again).
  void toggleTender(const std::string& stationId, const std::string& method, bool shown);

 protected:
  // The chips and the current row take their colours from the palette they land in.
  void changeEvent(QEvent* event) override;

 private:
  l10n::AppLocalizations texts() const;
  void rebuild();
  void rebuildLater();
  QWidget* buildRow(const std::string& stationId, QWidget* parent);

  PaymentPanelDeps deps_;
  QScrollArea* scroll_;
  bool rebuildPending_ = false;
};

}  // namespace kestrio
