/*
 * Collects a gift card number and an amount, finds out whether the card already exists, and
 * returns both with the existing balance. Input comes from the keyboard, a card reader or the pad,
 * which writes to whichever field is active. check() looks in the store first and then in the
 * organization, and records the answer in found_, foreign_, balance_ and message_, from which
 * refresh() picks the status text. OK on the card field checks and moves on to the amount; OK on
 * the amount goes to submit(), which checks once more before it finishes the dialog.
 */
#include "app/apps/orders/dispatcher/gift_card_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/lookup_field.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/domain/orders/gift_card_line_rules.h"
#include "app/router/detached_task.h"
#include "app/domain/access/msr_utils.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// How long a notice stays up, in milliseconds.
constexpr int kNoticeMs = 4000;

// Accepts an id stored as text or as a number: "12" and 12 both give 12 without quotes. Null gives
// an empty string, which the caller replaces with its own wording.
QString giftCardDialogTextOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  return value.is_null() ? QString() : QString::fromStdString(value.dump());
}

class GiftCardDialog : public OrderDialogFrame {
 public:
  GiftCardDialog(QWidget* host, GiftCardDialogDeps deps) : OrderDialogFrame(host, 440), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("giftCardDialog"));
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(8);
    auto* title = new QLabel(QStringLiteral("Add Gift Card"), card());
    ui::setRole(title, "title");
    layout->addWidget(title);

    auto* cardCaption = new QLabel(QStringLiteral("Card Number *"), card());
    ui::setRole(cardCaption, "fieldlabel");
    layout->addWidget(cardCaption);
    lookup_ = LookupField::add(layout, card(), QStringLiteral("cardNumber"), QStringLiteral("Check card"));
    card_ = lookup_.edit;
    status_ = new QLabel(card());
    status_->setObjectName(QStringLiteral("cardStatus"));
    ui::setRole(status_, "caption");
    layout->addWidget(status_);

    amountCaption_ = new QLabel(card());
    ui::setRole(amountCaption_, "fieldlabel");
    layout->addWidget(amountCaption_);
    auto* amountRow = new QHBoxLayout;
    auto* dollar = new QLabel(QStringLiteral("$"), card());
    ui::setRole(dollar, "strong");
    amountRow->addWidget(dollar);
    amount_ = new QLineEdit(card());
    amount_->setObjectName(QStringLiteral("amount"));
    amount_->setReadOnly(true);  // the pad alone writes the amount
    amount_->setMinimumHeight(40);
    amountRow->addWidget(amount_, 1);
    layout->addLayout(amountRow);
    notice_ = new QLabel(card());
    notice_->setObjectName(QStringLiteral("giftCardNotice"));
    ui::setRole(notice_, "error");
    notice_->hide();
    layout->addWidget(notice_);
    // A new notice restarts the running timer, so it gets its full time even when it replaces an
    // earlier one.
    noticeTimer_.setSingleShot(true);
    connect(&noticeTimer_, &QTimer::timeout, this, [this] {
      notice_->hide();
      // Hiding the notice changes the height the card needs, so the card is placed again.
      placeCard();
    });

    NumberPadOptions pad;
    pad.showDecimal = true;
    pad.showOk = true;
    auto* keys = new SimpleNumberPad(pad, card());
    layout->addWidget(keys);
    addCancelRow(layout);

    // The filter keeps the active field in step with focus and clicks, and lets the read-only
    // amount take keys.
    card_->installEventFilter(this);
    amount_->installEventFilter(this);
    // Qt emits textEdited only for the user's own editing, but textChanged also for text set by
    // code. Swipe detection therefore hangs on the first and the status text on the second.
    connect(card_, &QLineEdit::textEdited, this, [this](const QString& text) { typed(text); });
    connect(card_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(card_, &QLineEdit::returnPressed, this, [this] { runDetached(check(this, card_->text())); });
    connect(lookup_.search, &QToolButton::clicked, this, [this] { runDetached(check(this, card_->text())); });
    connect(keys, &SimpleNumberPad::keyPressed, this, [this](const QString& key) {
      QLineEdit* f = activeField();
      // The two fields have different rules for what a key may add, so the active field decides
      // which one applies.
      put(f, f == card_ ? gift_card_rules::appendCardKey(f->text(), key)
                        : gift_card_rules::appendAmountKey(f->text(), key));
    });
    connect(keys, &SimpleNumberPad::backspacePressed, this, [this] {
      QLineEdit* f = activeField();
      if (!f->text().isEmpty()) put(f, f->text().chopped(1));
    });
    connect(keys, &SimpleNumberPad::clearPressed, this, [this] { put(activeField(), QString()); });
    connect(keys, &SimpleNumberPad::okPressed, this, [this] {
      // OK means "next" on the card field and "add" on the amount field.
      if (amountActive_) runDetached(submit(this));
      else runDetached(okOnCard(this));
    });
    // Marks the card field as active from the start, before any focus event arrives.
    setActive(false);
    refresh();
    // Once shown; unless a key has moved on to the amount meanwhile.
    QTimer::singleShot(0, card_, [this] {
      if (!amountActive_) card_->setFocus();
    });
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    // Only notes which field is active and goes on, so the event still reaches the field and sets
    // its focus or cursor.
    if ((watched == card_ || watched == amount_) &&
        (event->type() == QEvent::FocusIn || event->type() == QEvent::MouseButtonPress))
      setActive(watched == amount_);
    // The amount takes the keyboard by the pad's rules: digits, one point, Backspace,
    // Enter to add the card.
    if (watched == amount_ && event->type() == QEvent::KeyPress) {
      const auto* key = static_cast<QKeyEvent*>(event);
      // Returning true here and below ends the handling of the key. Keys not listed, such as Tab,
      // go on to the base class and keep their usual effect.
      if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
        runDetached(submit(this));
        return true;
      }
      if (key->key() == Qt::Key_Backspace) {
        if (!amount_->text().isEmpty()) put(amount_, amount_->text().chopped(1));
        return true;
      }
      const QString text = key->text();
      if (text.size() == 1 && (text.at(0).isDigit() || text == QLatin1String("."))) {
        // Uses the same rule as the pad, so a second point, for instance, is treated alike from
        // either source.
        put(amount_, gift_card_rules::appendAmountKey(amount_->text(), text));
        return true;
      }
    }
    return OrderDialogFrame::eventFilter(watched, event);
  }

 private:
  QLineEdit* activeField() const { return amountActive_ ? amount_ : card_; }

  // Sets the flag the pad follows together with the styling of both fields, so the highlighted
  // field is the one that gets the keys.
  void setActive(bool amount) {
    amountActive_ = amount;
    ui::setState(card_, "active", !amount);
    ui::setState(amount_, "active", amount);
  }

  // Pad input is not typing: it never starts swipe detection.
  void put(QLineEdit* field, const QString& text) { putFieldText(field, text); }

  // A card reader types the whole stripe, ";" first and "?" last.
  void typed(const QString& text) {
    // Called with the whole text after each edit. A leading ";" means a swipe is arriving, and the
    // text is left alone until "?" closes it; then the stripe is replaced by the number parsed
    // from it, and that number is checked at once.
    if (text.startsWith(QLatin1Char(';'))) {
      reading_ = true;
      if (text.size() > 1 && text.endsWith(QLatin1Char('?'))) {
        const QString number = msr_utils::parseMsrCard(text);
        reading_ = false;
        put(card_, number);
        runDetached(check(this, number));
      }
    } else if (reading_) {
      // An edit has left text that does not start with ";", so this is ordinary typing.
      reading_ = false;
    }
    refresh();
  }

  void showNotice(const QString& text) {
    notice_->setText(text);
    notice_->show();
    noticeTimer_.start(kNoticeMs);
    // The layout is redone at once, so the card is placed with the notice's height included.
    card()->layout()->activate();
    placeCard();
  }

  // raw is taken by value, so the coroutine keeps its own copy while it is suspended and the field
  // may change. After each wait the guard is tested before self is used again.
  static QCoro::Task<> check(GiftCardDialog* self, QString raw) {
    QPointer<GiftCardDialog> guard(self);
    const std::string number = raw.trimmed().toStdString();
    // Nothing to look up: the previous card's result is wiped, so it cannot be taken for the empty
    // field's.
    if (number.empty()) {
      self->found_ = false;
      self->foreign_ = false;
      self->balance_.reset();
      self->message_.clear();
      self->refresh();
      co_return;
    }
    // A count and not a flag, because checks can overlap: with two running it is 2, and the busy
    // state lasts until both have ended.
    ++self->checking_;
    self->message_.clear();
    self->refresh();
    // Copies: the dialog and its functions may go while a look-up runs.
    auto inStore = self->deps_.findByCardNumber;
    auto inOrg = self->deps_.findByCardNumberInOrg;
    // The answer is gathered in locals and stored in one go at the end, so refresh() does not show
    // half of a new result during the waits.
    bool found = false, foreign = false;
    std::optional<double> balance;
    QString message;
    try {
      Json row;
      if (inStore) row = co_await inStore(number);
      // Returning without lowering checking_ is right here, as the counter went away with the
      // dialog.
      if (!guard) co_return;
      if (row.is_object()) {
        found = true;
        // A missing or null balance leaves the optional empty, which is not the same as a balance
        // of 0.
        if (const Json b = row.value("balance", Json()); !b.is_null()) balance = safeFloat(b, 0.0);
      } else {
        Json other;
        // Asked only when the store has no such card. A match here sets foreign and leaves found
        // false, because the card cannot be reloaded in this store.
        if (inOrg) other = co_await inOrg(number);
        if (!guard) co_return;
        if (other.is_object()) {
          QString store = giftCardDialogTextOf(other.value("store_id", Json()));
          if (store.isEmpty()) store = QStringLiteral("unknown");
          message = QStringLiteral("Card belongs to store %1 (not shared)").arg(store);
          foreign = true;
        }
      }
    } catch (const std::exception&) {
      // The exception may arrive after the dialog was destroyed, so the guard is tested on this
      // path too.
      if (!guard) co_return;
      message = QStringLiteral("Failed to check card");
    }
    self->found_ = found;
    self->foreign_ = foreign;
    self->balance_ = balance;
    self->message_ = message;
    --self->checking_;
    self->refresh();
  }

  static QCoro::Task<> okOnCard(GiftCardDialog* self) {
    QPointer<GiftCardDialog> guard(self);
    const QString number = self->card_->text().trimmed();
    if (number.isEmpty()) {
      self->showNotice(QStringLiteral("Please enter a card number"));
      co_return;
    }
    co_await check(self, number);
    if (!guard) co_return;
    // Set directly as well as through the filter, because Qt delivers no FocusIn while the window
    // is inactive, and the pad must follow all the same.
    self->setActive(true);
    self->amount_->setFocus();
  }

  static QCoro::Task<> submit(GiftCardDialog* self) {
    QPointer<GiftCardDialog> guard(self);
    // Number and amount are read before the wait, so the result holds what was entered when OK was
    // pressed.
    const QString number = self->card_->text().trimmed();
    const std::optional<double> amount = gift_card_rules::amountOf(self->amount_->text());
    // With both fields empty, the notice about the card number is the one shown.
    if (number.isEmpty()) {
      self->showNotice(QStringLiteral("Card number is required"));
      co_return;
    }
    if (!amount) {
      self->showNotice(QStringLiteral("Please enter a valid amount"));
      co_return;
    }
    // Checked again, so the reload flag and balance belong to the number submitted.
    co_await check(self, number);
    if (!guard) co_return;
    // Another store's card that is not shared would be activated a second time as new.
    if (self->foreign_) co_return;
    self->finish(_GiftCardDialogResult{number.toStdString(), *amount, self->found_, self->balance_});
  }

  void refresh() {
    // The first match wins: a swipe in progress hides a running check, and a running check hides
    // the message of an earlier one.
    QString text;
    if (reading_) text = QStringLiteral("Reading card...");
    else if (checking_ > 0) text = QStringLiteral("Checking card...");
    else if (!message_.isEmpty()) text = message_;
    else if (found_ && balance_) text = QStringLiteral("Existing card - Balance: ") + QString::fromStdString(money(*balance_));
    else if (!card_->text().isEmpty() && !found_) text = QStringLiteral("New card");
    else text = QStringLiteral("Swipe card or type number");
    status_->setText(text);
    // Green needs a known card and no reading, checking or message that would make the status line
    // say something else.
    const bool green = found_ && !reading_ && checking_ == 0 && message_.isEmpty();
    ui::setState(status_, "found", green);
    lookup_.setBusy(checking_ > 0);
    // A known card is topped up, a new one gets its first balance, and the caption follows found_.
    amountCaption_->setText(found_ ? QStringLiteral("Amount to Add *") : QStringLiteral("Initial Amount *"));
  }

  GiftCardDialogDeps deps_;
  LookupField lookup_;
  QLineEdit* card_;
  QLabel* status_;
  QLabel* amountCaption_;
  QLineEdit* amount_;
  QLabel* notice_;
  QTimer noticeTimer_;
  // Decides which field the pad writes to and what its OK does.
  bool amountActive_ = false;
  bool reading_ = false;
  // Number of checks now running; above 0 the look-up button shows as busy.
  int checking_ = 0;
  bool found_ = false;
  bool foreign_ = false;  // the last check found the card only in another store
  // Empty when the card was not found or its record has no balance.
  std::optional<double> balance_;
  QString message_;
};

}  // namespace

namespace order_ui_dispatcher {

QCoro::Task<std::optional<_GiftCardDialogResult>> _showGiftCardDialog(QWidget* over, GiftCardDialogDeps deps) {
  const std::any answer = co_await OrderDialogFrame::run(new GiftCardDialog(over, std::move(deps)));
  // An empty answer, as when the dialog is closed without a result, makes the pointer null and
  // returns nullopt.
  if (const auto* result = std::any_cast<_GiftCardDialogResult>(&answer)) co_return *result;
  co_return std::nullopt;
}

}  // namespace order_ui_dispatcher
}  // namespace kestrio
