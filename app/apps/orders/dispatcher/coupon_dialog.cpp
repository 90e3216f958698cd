/*
 * Asks for a redemption code, looks it up through the caller's function and hands back the
 * matching record once the user confirms it. Edits go to forgetLookup() and searches to lookUp();
 * both change found_, errorText_ and busyShown_ and then call refresh(), which brings the widgets
 * in line with them. The first OK or Enter searches, and the next one, with a record in found_,
 * finishes the dialog. seq_ ties an answer to the text it was asked for, so a late one is dropped.
 * _showCouponDialog() runs the dialog and unpacks its answer.
 */
#include "app/apps/orders/dispatcher/coupon_dialog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/lookup_field.h"
#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/domain/orders/order_coupon_rules.h"
#include "app/router/detached_task.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Look-ups run as detached coroutines that can outlive the dialog, so code after a co_await must
// test its guard before it touches a member.
class CouponDialog : public OrderDialogFrame {
 public:
  CouponDialog(QWidget* host, CouponDialogDeps deps) : OrderDialogFrame(host, 440), deps_(std::move(deps)) {
    setObjectName(QStringLiteral("couponDialog"));
    // Read from the member, because the parameter deps was already moved from in the initializer
    // list.
    const l10n::AppLocalizations& texts = deps_.texts;
    setTexts(texts);
    auto* layout = new QVBoxLayout(card());
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);
    auto* title = new QLabel(texts.text(QStringLiteral("order_dialog_apply_coupon")), card());
    ui::setRole(title, "title");
    layout->addWidget(title);
    auto* caption = new QLabel(texts.text(QStringLiteral("order_dialog_redemption_code")), card());
    ui::setRole(caption, "fieldlabel");
    layout->addWidget(caption);

    lookup_ = LookupField::add(layout, card(), QStringLiteral("redemptionCode"),
                               texts.text(QStringLiteral("order_dialog_look_up_code")));
    field_ = lookup_.edit;
    // This is a hint to on-screen input methods and converts nothing: lower-case letters from a
    // keyboard reach the look-up as typed.
    field_->setInputMethodHints(Qt::ImhUppercaseOnly);

    hint_ = new QLabel(texts.text(QStringLiteral("order_dialog_enter_redemption_code")), card());
    ui::setRole(hint_, "caption");
    layout->addWidget(hint_);
    error_ = new QLabel(card());
    error_->setObjectName(QStringLiteral("couponError"));
    ui::setRole(error_, "error");
    error_->hide();
    layout->addWidget(error_);

    foundBox_ = new QFrame(card());
    foundBox_->setObjectName(QStringLiteral("couponFound"));
    ui::setRole(foundBox_, "successbox");
    auto* box = new QHBoxLayout(foundBox_);
    box->setContentsMargins(12, 8, 12, 8);
    auto* check = new QLabel(QStringLiteral("✓"), foundBox_);
    ui::setRole(check, "success");
    QFont big = check->font();
    big = ui::scaledFont(big, 1.6);
    check->setFont(big);
    box->addWidget(check);
    auto* lines = new QVBoxLayout;
    name_ = new QLabel(foundBox_);
    ui::setRole(name_, "strong");
    description_ = new QLabel(foundBox_);
    lines->addWidget(name_);
    lines->addWidget(description_);
    box->addLayout(lines, 1);
    foundBox_->hide();
    layout->addWidget(foundBox_);

    NumberPadOptions pad;
    pad.showOk = true;
    pad.okLabel = texts.text(QStringLiteral("dialog_ok"));
    auto* keys = new SimpleNumberPad(pad, card());
    layout->addWidget(keys);
    apply_ = addActions(layout, texts.text(QStringLiteral("guest_apply")));
    // Stays off until refresh() sees a record in found_.
    apply_->setEnabled(false);

    connect(field_, &QLineEdit::textChanged, this, [this] { forgetLookup(); });
    connect(field_, &QLineEdit::returnPressed, this, [this] { ok(); });
    connect(lookup_.search, &QToolButton::clicked, this, [this] { runDetached(lookUp(this)); });
    // The old result goes first, then the key is added at the end of the text.
    connect(keys, &SimpleNumberPad::keyPressed, this, [this](const QString& key) {
      forgetLookup();
      setText(field_->text() + key);
    });
    connect(keys, &SimpleNumberPad::backspacePressed, this, [this] {
      // Backspace on an empty field changes nothing, so a message such as the one asking for a
      // code stays up.
      if (field_->text().isEmpty()) return;
      forgetLookup();
      setText(field_->text().chopped(1));
    });
    connect(keys, &SimpleNumberPad::clearPressed, this, [this] {
      // Called here as well as from textChanged, which QLineEdit does not emit when the text stays
      // the same: Clear on an empty field still removes an error message.
      forgetLookup();
      setText(QString());
    });
    connect(keys, &SimpleNumberPad::okPressed, this, [this] { ok(); });
    connect(apply_, &QPushButton::clicked, this, [this] {
      if (found_) finish(Json{{"redemption", *found_}});
    });
    // Runs once the event loop is reached; with field_ as the context object, the call is dropped
    // if the field is destroyed before that.
    QTimer::singleShot(0, field_, [f = field_] { f->setFocus(); });
  }

 private:
  void setText(const QString& text) { putFieldText(field_, text); }

  void ok() {
    // The answer must be a Json, the type _showCouponDialog() casts to. With no record yet, the
    // same key starts the search, so a code takes two presses: one to find it, one to apply it.
    if (found_) finish(Json{{"redemption", *found_}});
    else runDetached(lookUp(this));
  }

  // Any change of the code: what was found belongs to another code, and a look-up still
  // running answers for that other code.
  void forgetLookup() {
    // Makes a running look-up stale. If it started with number 4, seq_ is now 5 and its answer is
    // dropped; since it then no longer clears the busy state, that is done here.
    ++seq_;
    found_.reset();
    errorText_.clear();
    busyShown_ = false;
    refresh();
  }

  static QCoro::Task<> lookUp(CouponDialog* self) {
    // Becomes null when the dialog is destroyed, which can happen while this coroutine is
    // suspended.
    QPointer<CouponDialog> guard(self);
    const std::string code = self->field_->text().trimmed().toStdString();
    // A blank or all-space code is answered on the spot, without calling the look-up function.
    if (code.empty()) {
      self->found_.reset();
      self->errorText_ = self->deps_.texts.text(QStringLiteral("order_dialog_enter_a_code"));
      self->refresh();
      co_return;
    }
    // Takes a new number, so a second search also outdates a first one that is still running.
    const int mine = ++self->seq_;
    self->found_.reset();
    self->errorText_.clear();
    self->busyShown_ = true;
    self->refresh();
    Json record;
    // A copy: the dialog and its functions may go while the look-up runs.
    if (auto lookup = self->deps_.lookup) record = co_await lookup(code);
    // The null test has to come first, as seq_ is read through the guard. A stale answer leaves
    // all state alone, because it now belongs to a newer search or edit.
    if (!guard || mine != guard->seq_) co_return;
    self->busyShown_ = false;
    // Covers a null record and also a dialog given no look-up function, where record keeps its
    // initial null.
    if (!record.is_object()) {
      self->errorText_ = self->deps_.texts.text(QStringLiteral("order_dialog_code_invalid_or_used"));
    } else {
      const coupon_rules::CouponRecord r = coupon_rules::CouponRecord::fromRow(record);
      // Compares the code stored in the record, not the typed text. A coupon already on the order
      // leaves found_ empty, so it cannot be applied from here.
      if (self->deps_.alreadyApplied && self->deps_.alreadyApplied(r.redemptionCode))
        self->errorText_ = self->deps_.texts.text(QStringLiteral("order_dialog_coupon_already_applied"));
      else self->found_ = record;
    }
    self->refresh();
  }

  // Derives what is shown from found_, errorText_ and busyShown_, so callers set those first. The
  // hint and the error take turns: exactly one of them is made visible.
  void refresh() {
    lookup_.setBusy(busyShown_);
    hint_->setVisible(errorText_.isEmpty());
    error_->setVisible(!errorText_.isEmpty());
    error_->setText(errorText_);
    foundBox_->setVisible(found_.has_value());
    if (found_) {
      const coupon_rules::CouponRecord r = coupon_rules::CouponRecord::fromRow(*found_);
      name_->setText(QString::fromStdString(r.couponName));
      description_->setText(coupon_rules::describe(r, deps_.texts.text(QStringLiteral("order_dialog_coupon_free_item")),
                                                   deps_.texts.text(QStringLiteral("order_dialog_coupon_off"))));
    }
    apply_->setEnabled(found_.has_value());
    // The box shown or hidden changes the card's height.
    card()->layout()->activate();
    // Qt would otherwise redo the layout on a later event; activating it first makes the new
    // height known when the card is placed.
    placeCard();
  }

  CouponDialogDeps deps_;
  LookupField lookup_;
  QLineEdit* field_;
  QLabel* hint_;
  QLabel* error_;
  QFrame* foundBox_;
  QLabel* name_;
  QLabel* description_;
  QPushButton* apply_;
  // The record as the look-up returned it, set only after it passed the checks in lookUp();
  // holding one is what enables Apply.
  std::optional<Json> found_;
  QString errorText_;
  bool busyShown_ = false;
  // Number of the latest search or edit; lookUp() compares its own copy with it after waiting.
  int seq_ = 0;
};

}  // namespace

namespace order_ui_dispatcher {

QCoro::Task<std::optional<Json>> _showCouponDialog(QWidget* over, CouponDialogDeps deps) {
  const std::any answer = co_await OrderDialogFrame::run(new CouponDialog(over, std::move(deps)));
  // The pointer form of any_cast gives null for an empty answer or another type instead of
  // throwing, which becomes nullopt here.
  if (const auto* picked = std::any_cast<Json>(&answer)) co_return *picked;
  co_return std::nullopt;
}

}  // namespace order_ui_dispatcher
}  // namespace kestrio
