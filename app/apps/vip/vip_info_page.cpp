/*
 * Lets a guest check in by phone number or look up rewards, then shows the counts, the coupons
 * held and one coupon that can be redeemed. The page is drawn from its state: a null _result gives
 * the form, an object gives the result view, and rebuild() replaces the whole body after a change.
 * Requests are coroutines started detached, and after an await they check that the page still
 * exists before touching it. A check-in or lookup fills _result first and loads the held coupons
 * afterwards; redeeming needs both that result and the coupon chosen in the settings.
 */
#include "app/apps/vip/vip_info_page.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/vip/vip_rewards.h"
#include "app/apps/waiting/models/phone_number_formatter.h"
#include "app/apps/waiting/models/waitlist_view.h"
#include "app/platform/haptic_feedback.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kVipInfoTag = QStringLiteral("VipInfoPage");
constexpr int kVipInfoMessageMs = 4000;
const QColor kVipInfoAmber(0xFF, 0xB3, 0x00);

using VipInfoSender = std::function<QCoro::Task<std::optional<QString>>(QString phone, QString body)>;

// Not awaited: the guest sees nothing of how the text went, and it is sent even when
// the page has closed meanwhile.
QCoro::Task<> vipInfoRedemptionText(VipInfoSender send, QString phone, QString code, QString body) {
  // Works on its own copies of the sender and texts, held in the coroutine's frame, because the
  // page may be gone before the answer comes.
  std::optional<QString> error;
  // Nobody awaits this task to catch an exception, so one is turned into an error text and logged
  // like a refused send.
  try {
    error = co_await send(phone, body);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  if (error)
    loge(kVipInfoTag, QStringLiteral("Redemption SMS failed"), *error);
  else
    logi(kVipInfoTag, QStringLiteral("Redemption SMS sent to %1, code: %2").arg(phone, code));
}

// Reads a count that may not be there: a null row or a missing key gives 0, so the view can ask
// for a count without checking first.
std::int64_t vipInfoCount(const Json& row, const char* key) {
  return row.is_object() && row.contains(key) ? safeInt(row.at(key), 0) : 0;
}

// Text comes back without quotes, null and missing as empty, and a number as its digits, so an id
// stored as 12 and one stored as "12" compare equal.
QString vipInfoText(const Json& row, const char* key) {
  if (!row.is_object() || !row.contains(key)) return {};
  const Json& v = row.at(key);
  if (v.is_string()) return QString::fromStdString(v.get<std::string>());
  if (v.is_null()) return {};
  return QString::fromStdString(v.dump());
}

QLabel* vipInfoLabel(const QString& text, int px, bool bold = false, const QColor& colour = QColor(),
                     const char* name = nullptr) {
  auto* label = new QLabel(text);
  // Store and coupon names are data, so markup in them is shown as written and not interpreted.
  label->setTextFormat(Qt::PlainText);
  label->setWordWrap(true);
  QString sheet = QStringLiteral("font-size: %1px; font-weight: %2;")
                      .arg(px)
                      .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal"));
  // Without a colour the label takes the one from the surrounding style, which follows the theme.
  if (colour.isValid()) sheet += QStringLiteral(" color: %1;").arg(ui::css(colour));
  label->setStyleSheet(sheet);
  if (name) label->setObjectName(QString::fromLatin1(name));
  return label;
}

// Returns the label it was given, so that it can be wrapped around vipInfoLabel in a single
// expression.
QLabel* vipInfoCentred(QLabel* label) {
  label->setAlignment(Qt::AlignCenter);
  return label;
}

}  // namespace

// Builds the parts that last as long as the page, the bar and the phone field; the rest belongs to
// a body that rebuild() throws away. Keeping one phone field preserves the typed number when the
// form is drawn again.
VipInfoPage::VipInfoPage(QString storeId, VipInfoDeps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("vipInfoPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  bar_ = new AppBar(QStringLiteral("VIP Check-In"), true, this);
  bar_->setObjectName(QStringLiteral("vipInfoAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] { runDetached(exit()); });
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root_->addWidget(bar_);

  phone_ = new QLineEdit(this);
  phone_->setObjectName(QStringLiteral("vipInfoPhone"));
  phone_->setPlaceholderText(QStringLiteral("(555) 123-4567"));
  phone_->setInputMethodHints(Qt::ImhDialableCharactersOnly);
  // textEdited comes from the guest's own edits and not from setText, so writing the formatted
  // number back does not start this handler again.
  connect(phone_, &QLineEdit::textEdited, this, [this](const QString& text) {
    const PhoneFieldEdit edit = PhoneNumberFormatter::formatEditUpdate(text);
    phone_->setText(edit.text.left(PhoneNumberFormatter::kMaxLength));
    // After setText, which would otherwise leave the cursor at the end when the guest is editing
    // in the middle.
    phone_->setCursorPosition(edit.cursor);
  });
  // Enter while a check-in runs would count the visit twice.
  connect(phone_, &QLineEdit::returnPressed, this, [this] {
    if (!_busy) runDetached(_checkIn());
  });
  // The formatter cuts a paste to ten digits; the field's own limit would cut it first.
  phone_->setMaxLength(32);

  // Without a store and a client there is no customer service, and the check-in and lookup then
  // end without a request. It is held by a shared pointer so that a running request can keep it
  // alive past the page.
  if (deps_.store && deps_.client) {
    _customerService = std::make_shared<CustomerService>(storeId_, *deps_.store, *deps_.client);
    if (deps_.now) _customerService->setClock(deps_.now);
  }
  // Started now so that the coupon is usually known by the time a result is shown; the form does
  // not wait for it.
  runDetached(_loadRedemptionCoupon());
  rebuild();
}

VipInfoPage::~VipInfoPage() = default;

QString VipInfoPage::storeName() const { return deps_.store ? deps_.store->storeName() : QString(); }

// The field can take the keyboard once the page is on screen; with a result showing it is hidden
// and gets no focus.
void VipInfoPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (_result.is_null()) phone_->setFocus();
}

void VipInfoPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Just crossing a limit rebuilds: going from 900 to 800 high on a tall page changes nothing,
  // while 600 to 599 turns the short layout on.
  if ((width() > height()) == wide_ && (height() < 600) == short_) return;
  rebuild();
}

// Redraws after a theme change, because many colours are written into the widgets' own style
// sheets when they are built.
void VipInfoPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::StyleChange && event->type() != QEvent::PaletteChange) return;
  const ui::Palette& palette = ui::paletteOf(this);
  // One switch can bring several events, and a rebuild sets styles itself. The queued flag folds
  // them into a single redraw, and comparing with the colours last built stops the page from
  // redrawing itself endlessly.
  if (redrawQueued_ || (palette.primary == builtPrimary_ && palette.surface == builtSurface_)) return;
  redrawQueued_ = true;
  QPointer<VipInfoPage> self(this);
  // Put off to a later turn of the event loop, so the child widgets are not replaced while Qt is
  // still delivering the style change to them.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before the rebuild, so that a further theme change can queue its own redraw.
    self->redrawQueued_ = false;
    self->rebuild();
  });
}

// Makes a complete new body from the current state and then drops the old one. Code that changes
// state sets all its fields first and calls this last, since nothing here is updated piece by
// piece.
void VipInfoPage::rebuild() {
  // The colours and shape used are recorded for the checks in changeEvent and resizeEvent.
  builtPrimary_ = ui::paletteOf(this).primary;
  builtSurface_ = ui::paletteOf(this).surface;
  wide_ = width() > height();
  short_ = height() < 600;

  auto* body = new QWidget(this);
  body->setObjectName(QStringLiteral("vipInfoBody"));
  auto* outer = new QVBoxLayout(body);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(body);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  outer->addWidget(scroll);
  // Made without a parent; the scroll area takes ownership when it is set as its widget.
  auto* holder = new QWidget;
  auto* centre = new QHBoxLayout(holder);
  centre->setContentsMargins(16, short_ ? 12 : 24, 16, short_ ? 12 : 24);
  // Must run before the old body is dropped: both builders take the phone field out of it, and
  // otherwise the field would be deleted along with that body.
  QWidget* content = _result.is_null() ? _buildCheckInForm() : _buildVipInfo();
  content->setMaximumWidth(wide_ ? 800 : 600);
  centre->addWidget(content);
  scroll->setWidget(holder);

  // The phone field moved to the new body above.
  if (body_) {
    root_->removeWidget(body_);
    body_->hide();
    // Deleted later and not at once, because a rebuild is often started by a button inside this
    // very body, whose click is still being handled.
    body_->deleteLater();
  }
  body_ = body;
  root_->addWidget(body_, 1);
  // A widget added to a window already on screen does not appear at once by itself, and the field
  // inside it is about to be given the focus.
  body_->show();
  // The form drawn again (after a refused check-in) keeps the guest typing.
  if (_result.is_null() && isVisible()) phone_->setFocus();
}

// The check-in form. Both buttons are built disabled while a request runs, so the busy flag has to
// be set before the rebuild that should show it.
QWidget* VipInfoPage::_buildCheckInForm() {
  const ui::Palette& palette = ui::paletteOf(this);
  // Picks the smaller measure when the page is under 600 high, so that the form fits a low window.
  auto px = [this](int regular, int small) { return short_ ? small : regular; };
  auto* form = new QWidget;
  form->setObjectName(QStringLiteral("vipInfoForm"));
  auto* column = new QVBoxLayout(form);
  column->setSpacing(px(16, 8));
  // Together with the stretch at the end this centres the form vertically.
  column->addStretch();
  column->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("💳"), px(72, 44), false, palette.primary)));
  column->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("Welcome to %1").arg(storeName()), px(28, 20), true,
                                                palette.primary, "vipInfoWelcome")));
  column->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("Check in to earn rewards"), px(16, 13))));
  column->addSpacing(px(12, 4));

  auto* caption = vipInfoLabel(QStringLiteral("☎  Phone Number"), px(15, 13), true);
  column->addWidget(caption);
  phone_->setParent(form);
  phone_->setStyleSheet(QStringLiteral("font-size: %1px;").arg(px(20, 16)));
  phone_->setMinimumHeight(px(52, 40));
  // Changing a widget's parent hides it, so the field has to be shown again each time.
  phone_->show();
  column->addWidget(phone_);
  auto* help = vipInfoLabel(short_ ? QStringLiteral("Enter phone") : QStringLiteral("Enter your phone number to check in"),
                            px(13, 12), false, palette.onSurfaceVariant, "vipInfoPhoneHelp");
  column->addWidget(help);

  // The hourglass takes the place of the caption during a check-in and also during a lookup, as
  // both use the same flag.
  auto* checkIn = new QPushButton(_busy ? QStringLiteral("⏳") : QStringLiteral("✔  Check In"));
  checkIn->setObjectName(QStringLiteral("vipInfoCheckIn"));
  ui::setRole(checkIn, "filled");
  checkIn->setMinimumHeight(px(56, 44));
  checkIn->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(px(18, 15)));
  checkIn->setEnabled(!_busy);
  connect(checkIn, &QPushButton::clicked, this, [this] { runDetached(_checkIn()); });
  column->addWidget(checkIn);

  auto* rewards = new QPushButton(QStringLiteral("🌟  Check My Rewards"));
  rewards->setObjectName(QStringLiteral("vipInfoLookup"));
  ui::setRole(rewards, "outlined");
  rewards->setMinimumHeight(px(48, 40));
  rewards->setStyleSheet(QStringLiteral("font-size: %1px;").arg(px(16, 14)));
  rewards->setEnabled(!_busy);
  // Shows the rewards without going through the check-in call.
  connect(rewards, &QPushButton::clicked, this, [this] { runDetached(_lookupRewards()); });
  column->addWidget(rewards);
  column->addStretch();
  return form;
}

// The view for a guest with a result, used both after a check-in and after a lookup; _rewardsOnly
// picks the heading. Counts are read from _result at each build, so a changed result needs just
// another rebuild.
QWidget* VipInfoPage::_buildVipInfo() {
  const ui::Palette& palette = ui::paletteOf(this);
  auto px = [this](int regular, int small) { return short_ ? small : regular; };
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("vipInfoResult"));
  auto* column = new QVBoxLayout(view);
  column->setSpacing(px(14, 8));
  // The field is parked on the page itself, hidden, so that it outlives the body it was in.
  phone_->setParent(this);
  phone_->hide();

  const QColor green = waitlist_view::green();
  if (_rewardsOnly) {
    column->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("🌟"), px(56, 36), false, kVipInfoAmber)));
    column->addWidget(
        vipInfoCentred(vipInfoLabel(QStringLiteral("My Rewards"), px(26, 20), true, kVipInfoAmber, "vipInfoHeading")));
  } else {
    column->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("✅"), px(56, 36), false, green)));
    column->addWidget(vipInfoCentred(
        vipInfoLabel(QStringLiteral("Check-In Successful!"), px(26, 20), true, green, "vipInfoHeading")));
  }
  column->addWidget(vipInfoCentred(
      vipInfoLabel(vip::_formatPhone(vipInfoText(_result, "phone")), px(18, 15), false, QColor(), "vipInfoPhoneShown")));
  const std::int64_t awarded = vipInfoCount(_result, "points_awarded");
  // Shown after a check-in that gave points; a visit worth 0 gets no line.
  if (!_rewardsOnly && awarded > 0)
    column->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("+%1 points earned!").arg(awarded), px(18, 15), true,
                                                  green, "vipInfoAwarded")));

  auto* tiles = new QHBoxLayout;
  tiles->setSpacing(12);
  // One count in a box. The style names the frame by its object name, so the background and
  // corners do not spread to the labels inside.
  auto tile = [&](const QString& glyph, const QColor& tint, std::int64_t value, const QString& caption,
                  const char* name) {
    auto* frame = new QFrame;
    frame->setObjectName(QString::fromLatin1(name));
    frame->setAttribute(Qt::WA_StyledBackground);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border-radius: 16px; }")
                             .arg(QString::fromLatin1(name), ui::css(palette.surfaceContainerHigh)));
    auto* inner = new QVBoxLayout(frame);
    inner->setContentsMargins(12, px(16, 8), 12, px(16, 8));
    QLabel* icon = vipInfoCentred(vipInfoLabel(glyph, px(30, 22), false, tint));
    // The two glyphs may differ in height; a fixed one keeps the numbers below them on one line.
    icon->setFixedHeight(px(40, 30));
    inner->addWidget(icon);
    auto* number = vipInfoCentred(vipInfoLabel(QString::number(value), px(34, 24), true));
    // The number is named after its tile, for example vipInfoPointsValue.
    number->setObjectName(QString::fromLatin1(name) + QStringLiteral("Value"));
    inner->addWidget(number);
    inner->addWidget(vipInfoCentred(vipInfoLabel(caption, px(14, 12), false, palette.onSurfaceVariant)));
    tiles->addWidget(frame, 1);
  };
  tile(QStringLiteral("📅"), palette.primary, vipInfoCount(_result, "check_ins"), QStringLiteral("Check-Ins"),
       "vipInfoCheckIns");
  tile(QStringLiteral("★"), kVipInfoAmber, vipInfoCount(_result, "points"), QStringLiteral("Points"), "vipInfoPoints");
  column->addLayout(tiles);

  // Stays null while the coupon is being looked up or when none is chosen, and then there is no
  // card. When it arrives later, _loadRedemptionCoupon rebuilds the view.
  if (_redemptionCoupon.is_object()) column->addWidget(_buildRedemptionCard());

  // Empty at first, since the coupons held are fetched after the result is already on screen.
  if (!_activeRedemptions.empty()) {
    column->addWidget(vipInfoLabel(QStringLiteral("Your Coupons"), px(18, 15), true, QColor(), "vipInfoCoupons"));
    for (const Json& redemption : _activeRedemptions) column->addWidget(_buildRedemptionListCard(redemption));
  }

  auto* thanks = new QFrame;
  thanks->setObjectName(QStringLiteral("vipInfoThanks"));
  thanks->setAttribute(Qt::WA_StyledBackground);
  thanks->setStyleSheet(QStringLiteral("QFrame#vipInfoThanks { background: %1; border-radius: 12px; }")
                            .arg(ui::css(ui::withAlpha(palette.primary, 0.08))));
  auto* thanksColumn = new QVBoxLayout(thanks);
  thanksColumn->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("❤"), px(26, 20), false, waitlist_view::red())));
  thanksColumn->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("Thank you for visiting!"), px(16, 14), true)));
  thanksColumn->addWidget(vipInfoCentred(
      vipInfoLabel(QStringLiteral("Keep checking in to earn more rewards"), px(14, 12), false, palette.onSurfaceVariant)));
  column->addWidget(thanks);

  // The later test wins, so a text already sent shows as sent. After a failure both flags are off
  // and the first caption is back.
  QString smsText = QStringLiteral("💬  Text Me My Rewards");
  if (_smsSending) smsText = QStringLiteral("⏳");
  if (_smsSent) smsText = QStringLiteral("✔  Sent!");
  auto* sms = new QPushButton(smsText);
  sms->setObjectName(QStringLiteral("vipInfoSms"));
  ui::setRole(sms, "outlined");
  sms->setMinimumHeight(px(48, 40));
  // Off while sending and after a success, so tapping again does not send the same text twice.
  sms->setEnabled(!_smsSending && !_smsSent);
  connect(sms, &QPushButton::clicked, this, [this] { runDetached(_sendRewardsSms()); });
  column->addWidget(sms);

  auto* done = new QPushButton(QStringLiteral("Done"));
  done->setObjectName(QStringLiteral("vipInfoDone"));
  ui::setRole(done, "filled");
  done->setMinimumHeight(px(52, 42));
  done->setStyleSheet(QStringLiteral("font-size: %1px; font-weight: bold;").arg(px(18, 15)));
  connect(done, &QPushButton::clicked, this, [this] { _reset(); });
  column->addWidget(done);
  column->addStretch();
  return view;
}

// Draws the coupon the store has chosen. vip::redemptionCard works out from the two counts whether
// the guest has earned it and how the progress reads; this method turns that into colours, texts
// and a button.
QWidget* VipInfoPage::_buildRedemptionCard() {
  auto px = [this](int regular, int small) { return short_ ? small : regular; };
  const vip::RedemptionCard card =
      vip::redemptionCard(_redemptionCoupon, vipInfoCount(_result, "check_ins"), vipInfoCount(_result, "points"));
  const QColor orange = waitlist_view::orange();
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("vipInfoRedemptionCard"));
  frame->setProperty("eligible", card.eligible);
  frame->setAttribute(Qt::WA_StyledBackground);
  frame->setStyleSheet(
      card.eligible
          ? QStringLiteral("QFrame#vipInfoRedemptionCard { border-radius: 16px; background: qlineargradient(x1:0, "
                           "y1:0, x2:1, y2:1, stop:0 #FF9800, stop:1 #E91E63); }")
          : QStringLiteral("QFrame#vipInfoRedemptionCard { border-radius: 16px; background: #9E9E9E; }"));
  auto* column = new QVBoxLayout(frame);
  column->setContentsMargins(16, 16, 16, 16);
  auto* top = new QHBoxLayout;
  top->setSpacing(14);
  NetworkImage::Fallback fallback;
  fallback.glyph = QStringLiteral("🏷");
  fallback.glyphSize = px(36, 26);
  auto* picture = new NetworkImage(card.icon, fallback);
  picture->setObjectName(QStringLiteral("vipInfoRedemptionPicture"));
  picture->setFixedSize(px(72, 52), px(72, 52));
  picture->setCornerRadius(12);
  top->addWidget(picture);
  auto* texts = new QVBoxLayout;
  texts->addWidget(vipInfoLabel(card.title, px(20, 16), true, Qt::white, "vipInfoRedemptionTitle"));
  // Not each coupon has progress to show, so the line is left out when there is none.
  if (card.progress) {
    QLabel* progress = vipInfoLabel(*card.progress, px(16, 13), true,
                                    card.eligible ? QColor(0xFF, 0xF5, 0x9D) : QColor(255, 255, 255, 170),
                                    "vipInfoRedemptionProgress");
    texts->addWidget(progress);
  }
  texts->addStretch();
  top->addLayout(texts, 1);
  column->addLayout(top);

  // Once a redemption has brought back a code, the code takes the place of the button.
  if (_redeemed && _redemptionCode) {
    auto* box = new QFrame;
    box->setObjectName(QStringLiteral("vipInfoRedeemedBox"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("QFrame#vipInfoRedeemedBox { background: white; border-radius: 12px; }"));
    auto* inner = new QVBoxLayout(box);
    inner->addWidget(vipInfoCentred(
        vipInfoLabel(QStringLiteral("✔ Redeemed!"), px(18, 15), true, waitlist_view::green())));
    QLabel* code = vipInfoCentred(vipInfoLabel(*_redemptionCode, px(30, 22), true, orange, "vipInfoRedemptionCode"));
    // Setting a style sheet replaces the whole of it, so the size and colour already given are put
    // in front of the spacing.
    code->setStyleSheet(code->styleSheet() + QStringLiteral(" letter-spacing: 4px;"));
    inner->addWidget(code);
    inner->addWidget(vipInfoCentred(vipInfoLabel(QStringLiteral("Redemption Code"), 12, false, QColor(0x75, 0x75, 0x75))));
    column->addWidget(box);
  } else {
    // A locked card uses its button to say how far the guest has come, and the button cannot be
    // pressed.
    const QString label = card.eligible ? QStringLiteral("Redeem Now") : card.progress.value_or(QString());
    auto* redeem = new QPushButton((_redeeming ? QStringLiteral("⏳  ") : QStringLiteral("🎁  ")) + label);
    redeem->setObjectName(QStringLiteral("vipInfoRedeem"));
    redeem->setMinimumHeight(px(48, 40));
    redeem->setStyleSheet(QStringLiteral("QPushButton { background: white; color: %1; border: none; border-radius: 10px; "
                                         "font-size: %2px; font-weight: bold; }"
                                         "QPushButton:disabled { background: rgba(255,255,255,0.6); color: #757575; }")
                              .arg(ui::css(orange))
                              .arg(px(16, 14)));
    // Disabled while a redemption runs as well, so a second tap does not ask for another code.
    redeem->setEnabled(card.eligible && !_redeeming);
    connect(redeem, &QPushButton::clicked, this, [this] { runDetached(_redeemCoupon()); });
    column->addWidget(redeem);
  }
  return frame;
}

// One coupon the guest already holds, with the code to show at the counter.
QWidget* VipInfoPage::_buildRedemptionListCard(const Json& redemption) {
  const ui::Palette& palette = ui::paletteOf(this);
  auto* frame = new QFrame;
  frame->setObjectName(QStringLiteral("vipInfoCouponCard"));
  frame->setAttribute(Qt::WA_StyledBackground);
  frame->setStyleSheet(QStringLiteral("QFrame#vipInfoCouponCard { background: %1; border-radius: 12px; }")
                           .arg(ui::css(palette.surfaceContainerHigh)));
  auto* row = new QHBoxLayout(frame);
  row->setContentsMargins(14, 10, 14, 10);
  row->addWidget(vipInfoLabel(QStringLiteral("🎟"), 20, false, palette.primary));
  // The entry must be a JSON object, as value() throws on other types. One without coupon details
  // gives an empty name, and the general word "Coupon" is shown instead.
  const QString name = vipInfoText(redemption.value("coupon", Json()), "name");
  auto* title = vipInfoLabel(name.isEmpty() ? QStringLiteral("Coupon") : name, 15, false, QColor(), "vipInfoCouponName");
  row->addWidget(title, 1);
  row->addWidget(
      vipInfoLabel(vipInfoText(redemption, "redemption_code"), 15, true, palette.primary, "vipInfoCouponCode"));
  return frame;
}

// Without a snack host the message is dropped. No colour means the bar keeps its usual background.
void VipInfoPage::message(const QString& text, std::optional<QColor> colour) {
  if (!deps_.snacks) return;
  SnackBar bar;
  bar.message = text;
  bar.background = colour;
  bar.durationMs = kVipInfoMessageMs;
  deps_.snacks->showSnackBar(std::move(bar));
}

// Records a visit for the typed number. Three outcomes follow: too soon after the last visit goes
// back to an empty form, no usable answer goes back to the form with the number kept, and success
// shows the result and then loads the coupons.
QCoro::Task<> VipInfoPage::_checkIn() {
  QPointer<VipInfoPage> self(this);
  // The button and the Enter key both lead here, and a lookup sets the same flag, so one request
  // runs at a time.
  if (_busy) co_return;
  const QString digits = phoneDigits(phone_->text().trimmed());
  // Counts digits and not characters: "(555) 123-4567" is ten, whatever its punctuation.
  if (digits.size() < 10) {
    message(QStringLiteral("Please enter a valid 10-digit phone number"), std::nullopt);
    co_return;
  }
  if (!_customerService) co_return;
  // Set before the rebuild and the request, so the new buttons are already disabled when control
  // returns to the guest.
  _busy = true;
  rebuild();
  haptic_feedback::mediumImpact();
  // A copy of the shared pointer in the coroutine keeps the service alive when the page is closed
  // during the request.
  const std::shared_ptr<CustomerService> service = _customerService;
  const Json answer = co_await service->checkIn(digits.toStdString());
  // The page may have been deleted during the await. Members must not be used before this check,
  // not even to clear the busy flag.
  if (!self) co_return;
  _busy = false;
  // A refusal also arrives as an object, so it has to be sorted out before the answer is taken as
  // a result.
  if (answer.is_object() && answer.value("error", Json()) == "too_soon") {
    haptic_feedback::heavyImpact();
    // Cleared for the next guest. The failure below keeps the number instead, because the same
    // guest will try again.
    phone_->clear();
    const QString text = vipInfoText(answer, "message");
    message(text.isEmpty() ? QStringLiteral("Please wait before checking in again") : text, waitlist_view::orange());
    rebuild();
    co_return;
  }
  // An answer that is not an object leaves the result null, so the rebuild below draws the form
  // again.
  _result = answer.is_object() ? answer : Json();
  rebuild();
  if (_result.is_null()) {
    // The visit was not counted: the guest must know to try again or ask the staff.
    message(QStringLiteral("Check-in failed. Please try again."), waitlist_view::red());
    co_return;
  }
  haptic_feedback::lightImpact();
  // The result is already on screen at this point; the held coupons are added by a second rebuild
  // when they arrive.
  co_await _loadActiveRedemptions();
}

// Finds a guest's record by phone, with the same checks and busy flag as _checkIn but without
// counting a visit. An unknown number leaves the form in place with the number still in it.
QCoro::Task<> VipInfoPage::_lookupRewards() {
  QPointer<VipInfoPage> self(this);
  if (_busy) co_return;
  const QString digits = phoneDigits(phone_->text().trimmed());
  if (digits.size() < 10) {
    message(QStringLiteral("Please enter a valid 10-digit phone number"), std::nullopt);
    co_return;
  }
  if (!_customerService) co_return;
  _busy = true;
  rebuild();
  const std::shared_ptr<CustomerService> service = _customerService;
  const Json record = co_await service->getByPhone(digits.toStdString());
  if (!self) co_return;
  _busy = false;
  if (!record.is_object()) {
    message(QStringLiteral("No rewards found for this number"), waitlist_view::orange());
    rebuild();
    co_return;
  }
  // Set before the rebuild, which reads it to choose between "My Rewards" and the check-in
  // heading.
  _rewardsOnly = true;
  // The customer record says "checkin" and "point" where a check-in answer says "check_ins" and
  // "points". They are renamed here so the result view reads one shape.
  _result = Json{{"phone", digits.toStdString()},
                 {"check_ins", vipInfoCount(record, "checkin")},
                 {"points", vipInfoCount(record, "point")}};
  rebuild();
  co_await _loadActiveRedemptions();
}

QCoro::Task<> VipInfoPage::_loadActiveRedemptions() {
  QPointer<VipInfoPage> self(this);
  // Taken from the result and not from the field, so the coupons belong to the guest on screen.
  const QString digits = phoneDigits(vipInfoText(_result, "phone").trimmed());
  CouponService* coupons = deps_.coupons;
  if (digits.isEmpty() || !coupons) co_return;
  std::vector<Json> found = co_await coupons->getActiveRedemptionsByPhone(digits.toStdString());
  if (!self) co_return;
  // The list is replaced as a whole, so a repeated load does not add the same coupons twice.
  _activeRedemptions = std::move(found);
  rebuild();
}

// Finds the full coupon for the id kept under data.redemption_coupon in the customer settings.
// Null comes back when none is chosen, when the services are absent, or when the chosen id is not
// in the coupon list.
QCoro::Task<Json> VipInfoPage::_getRedemptionCoupon() {
  QPointer<VipInfoPage> self(this);
  if (!deps_.store || !deps_.coupons) co_return Json();
  const Json& wanted = deps_.store->documents().customer().curr({"data", "redemption_coupon"});
  if (!wanted.is_object() || !wanted.contains("id") || wanted.at("id").is_null()) co_return Json();
  // Copied out before the await, so nothing read from the settings is still referred to after it.
  const QString id = vipInfoText(wanted, "id");
  QPointer<CouponService> coupons(deps_.coupons);
  // Asks for the coupons just when the service holds none yet.
  if (coupons->coupons().empty()) co_await coupons->loadCoupons();
  // Both the page and the coupon service can have gone during the load, and the loop below needs
  // the service.
  if (!self || !coupons) co_return Json();
  for (const Json& coupon : coupons->coupons())
    if (vipInfoText(coupon, "id") == id) co_return coupon;
  co_return Json();
}

QCoro::Task<> VipInfoPage::_loadRedemptionCoupon() {
  QPointer<VipInfoPage> self(this);
  const Json coupon = co_await _getRedemptionCoupon();
  if (!self) co_return;
  // Set even when no coupon was found, so that "none" can be told from "still looking".
  couponLookupDone_ = true;
  if (!coupon.is_object()) co_return;
  _redemptionCoupon = coupon;
  // The form does not show the coupon, so just a result already on screen has to be redrawn.
  if (!_result.is_null()) rebuild();
}

// Redeems the chosen coupon for the guest on screen, reads the new counts, then shows the code and
// sends it by text. The redeeming flag stays set over both requests, so the button stays disabled
// until the outcome is known.
QCoro::Task<> VipInfoPage::_redeemCoupon() {
  QPointer<VipInfoPage> self(this);
  // A coupon is redeemed once for each result: _redeemed blocks further calls after a success,
  // while a failure leaves it unset so the guest can try again.
  if (!_redemptionCoupon.is_object() || _redeeming || _redeemed || !deps_.coupons) co_return;
  const QString digits = phoneDigits(vipInfoText(_result, "phone").trimmed());
  if (digits.isEmpty()) co_return;
  _redeeming = true;
  rebuild();
  const QString code = vipInfoText(_redemptionCoupon, "code");
  const CouponResult result = co_await deps_.coupons->redeemCoupon(code.toStdString(), digits.toStdString());
  if (!self) co_return;
  if (!result.success) {
    _redeeming = false;
    message(QString::fromStdString(result.message), waitlist_view::red());
    rebuild();
    co_return;
  }
  // Read again after the redemption, so that the tiles show the counts as they stand now.
  Json record;
  if (const std::shared_ptr<CustomerService> service = _customerService) {
    record = co_await service->getByPhone(digits.toStdString());
    // Each await needs its own check, as the page can close during the second request too.
    if (!self) co_return;
  }
  _redeeming = false;
  _redeemed = true;
  // An earlier code must not remain if this answer brings none as text.
  _redemptionCode.reset();
  if (result.redemptionCode.is_string())
    _redemptionCode = QString::fromStdString(result.redemptionCode.get<std::string>());
  // When the record could not be read, the counts from before the redemption stay on screen; the
  // redemption itself still stands.
  if (record.is_object()) {
    _result["check_ins"] = vipInfoCount(record, "checkin");
    _result["points"] = vipInfoCount(record, "point");
  }
  // Started and left to itself: the guest sees the code at once, and a failed text does not make
  // the redemption look failed.
  if (_redemptionCode) runDetached(_sendRedemptionSms(digits, *_redemptionCode));
  message(QStringLiteral("Redeemed! Code: %1").arg(_redemptionCode.value_or(QString())), waitlist_view::green());
  rebuild();
}

QCoro::Task<> VipInfoPage::_sendRedemptionSms(QString phone, QString code) {
  // This is a plain function that returns a task, so the guard has to return one too: an empty
  // coroutine that finishes at once.
  if (phone.isEmpty() || code.isEmpty()) return []() -> QCoro::Task<> { co_return; }();
  // The page's members are read here, while it surely exists. The task made below gets finished
  // texts and a sender, and needs nothing more from the page.
  const QString body = vip::redemptionSmsBody(vipInfoText(_redemptionCoupon, "name"), storeName(), code);
  return vipInfoRedemptionText(sender(), phone, code, body);
}

// Gives a function that sends one text and returns no value on success or the error as text. A
// sender given in the dependencies is preferred; otherwise the store's send-sms function is
// called.
std::function<QCoro::Task<std::optional<QString>>(QString, QString)> VipInfoPage::sender() const {
  if (deps_.sendSms) return deps_.sendSms;
  // The closure holds a guarded client and a copy of the store id, not the page, so it can be used
  // after the page has closed.
  QPointer<supabase::SupabaseClient> client(deps_.client);
  const QString storeId = storeId_;
  // The captures of a coroutine lambda live in the closure and not in the task, so a value needed
  // after the co_await should be a local or a parameter.
  return [client, storeId](QString phone, QString body) -> QCoro::Task<std::optional<QString>> {
    if (!client) co_return QStringLiteral("the store closed");
    Json request = Json::object();
    request["store_id"] = storeId.toStdString();
    // The function takes a list of receivers, here with one entry.
    request["to"] = Json::array({phone.toStdString()});
    request["body"] = body.toStdString();
    request["type"] = "receipt";
    auto answer = co_await client->functions().invoke(QStringLiteral("send-sms"), std::move(request));
    if (!answer.ok()) co_return answer.error().toString();
    co_return std::nullopt;
  };
}

// Texts the guest the current counts. Unlike the redemption text this one is awaited, because the
// button shows how it went.
QCoro::Task<> VipInfoPage::_sendRewardsSms() {
  QPointer<VipInfoPage> self(this);
  const QString phone = vipInfoText(_result, "phone");
  if (phone.isEmpty() || _smsSending || _smsSent) co_return;
  _smsSending = true;
  rebuild();
  // Made before the await, so the text matches the counts shown when the guest tapped, even if
  // they change meanwhile.
  const QString body =
      vip::rewardsSmsBody(storeName(), vipInfoCount(_result, "check_ins"), vipInfoCount(_result, "points"));
  std::optional<QString> error;
  // An exception is turned into an ordinary error here; otherwise it would leave the coroutine
  // with the sending flag still set and the button stuck on its hourglass.
  try {
    error = co_await sender()(phone, body);
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // Logged before the check for the page, using just local values, so the outcome is recorded even
  // when the guest has already left.
  if (error)
    loge(kVipInfoTag, QStringLiteral("Rewards SMS failed"), *error);
  else
    logi(kVipInfoTag, QStringLiteral("Rewards SMS sent to %1").arg(phone));
  if (!self) co_return;
  _smsSending = false;
  if (error) {
    message(QStringLiteral("Failed to send. Please try again."), waitlist_view::red());
  } else {
    _smsSent = true;
    message(QStringLiteral("Rewards info sent to your phone!"), waitlist_view::green());
  }
  rebuild();
}

// Run by the Done button: forgets the redemption state and lets the host close the page. It asks
// for no access, unlike the back arrow, so a guest can finish alone.
void VipInfoPage::_reset() {
  _rewardsOnly = false;
  _redeemed = false;
  _redeeming = false;
  _redemptionCode.reset();
  _activeRedemptions.clear();
  // Comes last, because the host may take the page down in this call and no member is used after
  // it.
  if (deps_.close) deps_.close();
}

// Run by the back arrow: leaves for the store's own page, but just after the host has granted
// access. Without a way to ask, the arrow does nothing, and a refusal leaves the page as it was.
QCoro::Task<> VipInfoPage::exit() {
  QPointer<VipInfoPage> self(this);
  if (!deps_.requestAccess) co_return;
  const bool granted = co_await deps_.requestAccess(QStringLiteral("vip_info_exit"));
  // The wait for an answer can be long, so the page is checked as well as the answer before its
  // dependencies are used.
  if (!self || !granted) co_return;
  if (deps_.go) deps_.go(R::store(storeId_));
}

}  // namespace kestrio
