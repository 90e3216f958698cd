/*
 * Walks the guest through the checkout one step at a time and ends on the receipt. values_ holds
 * the answers: each step is built from it and writes back through callbacks, most of which end in
 * redraw(). redraw() updates the header, progress and Continue button, and calls buildContent()
 * only when a different step or the receipt is due, so a step can report changes without losing
 * its own state. The page outside gets the values on Continue, when the payment step appears and
 * when the name changes there.
 */
#include "app/apps/online_order/widgets/checkout_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/online_order/widgets/address_step.h"
#include "app/apps/online_order/widgets/payment_step.h"
#include "app/apps/online_order/widgets/receipt_step.h"
#include "app/apps/online_order/widgets/service_time_step.h"
#include "app/apps/online_order/widgets/service_type_step.h"
#include "app/router/detached_task.h"
#include "app/state/orders/online_order_session.h"
#include "app/state/store/public_store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// The stretch at the end keeps the text at the top of the scroll area.
QWidget* checkoutPanelNotice(const QString& text) {
  auto* w = new QWidget;
  auto* col = new QVBoxLayout(w);
  col->setContentsMargins(16, 24, 16, 16);
  auto* l = new QLabel(text);
  l->setWordWrap(true);
  ui::setRole(l, "caption");
  col->addWidget(l);
  col->addStretch();
  return w;
}

}  // namespace

OnlineOrderCheckoutPanel::OnlineOrderCheckoutPanel(Inputs inputs, Deps deps, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), deps_(std::move(deps)) {
  // Seeded before the first redraw(), since the service kind decides which steps there are.
  values_.serviceKind = in_.initialServiceKind;
  values_.addr1 = in_.addr1;
  values_.addr2 = in_.addr2;
  values_.city = in_.city;
  values_.state = in_.state;
  values_.zip = in_.zip;
  values_.customerName = in_.customerName;

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(0);

  header_ = new QWidget;
  auto* hcol = new QVBoxLayout(header_);
  hcol->setContentsMargins(8, 8, 16, 0);
  hcol->setSpacing(6);
  auto* hrow = new QHBoxLayout;
  back_ = new QToolButton;
  back_->setText(QStringLiteral("←"));
  back_->setToolTip(tr("Back"));
  ui::setRole(back_, "icon");
  connect(back_, &QToolButton::clicked, this, [this] { _handleBack(); });
  label_ = new QLabel;
  ui::setRole(label_, "accent");
  label_->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: bold;"));
  count_ = new QLabel;
  ui::setRole(count_, "caption");
  hrow->addWidget(back_);
  hrow->addWidget(label_, 1);
  hrow->addWidget(count_);
  hcol->addLayout(hrow);
  progress_ = new QProgressBar;
  progress_->setTextVisible(false);
  progress_->setFixedHeight(4);
  hcol->addWidget(progress_);
  col->addWidget(header_);

  scroll_ = new QScrollArea;
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  col->addWidget(scroll_, 1);

  footer_ = new QWidget;
  auto* fcol = new QVBoxLayout(footer_);
  fcol->setContentsMargins(16, 0, 16, 12);
  fcol->setSpacing(12);
  auto* divider = new QFrame;
  ui::setRole(divider, "divider");
  fcol->addWidget(divider);
  continue_ = new QPushButton(tr("Continue"));
  ui::setRole(continue_, "filled");
  continue_->setMinimumHeight(48);
  connect(continue_, &QPushButton::clicked, this, [this] { _handleContinue(); });
  fcol->addWidget(continue_);
  col->addWidget(footer_);

  // Comes last because it writes to the header, scroll area and footer made above; it also builds
  // the first step.
  redraw();
}

// The panel's own host is made on first use and then kept, as a child of the panel; a sink passed
// in takes its place.
SnackSink* OnlineOrderCheckoutPanel::snacks() {
  if (deps_.snacks) return deps_.snacks;
  if (!snackHost_) snackHost_ = new SnackBarHost(this);
  return snackHost_;
}

// Worked out anew on each call, so a change of service kind changes the list and the step total at
// once.
std::vector<online_checkout::StepKind> OnlineOrderCheckoutPanel::_steps() const {
  return online_checkout::stepsFor(values_.serviceKind);
}

online_checkout::StepKind OnlineOrderCheckoutPanel::_currentKind() const {
  return online_checkout::stepAt(_steps(), step_);
}

// Gathers the answers with the two verdicts the steps reported, timeValid_ and outOfRange_, and
// leaves the rule for the current step to canContinue().
bool OnlineOrderCheckoutPanel::_canContinue() const {
  online_checkout::ContinueState s;
  s.timeValid = timeValid_;
  s.isAsap = values_.isAsap;
  s.hasServiceTime = values_.serviceTime.has_value();
  s.outOfRange = outOfRange_;
  s.addr1 = values_.addr1;
  s.city = values_.city;
  s.state = values_.state;
  s.zip = values_.zip;
  return online_checkout::canContinue(_currentKind(), s);
}

// Nothing is checked here: the button is the gate, as redraw() disables it while _canContinue() is
// false and a disabled button sends no click. The values go out before the step changes.
void OnlineOrderCheckoutPanel::_handleContinue() {
  _notifyParent();
  ++step_;
  redraw();
}

void OnlineOrderCheckoutPanel::_handleBack() {
  // Steps count from 1, so going back from step 1 leaves the checkout through the host's callback.
  if (step_ > 1) {
    --step_;
    redraw();
    return;
  }
  if (in_.onBack) in_.onBack();
}

void OnlineOrderCheckoutPanel::_notifyParent() {
  if (in_.onChanged) in_.onChanged(values_);
}

// Reads a setting as text whether it was stored as a string or a number: "62701" and 62701 both
// give "62701". Any other kind, null included, gives an empty string, as does a missing store.
QString OnlineOrderCheckoutPanel::settingText(const char* key) const {
  if (!deps_.store) return {};
  const Json v = deps_.store->getSetting(key);
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_number()) return QString::fromStdString(v.dump());
  return {};
}

std::optional<double> OnlineOrderCheckoutPanel::radiusMiles() const {
  return deps_.store ? online_checkout::readRadius(deps_.store->getSetting("store_radius")) : std::nullopt;
}

void OnlineOrderCheckoutPanel::onDistance(double miles) {
  // The fee is set before the early return below, since a new distance can change it even when the
  // address stays on the same side of the radius.
  if (deps_.session) runDetached(deps_.session->setDeliveryFeeByDistance(miles));
  const bool out = online_checkout::exceedsRadius(radiusMiles(), miles);
  // With a radius of 1.5 miles, going from 1.0 to 2.0 flips the flag and redraws so that Continue
  // can follow; going from 2.0 to 3.0 changes nothing here.
  if (out == outOfRange_) return;
  outOfRange_ = out;
  redraw();
}

void OnlineOrderCheckoutPanel::redraw() {
  const bool receipt = _showingReceipt();
  const int total = _totalSteps();
  // Keeps the header within the list even if step_ is not: a step_ of 5 with 4 steps shows "Step 4
  // of 4".
  const int shown = std::clamp(step_, 1, total);
  header_->setVisible(!receipt);
  label_->setText(online_checkout::stepLabel(_currentKind()));
  count_->setText(tr("Step %1 of %2").arg(shown).arg(total));
  progress_->setRange(0, total);
  progress_->setValue(shown);
  // The payment step places the order through its own callback, so the panel's Continue is not
  // shown there.
  footer_->setVisible(!receipt && _currentKind() != online_checkout::StepKind::payment);
  continue_->setEnabled(_canContinue());
  // The service type step keeps nothing and is drawn anew; the others keep their state
  // while they stay the current step.
  if (receipt != shownReceipt_ || !content_ || (!receipt && shownKind_ != _currentKind()) ||
      (!receipt && _currentKind() == online_checkout::StepKind::serviceType))
    buildContent();
}

// Replaces the content of the scroll area with the receipt or the current step, and records which
// one it was so that redraw() can tell when the next swap is due.
void OnlineOrderCheckoutPanel::buildContent() {
  const bool receipt = _showingReceipt();
  // takeWidget gives up the scroll area's ownership. Without it the setWidget below would delete
  // the old step at once, possibly in the middle of its own callback.
  if (QWidget* old = scroll_->takeWidget()) {
    // The old step may be the one whose report led here, so it goes later; kept a child
    // of the panel, it cannot outlive the panel its reports call into.
    old->setParent(this);
    old->hide();
    old->deleteLater();
  }
  shownReceipt_ = receipt;
  if (receipt) {
    // No step is on show any more, so the kind is cleared.
    shownKind_.reset();
    // receiptData_ is dereferenced, so this branch needs the data that the payment step's onPaid
    // stores before it redraws.
    ReceiptStepInputs r{*receiptData_, in_.onOrderDone, in_.emailReceipt, in_.textReceipt, in_.customerEmail};
    if (deps_.receiptStep) {
      content_ = deps_.receiptStep(std::move(r));
    } else {
      OnlineOrderReceiptStep::Deps rd;
      // Without a client the receipt step gets no sender from here.
      if (deps_.client) rd.send = OnlineOrderReceiptStep::publicSender(*deps_.client, deps_.publicWebBase);
      rd.websiteBase = deps_.websiteBase;
      content_ = new OnlineOrderReceiptStep(std::move(r), std::move(rd));
    }
  } else {
    shownKind_ = _currentKind();
    content_ = buildStep(*shownKind_);
  }
  // The scroll area takes ownership of the new content; content_ only refers to it.
  scroll_->setWidget(content_);
  if (!receipt && shownKind_ == online_checkout::StepKind::payment) {
    // The page learns the final values once the payment step is on screen, once per
    // appearance: its session write redraws the panel, which must not report again.
    QPointer<QWidget> paymentStep = content_.data();
    // The panel as context drops the call if the panel goes first. The pointer comparison covers a
    // step that was replaced before the event loop came round, even if it still awaits deletion.
    QTimer::singleShot(0, this, [this, paymentStep] {
      if (paymentStep && paymentStep == content_) _notifyParent();
    });
  }
}

// The new step is handed to the caller without a parent. Its callbacks hold the panel's `this`, so
// the step must not outlive the panel.
QWidget* OnlineOrderCheckoutPanel::buildStep(online_checkout::StepKind kind) {
  switch (kind) {
    case online_checkout::StepKind::serviceType: {
      OnlineOrderServiceTypeStep::Inputs s;
      s.serviceKind = values_.serviceKind;
      s.deliveryEnabled = in_.deliveryEnabled;
      s.pickupEnabled = in_.pickupEnabled;
      // The redraw replaces the very step that is calling, which works because buildContent()
      // defers the deletion.
      s.onSelected = [this](QString kind) {
        values_.serviceKind = std::move(kind);
        redraw();
      };
      return new OnlineOrderServiceTypeStep(std::move(s));
    }
    case online_checkout::StepKind::serviceTime: {
      OnlineOrderServiceTimeStep::Inputs s;
      s.isAsap = values_.isAsap;
      s.serviceTime = values_.serviceTime;
      s.slotIntervalMinutes = in_.slotIntervalMinutes;
      s.storeHours = in_.storeHours;
      s.clock = deps_.clock;
      s.leadTimeMinutes = in_.leadTimeMinutes;
      s.storeTimeZone = settingText("store_timezone");
      // The kind of step stays the same, so the redraw refreshes the Continue button and leaves
      // this step in place.
      s.onChanged = [this](bool asap, std::optional<QDateTime> time) {
        values_.isAsap = asap;
        values_.serviceTime = std::move(time);
        redraw();
      };
      s.onValidityChanged = [this](bool valid) {
        // A repeated verdict is ignored, so only a real change costs a redraw.
        if (valid == timeValid_) return;
        timeValid_ = valid;
        redraw();
      };
      return new OnlineOrderServiceTimeStep(std::move(s));
    }
    case online_checkout::StepKind::address: {
      OnlineOrderAddressStep::Inputs s;
      s.initialAddr1 = values_.addr1;
      s.initialAddr2 = values_.addr2;
      s.initialCity = values_.city;
      s.initialState = values_.state;
      s.initialZip = values_.zip;
      s.storeAddr1 = settingText("store_addr1");
      s.storeCity = settingText("store_city");
      s.storeState = settingText("store_state");
      s.storeZip = settingText("store_zip");
      const QString lat = settingText("store_lat"), lng = settingText("store_long");
      // An absent coordinate stays unset instead of becoming an empty string, because the address
      // step tests only whether both are present before joining them.
      if (!lat.isEmpty()) s.storeLat = lat;
      if (!lng.isEmpty()) s.storeLng = lng;
      s.storeRadiusMiles = radiusMiles();
      s.storeId = in_.storeId;
      // Runs while the guest types. The address step is kept through the redraw, so focus and
      // caret survive, and Continue follows the fields as they fill. The host is not told until
      // Continue is pressed.
      s.onAddressChanged = [this](QString a1, QString a2, QString city, QString state, QString zip) {
        values_.addr1 = std::move(a1);
        values_.addr2 = std::move(a2);
        values_.city = std::move(city);
        values_.state = std::move(state);
        values_.zip = std::move(zip);
        redraw();
      };
      s.onDistanceCalculated = [this](double miles) { onDistance(miles); };
      return new OnlineOrderAddressStep(std::move(s), OnlineOrderAddressStep::Deps{deps_.backend, deps_.timers});
    }
    case online_checkout::StepKind::payment: {
      PaymentStepInputs p;
      p.orderId = in_.orderId;
      p.storeId = in_.storeId;
      p.onPlaceOrder = in_.onPlaceOrder;
      p.creditPay = in_.creditPay;
      p.cashPay = in_.cashPay;
      p.returnUrl = in_.returnUrl;
      p.customerName = values_.customerName;
      // The data is stored first, because the redraw reads it when it swaps the payment step for
      // the receipt.
      p.onPaid = [this](online_receipt::OrderReceiptData receiptData) {
        receiptData_ = std::move(receiptData);
        redraw();
      };
      // Passed on at once, as this step has no Continue to send it later; nothing the panel draws
      // depends on the name, so there is no redraw.
      p.onNameChanged = [this](QString name) {
        values_.customerName = std::move(name);
        _notifyParent();
      };
      // A factory passed in replaces the built-in step and gets the same inputs. snacks() is
      // called only for the built-in one, so the panel's own host is not made for a replacement.
      if (deps_.paymentStep) return deps_.paymentStep(std::move(p));
      return new OnlineOrderPaymentStep(std::move(p), OnlineOrderPaymentStep::Deps{deps_.session, deps_.store,
                                                                                   deps_.backend, snacks(),
                                                                                   deps_.checkout});
    }
  }
  // Reached only for a kind that no case handles; an empty notice still gives buildContent() a
  // widget to show.
  return checkoutPanelNotice(QString());
}

}  // namespace kestrio
