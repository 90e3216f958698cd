/*
 * Draws the confirmation once in the constructor and afterwards rebuilds just the receipt section
 * below it. setMode() stores the new mode and buildSection() replaces the section's controls, so
 * what the guest typed, the last error and the SMS consent live in members and not in the widgets.
 * sendReceipt() is a coroutine that moves the section to sending, awaits the injected sender, and
 * ends in sent or back in the input with the error shown. A sender reports failure by throwing;
 * publicSender() makes one from the delivery service.
 */
#include "app/apps/online_order/widgets/receipt_step.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <optional>
#include <stdexcept>

#include "app/router/detached_task.h"
#include "app/services/receipts/receipt_delivery_service.h"
#include "app/utils/money.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/sms_disclosure.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

QString receiptStepMoney(double x) { return QString::fromStdString(money(x)); }

// The label has no parent here; the caller puts it into a layout, whose widget then owns it.
QLabel* receiptStepLabel(const QString& text, const char* role, Qt::Alignment align = Qt::AlignHCenter) {
  auto* l = new QLabel(text);
  ui::setRole(l, role);
  l->setAlignment(align);
  l->setWordWrap(true);
  return l;
}

QFrame* receiptStepDivider() {
  auto* d = new QFrame;
  ui::setRole(d, "divider");
  d->setFixedHeight(1);
  return d;
}

}  // namespace

// The sender keeps the client's address, not a copy, so the client must outlive the sender and
// each send still running. The web base is copied in.
OnlineOrderReceiptStep::Sender OnlineOrderReceiptStep::publicSender(supabase::SupabaseClient& client,
                                                                    QString publicWebBase) {
  supabase::SupabaseClient* c = &client;
  // A lambda's captures stay in the closure object, while the parameters are copied into the
  // coroutine frame. Whoever calls this must therefore keep the closure alive until the task ends,
  // as sendReceipt() does with its local copy.
  return [c, publicWebBase](bool isEmail, QString to, Json order, QString storeId,
                            QString storeName) -> QCoro::Task<> {
    // Filled by exactly one of the two branches, so it has a value when it is read below.
    std::optional<DeliveryResult> r;
    if (isEmail) {
      r = co_await ReceiptDeliveryService::sendPublicEmailReceipt(*c, publicWebBase, to, std::move(order), storeId,
                                                                  storeName);
    } else {
      r = co_await ReceiptDeliveryService::sendPublicTextReceipt(*c, publicWebBase, std::move(order), to, storeId,
                                                                 storeName);
    }
    // Turns a failed result into the exception sendReceipt() expects; the message becomes the
    // error line under the field.
    if (!r->ok()) throw std::runtime_error(r->message());
  };
}

const QStringList& OnlineOrderReceiptStep::emailDomains() {
  // Built on the first call and shared from then on, which lets the function return a reference.
  // The order here is the order of the chips.
  static const QStringList domains{QStringLiteral("@gmail.com"), QStringLiteral("@yahoo.com"),
                                   QStringLiteral("@outlook.com"), QStringLiteral("@icloud.com")};
  return domains;
}

OnlineOrderReceiptStep::OnlineOrderReceiptStep(Inputs inputs, Deps deps, QWidget* parent)
    : QWidget(parent),
      in_(std::move(inputs)),
      deps_(std::move(deps)),
      close_(new QPushButton),
      status_(new QLabel),
      payLine_(new QLabel) {
  setObjectName(QStringLiteral("OnlineOrderReceiptStep"));
  // Refers to the member, because the parameter `inputs` has already been moved from.
  const online_receipt::OrderReceiptData& r = in_.receiptData;
  const bool card = r.paymentMethod == "card";
  // A known address opens the e-mail input with the field filled, provided the store sends e-mail
  // receipts. Otherwise the mode stays at choose. mode_ is set directly since the section does not
  // exist yet; buildSection() at the end of the constructor reads it.
  if (in_.customerEmail && !in_.customerEmail->isEmpty() && in_.emailReceipt) {
    contactText_ = *in_.customerEmail;
    mode_ = Mode::email;
  }

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 8, 16, 16);
  col->setSpacing(6);

  auto* top = new QHBoxLayout;
  top->addStretch();
  close_->setText(QStringLiteral("✕"));
  close_->setToolTip(tr("Back to Menu"));
  ui::setRole(close_, "icon");
  connect(close_, &QPushButton::clicked, this, [this] {
    // The callback may be unset, and calling an empty std::function throws.
    if (in_.onOrderDone) in_.onOrderDone();
  });
  top->addWidget(close_);
  col->addLayout(top);

  auto* check = receiptStepLabel(iconGlyph("task_alt"), "accent");
  check->setStyleSheet(QStringLiteral("font-size: 56px;"));
  col->addWidget(check);
  auto* title = receiptStepLabel(tr("Order Confirmed!"), "accent");
  title->setStyleSheet(QStringLiteral("font-size: 22px; font-weight: bold;"));
  col->addWidget(title);
  status_->setText(card ? tr("Payment received") : tr("Pay when you receive your order"));
  ui::setRole(status_, "caption");
  status_->setAlignment(Qt::AlignHCenter);
  col->addWidget(status_);
  // A missing number, 0 or a negative one draws no line and leaves orderNo_ null, so users of
  // orderNumberLabel() must check it.
  if (r.dailySeq && *r.dailySeq > 0) {
    orderNo_ = receiptStepLabel(tr("Order #%1").arg(*r.dailySeq), "strong");
    orderNo_->setStyleSheet(QStringLiteral("font-size: 16px;"));
    col->addWidget(orderNo_);
  }
  col->addSpacing(4);
  if (!r.storeName.isEmpty()) col->addWidget(receiptStepLabel(r.storeName, "heading"));
  if (r.storeAddress && !r.storeAddress->isEmpty()) col->addWidget(receiptStepLabel(*r.storeAddress, "caption"));
  if (r.storePhone && !r.storePhone->isEmpty()) col->addWidget(receiptStepLabel(*r.storePhone, "caption"));
  col->addSpacing(6);

  auto* service = new QFrame;
  ui::setRole(service, "section");
  auto* scol = new QVBoxLayout(service);
  scol->setContentsMargins(12, 10, 12, 10);
  scol->setSpacing(2);
  const bool delivery = r.kind == "delivery";
  auto* kind = receiptStepLabel(
      iconGlyph(delivery ? "delivery_dining" : "store") + "  " + (delivery ? tr("Delivery") : tr("Pickup")), "strong");
  scol->addWidget(kind);
  // ASAP wins even if a time is set as well. A time is written in English whatever the system
  // locale, such as "Mar 5, 6:30 PM"; an order with neither reads "Scheduled".
  const QString when = r.isAsap        ? tr("ASAP")
                       : r.serviceTime ? QLocale(QLocale::English).toString(*r.serviceTime, "MMM d, h:mm AP")
                                       : tr("Scheduled");
  scol->addWidget(receiptStepLabel(when, "text"));
  if (r.deliveryAddress && !r.deliveryAddress->isEmpty())
    scol->addWidget(receiptStepLabel(*r.deliveryAddress, "caption"));
  col->addWidget(service);
  col->addSpacing(6);

  col->addWidget(receiptStepLabel(tr("Items"), "strong", Qt::AlignLeft));
  auto* grid = new QGridLayout;
  grid->setHorizontalSpacing(8);
  grid->setVerticalSpacing(4);
  grid->setColumnStretch(1, 1);
  int row = 0;
  for (const online_receipt::ReceiptItem& item : r.items) {
    auto* qty = new QLabel(QStringLiteral("%1x").arg(item.qty));
    ui::setRole(qty, "accent");
    qty->setMinimumWidth(32);
    qty->setStyleSheet(QStringLiteral("font-weight: 600;"));
    auto* name = new QLabel(item.name);
    name->setWordWrap(true);
    ui::setRole(name, "text");
    // lineTotal already covers the whole line and is not multiplied by the quantity: 2 Ramen with
    // a lineTotal of 9.0 show "2x" and "$9.00".
    auto* total = new QLabel(receiptStepMoney(item.lineTotal));
    ui::setRole(total, "text");
    grid->addWidget(qty, row, 0, Qt::AlignTop);
    grid->addWidget(name, row, 1);
    grid->addWidget(total, row, 2, Qt::AlignTop | Qt::AlignRight);
    // Name and total go in with one arg() call, which fills both places in a single pass. With two
    // chained calls, a name containing "%3" would have that part replaced by the total.
    items_.push_back(QStringLiteral("%1x %2 %3").arg(item.qty).arg(item.name, total->text()));
    ++row;
  }
  col->addLayout(grid);
  col->addSpacing(4);
  col->addWidget(receiptStepDivider());

  // Draws a row and records the same texts in totals_, so totals() lists the rows in the order
  // they appear. It captures the constructor's locals by reference and must not be kept beyond it.
  const auto addRow = [&](const QString& label, const QString& value, const char* role) {
    totals_.emplace_back(label, value);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 2, 0, 2);
    auto* l = new QLabel(label);
    auto* v = new QLabel(value);
    ui::setRole(l, role);
    ui::setRole(v, role);
    line->addWidget(l);
    line->addStretch();
    line->addWidget(v);
    col->addLayout(line);
  };
  addRow(tr("Subtotal"), receiptStepMoney(r.subtotal), "text");
  // Discount, cash discount and tip get a row just when above zero, while subtotal, tax, total and
  // each fee are drawn even at zero.
  if (r.discount > 0) addRow(tr("Discount"), "-" + receiptStepMoney(r.discount), "text");
  for (const online_receipt::FeeEntry& fee : r.fees) addRow(fee.name, receiptStepMoney(fee.amount), "text");
  if (r.cashDiscount > 0)
    addRow(r.cashDiscountLabel.isEmpty() ? tr("Cash Discount") : r.cashDiscountLabel, receiptStepMoney(r.cashDiscount),
           "text");
  addRow(tr("Tax"), receiptStepMoney(r.tax), "text");
  if (r.tip > 0) addRow(tr("Tip"), receiptStepMoney(r.tip), "text");
  col->addWidget(receiptStepDivider());
  // The total is shown as the receipt data gives it; nothing here adds up the rows.
  addRow(tr("Total"), receiptStepMoney(r.total), "strong");
  col->addSpacing(6);

  auto* pay = new QHBoxLayout;
  auto* payLabel = new QLabel(card ? tr("Paid with") : tr("Pay with"));
  ui::setRole(payLabel, "caption");
  payLine_->setText(card ? iconGlyph("credit_card") + "  " + tr("Credit Card")
                         : iconGlyph("store") + "  " + tr("Pay in Store"));
  ui::setRole(payLine_, "text");
  pay->addWidget(payLabel);
  pay->addStretch();
  pay->addWidget(payLine_);
  col->addLayout(pay);

  // With both kinds of receipt off, section_ stays null and buildSection() returns at once, so a
  // later setMode() would change the mode without drawing anything.
  if (in_.emailReceipt || in_.textReceipt) {
    col->addSpacing(8);
    col->addWidget(receiptStepDivider());
    section_ = new QWidget;
    sectionLayout_ = new QVBoxLayout(section_);
    sectionLayout_->setContentsMargins(0, 8, 0, 0);
    col->addWidget(section_);
    buildSection();
  }
  col->addStretch();
}

// Just the sending and sent modes have a state line; in the others the text is empty.
QString OnlineOrderReceiptStep::sectionText() const { return stateLine_ ? stateLine_->text() : QString(); }

// Tells whether the mode and the consent permit a send, not whether the field holds anything;
// sendReceipt() checks the text itself. E-mail needs no consent, a text message needs the tick,
// and the remaining modes give false.
bool OnlineOrderReceiptStep::canSend() const {
  if (mode_ == Mode::email) return true;
  return mode_ == Mode::sms && smsConsent_;
}

// Rebuilds even if the mode is unchanged. Members the new controls read, such as error_ and
// contactText_, must be set before this call.
void OnlineOrderReceiptStep::setMode(Mode mode) {
  mode_ = mode;
  buildSection();
}

void OnlineOrderReceiptStep::buildSection() {
  if (!section_) return;
  // The old body may contain the button whose click led here, so it is deleted later, from the
  // event loop. Hiding it at once takes it off the screen and out of the layout's space meanwhile.
  if (sectionBody_) {
    sectionBody_->hide();
    sectionBody_->deleteLater();
  }
  // These point into the old body. Clearing them keeps the accessors from handing out widgets
  // about to be deleted, and a mode that lacks a control reports it as null.
  emailBtn_ = textBtn_ = back_ = send_ = nullptr;
  contact_ = nullptr;
  errorLabel_ = nullptr;
  consent_ = nullptr;
  stateLine_ = nullptr;
  chips_.clear();
  sectionBody_ = new QWidget;
  auto* col = new QVBoxLayout(sectionBody_);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(8);
  sectionLayout_->addWidget(sectionBody_);

  switch (mode_) {
    case Mode::choose: {
      auto* ask = receiptStepLabel(tr("Need a receipt?"), "text");
      ask->setStyleSheet(QStringLiteral("font-weight: 500;"));
      col->addWidget(ask);
      auto* row = new QHBoxLayout;
      row->setSpacing(12);
      if (in_.emailReceipt) {
        emailBtn_ = new QPushButton(QStringLiteral("✉  ") + tr("Email"));
        emailBtn_->setMinimumHeight(40);
        connect(emailBtn_, &QPushButton::clicked, this, [this] { setMode(Mode::email); });
        row->addWidget(emailBtn_, 1);
      }
      if (in_.textReceipt) {
        textBtn_ = new QPushButton(iconGlyph("sms") + "  " + tr("Text"));
        textBtn_->setMinimumHeight(40);
        connect(textBtn_, &QPushButton::clicked, this, [this] { setMode(Mode::sms); });
        row->addWidget(textBtn_, 1);
      }
      col->addLayout(row);
      break;
    }
    case Mode::email:
    case Mode::sms: {
      const bool email = mode_ == Mode::email;
      // Starts from the stored text, so a failed send brings the guest back to what was typed.
      contact_ = new QLineEdit(contactText_);
      contact_->setPlaceholderText(email ? tr("Enter email") : tr("Enter phone number"));
      const ui::Palette& pal = ui::paletteOf(this);
      contact_->addAction(QIcon(tintedGlyph(email ? QStringLiteral("✉") : iconGlyph("sms"), 16, pal.onSurfaceVariant)),
                          QLineEdit::LeadingPosition);
      contact_->setInputMethodHints(email ? Qt::ImhEmailCharactersOnly : Qt::ImhDialableCharactersOnly);
      // Kept as typed, spaces included; sendReceipt() trims it.
      connect(contact_, &QLineEdit::textChanged, this, [this](const QString& t) { contactText_ = t; });
      // The Return key does not go through the Send button, so its disabled state would not stop
      // it; the consent has to be checked here as well.
      connect(contact_, &QLineEdit::returnPressed, this, [this, email] {
        if (canSend()) runDetached(sendReceipt(email));
      });
      col->addWidget(contact_);
      errorLabel_ = new QLabel(error_.value_or(QString()));
      errorLabel_->setWordWrap(true);
      ui::setRole(errorLabel_, "error");
      errorLabel_->setVisible(error_.has_value());
      col->addWidget(errorLabel_);
      if (email) {
        auto* chips = new QHBoxLayout;
        chips->setSpacing(6);
        for (const QString& domain : emailDomains()) {
          auto* chip = new QPushButton(domain);
          ui::setRole(chip, "tonal");
          chip->setStyleSheet(QStringLiteral("padding: 2px 8px; font-size: 12px;"));
          connect(chip, &QPushButton::clicked, this, [this, domain] {
            QString text = contact_->text().trimmed();
            const int at = text.indexOf('@');
            if (at >= 0) text = text.left(at);
            contact_->setText(text + domain);
            contact_->setCursorPosition(contact_->text().size());
          });
          chips->addWidget(chip);
          chips_.push_back(chip);
        }
        chips->addStretch();
        col->addLayout(chips);
      } else {
        consent_ = new SmsDisclosure(tr("a receipt"), smsConsent_, deps_.websiteBase);
        // Updates the row and the Send button in place instead of rebuilding the section, so the
        // field keeps its focus and cursor.
        connect(consent_, &SmsDisclosure::changed, this, [this](bool on) {
          smsConsent_ = on;
          if (consent_) consent_->setValue(on);
          if (send_) send_->setEnabled(canSend());
        });
        col->addWidget(consent_);
      }
      auto* actions = new QHBoxLayout;
      back_ = new QPushButton(QStringLiteral("← ") + tr("Back"));
      ui::setRole(back_, "text");
      // Clears everything entered before the redraw, so the next input starts empty and a text
      // message needs a fresh tick.
      connect(back_, &QPushButton::clicked, this, [this] {
        contactText_.clear();
        error_.reset();
        smsConsent_ = false;
        setMode(Mode::choose);
      });
      send_ = new QPushButton(tr("Send"));
      ui::setRole(send_, "filled");
      send_->setMinimumHeight(48);
      send_->setMinimumWidth(120);
      send_->setEnabled(canSend());
      connect(send_, &QPushButton::clicked, this, [this, email] { runDetached(sendReceipt(email)); });
      actions->addWidget(back_);
      actions->addStretch();
      actions->addWidget(send_);
      col->addLayout(actions);
      // Waits for the event loop because the field is not on screen yet while the section is being
      // built. With the field as context, the call is dropped if a rebuild deletes it first.
      QTimer::singleShot(0, contact_, [field = QPointer<QLineEdit>(contact_)] {
        if (field) field->setFocus();
      });
      break;
    }
    case Mode::sending: {
      auto* row = new QHBoxLayout;
      row->addStretch();
      auto* bar = new QProgressBar;
      // An empty range makes the bar a busy indicator without a percentage.
      bar->setRange(0, 0);
      bar->setTextVisible(false);
      bar->setFixedSize(40, 6);
      row->addWidget(bar);
      stateLine_ = new QLabel(tr("Sending receipt..."));
      ui::setRole(stateLine_, "caption");
      row->addWidget(stateLine_);
      row->addStretch();
      col->addLayout(row);
      break;
    }
    // The final state: it has no buttons, and sendReceipt() refuses to run again from it.
    case Mode::sent: {
      stateLine_ = receiptStepLabel(iconGlyph("task_alt") + "  " + tr("Receipt sent!"), "accent");
      stateLine_->setStyleSheet(QStringLiteral("font-weight: 500;"));
      col->addWidget(stateLine_);
      break;
    }
  }
}

QCoro::Task<> OnlineOrderReceiptStep::sendReceipt(bool isEmail) {
  const QString to = contactText_.trimmed();
  // Blank text, a receipt without its order, or no sender ends the call before the mode changes,
  // so the guest sees the same input as before.
  if (to.isEmpty() || !in_.receiptData.order || !deps_.send) co_return;
  // Keeps a second click or key press from sending twice while a send is running or after one has
  // succeeded.
  if (mode_ == Mode::sending || mode_ == Mode::sent) co_return;
  // The guest can close the step during the await, which deletes this object while the coroutine
  // lives on. The QPointer then turns null.
  QPointer<OnlineOrderReceiptStep> self = this;
  error_.reset();
  // Deletes the input's controls later, including the Send button that may have started this call;
  // `to` was copied out beforehand.
  setMode(Mode::sending);
  QString failure;
  try {
    // The local copy lives in this coroutine's frame, so the sender's captures last until the send
    // ends even if the widget and deps_ are gone. The order is copied as well, which leaves the
    // original for another try.
    Sender send = deps_.send;
    Json order = *in_.receiptData.order;
    QString storeId = in_.receiptData.storeId, storeName = in_.receiptData.storeName;
    co_await send(isEmail, to, std::move(order), std::move(storeId), std::move(storeName));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
    // An empty string means success below, so an exception without a text needs some words of its
    // own.
    if (failure.isEmpty()) failure = QStringLiteral("unknown");
  }
  // No member may be touched between the await and this check.
  if (!self) co_return;
  if (failure.isEmpty()) {
    setMode(Mode::sent);
    co_return;
  }
  // Set before setMode(), which draws the error label from it. The mode to return to comes from
  // isEmail, since mode_ is now sending.
  error_ = failure;
  setMode(isEmail ? Mode::email : Mode::sms);
}

}  // namespace kestrio
