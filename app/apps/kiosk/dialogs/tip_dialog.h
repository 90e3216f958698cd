#pragma once
// The guest's tip before a card sale: one preset per percentage of the amount, the tip
// amount field, and No Tip, Cancel and Continue to Payment. Sixty seconds without a
// touch close it as Cancel: no tip is taken and nothing charged without the guest's
// choice. One dialog in two looks, both in the catalogue's texts: the kiosk and
// tableside copy (tiles in a wrap) and the handheld copy (full-width rows).
#include <QCoro/QCoroTask>
#include <optional>
#include <vector>

#include "app/apps/kiosk/dialogs/guest_dialog_frame.h"
#include "app/l10n/app_localizations.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrio {

enum class TipDialogCopy { selfService, handheld };

// The order's own figures, each shown under its own name: the subtotal as "Subtotal",
// the amount the sale charges as "Total". Without them the amount line stands alone.
struct TipDialogFigures {
  double subtotal = 0;
  double total = 0;
};

class TipDialog : public GuestDialogFrame {
  Q_OBJECT
 public:
  // timers: none gives Qt's. amount: what the presets are worked out on (the subtotal).
  TipDialog(QWidget* over, TipDialogCopy copy, std::vector<double> percents, double amount,
            TimerFactory* timers = nullptr, l10n::AppLocalizations texts = l10n::AppLocalizations(),
            std::optional<TipDialogFigures> figures = std::nullopt);

  // Shows the dialog and waits: none for Cancel and the countdown's end, 0 for No Tip,
  // else the field's amount.
  static QCoro::Task<std::optional<double>> run(TipDialog* dialog);

  const std::vector<double>& percents() const { return percents_; }
  int selectedIndex() const { return selectedIndex_; }
  double currentTip() const;
  void selectPercent(int index);
  QLineEdit* field() const { return field_; }
  const std::vector<QPushButton*>& presetButtons() const { return presets_; }
  QString presetLabel(int index) const;
  QString presetAmount(int index) const;
  QString countdownText() const;  // "" while hidden
  QPushButton* noTipButton() const { return noTip_; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* continueButton() const { return continue_; }

 private:
  void updateCustomFromSelection();
  void paintPresets();
  void tick();

  TipDialogCopy copy_;
  std::vector<double> percents_;
  double amount_;
  l10n::AppLocalizations texts_;
  int selectedIndex_ = 1;
  bool filling_ = false;  // the field is being set from a preset, not typed
  QLineEdit* field_ = nullptr;
  QLabel* countdown_ = nullptr;
  std::vector<QPushButton*> presets_;
  QPushButton* noTip_ = nullptr;
  QPushButton* cancel_ = nullptr;
  QPushButton* continue_ = nullptr;
};

// Kiosk, tableside and handheld pay: the same dialog, each app's copy.
QCoro::Task<std::optional<double>> showKioskTipDialog(QWidget* over, std::vector<double> percents, double amount,
                                                      l10n::AppLocalizations texts, TimerFactory* timers = nullptr,
                                                      std::optional<TipDialogFigures> figures = std::nullopt);
QCoro::Task<std::optional<double>> showTableSideTipDialog(QWidget* over, std::vector<double> percents, double amount,
                                                          l10n::AppLocalizations texts, TimerFactory* timers = nullptr,
                                                          std::optional<TipDialogFigures> figures = std::nullopt);
QCoro::Task<std::optional<double>> showHandheldPayTipDialog(QWidget* over, std::vector<double> percents, double amount,
                                                            l10n::AppLocalizations texts = l10n::AppLocalizations(),
                                                            TimerFactory* timers = nullptr);

}  // namespace kestrio
