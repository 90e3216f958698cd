/*
 * Builds the bar above the split overview and prints its split receipts in sequence. OrderTopBar
 * lays out the bar and rereads the title from the session whenever its ticket environment reports
 * a change. _TopBarActions owns the print run: it checks the order, its splits and the printer,
 * then goes busy and prints, marks and pauses split by split. The first failure ends the run, and
 * busy_ keeps a second one from starting meanwhile.
 */
#include "app/apps/orders/split/order_split_app_bar.h"

#include "app/apps/orders/page/order_app_bar.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QCoro/QCoroTimer>
#include <chrono>
#include <QToolButton>

#include "app/router/detached_task.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/shell/window_drag_area.h"
#include "app/state/orders/order_session.h"
#include "app/utils/json_text.h"
#include "app/utils/log.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio::order_split_app_bar {
namespace {

const QString kTag = QStringLiteral("SplitPrintAll");

}  // namespace

// The kestrio:: qualifier picks the outer function of the same name, which takes a pointer; an
// empty optional becomes null.
QString _orderTitle(const std::optional<Json>& snapshot, const l10n::AppLocalizations& l10n) {
  // The order page's own title: its kind's label and its table's name.
  return kestrio::_orderTitle(snapshot ? &*snapshot : nullptr, l10n);
}

// ---- Print All ----

_TopBarActions::_TopBarActions(OrderPageEnv env, const StoreReceiptPrinting* printing, std::string orderId,
                               QWidget* parent)
    : QWidget(parent), env_(std::move(env)), printing_(printing), orderId_(std::move(orderId)) {
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(0, 0, 0, 0);
  printAll_ = new QPushButton(QStringLiteral("Print All"), this);
  ui::setRole(printAll_, "tonal");
  spinner_ = new QProgressBar(this);
  spinner_->setRange(0, 0);  // turns without an end
  spinner_->setTextVisible(false);
  spinner_->setFixedSize(72, 6);
  spinner_->hide();
  row->addWidget(printAll_);
  row->addWidget(spinner_);
  connect(printAll_, &QPushButton::clicked, this, [this] { runDetached(_printAllSplits()); });
}

void _TopBarActions::_showSnack(const QString& text) { env_.snack(text); }

// Swaps the button for the spinner and back, and keeps busy_ in step with what is shown.
void _TopBarActions::setBusy(bool busy) {
  busy_ = busy;
  printAll_->setEnabled(!busy);
  printAll_->setText(busy ? QString() : QStringLiteral("Print All"));
  printAll_->setVisible(!busy);
  spinner_->setVisible(busy);
}

QCoro::Task<> _TopBarActions::_printAllSplits() {
  // No co_await lies between this test and setBusy(true), so two clicks cannot both get past it.
  // The early returns below leave the button usable.
  if (busy_) co_return;
  QPointer<_TopBarActions> self(this);
  OrderSession* orders = env_.orders;
  const std::string orderId = orderId_;
  // Index -1 reads the whole order, which holds the "splits" array; indexes from 0 read single
  // splits.
  const auto order = orders ? orders->snapshot(orderId, -1) : std::nullopt;
  if (!order) {
    _showSnack(QStringLiteral("Order not found"));
    co_return;
  }
  const Json splits = order->value("splits", Json::array());
  const int n = splits.is_array() ? static_cast<int>(splits.size()) : 0;
  if (n == 0) {
    _showSnack(QStringLiteral("No splits to print"));
    co_return;
  }
  // Resolved once, so the whole run uses one printer and configuration. A null printing_ ends in
  // the same message as an unconfigured printer.
  std::optional<ResolvedReceiptPrinter> resolved;
  if (printing_) resolved = ReceiptPrintService::resolve(printing_->context());
  if (!resolved) {
    _showSnack(QStringLiteral("No receipt printer configured"));
    co_return;
  }
  setBusy(true);
  std::optional<QString> failure;
  try {
    for (int i = 0; i < n; ++i) {
      // The bar may have been destroyed during the mark or the pause; the run then stops without
      // touching its members.
      if (!self) co_return;
      // Read afresh on each turn, so edits made during earlier prints are included. The position
      // is added to this local value: with three splits, the second carries split_idx 1 and
      // split_count 3.
      auto split = orders->snapshot(orderId, i);
      if (!split) continue;
      (*split)["split_idx"] = i;
      (*split)["split_count"] = n;
      const PrintResult printed = co_await resolved->printer.printDefault(*split, resolved->config);
      if (!printed.ok()) {
        failure = QString::fromStdString(printed.message());
        // Later splits are not tried, and earlier ones keep their mark. If the third of four
        // fails, indexes 0 and 1 are marked while 2 and 3 are not.
        break;
      }
      if (!self) co_return;
      // Comes after the result check, so a split whose print failed is not marked.
      co_await orders->markReceipted(orderId, i);
      // No pause follows the last split: three splits wait twice, 600 ms in all.
      if (i < n - 1) co_await QCoro::sleepFor(std::chrono::milliseconds(kPauseMs));
    }
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Everything below uses members, so the bar must still exist.
  if (!self) co_return;
  if (failure) {
    logw(kTag, QStringLiteral("Print all of %1 stopped: %2").arg(QString::fromStdString(orderId), *failure));
    _showSnack(QStringLiteral("Print error: %1").arg(*failure));
  } else {
    _showSnack(QStringLiteral("Printed %1 split receipts").arg(n));
  }
  // Reached after success, a refused print and a caught exception alike, which brings the button
  // back.
  setBusy(false);
}

// ---- the bar ----

OrderTopBar::OrderTopBar(OrderPageEnv env, const StoreReceiptPrinting* printing, std::string orderId,
                         std::function<void()> back, QWidget* parent)
    : QWidget(parent), env_(std::move(env)), orderId_(std::move(orderId)) {
  setObjectName(QStringLiteral("splitTopBar"));
  // A plain QWidget subclass needs this attribute to paint a style sheet background.
  setAttribute(Qt::WA_StyledBackground);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(8, 4, 8, 4);
  auto* backButton = new QToolButton(this);
  backButton->setText(QStringLiteral("←"));
  backButton->setAccessibleName(QStringLiteral("Back"));
  ui::setRole(backButton, "icon");
  connect(backButton, &QToolButton::clicked, this, [back] {
    if (back) back();
  });
  row->addWidget(backButton);
  // This stretch and the one after the title share the free space, centring the title between the
  // back button and the actions.
  row->addStretch();
  title_ = new QLabel(this);
  QFont f = title_->font();
  f.setWeight(QFont::DemiBold);
  title_->setFont(f);
  row->addWidget(title_);
  row->addStretch();
  // Uses the member env_, because the parameter was moved from in the initialiser list.
  actions_ = new _TopBarActions(env_, printing, orderId_, this);
  row->addWidget(actions_);
  row->addWidget(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, this, env_.actions));
  row->addWidget(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, this, env_.actions));
  makeWindowDragArea(this);
  env_.tickets().onChange(this, [this] { refresh(); }, true, false, false, true);
  // Sets the first title; later ones come through the callback registered above.
  refresh();
}

QString OrderTopBar::title() const { return title_->text(); }

void OrderTopBar::refresh() {
  // Without a session the title is that of a missing order.
  title_->setText(_orderTitle(env_.orders ? env_.orders->snapshot(orderId_, -1) : std::nullopt, env_.tickets().l10n()));
}

}  // namespace kestrio::order_split_app_bar
