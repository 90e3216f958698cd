#pragma once
// One order as a tile in the recall lists and order pickers: number and source, kind,
// service time or table, amount, time, server, customer and address, coloured by its
// state and marked with badges. Only the attention badge moves.
#include <QColor>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/apps/orders/ticket/recall_tile_data.h"
#include "app/l10n/app_localizations.h"

class QVariantAnimation;

namespace kestrio {

// The one animation behind every blinking attention badge: it runs while at least
// one badge is shown.
class BlinkClock : public QObject {
  Q_OBJECT
 public:
  static constexpr int kHalfPeriodMs = 800;
  static BlinkClock& shared();
  void subscribe(QWidget* badge);
  void unsubscribe(QWidget* badge);
  qreal value() const;
  int subscribers() const { return static_cast<int>(badges_.size()); }
  bool running() const;

 private:
  BlinkClock();
  QVariantAnimation* animation_;
  std::vector<QWidget*> badges_;
};

class _AttentionBadge : public QWidget {
 public:
  // `word`: the badge's word in the store's language.
  explicit _AttentionBadge(QWidget* parent, QString word = QStringLiteral("ATTN"));
  ~_AttentionBadge() override;
  qreal opacity() const { return 0.4 + 0.6 * BlinkClock::shared().value(); }

 protected:
  void showEvent(QShowEvent*) override;
  void hideEvent(QHideEvent*) override;
  void paintEvent(QPaintEvent*) override;

 private:
  QString text_;
};

// A source's name in the catalogue's language, its short one ("Scan" for "Scan Order")
// with `shortName`; the domain's English where the catalogue has none.
QString sourceName(const l10n::AppLocalizations& l10n, const std::string& source, bool shortName);

class RecallOrderTile : public QWidget {
  Q_OBJECT
 public:
  // `l10n` none: the kind shows as stored.
  RecallOrderTile(RecallTileData data, QColor accentColor, std::optional<l10n::AppLocalizations> l10n = {},
                  QWidget* parent = nullptr);

  void setData(RecallTileData data);
  const RecallTileData& data() const { return data_; }
  void setSelected(bool selected);
  void setOnTap(std::function<void()> fn) { onTap_ = std::move(fn); }
  void setOnDoubleTap(std::function<void()> fn) { onDoubleTap_ = std::move(fn); }
  void setOnReview(std::function<void()> fn);

  QWidget* reviewButton() const { return review_; }
  _AttentionBadge* attentionBadge() const { return attention_; }
  QString titleText() const;
  QString kindText() const;
  // The amount row over `width`: the total whole, its creation time only where it fits.
  struct AmountRow {
    QString amount;
    QString created;  // "" when it gives way to the amount
  };
  AmountRow amountRow(int width) const;
  QSize sizeHint() const override { return {210, 150}; }

 protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mouseReleaseEvent(QMouseEvent* e) override;
  void mouseDoubleClickEvent(QMouseEvent* e) override;

 private:
  void placeBadges();
  // The catalogue's text of `key`; `english` with no catalogue.
  QString said(const QString& key, const QString& english) const { return l10n_ ? l10n_->text(key) : english; }

  RecallTileData data_;
  QColor accent_;
  std::optional<l10n::AppLocalizations> l10n_;
  bool selected_ = false;
  std::function<void()> onTap_, onDoubleTap_, onReview_;
  QWidget* review_;
  _AttentionBadge* attention_;
};

}  // namespace kestrio
