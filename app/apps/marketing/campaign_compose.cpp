/*
 * Shows the form for one marketing campaign, by e-mail or SMS, and sends it through the remote in
 * the deps. The members hold the state (channel, customers, selection, coupon, loading and sending
 * flags); handlers change it and then call refresh(), which alone writes it into the widgets.
 * Loading customers, picking coupons or images and sending are coroutines started detached, and
 * each checks a QPointer after its await because the form may be gone by then. Sending goes from
 * the checks through the questions and the request to the outcome, which may empty the form.
 */
#include "app/apps/marketing/campaign_compose.h"

#include <QUuid>

#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/marketing/campaign_widgets.h"
#include "app/apps/marketing/marketing_remote.h"
#include "app/router/detached_task.h"
#include "app/widgets/icon_glyphs.h"
#include "app/theme/theme_style.h"
#include "app/widgets/ui_style.h"

namespace kestrio::marketing {

namespace {

// Plain text is forced because some of these labels later show coupon data, which Qt would
// otherwise render as markup when it looks like some. A null role leaves the label with its
// default style.
QLabel* campaignComposeLabel(const QString& text, const char* role, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setTextFormat(Qt::PlainText);
  if (role) ui::setRole(label, role);
  return label;
}

const QString kCampaignComposeEnvelope = QStringLiteral("✉️");

}  // namespace

// All widgets are created before the first refresh(), which dereferences nearly every one of them.
// For the same reason no text may be put into the subject or message fields in here: their
// textChanged signals are already connected to refresh() while later widgets are still null.
CampaignCompose::CampaignCompose(QString storeId, CampaignComposeDeps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("campaignCompose"));
  // Bound to the member, since the parameter deps has already been moved from.
  const l10n::AppLocalizations& t = deps_.texts;
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  outer->addWidget(scroll);
  auto* body = new QWidget(scroll);
  body->setObjectName(QStringLiteral("campaignComposeBody"));
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(20, 16, 20, 20);
  column->setSpacing(14);
  scroll->setWidget(body);

  // 1. The channel.
  auto* segments = new QHBoxLayout;
  segments->setSpacing(0);
  emailSegment_ = new QPushButton(kCampaignComposeEnvelope + QStringLiteral("  ") + t.text(QStringLiteral("marketing_channel_email")), body);
  emailSegment_->setObjectName(QStringLiteral("campaignChannelEmail"));
  smsSegment_ = new QPushButton(iconGlyph(QStringLiteral("sms")) + QStringLiteral("  ") + t.text(QStringLiteral("marketing_channel_sms")), body);
  smsSegment_->setObjectName(QStringLiteral("campaignChannelSms"));
  for (QPushButton* segment : {emailSegment_, smsSegment_}) {
    segment->setCheckable(true);
    segment->setMinimumHeight(40);
    segments->addWidget(segment, 1);
  }
  connect(emailSegment_, &QPushButton::clicked, this, [this] { setChannel(_Channel::email); });
  connect(smsSegment_, &QPushButton::clicked, this, [this] { setChannel(_Channel::sms); });
  column->addLayout(segments);

  // 2. The recipients.
  recipientsCard_ = new CampaignTapCard(body);
  recipientsCard_->setObjectName(QStringLiteral("campaignRecipients"));
  auto* card = new QHBoxLayout(recipientsCard_);
  card->setContentsMargins(16, 12, 16, 12);
  recipientsIcon_ = campaignComposeLabel(QString(), nullptr, recipientsCard_);
  card->addWidget(recipientsIcon_);
  card->addWidget(campaignComposeLabel(t.text(QStringLiteral("marketing_recipients")) + QStringLiteral(": "), "strong",
                                       recipientsCard_));
  recipientsProgress_ = new QProgressBar(recipientsCard_);
  // A range of 0 to 0 makes Qt show a busy indicator without a percentage, as the number of
  // customers is not known beforehand.
  recipientsProgress_->setRange(0, 0);
  recipientsProgress_->setTextVisible(false);
  recipientsProgress_->setFixedSize(48, 6);
  card->addWidget(recipientsProgress_);
  recipientsText_ = campaignComposeLabel(QString(), nullptr, recipientsCard_);
  recipientsText_->setObjectName(QStringLiteral("campaignRecipientsText"));
  card->addWidget(recipientsText_, 1);
  card->addWidget(campaignComposeLabel(QStringLiteral("›"), "title", recipientsCard_));
  connect(recipientsCard_, &CampaignTapCard::tapped, this, &CampaignCompose::_showRecipientPicker);
  column->addWidget(recipientsCard_);

  // 3. The coupon.
  attachCoupon_ = new QPushButton(QStringLiteral("🎫  ") + t.text(QStringLiteral("marketing_attach_coupon")), body);
  attachCoupon_->setObjectName(QStringLiteral("campaignAttachCoupon"));
  connect(attachCoupon_, &QPushButton::clicked, this, [this] { runDetached(_showCouponPicker()); });
  column->addWidget(attachCoupon_, 0, Qt::AlignLeft);
  couponCard_ = new QFrame(body);
  couponCard_->setObjectName(QStringLiteral("campaignCouponCard"));
  ui::setRole(couponCard_, "card");
  auto* couponLine = new QHBoxLayout(couponCard_);
  couponLine->setContentsMargins(16, 10, 8, 10);
  couponLine->addWidget(campaignComposeLabel(QStringLiteral("🎫"), nullptr, couponCard_));
  auto* couponTexts = new QVBoxLayout;
  couponTexts->setSpacing(2);
  couponTitle_ = campaignComposeLabel(QString(), "strong", couponCard_);
  couponType_ = campaignComposeLabel(QString(), "caption", couponCard_);
  couponTexts->addWidget(couponTitle_);
  couponTexts->addWidget(couponType_);
  couponLine->addLayout(couponTexts, 1);
  auto* remove = new QToolButton(couponCard_);
  remove->setObjectName(QStringLiteral("campaignRemoveCoupon"));
  ui::setRole(remove, "icon");
  remove->setText(QStringLiteral("✕"));
  remove->setToolTip(t.text(QStringLiteral("marketing_remove_coupon")));
  connect(remove, &QToolButton::clicked, this, [this] { attachCoupon(std::nullopt); });
  couponLine->addWidget(remove);
  column->addWidget(couponCard_);

  // 4. and 5. Subject and message.
  subjectLabel_ = campaignComposeLabel(t.text(QStringLiteral("marketing_subject")), "fieldlabel", body);
  column->addWidget(subjectLabel_);
  subject_ = new QLineEdit(body);
  subject_->setObjectName(QStringLiteral("campaignSubject"));
  subject_->setPlaceholderText(t.text(QStringLiteral("marketing_subject")));
  // Each change of the text runs refresh(), so that the Send button follows canSend() while
  // typing.
  connect(subject_, &QLineEdit::textChanged, this, &CampaignCompose::refresh);
  column->addWidget(subject_);
  column->addWidget(campaignComposeLabel(t.text(QStringLiteral("marketing_body")), "fieldlabel", body));
  message_ = new QPlainTextEdit(body);
  message_->setObjectName(QStringLiteral("campaignMessage"));
  message_->setPlaceholderText(t.text(QStringLiteral("marketing_body")));
  // The field grows between six and eight text lines plus 16 pixels: with a line spacing of 20
  // that is 136 to 176 pixels.
  const int line = message_->fontMetrics().lineSpacing();
  message_->setMinimumHeight(line * 6 + 16);
  message_->setMaximumHeight(line * 8 + 16);
  connect(message_, &QPlainTextEdit::textChanged, this, &CampaignCompose::refresh);
  column->addWidget(message_);

  // 6. The insert chips.
  chips_ = new QWidget(body);
  chips_->setObjectName(QStringLiteral("campaignChips"));
  auto* chipRow = new QHBoxLayout(chips_);
  chipRow->setContentsMargins(0, 0, 0, 0);
  chipRow->setSpacing(8);
  // An empty insert leaves the button unconnected, so the caller can give it an action of its own,
  // as the image chip does. The click handler copies insert, because the reference is no longer
  // valid once the constructor has returned.
  auto chip = [&](const QString& label, const QString& insert) {
    auto* button = new QPushButton(label, chips_);
    ui::setRole(button, "tonal");
    if (!insert.isEmpty())
      connect(button, &QPushButton::clicked, this, [this, insert] { _insertPlaceholder(insert); });
    chipRow->addWidget(button);
    return button;
  };
  chip(QStringLiteral("{{customer_name}}"), QStringLiteral("{{customer_name}}"));
  chip(QStringLiteral("{{store_name}}"), QStringLiteral("{{store_name}}"));
  couponChip_ = chip(QStringLiteral("🎫 {{coupon_code}}"), QStringLiteral("{{coupon_code}}"));
  imageChip_ = chip(QStringLiteral("🖼 Image"), QString());
  imageChip_->setObjectName(QStringLiteral("campaignImageChip"));
  connect(imageChip_, &QPushButton::clicked, this, [this] { runDetached(_pickGalleryImages()); });
  chipRow->addStretch(1);
  column->addWidget(chips_);

  // 7. Send.
  send_ = new QPushButton(body);
  send_->setObjectName(QStringLiteral("campaignSend"));
  ui::setRole(send_, "filled");
  setThemeRole(send_, "filled");
  send_->setMinimumHeight(46);
  connect(send_, &QPushButton::clicked, this, [this] { runDetached(_send()); });
  column->addWidget(send_);
  column->addStretch(1);

  restyle();
  refresh();
  // Comes last, because the load itself calls refresh() and needs the complete form.
  runDetached(_loadRecipients());
}

QCoro::Task<> CampaignCompose::_loadRecipients() {
  QPointer<CampaignCompose> self(this);
  loading_ = true;
  refresh();
  // No value means the load failed or there is no remote; an empty list means the store really has
  // no customers. Only the first leads to the message below, and it leaves customers_ as it was.
  std::optional<std::vector<Json>> rows;
  if (deps_.remote) rows = co_await deps_.remote->customers(storeId_);
  // The form may have been closed during the await. No member may be touched before this check.
  if (!self) co_return;
  if (rows) customers_ = std::move(*rows);
  loading_ = false;
  refresh();
  // Else the card reads "0 customers" as if the store had none.
  if (!rows) showSnack(QStringLiteral("Failed to load customers"), 4000);
}

// Who is eligible depends on the channel, so a real change drops the selection.
void CampaignCompose::setChannel(_Channel channel) {
  if (channel != channel_) {
    channel_ = channel;
    selection_.clear();
  }
  // Runs even when the channel stays the same: the segments are checkable, so a click on the
  // active one has just unchecked it, and refresh() checks it again.
  refresh();
}

std::vector<Json> CampaignCompose::_eligibleRecipients() const {
  // The qualification is needed: inside the class the bare name finds the member, which takes no
  // arguments.
  return marketing::_eligibleRecipients(customers_, channel_);
}

std::vector<Json> CampaignCompose::_selectedRecipients() const {
  // The selection is matched against the customers eligible now, so the result is what _send()
  // really addresses.
  return marketing::_selectedRecipients(_eligibleRecipients(), selection_);
}

// Inserts at the anchor, the end where a selection was started. Setting the position drops the
// selection, so selected text is kept and not replaced.
void CampaignCompose::_insertPlaceholder(const QString& text) {
  QTextCursor cursor = message_->textCursor();
  // The widget always has a cursor; one past the end stands for none.
  int at = cursor.anchor();
  // characterCount() includes the final paragraph separator: the text "Hi" gives 3, so the last
  // valid position is 2.
  const int length = message_->document()->characterCount() - 1;
  if (at < 0 || at > length) at = length;
  cursor.setPosition(at);
  cursor.insertText(text);
  // textCursor() returned a copy; without this the visible cursor would not move behind the
  // inserted text.
  message_->setTextCursor(cursor);
}

QCoro::Task<> CampaignCompose::_pickGalleryImages() {
  if (!deps_.pickUrls) co_return;
  QPointer<CampaignCompose> self(this);
  std::optional<QStringList> urls = co_await deps_.pickUrls(this, storeId_);
  if (!self || !urls || urls->isEmpty()) co_return;
  // The cursor is read only now, so the tags go where it stands after the picking, not where it
  // stood when the chip was clicked.
  _insertPlaceholder(galleryImageTags(*urls));
}

// Callers read the dialog's answer right after this returns, so a replacement in the deps has to
// finish the dialog before it returns, as exec() does.
void CampaignCompose::runDialog(QDialog* dialog) {
  if (deps_.runDialog)
    deps_.runDialog(dialog);
  else
    dialog->exec();
}

void CampaignCompose::_showRecipientPicker() {
  const std::vector<Json> eligible = _eligibleRecipients();
  if (loading_ || eligible.empty()) return;
  RecipientPickerDialog dialog(eligible, channel_, selection_, deps_.texts, this);
  runDialog(&dialog);
  // The dialog's selection is taken over only on acceptance; cancelling leaves selection_
  // untouched.
  if (dialog.result() != QDialog::Accepted) return;
  selection_ = dialog.selection();
  refresh();
}

QCoro::Task<> CampaignCompose::_showCouponPicker() {
  if (deps_.orgId.isEmpty() || !deps_.remote) co_return;
  QPointer<CampaignCompose> self(this);
  std::optional<std::vector<Json>> coupons = co_await deps_.remote->coupons(deps_.orgId, storeId_);
  // A failed query ends silently here, whereas an empty list gets a message.
  if (!self || !coupons) co_return;
  if (coupons->empty()) {
    showSnack(QStringLiteral("No active coupons available"), 4000);
    co_return;
  }
  // The dialog receives a copy, because chosen() is an index that is looked up in the original
  // list afterwards. Both must keep the same order.
  std::vector<Json> rows = *coupons;
  CouponPickerDialog dialog(std::move(rows), deps_.texts, this);
  runDialog(&dialog);
  if (dialog.result() != QDialog::Accepted || dialog.chosen() < 0) co_return;
  attachCoupon((*coupons)[static_cast<size_t>(dialog.chosen())]);
}

void CampaignCompose::attachCoupon(std::optional<Json> coupon) {
  coupon_ = std::move(coupon);
  refresh();
}

// Returns true only for a click on the accepting button; Cancel or closing the box counts as no.
bool CampaignCompose::ask(const QString& title, const QString& text, const QString& yes) {
  QMessageBox box(this);
  box.setObjectName(QStringLiteral("campaignAsk"));
  box.setWindowTitle(title);
  box.setText(title);
  box.setInformativeText(text);
  // The message box reads its informative text as markup when it looks like some; a
  // coupon's code is typed by people.
  box.setTextFormat(Qt::PlainText);
  // Must come after setInformativeText(), since Qt creates the label for that text only in that
  // call.
  for (QLabel* label : box.findChildren<QLabel*>()) label->setTextFormat(Qt::PlainText);
  box.addButton(deps_.texts.text(QStringLiteral("dialog_cancel")), QMessageBox::RejectRole);
  QPushButton* accept = box.addButton(yes, QMessageBox::AcceptRole);
  runDialog(&box);
  return box.clickedButton() == accept;
}

// Decides only whether the button is enabled. _send() repeats the checks on recipients, message
// and subject, so a change to one belongs in both places.
bool CampaignCompose::canSend() const {
  if (sending_ || _selectedRecipients().empty()) return false;
  if (message_->toPlainText().trimmed().isEmpty()) return false;
  // An SMS has no subject, so only e-mail requires one.
  return channel_ == _Channel::sms || !subject_->text().trimmed().isEmpty();
}

QCoro::Task<> CampaignCompose::_send() {
  const std::vector<Json> recipients = _selectedRecipients();
  if (recipients.empty() || message_->toPlainText().trimmed().isEmpty()) co_return;
  if (channel_ == _Channel::email && subject_->text().trimmed().isEmpty()) co_return;
  const int n = static_cast<int>(recipients.size());
  if (coupon_) {
    // No value means no known limit, and no question. With 3 left and 5 recipients the user is
    // asked; with 5 left and 5 recipients not.
    const std::optional<int> remaining = couponRemaining(*coupon_);
    if (remaining && *remaining < n &&
        !ask(QStringLiteral("Coupon Limit"),
             QStringLiteral("This coupon only has %1 redemptions remaining but you are sending to %2 recipients. "
                            "Continue?")
                 .arg(*remaining)
                 .arg(n),
             QStringLiteral("Continue")))
      co_return;
  }
  QString confirm = n == 1 ? QStringLiteral("Send to 1 recipient?") : QStringLiteral("Send to %1 recipients?").arg(n);
  if (coupon_) {
    // The code may be absent or not a string; the type is checked because get<std::string>()
    // throws on anything else. Both texts go into one arg() call, so a "%2" inside a code is not
    // taken for a placeholder.
    const Json code = coupon_->value("code", Json());
    confirm += QStringLiteral("\n\nCoupon: %1 (%2)")
                   .arg(code.is_string() ? QString::fromStdString(code.get<std::string>()) : QString(),
                        _couponTypeLabel(*coupon_));
  }
  QPointer<CampaignCompose> self(this);
  const QString sendText = deps_.texts.text(QStringLiteral("marketing_send"));
  if (!ask(sendText, confirm, sendText) || !self) co_return;

  // Set before the await: refresh() then disables Send, so a second click cannot start the same
  // campaign while the first is under way.
  sending_ = true;
  refresh();
  CampaignDraft draft{storeId_, deps_.storeName, deps_.orgId, subject_->text(), message_->toPlainText(), coupon_};
  const bool email = channel_ == _Channel::email;
  Json request = campaignRequest(channel_, draft, recipients);
  // The campaign sent again after a failed answer keeps its key: when the answer was lost
  // after the backend sent it, the backend answers again and sends nothing twice.
  if (request != unansweredRequest_) {
    // Changing the recipients, the message or anything else in the request makes it differ from
    // the stored one and so brings a new key.
    unansweredRequest_ = request;
    unansweredKey_ = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
  }
  // Added only after the comparison and the storing. If the stored request contained the key, the
  // next one would never equal it and each retry would get a new key.
  request["campaign_key"] = unansweredKey_;
  MarketingCall call;
  if (deps_.remote) {
    call = co_await deps_.remote->invoke(email ? QStringLiteral("send-email") : QStringLiteral("send-sms"),
                                         std::move(request));
  } else {
    // A missing remote takes the same path as a failed call: the error is shown and the form keeps
    // its content.
    call.error = QStringLiteral("no backend");
  }
  if (!self) co_return;
  if (call.ok) {
    // Forgotten after any ok answer, so that sending the same text once more on purpose counts as
    // a new campaign with its own key.
    unansweredRequest_ = Json();
    _handleResult(call.data);
  } else {
    showSnack(QStringLiteral("Error: ") + call.error);
  }
  // Reset only after the result is handled. The refreshes set off by clearing the fields still see
  // sending_ and keep the button disabled; the last one settles its state.
  sending_ = false;
  refresh();
}

void CampaignCompose::_handleResult(const Json& data) {
  const CampaignOutcome outcome = campaignOutcome(data);
  showSnack(outcome.snack);
  // Without clear the subject, message and coupon stay for another attempt. The selected
  // recipients are kept in either case.
  if (!outcome.clear) return;
  subject_->clear();
  message_->clear();
  attachCoupon(std::nullopt);
}

void CampaignCompose::showSnack(const QString& text, int ms) {
  // Recorded even when the deps have no snack function.
  lastSnack_ = text;
  if (deps_.snack) deps_.snack(text, ms);
}

// The colours are written into the style sheets as text, so they do not follow the palette by
// themselves; changeEvent() has to call this again after a change.
void CampaignCompose::restyle() {
  const ui::Palette& p = ui::paletteOf(this);
  const QString sheet =
      QStringLiteral("QPushButton { background: transparent; color: %1; border: 1px solid %2; border-radius: 0; }"
                     " QPushButton:hover { background: %3; }"
                     " QPushButton:checked { background: %4; color: %5; font-weight: 600; }")
          .arg(ui::css(p.onSurface), ui::css(p.outline), ui::css(p.surfaceContainerHigh),
               ui::css(p.secondaryContainer), ui::css(p.onSecondaryContainer));
  emailSegment_->setStyleSheet(sheet + QStringLiteral(" QPushButton { border-top-left-radius: 20px;"
                                                      " border-bottom-left-radius: 20px; }"));
  // Without a left border here the two segments share the single line of the e-mail segment
  // instead of showing two side by side.
  smsSegment_->setStyleSheet(sheet + QStringLiteral(" QPushButton { border-top-right-radius: 20px;"
                                                    " border-bottom-right-radius: 20px; border-left: none; }"));
  // The shared sheet styles one-line fields only; the message field looks like them.
  message_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: none; border-bottom: 1px solid %3;"
                     " border-radius: 4px; padding: 4px; selection-background-color: %4; selection-color: %5; }"
                     " QPlainTextEdit:focus { border-bottom: 2px solid %4; }")
          .arg(ui::css(p.surfaceContainerHighest), ui::css(p.onSurface), ui::css(p.outline), ui::css(p.primary),
               ui::css(p.onPrimary)));
}

// Restyling waits for the next turn of the event loop, and several palette changes before then
// lead to one run. The flag is dropped before restyle(), so a later change can queue again. The
// timer is bound to this and does not fire once the form is destroyed.
void CampaignCompose::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::PaletteChange || restyleQueued_) return;
  restyleQueued_ = true;
  QTimer::singleShot(0, this, [this] {
    restyleQueued_ = false;
    restyle();
  });
}

// Derives everything from the members, so it can be called at any time and as often as needed.
// setChecked() does not emit clicked, hence no loop back into setChannel().
void CampaignCompose::refresh() {
  const bool email = channel_ == _Channel::email;
  emailSegment_->setChecked(email);
  smsSegment_->setChecked(!email);
  recipientsIcon_->setText(email ? kCampaignComposeEnvelope : QStringLiteral("📱"));
  recipientsCard_->setEnabled(!loading_);
  recipientsProgress_->setVisible(loading_);
  recipientsText_->setVisible(!loading_);
  // The first number is the size of the selection, the second how many customers the current
  // channel can reach.
  recipientsText_->setText(recipientsSummary(static_cast<int>(selection_.size()),
                                             static_cast<int>(_eligibleRecipients().size())));
  attachCoupon_->setVisible(!coupon_);
  couponCard_->setVisible(coupon_.has_value());
  if (coupon_) {
    couponTitle_->setText(couponTitle(*coupon_));
    couponType_->setText(_couponTypeLabel(*coupon_));
  }
  subjectLabel_->setVisible(email);
  // The subject is only hidden for SMS, not emptied, so it is still there after switching back to
  // e-mail.
  subject_->setVisible(email);
  couponChip_->setVisible(coupon_.has_value());
  imageChip_->setVisible(email);
  send_->setText((sending_ ? QStringLiteral("⏳  ") : iconGlyph(QStringLiteral("send")) + QStringLiteral("  ")) +
                 deps_.texts.text(QStringLiteral("marketing_send")));
  send_->setEnabled(canSend());
}

}  // namespace kestrio::marketing
