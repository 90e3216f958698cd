#pragma once
// Small pieces the marketing screens share: a card that reacts to a tap, and the
// dialogs that pick a campaign's recipients and its coupon.
#include <QDialog>
#include <QFrame>
#include <vector>

#include "app/apps/marketing/campaign_rules.h"
#include "app/l10n/app_localizations.h"

#include <QLabel>

class QCheckBox;
class QPushButton;

namespace kestrio::marketing {

class CampaignTapCard : public QFrame {
  Q_OBJECT
 public:
  explicit CampaignTapCard(QWidget* parent = nullptr);
 signals:
  void tapped();

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override;
};

// One line that ends in an ellipsis when it does not fit.
class CampaignElidedLabel : public QLabel {
  Q_OBJECT
 public:
  explicit CampaignElidedLabel(QString text, QWidget* parent = nullptr);
  const QString& fullText() const { return full_; }
  QSize minimumSizeHint() const override { return {20, QLabel::minimumSizeHint().height()}; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QString full_;
};

// Ticks among the eligible customers, on a copy of the selection in ticking order.
class RecipientPickerDialog : public QDialog {
  Q_OBJECT
 public:
  RecipientPickerDialog(const std::vector<Json>& eligible, _Channel channel, std::vector<int> selection,
                        const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
  void toggle(int position, bool ticked);
  // "Select All" or "Deselect All", whichever the title row offers.
  void toggleAll();
  const std::vector<int>& selection() const { return copy_; }
  QPushButton* allButton() const { return all_; }
  QPushButton* okButton() const { return ok_; }
  QCheckBox* row(int position) const { return rows_[static_cast<size_t>(position)]; }

 private:
  void refresh();

  std::vector<int> copy_;
  std::vector<QCheckBox*> rows_;
  QPushButton* all_ = nullptr;
  QPushButton* ok_ = nullptr;
};

// One row per coupon; a tap chooses it and closes.
class CouponPickerDialog : public QDialog {
  Q_OBJECT
 public:
  CouponPickerDialog(std::vector<Json> coupons, const l10n::AppLocalizations& texts, QWidget* parent = nullptr);
  void choose(int index);
  // The chosen coupon's place; -1 when none.
  int chosen() const { return chosen_; }
  const std::vector<CampaignTapCard*>& rows() const { return rows_; }

 private:
  std::vector<Json> coupons_;
  std::vector<CampaignTapCard*> rows_;
  int chosen_ = -1;
};

}  // namespace kestrio::marketing
