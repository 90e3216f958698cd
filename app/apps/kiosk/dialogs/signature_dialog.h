#pragma once
// The guest's signature after an approved card sale: a drawing pad, Clear and Confirm,
// and in its form with tip the tip chips, the tip field and the total, to tip and sign
// in one step. Sixty seconds without a touch close it unsigned and without a tip (a
// drawing nobody confirmed is no signature); nothing else closes it. One dialog in two
// looks: the tableside copy (the kiosk's too) and the handheld copy.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QWidget>
#include <optional>
#include <vector>

#include "app/apps/kiosk/dialogs/guest_dialog_frame.h"
#include "app/l10n/app_localizations.h"

class QLabel;
class QLineEdit;
class QPushButton;

namespace kestrio {

enum class SignatureDialogCopy { tableside, handheld };

struct SignatureResult {
  std::optional<QByteArray> signature;  // PNG of the pad; none when nothing was drawn or the picture failed
  double tip = 0;                       // 0 without the tip part
};
struct HandheldSignatureResult {
  std::optional<QByteArray> signature;
  double tip = 0;
};

// The pad: strokes in drawing order, painted black on white.
class SignaturePad : public QWidget {
 public:
  using Stroke = std::vector<QPointF>;
  explicit SignaturePad(QWidget* parent = nullptr);
  const std::vector<Stroke>& strokes() const { return strokes_; }
  void clear();
  std::function<void()> onStrokeStart;
  std::function<void()> onChanged;

 protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  std::vector<Stroke> strokes_;
  bool drawing_ = false;
};

class SignatureDialog : public GuestDialogFrame {
  Q_OBJECT
 public:
  // amount: what was charged, the total's start; tipBase: what the presets are worked out
  // on (the subtotal), the amount when none.
  SignatureDialog(QWidget* over, SignatureDialogCopy copy, bool showTip, std::vector<double> percents, double amount,
                  l10n::AppLocalizations texts, TimerFactory* timers = nullptr,
                  std::optional<double> tipBase = std::nullopt);

  // Shows the dialog and waits for Confirm or the end of the countdown.
  static QCoro::Task<SignatureResult> run(SignatureDialog* dialog);

  SignaturePad* pad() const { return pad_; }
  QPushButton* clearButton() const { return clear_; }
  QPushButton* confirmButton() const { return confirm_; }
  QLineEdit* tipField() const { return tipField_; }  // none without the tip part
  const std::vector<QPushButton*>& chips() const { return chips_; }  // the presets, then No Tip
  QString totalText() const;
  QString countdownText() const;
  int selectedTipIndex() const { return selectedTipIndex_; }
  double currentTip() const;
  // The pad as PNG at two pixels a point; none when nothing is drawn or it fails.
  std::optional<QByteArray> captureSignature() const;
  void confirm();

 private:
  void selectTipPercent(int index);
  void selectNoTip();
  void updateCustomTipFromSelection();
  void paintChips();
  void refresh();

  SignatureDialogCopy copy_;
  bool showTip_;
  std::vector<double> percents_;
  double amount_;
  double tipBase_;
  l10n::AppLocalizations texts_;
  int selectedTipIndex_ = -1;
  bool filling_ = false;
  SignaturePad* pad_ = nullptr;
  QWidget* padBox_ = nullptr;
  QLabel* countdown_ = nullptr;
  QLabel* total_ = nullptr;
  QLineEdit* tipField_ = nullptr;
  std::vector<QPushButton*> chips_;
  QPushButton* clear_ = nullptr;
  QPushButton* confirm_ = nullptr;
};

// The tableside copy, which the kiosk opens too; texts from the caller's catalogue.
QCoro::Task<std::optional<QByteArray>> showTableSideSignatureDialog(QWidget* over, l10n::AppLocalizations texts,
                                                                    TimerFactory* timers = nullptr);
QCoro::Task<std::optional<SignatureResult>> showTableSideSignatureWithTipDialog(
    QWidget* over, std::vector<double> percents, double amount, l10n::AppLocalizations texts,
    TimerFactory* timers = nullptr, std::optional<double> tipBase = std::nullopt);
// The handheld copy; English without a catalogue.
QCoro::Task<std::optional<QByteArray>> showHandheldPaySignatureDialog(
    QWidget* over, l10n::AppLocalizations texts = l10n::AppLocalizations(), TimerFactory* timers = nullptr);
QCoro::Task<std::optional<HandheldSignatureResult>> showHandheldPaySignatureWithTipDialog(
    QWidget* over, std::vector<double> percents, double amount, l10n::AppLocalizations texts = l10n::AppLocalizations(),
    TimerFactory* timers = nullptr, std::optional<double> tipBase = std::nullopt);

}  // namespace kestrio
