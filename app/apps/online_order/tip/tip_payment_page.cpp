/*
 * Lets a guest add a tip to an order already placed, choosing a preset share of the total or a
 * typed amount, and pays it by card on the page or through a hosted checkout. Two coroutines start
 * with the page, one loading the order and the other the payment gateway, and they may finish in
 * either order. Events change member state and then call render(), which derives the visible page,
 * the tiles and the pay button from that state. payTip() runs one attempt at a time, ending in the
 * paid view or in an error above a form that can be used again. Each coroutine tests a QPointer to
 * the page after a wait, because the page can be destroyed meanwhile.
 */
#include "app/apps/online_order/tip/tip_payment_page.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedLayout>
#include <QUuid>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <cmath>

#include "app/apps/online_order/widgets/card_fields_widget.h"
#include "app/store/boundary_pages.h"
#include "app/utils/money.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// The fixed presets of the tip page; the stores' own tip presets are for the stations.
constexpr double kTipPageFractions[] = {0.15, 0.18, 0.20};

// Reads a reply field as text whatever its JSON type: the string "42" and the number 42 both give
// 42. A body that is not an object, an absent key and a null all give an empty string, so callers
// need only one test.
QString tipPageText(const Json& body, const char* key) {
  if (!body.is_object() || !body.contains(key) || body[key].is_null()) return {};
  const Json& v = body[key];
  return v.is_string() ? QString::fromStdString(v.get<std::string>()) : QString::fromStdString(v.dump());
}

// Linear blend: t = 0 gives a, t = 1 gives b. Keep t within 0 to 1, since fromRgbF takes channels
// in that range. Alpha is not blended; the result is opaque.
QColor tipPageMix(const QColor& a, const QColor& b, double t) {
  return QColor::fromRgbF(a.redF() + (b.redF() - a.redF()) * t, a.greenF() + (b.greenF() - a.greenF()) * t,
                          a.blueF() + (b.blueF() - a.blueF()) * t);
}

// The paid view's mark: a green disc with a white tick.
QPixmap tipCheckCircle(int size, const QColor& colour, qreal ratio) {
  // The pixmap holds size * ratio device pixels but is painted in logical units: size 80 at ratio
  // 2 makes 160 pixels, with the drawing below still in 0 to 80. The ratio has to be set before
  // the painter opens.
  QPixmap pixmap(QSize(size, size) * ratio);
  pixmap.setDevicePixelRatio(ratio);
  pixmap.fill(Qt::transparent);
  QPainter p(&pixmap);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(colour);
  p.drawEllipse(QRectF(0, 0, size, size));
  QPen tick(Qt::white, size * 0.09, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
  p.setPen(tick);
  p.setBrush(Qt::NoBrush);
  // Corner points are fractions of the size, so the tick scales with the disc; at 80 it runs from
  // (22.4, 41.6) down to (35.2, 53.6) and up to (58.4, 28.8).
  const QPointF points[] = {{size * 0.28, size * 0.52}, {size * 0.44, size * 0.67}, {size * 0.73, size * 0.36}};
  p.drawPolyline(points, 3);
  return pixmap;
}

// The hosted checkout's status question: the tip's status text, none for no tip.
QCoro::Task<std::optional<QString>> tipPaymentStatus(std::shared_ptr<GuestPaymentBackend> backend, QString paymentId) {
  // The backend and the id are taken by value, so the coroutine frame owns them and the question
  // can finish even if the page that asked is gone.
  const QString function("get_tip_payment_status");
  Json args{{"p_payment_id", paymentId.toStdString()}};
  const Json reply = co_await backend->rpc(function, std::move(args));
  if (reply.is_null()) co_return std::nullopt;
  co_return reply.is_string() ? QString::fromStdString(reply.get<std::string>())
                              : QString::fromStdString(reply.dump());
}

}  // namespace

// Keeps the longest leading part that reads as dollars with at most two decimals: "12.345" becomes
// "12.34", "1a2" becomes "1" and "abc" becomes empty. Every part of the pattern is optional, so it
// matches any input. A lone "." is kept, so that ".5" can be typed.
QString tipAmountInput(const QString& typed) {
  static const QRegularExpression leading(QStringLiteral("^[0-9]*(\\.[0-9]{0,2})?"));
  return leading.match(typed).captured(0);
}

QString tipMoney(double amount) {
  return QStringLiteral("$") + QString::fromStdString(centsToMoneyText(dollarsToCents(amount)));
}

// The button gets no text of its own because paintEvent draws both lines, so the accessible name
// has to carry the label and amount. The fade drives tone_ from 0 (plain) to 1 (selected), with a
// repaint at each step.
TipPresetButton::TipPresetButton(QString label, double amount, QWidget* parent)
    : QPushButton(parent), label_(std::move(label)), amount_(amount), fade_(new QVariantAnimation(this)) {
  setObjectName(QStringLiteral("tipPreset"));
  setAccessibleName(label_ + QLatin1Char(' ') + tipMoney(amount_));
  setMinimumHeight(68);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  setCursor(Qt::PointingHandCursor);
  fade_->setDuration(200);
  connect(fade_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
    tone_ = v.toDouble();
    update();
  });
}

// render() calls this on each pass, so an unchanged amount returns early without a repaint. The
// accessible name must follow the amount.
void TipPresetButton::setAmount(double amount) {
  if (amount == amount_) return;
  amount_ = amount;
  setAccessibleName(label_ + QLatin1Char(' ') + tipMoney(amount_));
  update();
}

void TipPresetButton::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  fade_->stop();
  // Starting from the current tone keeps a reversal smooth: a tile deselected when it has reached
  // 0.4 fades from 0.4 back to 0 rather than jumping to 1 first.
  fade_->setStartValue(tone_);
  fade_->setEndValue(selected ? 1.0 : 0.0);
  fade_->start();
}

// Paints the whole tile without the base class, blending outline, fill and ink by the same tone_
// so that the text keeps its contrast as the fill changes.
void TipPresetButton::paintEvent(QPaintEvent*) {
  const ui::Palette& pal = ui::paletteOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // The one-pixel inset keeps the outline, which straddles the edge of the box, inside the widget.
  const QRectF box = QRectF(rect()).adjusted(1, 1, -1, -1);
  p.setPen(QPen(tipPageMix(pal.outlineVariant, pal.primary, tone_), 1));
  p.setBrush(tipPageMix(pal.surfaceContainerLow, pal.primary, tone_));
  p.drawRoundedRect(box, ui::metrics::radiusCard, ui::metrics::radiusCard);
  const QColor ink = tipPageMix(pal.onSurface, pal.onPrimary, tone_);
  p.setPen(ink);
  QFont big = font();
  big.setPixelSize(18);
  big.setBold(true);
  p.setFont(big);
  // The two lines are aligned towards the middle of the tile. At a height of 68 the label's area
  // ends at y = 38 and the amount's starts at y = 36.
  const QRectF top(box.left(), box.top() + 8, box.width(), box.height() / 2 - 4);
  p.drawText(top, Qt::AlignHCenter | Qt::AlignBottom, label_);
  QFont small = font();
  small.setPixelSize(13);
  p.setFont(small);
  const QRectF bottom(box.left(), box.center().y() + 2, box.width(), box.height() / 2 - 10);
  p.drawText(bottom, Qt::AlignHCenter | Qt::AlignTop, tipMoney(amount_));
}

TipPaymentPage::TipPaymentPage(QString storeId, QString orderId, QString seq, Deps deps, QWidget* parent)
    : QWidget(parent),
      storeId_(std::move(storeId)),
      orderId_(std::move(orderId)),
      seq_(std::move(seq)),
      deps_(std::move(deps)),
      stack_(new QStackedLayout(this)) {
  setObjectName(QStringLiteral("TipPaymentPage"));
  // The number from the constructor stands in until the order loads, and stays if the reply
  // carries none.
  dailySeq_ = seq_;
  GuestCardPaymentOptions options;
  options.gatewayFallback = QStringLiteral("codepay");
  options.readConfigured = false;
  GuestCardPayments::Deps paymentDeps;
  // A plain pointer, with no ownership: deps_ holds the backend for as long as the page lives, and
  // fetchGateway() takes its own share for the wait.
  paymentDeps.backend = deps_.backend.get();
  paymentDeps.page = this;
  payments_ = std::make_shared<GuestCardPayments>(storeId_, std::move(options), std::move(paymentDeps));

  progressPage_ = makeOpeningPage(this);
  shownPage_ = new QWidget(this);
  auto* shown = new QVBoxLayout(shownPage_);
  shown->setContentsMargins(24, 24, 24, 24);
  shown->addStretch();
  paidIcon_ = new QLabel(shownPage_);
  paidIcon_->setAlignment(Qt::AlignCenter);
  shown->addWidget(paidIcon_);
  paidTitle_ = new QLabel(tr("Thank you!"), shownPage_);
  paidTitle_->setAlignment(Qt::AlignCenter);
  paidTitle_->setStyleSheet(QStringLiteral("font-size: 26px; font-weight: bold;"));
  shown->addWidget(paidTitle_);
  shownLabel_ = new QLabel(shownPage_);
  shownLabel_->setAlignment(Qt::AlignCenter);
  shownLabel_->setWordWrap(true);
  shown->addWidget(shownLabel_);
  shown->addStretch();
  formPage_ = buildForm();
  stack_->addWidget(progressPage_);
  stack_->addWidget(shownPage_);
  stack_->addWidget(formPage_);
  // render() touches widgets made by buildForm(), so all three views must exist before this first
  // call. The coroutines come after it for the same reason, as they call render() themselves.
  render();

  QCoro::connect(loadOrderInfo(), this, [] {});
  QCoro::connect(fetchGateway(), this, [] {});
}

TipPaymentPage::~TipPaymentPage() = default;

QWidget* TipPaymentPage::buildForm() {
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* outer = new QWidget(scroll);
  outer->setObjectName(QStringLiteral("tipPageBody"));
  auto* centre = new QHBoxLayout(outer);
  centre->setContentsMargins(16, 24, 16, 24);
  auto* column = new QWidget(outer);
  column->setMaximumWidth(420);
  centre->addWidget(column);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(ui::metrics::gap);

  storeNameLabel_ = new QLabel(column);
  storeNameLabel_->setAlignment(Qt::AlignCenter);
  ui::setRole(storeNameLabel_, "title");
  v->addWidget(storeNameLabel_);
  order_ = new QLabel(column);
  order_->setAlignment(Qt::AlignCenter);
  ui::setRole(order_, "caption");
  v->addWidget(order_);
  total_ = new QLabel(column);
  total_->setAlignment(Qt::AlignCenter);
  v->addWidget(total_);
  v->addSpacing(16);
  auto* add = new QLabel(tr("Add a tip"), column);
  ui::setRole(add, "heading");
  v->addWidget(add);

  auto* presetRow = new QHBoxLayout;
  presetRow->setSpacing(ui::metrics::gap);
  v->addLayout(presetRow);
  for (double fraction : kTipPageFractions) {
    // The small addition guards the truncation: a product landing just under a whole number, such
    // as 17.999999999999996, would otherwise be labelled 17%.
    const int percent = static_cast<int>(fraction * 100 + 1e-9);
    auto* tile = new TipPresetButton(QStringLiteral("%1%").arg(percent), 0, column);
    presetRow->addWidget(tile);
    // The tiles are kept in the order of kTipPageFractions, and render() pairs the two by index.
    presets_ << tile;
    connect(tile, &QPushButton::clicked, this, [this, tile] {
      custom_ = false;
      // The amount is stored rather than the percentage, and render() finds the selected tile by
      // comparing amounts.
      preset_ = tile->amount();
      render();
    });
  }

  auto* customRow = new QHBoxLayout;
  customBox_ = new QCheckBox(tr("Custom amount"), column);
  customRow->addWidget(customBox_);
  auto* dollar = new QLabel(QStringLiteral("$ "), column);
  customRow->addWidget(dollar);
  customField_ = new QLineEdit(column);
  customField_->setObjectName(QStringLiteral("tipCustomAmount"));
  customField_->setPlaceholderText(QStringLiteral("0.00"));
  customField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  customRow->addWidget(customField_, 1);
  v->addLayout(customRow);
  connect(customBox_, &QCheckBox::toggled, this, [this](bool on) {
    // preset_ is left alone, so unticking the box brings back the preset chosen before.
    custom_ = on;
    render();
  });
  connect(customField_, &QLineEdit::textEdited, this, [this](const QString& typed) {
    const QString kept = tipAmountInput(typed);
    // textEdited fires for the user's edits only, so this setText does not re-enter the handler.
    if (kept != typed) customField_->setText(kept);
    render();
  });

  cardSection_ = buildCardSection(column);
  v->addWidget(cardSection_);

  auto* errorFrame = new QFrame(column);
  ui::setRole(errorFrame, "errorbox");
  auto* errorLayout = new QVBoxLayout(errorFrame);
  errorText_ = new QLabel(errorFrame);
  errorText_->setWordWrap(true);
  errorLayout->addWidget(errorText_);
  errorBox_ = errorFrame;
  v->addWidget(errorBox_);

  pay_ = new QPushButton(column);
  pay_->setObjectName(QStringLiteral("tipPay"));
  ui::setRole(pay_, "filled");
  pay_->setFixedHeight(48);
  auto* busy = new QProgressBar(pay_);
  busy->setObjectName(QStringLiteral("tipPayBusy"));
  // An empty range makes the bar a moving busy indicator. It lives inside the pay button, and
  // render() finds it by its object name, so the name must match there.
  busy->setRange(0, 0);
  busy->setTextVisible(false);
  busy->setFixedSize(28, 4);
  busy->setStyleSheet(QStringLiteral("QProgressBar { background: transparent; border: none; }"
                                     "QProgressBar::chunk { background: white; }"));
  auto* payLayout = new QHBoxLayout(pay_);
  payLayout->addWidget(busy, 0, Qt::AlignCenter);
  busy->hide();
  v->addSpacing(8);
  v->addWidget(pay_);
  v->addStretch();
  connect(pay_, &QPushButton::clicked, this, [this] { QCoro::connect(payTip(), this, [] {}); });

  scroll->setWidget(outer);
  return scroll;
}

QWidget* TipPaymentPage::buildCardSection(QWidget* parent) {
  auto* section = new QWidget(parent);
  auto* v = new QVBoxLayout(section);
  v->setContentsMargins(0, 12, 0, 0);
  auto* title = new QLabel(tr("Card Information"), section);
  ui::setRole(title, "heading");
  v->addWidget(title);
  CardFieldsWidget::Options options;
  options.arrangement = CardFieldsWidget::Arrangement::nameFirst;
  options.capitaliseName = true;
  cardFields_ = new CardFieldsWidget(std::move(options), parent, section);
  v->addWidget(cardFields_);
  // canPay() can depend on whether the card fields are complete, so a change in any of them has to
  // refresh the pay button.
  for (QLineEdit* field : {numberField(), expiryField(), cvvField()})
    connect(field, &QLineEdit::textChanged, this, [this] { render(); });
  return section;
}

// While custom entry is on, the typed text alone counts: an empty field or a lone "." gives 0 and
// does not fall back to the preset. With no choice made the result is also 0, which canPay()
// refuses.
double TipPaymentPage::tipAmount() const {
  if (custom_) {
    bool ok = false;
    const double typed = customField_->text().toDouble(&ok);
    return ok && std::isfinite(typed) ? typed : 0;
  }
  return preset_.value_or(0);
}

bool TipPaymentPage::canPay() const {
  // Written as a negated comparison so that a NaN is refused along with zero and negative amounts.
  if (!(tipAmount() > 0)) return false;
  if (!isMagensa()) return true;
  return cardFields_->complete();
}

QString TipPaymentPage::storeNameText() const { return storeNameLabel_->text(); }
QString TipPaymentPage::orderText() const { return order_->text(); }
QString TipPaymentPage::totalText() const { return total_->text(); }
// isHidden() reports the box's own flag, so the text can be read even when the page itself is not
// on screen; isVisible() would be false then.
QString TipPaymentPage::errorBoxText() const { return errorBox_->isHidden() ? QString() : errorText_->text(); }
QString TipPaymentPage::shownText() const { return shownLabel_->text(); }

// Fills in the store name, order number and total, or sets loadError_. A null reply means there is
// no such order; an exception or any other non-object reply counts as a failed load. Either way
// loading_ ends, which lets render() leave the progress page.
QCoro::Task<> TipPaymentPage::loadOrderInfo() {
  QPointer<TipPaymentPage> self(this);
  std::shared_ptr<GuestPaymentBackend> backend = deps_.backend;
  Json reply;
  bool failed = false;
  try {
    const QString function("get_order_for_tip");
    Json args{{"p_store_id", storeId_.toStdString()}, {"p_order_id", orderId_.toStdString()}};
    reply = co_await backend->rpc(function, std::move(args));
  } catch (const std::exception&) {
    // The failure is only noted here, because members may be touched only after the check on self
    // below.
    failed = true;
  }
  if (!self) co_return;
  if (!failed && reply.is_null()) {
    loadError_ = tr("Order not found");
  } else if (failed || !reply.is_object()) {
    loadError_ = tr("Failed to load order");
  } else {
    storeName_ = tipPageText(reply, "store_name");
    const QString seq = tipPageText(reply, "daily_seq");
    dailySeq_ = seq.isEmpty() ? seq_ : seq;
    bool ok = false;
    const double total = tipPageText(reply, "grand_total").toDouble(&ok);
    // A missing or unreadable total becomes 0. The presets are then 0 and cannot be paid, but a
    // custom amount still can.
    orderTotal_ = ok && std::isfinite(total) ? total : 0;
  }
  loading_ = false;
  render();
  emit changed();
}

QCoro::Task<> TipPaymentPage::fetchGateway() {
  QPointer<TipPaymentPage> self(this);
  // Both stay alive while the question runs, whatever happens to the page.
  std::shared_ptr<GuestCardPayments> payments = payments_;
  std::shared_ptr<GuestPaymentBackend> backend = deps_.backend;
  const GuestGatewayInfo info = co_await payments->fetchGatewayInfo();
  // When the information did not load, gatewayKnown_ keeps its value, and render() hides the pay
  // button as long as that is false.
  if (!self || !info.loaded) co_return;
  gateway_ = info.gateway;
  gatewayKnown_ = true;
  render();
  emit changed();
}

// Common end of a failed attempt once a request has been made. Clearing paying_ makes the button
// usable again, and the tip and card entries stay as they were for another try.
void TipPaymentPage::failPayment(const QString& text) {
  paymentError_ = text;
  paying_ = false;
  render();
  emit changed();
}

QCoro::Task<> TipPaymentPage::payTip() {
  // paying_ is set before the first wait, so a second click during an attempt returns here and
  // sends nothing.
  if (paying_ || !canPay()) co_return;
  paying_ = true;
  paymentError_.reset();
  render();
  // A new id for each attempt, 32 hex digits without braces or hyphens. The request, the checkout
  // dialog and the status question must all use this same one.
  const QString paymentId = QUuid::createUuid().toString(QUuid::Id128);
  const bool magensa = isMagensa();
  Json body{{"store_id", storeId_.toStdString()},
            {"order_id", orderId_.toStdString()},
            {"tip_amount", tipAmount()},
            {"payment_id", paymentId.toStdString()}};
  if (magensa) {
    // A refusal by the card fields ends the attempt before any request is made, leaving
    // paymentError_ empty.
    if (!cardFields_->check()) {
      paying_ = false;
      render();
      emit changed();
      co_return;
    }
    CardFormResult card = cardFields_->values();
    for (const char* key : {"card_number", "expiration", "cvv", "card_holder_name"})
      body[key] = card[QString::fromLatin1(key)].toStdString();
  }
  const QString returnUrl = deps_.publicWebBase + QStringLiteral("/tip/") + storeId_ + QStringLiteral("?order_id=") +
                            orderId_ + QStringLiteral("&seq=") + seq_ + QStringLiteral("&status=success");
  body["return_url"] = returnUrl.toStdString();

  QPointer<TipPaymentPage> self(this);
  std::shared_ptr<GuestPaymentBackend> backend = deps_.backend;
  GuestPaymentBackend::Reply reply;
  QString failure;
  try {
    const QString function("tip-checkout");
    // The body is moved into the call and must not be read afterwards; whatever is needed later,
    // such as paymentId, is held in its own local.
    reply = co_await backend->invoke(function, std::move(body));
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (!failure.isEmpty()) {
    failPayment(tr("Error: %1").arg(failure));
    co_return;
  }
  const QString error = tipPageText(reply.body, "error");
  // The object test must precede value(), which throws on any other JSON type. Only a boolean true
  // counts as success; the text "true" does not. The server's own error text is preferred to the
  // general message.
  if (reply.status != 200 || !reply.body.is_object() || reply.body.value("success", Json(false)) != Json(true)) {
    failPayment(error.isEmpty() ? tr("Payment failed") : error);
    co_return;
  }
  if (magensa) {
    // Here success only says that the request was handled; approved decides whether the tip was
    // paid, and no checkout dialog follows.
    if (reply.body.value("approved", Json(false)) == Json(true)) {
      paid_ = true;
      paying_ = false;
      render();
      emit changed();
      co_return;
    }
    const QString message = tipPageText(reply.body, "message");
    failPayment(message.isEmpty() ? tr("Payment declined") : message);
    co_return;
  }
  const QString url = tipPageText(reply.body, "checkout_url");
  if (url.isEmpty()) {
    failPayment(tr("No checkout URL returned"));
    co_return;
  }
  CodePayCheckoutOptions options;
  // The lambda captures copies instead of the page, so a status question never touches the page's
  // members.
  options.customStatusChecker = [backend, paymentId]() { return tipPaymentStatus(backend, paymentId); };
  bool confirmed = false;
  try {
    // The second long wait, during which the page may go away, hence another check on self
    // afterwards. failure is known to be empty at this point, so it can be reused.
    confirmed = co_await CodePayCheckoutDialog::show(url, this, paymentId, options, deps_.checkout);
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  if (!self) co_return;
  if (!failure.isEmpty()) {
    failPayment(tr("Error: %1").arg(failure));
    co_return;
  }
  if (!confirmed) {
    failPayment(tr("Payment cancelled"));
    co_return;
  }
  paid_ = true;
  paying_ = false;
  render();
  emit changed();
}

// Brings every widget in line with the state and may be called at any time after construction.
// Loading comes first, then the shared page for a load error or a finished payment, then the form.
void TipPaymentPage::render() {
  if (loading_) {
    stack_->setCurrentWidget(progressPage_);
    return;
  }
  if (loadError_ || paid_) {
    paidIcon_->setVisible(paid_);
    paidTitle_->setVisible(paid_);
    if (paid_) {
      paidIcon_->setPixmap(tipCheckCircle(80, QColor(0x2E, 0x7D, 0x32), devicePixelRatioF()));
      shownLabel_->setText(tr("Your tip of %1 for order #%2 has been received.").arg(tipMoney(tipAmount()), dailySeq_));
      // The same label serves both outcomes, so each branch sets the role and the style afresh.
      ui::setRole(shownLabel_, "");
      shownLabel_->setStyleSheet(QStringLiteral("font-size: 15px;"));
    } else {
      shownLabel_->setText(*loadError_);
      ui::setRole(shownLabel_, "error");
      shownLabel_->setStyleSheet(QStringLiteral("font-size: 16px;"));
    }
    stack_->setCurrentWidget(shownPage_);
    return;
  }
  storeNameLabel_->setText(storeName_);
  order_->setText(tr("Order #%1").arg(dailySeq_));
  total_->setText(tr("Total: %1").arg(QStringLiteral("$") + QString::fromStdString(moneyText(orderTotal_))));
  for (int i = 0; i < presets_.size(); ++i) {
    const double amount = orderTotal_ * kTipPageFractions[i];
    presets_[i]->setAmount(amount);
    // Exact comparison of doubles works because preset_ was copied from a tile whose amount came
    // from this same product: with a total of 40 the first tile holds 6, and clicking it stores
    // that very value.
    presets_[i]->setSelected(!custom_ && preset_ && *preset_ == amount);
  }
  customField_->setEnabled(custom_);
  // setChecked emits toggled, whose handler calls render() again. The test stops the recursion
  // there, since the box and custom_ agree by then.
  if (customBox_->isChecked() != custom_) customBox_->setChecked(custom_);
  // Stays hidden until the gateway is known, so card fields do not appear for a guest who will pay
  // through the hosted checkout.
  cardSection_->setVisible(gatewayKnown_ && isMagensa());
  errorBox_->setVisible(paymentError_.has_value());
  errorText_->setText(paymentError_.value_or(QString()));
  pay_->setVisible(gatewayKnown_);
  pay_->setEnabled(canPay() && !paying_);
  const double tip = tipAmount();
  // The text is emptied during payment to make room for the busy bar in the middle of the button.
  pay_->setText(paying_ ? QString() : tip > 0 ? tr("Pay Tip %1").arg(tipMoney(tip)) : tr("Select Tip Amount"));
  if (auto* busy = pay_->findChild<QProgressBar*>(QStringLiteral("tipPayBusy"))) busy->setVisible(paying_);
  stack_->setCurrentWidget(formPage_);
}

}  // namespace kestrio
