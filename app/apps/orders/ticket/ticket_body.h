#pragma once
// The scrolling lines of one ticket, drawn by a delegate over the line model, with the
// hold and tax-free banners above and the VOID / PAID stamp over it. Taps leave as
// small maps through the owner's two handlers; a sub-price choice is written here.
// The owner hands it the lines again whenever the order store changes; the body itself
// follows the menu settings and the store's language.
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/apps/orders/ticket/ticket_line_content.h"
#include "app/apps/orders/ticket/ticket_view_env.h"

class QListView;
class QVariantAnimation;

namespace kestrio {

class TicketLineModel;
class TicketLineDelegate;
class _TicketListView;
class _HoldBanner;
class _InfoBanner;
class _TicketStamp;

// Line id -> view key, owned by the pane: a key is made the first time a line is
// drawn and kept while the pane lives.
class TicketLineKeys {
 public:
  int keyFor(const std::string& lineId);
  std::optional<int> key(const std::string& lineId) const;
  std::size_t size() const { return keys_.size(); }

 private:
  std::map<std::string, int> keys_;
  int next_ = 1;
};

class TicketBody : public QWidget {
  Q_OBJECT
 public:
  // The tap handler may add keys to the map; the double-tap handler gets a copy after it.
  using TapFn = std::function<void(Json& tap)>;
  using DoubleTapFn = std::function<void(Json tap)>;

  TicketBody(const TicketViewEnv& env, std::string orderId, int idx, TicketLineKeys* keys,
             QWidget* parent = nullptr);
  ~TicketBody() override;

  void setTapHandlers(TapFn tap, DoubleTapFn doubleTap);
  // The owner's line list (the ticket's data.details); reads the rest and redraws.
  void setLines(Json lines);
  // The lines are the ticket's own, read in place on every refresh rather than copied
  // in by the owner on every edit. setLines ends it.
  void showTicketLines();
  void refresh();

  QListView* listView() const;
  TicketLineModel* lineModel() const { return model_; }
  TicketLineDelegate* lineDelegate() const { return delegate_; }
  const TicketBodyContent& content() const { return content_; }
  QWidget* stamp() const;
  QWidget* holdBanner() const;
  QWidget* taxFreeBanner() const;
  static constexpr int kSelectionFadeMs = 200;

  // Areas in the list's viewport, for tests and the owner's scrolling.
  QRect lineRect(int row) const;
  QRect modifierRect(int row, int modifier) const;
  QRect subPriceRect(int row, int chip) const;

  // A tap at a point of the list's viewport.
  void tapAt(const QPoint& viewportPoint);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void chooseSubPrice(const TicketLineContent& line, const SubPriceChip& chip);

  TicketViewEnv env_;
  std::string orderId_;
  int idx_;
  TicketLineKeys* keys_;
  TapFn tap_;
  DoubleTapFn doubleTap_;
  Json lines_ = Json::array();
  bool ticketLines_ = false;
  TicketBodyContent content_;
  TicketLineCache lineCache_;  // the rows of lines the last edit left alone
  std::optional<std::string> selectedModId_;
  TicketLineModel* model_;
  TicketLineDelegate* delegate_;
  _TicketListView* list_;
  _HoldBanner* hold_;
  _InfoBanner* taxFree_;
  _TicketStamp* stamp_;
  // The selection border fades over 200 ms from the line left to the line chosen.
  QVariantAnimation* selectionFade_;
  std::string fadeIn_, fadeOut_;
};

}  // namespace kestrio
