/*
 * Takes down who an order is for, its kind and its fee, then hands the record to a callback or
 * copies a past order's lines. Taps and typing change the fields and some shared state (active
 * field, kind, suggestions, predictions, miles, history), and refresh() redraws the side panel,
 * keyboard and distance box from it. Phone and street input starts timers whose lookups run as
 * detached coroutines. The phone, autocomplete, distance and history lookups carry a counter, so a
 * late reply to an old question is dropped. A resize can rebuild the body around the same line
 * edits.
 */
#include "app/apps/orders/entry/delivery_customer_info_page.h"

#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTimer>
#include <QUuid>
#include <QVBoxLayout>
#include <cmath>

#include "app/apps/orders/dispatcher/item_keyboards.h"
#include "app/apps/orders/entry/entry_page_bar.h"
#include "app/apps/orders/entry/entry_store_reads.h"
#include "app/apps/orders/ticket/ticket_body.h"
#include "app/domain/orders/delivery_rules.h"
#include "app/domain/orders/entry_json.h"
#include "app/router/detached_task.h"
#include "app/services/customers/customer_lookup.h"
#include "app/shell/app_bar.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/utils/log.h"
#include "app/widgets/simple_number_pad.h"

namespace kestrio {
namespace {

using entry_json::at;
using entry_json::textOf;

const QString kTag = QStringLiteral("DeliveryCustomerInfoPage");

QString q(const std::string& s) { return QString::fromStdString(s); }

// Gives the log lines the shape of a reply without its content: a string, a number and a boolean
// all come out as "value".
const char* typeName(const Json& v) {
  if (v.is_null()) return "null";
  if (v.is_object()) return "map";
  if (v.is_array()) return "list";
  return "value";
}

// Empties a layout but keeps the layout itself for refilling. Taking an item out does not remove
// its widget from the parent, so the widget is deleted separately, and nested layouts are emptied
// first. Widgets go by deleteLater because the caller may be the click handler of a button in this
// very layout, and that button must outlive its own signal.
void clearLayout(QLayout* layout) {
  while (QLayoutItem* item = layout->takeAt(0)) {
    if (QWidget* w = item->widget()) w->deleteLater();
    if (QLayout* l = item->layout()) clearLayout(l);
    delete item;
  }
}

QPushButton* panelButton(const QString& text, QWidget* parent = nullptr) {
  auto* b = new QPushButton(text, parent);
  b->setFocusPolicy(Qt::NoFocus);  // the active field keeps the focus
  b->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 8px 10px; }"));
  return b;
}

// Indexed by the same number as fields_, so the order here has to follow the Field values. The zip
// caption is the one that changes later: the narrow layout shortens it to "Zip".
const char* kLabels[] = {"Phone", "Name", "Street", "City", "State", "Zip Code", "Fee", "Cust. Msg", "Pvt. Msg"};

}  // namespace

// A small caption over a line edit, with the label doubling as placeholder. The edit is made
// without a parent and gets one when it joins the layout. The height is fixed from outside, since
// the page works out row heights itself.
_CompactField::_CompactField(const QString& label, int height, int textSize, QWidget* parent)
    : QWidget(parent), edit_(new QLineEdit) {
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  caption_ = new QLabel(label);
  QFont small = caption_->font();
  small.setPointSize(11);
  caption_->setFont(small);
  layout->addWidget(caption_);
  QFont f = edit_->font();
  f.setPointSize(textSize);
  edit_->setFont(f);
  edit_->setPlaceholderText(label);
  layout->addWidget(edit_, 1);
  setBoxHeight(height);
}

void _CompactField::setBoxHeight(int height) { setFixedHeight(height); }

void _CompactField::setLabel(const QString& label) {
  caption_->setText(label);
  edit_->setPlaceholderText(label);
}

// The kind is settled before the fields are filled, because the default fee depends on it. The
// fields are filled before the signals are connected, so loading a record starts no address
// search. The body is built last, as it lays out the fields and shows the kind.
DeliveryCustomerInfoPage::DeliveryCustomerInfoPage(Deps deps, DeliveryCustomerInfo info, Callbacks callbacks,
                                                   std::optional<std::string> orderId, QWidget* parent)
    : QWidget(parent),
      deps_(std::move(deps)),
      callbacks_(std::move(callbacks)),
      orderId_(std::move(orderId)),
      info_(std::move(info)),
      phoneTimer_(new QTimer(this)),
      addressTimer_(new QTimer(this)) {
  setObjectName(QStringLiteral("deliveryCustomerInfoPage"));
  // A theme has to be in place before the bar is built below, which dereferences it, and before
  // the radius badge takes its colours from it.
  if (!deps_.theme) deps_.theme = &getThemeData(QStringLiteral("modern"));
  // Both timers are single shot and are started again on each change, so a search runs once the
  // typing has paused: 400 ms for the phone, 600 ms for the street.
  phoneTimer_->setSingleShot(true);
  phoneTimer_->setInterval(400);
  addressTimer_->setSingleShot(true);
  addressTimer_->setInterval(600);

  // The kind: the order's when editing one, else the record's, else the fees' default.
  if (orderId_) {
    // This stays the kind when there is no order session, no snapshot of the order, or a snapshot
    // whose kind is empty.
    kind_ = "delivery";
    if (deps_.orders) {
      if (auto snap = deps_.orders->snapshot(*orderId_)) {
        const std::string k = textOf(at(*snap, "kind"));
        if (!k.empty()) kind_ = k;
      }
    }
  } else if (!info_.kind.empty()) {
    kind_ = info_.kind;
  } else {
    // A new record without a kind takes the fee document's "delivery_default" when that is a
    // string. A missing document or a value of another type gives "delivery".
    const Json fees = feesData();
    kind_ = fees.is_object() ? (at(fees, "delivery_default").is_string() ? fees["delivery_default"].get<std::string>()
                                                                         : std::string("delivery"))
                             : "delivery";
  }

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  // The width picks the layout, so the wide layout's minimum must not hold the page wide.
  layout->setSizeConstraint(QLayout::SetNoConstraint);
  bar_ = makeEntryBar(QStringLiteral("Customer Info"), *deps_.theme, deps_.actions, this);
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (callbacks_.onBack) callbacks_.onBack();
  });
  layout->addWidget(bar_);

  // The fields are made once and kept for the life of the page; buildBody() places them and gives
  // them a parent. The event filter is how the page learns which field has the focus.
  for (int i = 0; i < kFieldCount; ++i) {
    fields_[i] = new _CompactField(QString::fromLatin1(kLabels[i]), 64, 20);
    fields_[i]->edit()->installEventFilter(this);
    fields_[i]->edit()->setObjectName(QStringLiteral("field_%1").arg(i));
  }
  field(phone)->setText(q(info_.phone));
  field(name)->setText(q(info_.name));
  field(street)->setText(q(info_.addr1));
  field(city)->setText(q(info_.city));
  field(state)->setText(q(info_.state));
  field(zip)->setText(q(info_.zip));
  field(custMsg)->setText(q(info_.custMsg));
  field(pvtMsg)->setText(q(info_.pvtMsg));
  std::string feeText = info_.fee;
  // An empty fee on a delivery is filled with the first configured one. A fee already in the
  // record wins, other kinds start blank, and fee settings that cannot be read leave the field
  // blank instead of stopping the page from opening.
  if (feeText.empty() && kind_ == "delivery") {
    try {
      feeText = delivery::firstFeeText(delivery::FeeSettings::from(feesData())).value_or("");
    } catch (const std::exception&) {
      feeText.clear();
    }
  }
  field(fee)->setText(q(feeText));
  // The fee goes into the order's total as typed: keys and typing that would make it
  // negative, not a number, or more than 9,999,999.99 are not taken.
  field(fee)->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,7}(\\.\\d{0,2})?")), field(fee)));
  field(fee)->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  field(phone)->setInputMethodHints(Qt::ImhDialableCharactersOnly);

  // textEdited reports the user's own typing and not setText(), so the number pad handler has to
  // make these two calls itself. Reformatting the number from code therefore does not loop back
  // into here.
  connect(field(phone), &QLineEdit::textEdited, this, [this](const QString& text) {
    _updateFromControllers();
    _onPhoneChanged(text);
  });
  // textChanged also fires on setText(), for example when a suggestion fills the street.
  // _onStreetChanged() filters those cases out by looking at the active field.
  connect(field(street), &QLineEdit::textChanged, this, [this] { _onStreetChanged(); });
  connect(phoneTimer_, &QTimer::timeout, this, [this] { runDetached(_searchCustomersByPhone(field(phone)->text())); });
  connect(addressTimer_, &QTimer::timeout, this, [this] { runDetached(_searchAddresses(field(street)->text())); });

  // The width at this point may not be the final one; resizeEvent() rebuilds the body when the
  // real width falls on the other side of kNarrowBelow.
  narrow_ = width() > 0 && width() < kNarrowBelow;
  buildBody();
  // The focus is asked for from the event loop, after construction has finished. Tying the call to
  // this page drops it if the page is destroyed first.
  QTimer::singleShot(0, this, [this] { field(phone)->setFocus(); });
}

DeliveryCustomerInfoPage::~DeliveryCustomerInfoPage() {
  phoneTimer_->stop();
  addressTimer_->stop();
}

QLineEdit* DeliveryCustomerInfoPage::field(Field f) const { return fields_[f]->edit(); }

// Null without a store. FeeSettings::from() may throw on what comes back, so the callers that
// parse it do so inside a try block.
Json DeliveryCustomerInfoPage::feesData() const {
  if (!deps_.store) return nullptr;
  return entryDocumentData(*deps_.store, "fees");
}

void DeliveryCustomerInfoPage::snack(const QString& text) {
  if (!deps_.snacks) return;
  showSnack(*deps_.snacks, deps_.store ? entryStoreSettings(*deps_.store) : nullptr, text);
}

std::string DeliveryCustomerInfoPage::phoneDigits() const { return digitsOnly(field(phone)->text().toStdString()); }

// One line for the typed address, built from trimmed parts exactly as _calculateDistance() builds
// its destination. A hand-picked fee is remembered under this text, so the two must keep the same
// form or the comparison there would stop matching.
std::string DeliveryCustomerInfoPage::addressKey() const {
  return delivery::addressLine(
      field(street)->text().trimmed().toStdString(), field(city)->text().trimmed().toStdString(),
      field(state)->text().trimmed().toStdString(), field(zip)->text().trimmed().toStdString());
}

// Tracks the active field by watching focus, whether it came from a tap, the Tab key or code.
// Focus returning to the field that is already active changes nothing and so costs no redraw. The
// event is passed on, since the line edit still needs it.
bool DeliveryCustomerInfoPage::eventFilter(QObject* watched, QEvent* event) {
  for (int i = 0; i < kFieldCount; ++i) {
    if (watched != fields_[i]->edit()) continue;
    if (event->type() == QEvent::FocusIn && active_ != i) setActiveField(static_cast<Field>(i));
  }
  return QWidget::eventFilter(watched, event);
}

void DeliveryCustomerInfoPage::setActiveField(Field f) {
  // Worked out before active_ is overwritten, as afterwards the field being left is no longer
  // known.
  const bool leftPhone = active_ == phone && f != phone;
  active_ = f;
  kindListOpen_ = false;
  // Leaving the phone with five digits or more reads the customer's orders.
  if (leftPhone && phoneDigits().size() >= 5) runDetached(_loadOrderHistory());
  refresh();
}

void DeliveryCustomerInfoPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const bool narrow = width() < kNarrowBelow;
  if (narrow != narrow_) {
    narrow_ = narrow;
    buildBody();
  } else if (!narrow_) {
    buildBody();  // the row heights follow the height
  }
}

// Builds the wide or the narrow body around the existing line edits, so typed text survives a
// switch of layout. Pointers to parts that only one layout has are cleared first, and the refresh
// methods test them for null before drawing.
void DeliveryCustomerInfoPage::buildBody() {
  // The fields move into the new body before the old one goes.
  QWidget* old = body_;
  body_ = new QWidget;
  side_ = nullptr;
  keyboard_ = nullptr;
  distanceLabel_ = nullptr;
  radiusBadge_ = nullptr;
  narrowKinds_ = nullptr;
  narrowSuggestions_ = nullptr;
  // The floor of 400 keeps the height sums below meaningful while the page is still very small.
  // Under 600 the gaps, the button row and the keyboard's share all shrink.
  const int screenH = std::max(height(), 400);
  const bool shortScreen = screenH < 600;
  auto kindBtn = [this] {
    auto* b = new QPushButton(_getKindLabel(kind_));
    b->setObjectName(QStringLiteral("kindButton"));
    b->setFocusPolicy(Qt::NoFocus);
    connect(b, &QPushButton::clicked, this, &DeliveryCustomerInfoPage::toggleKindList);
    kindButton_ = b;
    return b;
  };
  auto* continueBtn = new QPushButton(QStringLiteral("Update && Continue"));
  continueBtn->setObjectName(QStringLiteral("continueButton"));
  continueBtn->setFocusPolicy(Qt::NoFocus);
  setThemeRole(continueBtn, theme_role::kFilledButton);
  connect(continueBtn, &QPushButton::clicked, this, &DeliveryCustomerInfoPage::submit);

  if (!narrow_) {
    auto* outer = new QVBoxLayout(body_);
    outer->setContentsMargins(12, 8, 12, 8);
    outer->setSpacing(8);
    auto* top = new QHBoxLayout;
    top->setSpacing(12);
    const int gap = shortScreen ? 6 : 8, buttonRow = shortScreen ? 40 : 48, lastGap = shortScreen ? 8 : 12;
    const double factor = shortScreen ? 0.28 : 0.42;
    // Example with 800 px below the bar on a tall screen: the keyboard gets 800 * 0.42 = 336,
    // inside its 280 to 480 range. The form keeps 800 - 336 - 24 = 440, where 24 is the outer
    // layout's two vertical margins of 8 plus the 8 between form and keyboard.
    const int kbH = std::clamp(int((screenH - AppBar::kHeight) * factor), shortScreen ? 150 : 280, 480);
    const int formH = screenH - AppBar::kHeight - kbH - 24;
    // Five field rows share what is left after the gaps and the button row. Continuing the
    // example: (440 - 32 - 48 - 12) / 5 = 69, within 48 to 110. When the lower limit applies, the
    // rows may need more height than the form has.
    const int rowH = std::clamp((formH - 4 * gap - buttonRow - lastGap) / 5, shortScreen ? 40 : 48, 110);
    for (auto* f : fields_) f->setBoxHeight(rowH);
    fields_[zip]->setLabel(QStringLiteral("Zip Code"));
    auto* form = new QVBoxLayout;
    form->setSpacing(gap);
    auto* r1 = new QHBoxLayout;
    r1->addWidget(fields_[phone], 1);
    r1->addWidget(fields_[name], 1);
    QPushButton* kb = kindBtn();
    kb->setFixedHeight(rowH);
    r1->addWidget(kb);
    form->addLayout(r1);
    form->addWidget(fields_[street]);
    auto* r3 = new QHBoxLayout;
    r3->addWidget(fields_[city], 2);
    r3->addWidget(fields_[state], 1);
    r3->addWidget(fields_[zip], 1);
    fields_[fee]->setFixedWidth(110);
    r3->addWidget(fields_[fee]);
    form->addLayout(r3);
    form->addWidget(fields_[custMsg]);
    form->addWidget(fields_[pvtMsg]);
    auto* r6 = new QHBoxLayout;
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("distanceBox"));
    auto* boxLayout = new QHBoxLayout(box);
    boxLayout->setContentsMargins(8, 0, 8, 0);
    boxLayout->addWidget(new QLabel(QStringLiteral("\U0001F697")));
    distanceLabel_ = new QLabel;
    boxLayout->addWidget(distanceLabel_, 1);
    auto* refreshBtn = new QPushButton(QStringLiteral("\u21BB Refresh"));
    refreshBtn->setFocusPolicy(Qt::NoFocus);
    connect(refreshBtn, &QPushButton::clicked, this, [this] { runDetached(_calculateDistance()); });
    refreshButton_ = refreshBtn;
    boxLayout->addWidget(refreshBtn);
    radiusBadge_ = new QLabel;
    radiusBadge_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 2px 6px;")
                                    .arg(deps_.theme->scheme.error.name(), deps_.theme->scheme.onError.name()));
    boxLayout->addWidget(radiusBadge_);
    box->setFixedHeight(buttonRow);
    r6->addWidget(box, 1);
    continueBtn->setFixedHeight(buttonRow);
    r6->addWidget(continueBtn);
    // The layout already puts its normal gap before the button row, so only the difference is
    // added: 12 - 8 = 4 on a tall screen, 8 - 6 = 2 on a short one.
    form->addSpacing(lastGap - gap);
    form->addLayout(r6);
    top->addLayout(form, 1);
    // The panel's content is replaced on each refresh while this widget and its layout stay. It
    // sits in a scroll area because a list of fees, addresses or past orders can be taller than
    // the form.
    side_ = new QWidget;
    side_->setObjectName(QStringLiteral("sidePanel"));
    side_->setFixedWidth(width() >= 700 ? 260 : 200);
    sideLayout_ = new QVBoxLayout(side_);
    sideLayout_->setContentsMargins(4, 4, 4, 4);
    auto* sideScroll = new QScrollArea;
    sideScroll->setWidgetResizable(true);
    sideScroll->setFrameShape(QFrame::NoFrame);
    sideScroll->setWidget(side_);
    sideScroll->setFixedWidth(side_->width() + 4);
    top->addWidget(sideScroll);
    outer->addLayout(top, 1);
    keyboard_ = new QWidget;
    keyboard_->setObjectName(QStringLiteral("keyboardPanel"));
    keyboard_->setFixedHeight(kbH);
    keyboardLayout_ = new QVBoxLayout(keyboard_);
    keyboardLayout_->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(keyboard_);
  } else {
    auto* scroll = new QScrollArea(body_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* column = new QWidget;
    auto* col = new QVBoxLayout(column);
    col->setContentsMargins(12, 8, 12, 12);
    col->setSpacing(8);
    for (auto* f : fields_) f->setBoxHeight(60);
    fields_[zip]->setLabel(QStringLiteral("Zip"));
    auto* r1 = new QHBoxLayout;
    r1->addWidget(fields_[phone], 1);
    r1->addWidget(fields_[name], 1);
    QPushButton* kb = kindBtn();
    kb->setFixedSize(90, 52);
    r1->addWidget(kb);
    col->addLayout(r1);
    // The narrow layout has no side panel, so the kind list opens in this strip under the first
    // row. refreshPanel() hides the strip while the list is closed.
    narrowKinds_ = new QWidget;
    narrowKinds_->setFixedHeight(120);
    col->addWidget(narrowKinds_);
    col->addWidget(fields_[street]);
    auto* r3 = new QHBoxLayout;
    r3->addWidget(fields_[city], 3);
    r3->addWidget(fields_[state], 2);
    r3->addWidget(fields_[zip], 2);
    col->addLayout(r3);
    auto* r4 = new QHBoxLayout;
    fields_[fee]->setFixedWidth(110);
    r4->addWidget(fields_[fee]);
    distanceLabel_ = new QLabel;
    r4->addWidget(distanceLabel_, 1);
    col->addLayout(r4);
    col->addWidget(fields_[custMsg]);
    col->addWidget(fields_[pvtMsg]);
    // Stands in for the side panel's customer suggestions on a narrow page. The layout is created
    // here once, and refreshPanel() empties and refills it.
    narrowSuggestionBox_ = new QWidget;
    new QVBoxLayout(narrowSuggestionBox_);
    col->addWidget(narrowSuggestionBox_);
    continueBtn->setFixedHeight(48);
    col->addWidget(continueBtn);
    col->addStretch();
    scroll->setWidget(column);
    auto* l = new QVBoxLayout(body_);
    l->setContentsMargins(0, 0, 0, 0);
    l->addWidget(scroll);
  }
  static_cast<QVBoxLayout*>(layout())->addWidget(body_, 1);
  // By now the fields belong to the new body, so deleting the old one does not take them along.
  // Deleting at once fits here because buildBody() is called from the constructor and from
  // resizeEvent(), not from a button inside the old body.
  delete old;
  built_ = true;
  refresh();
}

// Redraws what depends on the page's state and leaves the line edits alone, so the caret and the
// focus stay put. Before the first body is complete there is nothing to draw into, hence the
// guard; buildBody() sets built_ just before its own call.
void DeliveryCustomerInfoPage::refresh() {
  if (!built_) return;
  if (auto* kb = qobject_cast<QPushButton*>(kindButton_)) kb->setText(_getKindLabel(kind_));
  refreshPanel();
  refreshKeyboard();
  refreshDistanceBox();
}

// Picks what the side panel shows, first match wins. With ten digits typed, moving to the name
// gives "history", while going back to the phone gives the search states again. The fee field
// opens the fee list for a delivery only; for other kinds it falls through to the phone cases. The
// last two results are not keys but the text that refreshPanel() shows as it stands.
QString DeliveryCustomerInfoPage::sidePanelState() const {
  if (kindListOpen_) return QStringLiteral("kinds");
  if (active_ == fee && kind_ == "delivery") return QStringLiteral("fees");
  if (active_ == street) return QStringLiteral("addresses");
  const std::size_t digits = phoneDigits().size();
  if (digits >= 10 && active_ != phone) return QStringLiteral("history");
  if (phoneSearching_) return QStringLiteral("searching");
  if (!suggestions_.empty()) return QStringLiteral("suggestions");
  return digits >= 3 ? QStringLiteral("No matches") : QStringLiteral("Type phone to search");
}

void DeliveryCustomerInfoPage::refreshPanel() {
  if (narrow_) {
    if (narrowKinds_) {
      // A widget takes a new layout only after the old one is gone, and deleting a layout leaves
      // its widgets behind, so the children are removed on their own. They go by deleteLater
      // because a click on one of the kind buttons leads here.
      delete narrowKinds_->layout();
      for (QWidget* w : narrowKinds_->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) w->deleteLater();
      if (kindListOpen_) {
        auto* l = new QVBoxLayout(narrowKinds_);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(buildKindList());
      }
      narrowKinds_->setVisible(kindListOpen_);
    }
    if (narrowSuggestionBox_) {
      clearLayout(narrowSuggestionBox_->layout());
      int shown = 0;
      for (const Json& row : suggestions_) {
        // Three suggestions at most: the test passes for counts 0, 1 and 2 and stops at the fourth
        // row.
        if (shown++ == 3) break;
        QStringList parts;
        for (const char* key : {"customer_name", "customer_phone", "customer_addr1"}) {
          const QString v = q(textOf(at(row, key)));
          if (!v.isEmpty()) parts << v;
        }
        QPushButton* b = panelButton(parts.join(QStringLiteral(" - ")));
        // The handler keeps its own copy of the row, because suggestions_ is replaced by later
        // searches and emptied when a suggestion is taken.
        connect(b, &QPushButton::clicked, this, [this, row] { _populateFromSuggestion(row); });
        narrowSuggestionBox_->layout()->addWidget(b);
      }
    }
    return;
  }
  if (!side_) return;
  clearLayout(sideLayout_);
  const QString state = sidePanelState();
  QWidget* content = nullptr;
  if (state == u"kinds")
    content = buildKindList();
  else if (state == u"fees")
    content = buildFeeList();
  else if (state == u"addresses")
    content = buildAddressList();
  else if (state == u"history")
    content = buildHistoryList();
  else if (state == u"suggestions")
    content = buildSuggestionCards();
  else if (state == u"searching") {
    // A range of 0 to 0 makes the bar a busy indicator, as the length of a search is not known.
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    content = bar;
  } else {
    auto* label = new QLabel(state);
    label->setAlignment(Qt::AlignCenter);
    content = label;
  }
  // The name uses the first word of the state: "fees" gives "panel_fees", while "No matches" gives
  // "panel_No" and "Type phone to search" gives "panel_Type". Changing those texts changes the
  // object names too.
  content->setObjectName(QStringLiteral("panel_") + state.section(u' ', 0, 0));
  sideLayout_->addWidget(content);
  sideLayout_->addStretch();
}

// Replaces the whole keyboard on each refresh: a number pad for the phone, letters for the other
// fields. Key heights follow the panel height. At 280 the pad gets (280 - 24) / 4 = 64 and the
// letters (280 - 30) / 5 = 50; at 480 the pad's 114 is cut to 65 and the letters' 90 to 56.
void DeliveryCustomerInfoPage::refreshKeyboard() {
  if (narrow_ || !keyboard_) return;
  clearLayout(keyboardLayout_);
  const int h = keyboard_->height();
  if (active_ == phone) {
    NumberPadOptions options;
    options.keyHeight = std::clamp((h - 24) / 4, 36, 65);
    options.keyRadius = 10;
    options.keySpacing = 3;
    auto* pad = new SimpleNumberPad(options);
    pad->setObjectName(QStringLiteral("phonePad"));
    pad->setFixedWidth(340);
    connect(pad, &SimpleNumberPad::keyPressed, this, &DeliveryCustomerInfoPage::_insertDigit);
    connect(pad, &SimpleNumberPad::backspacePressed, this, &DeliveryCustomerInfoPage::_handleBackspace);
    // clear() does not emit textEdited, so the record is brought up to date by hand.
    connect(pad, &SimpleNumberPad::clearPressed, this, [this] {
      field(phone)->clear();
      _updateFromControllers();
      refresh();
    });
    auto* row = new QHBoxLayout;
    row->addStretch();
    row->addWidget(pad);
    row->addStretch();
    keyboardLayout_->addLayout(row);
  } else {
    auto* kb = new ItemTextKeyboard(std::clamp((h - 30) / 5, 36, 56), 8);
    kb->setObjectName(QStringLiteral("textKeyboard"));
    // The shift state lives in the page, because this keyboard is thrown away and built again with
    // the next refresh, which a key press itself causes.
    kb->setShift(shift_);
    connect(kb, &ItemTextKeyboard::shiftPressed, this, [this] {
      shift_ = !shift_;
      refreshKeyboard();
    });
    connect(kb, &ItemTextKeyboard::keyPressed, this, &DeliveryCustomerInfoPage::_insertChar);
    connect(kb, &ItemTextKeyboard::backspacePressed, this, &DeliveryCustomerInfoPage::_handleBackspace);
    keyboardLayout_->addWidget(kb);
  }
}

// A running calculation hides the previous distance, and a known distance comes before any hint.
// Street, city and state make an address complete; the zip is optional, in step with the test in
// _calculateDistance(). refreshDistanceBox() compares against these exact texts, so a change here
// has to be made there as well.
QString DeliveryCustomerInfoPage::distanceBoxText() const {
  if (calculating_) return QStringLiteral("Calculating...");
  if (distanceText_) return *distanceText_;
  const bool complete = !field(street)->text().trimmed().isEmpty() && !field(city)->text().trimmed().isEmpty() &&
                        !field(state)->text().trimmed().isEmpty();
  return complete ? QStringLiteral("No routing info") : QStringLiteral("Enter address");
}

// Empty unless the distance is strictly beyond the delivery radius. With a radius of 8, a route of
// 8.0 miles gives no badge and 8.4 miles gives ">8 mi". The 8 here also serves as the radius when
// the fee settings cannot be read.
QString DeliveryCustomerInfoPage::radiusBadgeText() const {
  if (!miles_) return {};
  double radius = 8;
  try {
    radius = delivery::FeeSettings::from(feesData()).radius;
  } catch (const std::exception&) {
  }
  if (!(*miles_ > radius)) return {};
  return QStringLiteral(">%1 mi").arg(QString::number(radius, 'f', 0));
}

void DeliveryCustomerInfoPage::refreshDistanceBox() {
  if (!distanceLabel_) return;
  // The narrow layout has just the label, without the Refresh button and the radius badge, so the
  // method ends here for it.
  if (narrow_) {
    distanceLabel_->setText(calculating_ ? QStringLiteral("\u2026") : distanceText_.value_or(QString()));
    return;
  }
  const QString text = distanceBoxText();
  distanceLabel_->setText(text);
  QFont f = distanceLabel_->font();
  f.setItalic(text == u"Enter address");
  distanceLabel_->setFont(f);
  // Refresh is offered when the address is complete but no distance is known, which is also the
  // state after a failed request.
  if (refreshButton_) refreshButton_->setVisible(text == u"No routing info");
  const QString badge = radiusBadgeText();
  radiusBadge_->setText(QStringLiteral("\u26A0 ") + badge);
  radiusBadge_->setVisible(!badge.isEmpty());
}

// A kind without a name of its own is shown as it is stored, so an unfamiliar kind on an order
// stays visible.
QString DeliveryCustomerInfoPage::_getKindLabel(const std::string& kind) {
  if (kind == "delivery") return QStringLiteral("Delivery");
  if (kind == "pickup") return QStringLiteral("Pickup");
  if (kind == "togo") return QStringLiteral("Togo");
  if (kind == "dinein") return QStringLiteral("Dine In");
  return q(kind);
}

QWidget* DeliveryCustomerInfoPage::buildKindList() {
  auto* list = new QWidget;
  auto* l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  static const std::pair<const char*, const char*> kinds[] = {
      {"delivery", "\U0001F6F5"}, {"pickup", "\U0001F6CD"}, {"togo", "\U0001F961"}, {"dinein", "\U0001F374"}};
  for (const auto& [key, icon] : kinds) {
    const bool current = kind_ == key;
    QPushButton* b = panelButton(QString::fromUtf8(icon) + QStringLiteral("  ") + _getKindLabel(key) +
                                 (current ? QStringLiteral("  \u2713") : QString()));
    b->setObjectName(QStringLiteral("kind_") + QString::fromLatin1(key));
    if (current) setThemeRole(b, theme_role::kFilledButton);
    const std::string k = key;
    connect(b, &QPushButton::clicked, this, [this, k] { chooseKind(k); });
    l->addWidget(b);
  }
  return list;
}

// Lists the configured fees as buttons. Unreadable settings are logged and leave just the heading.
// A recommendation needs a measured distance; without one the optional is empty and equals no
// index. The tick compares text and not amounts, so a typed 5 does not tick an entry whose value
// is 5.00.
QWidget* DeliveryCustomerInfoPage::buildFeeList() {
  auto* list = new QWidget;
  auto* l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(QStringLiteral("Delivery Fees"));
  setThemeRole(heading, theme_role::kTitleMedium);
  l->addWidget(heading);
  std::vector<delivery::FeeEntry> entries;
  try {
    entries = delivery::feeEntries(delivery::FeeSettings::from(feesData()));
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("Fee settings unreadable"), QString::fromUtf8(e.what()));
  }
  const std::optional<std::size_t> recommended = miles_ ? delivery::recommendedEntry(entries, *miles_) : std::nullopt;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    QString text = q(e.label) + QStringLiteral("\n") + q(e.subtitle);
    if (recommended == i) text += QStringLiteral("   Recommended");
    if (q(e.value) == field(fee)->text()) text = QStringLiteral("\u2713 ") + text;
    QPushButton* b = panelButton(text);
    b->setObjectName(QStringLiteral("fee_") + q(e.value));
    if (recommended == i) setThemeRole(b, theme_role::kFilledButton);
    const QString value = q(e.value);
    connect(b, &QPushButton::clicked, this, [this, value] { chooseFee(value); });
    l->addWidget(b);
  }
  return list;
}

QWidget* DeliveryCustomerInfoPage::buildAddressList() {
  if (addressSearching_) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    return bar;
  }
  if (predictions_.empty())
    return new QLabel(field(street)->text().size() >= 3 ? QStringLiteral("No addresses found")
                                                        : QStringLiteral("Type address to search"));
  auto* list = new QWidget;
  auto* l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  for (std::size_t i = 0; i < predictions_.size(); ++i) {
    QPushButton* b = panelButton(QStringLiteral("\U0001F4CD ") + q(textOf(at(predictions_[i], "description"))));
    // The button carries an index and not the row, and choosePrediction() checks it against the
    // list as it is at the time of the click.
    const int index = static_cast<int>(i);
    connect(b, &QPushButton::clicked, this, [this, index] { choosePrediction(index); });
    l->addWidget(b);
  }
  return list;
}

QWidget* DeliveryCustomerInfoPage::buildSuggestionCards() {
  auto* list = new QWidget;
  auto* l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  for (const Json& row : suggestions_) {
    QStringList lines;
    const QString nameText = q(textOf(at(row, "customer_name")));
    if (!nameText.isEmpty()) lines << nameText;
    const QString phoneText = q(textOf(at(row, "customer_phone")));
    if (!phoneText.isEmpty()) lines << phoneText;
    // Empty parts are left out, so a customer known by phone alone gets a card of one line instead
    // of blank ones.
    const QString address = q(delivery::suggestionAddress(row));
    if (!address.isEmpty()) lines << address;
    QPushButton* b = panelButton(lines.join(u'\n'));
    connect(b, &QPushButton::clicked, this, [this, row] { _populateFromSuggestion(row); });
    l->addWidget(b);
  }
  return list;
}

QStringList DeliveryCustomerInfoPage::historyChipLabels() const {
  QStringList out;
  for (std::size_t i = 0; i < history_.size(); ++i) out << q(delivery::historyChipLabel(history_[i], i));
  return out;
}

// Shows the past orders as chips, with the selected one's lines below. Its ticket text is set when
// there is something to say instead of a ticket: the row has no order id, or its order could not
// be read.
QWidget* DeliveryCustomerInfoPage::buildHistoryList() {
  if (historyLoading_) {
    auto* bar = new QProgressBar;
    bar->setRange(0, 0);
    return bar;
  }
  if (history_.empty()) return new QLabel(QStringLiteral("No past orders"));
  auto* list = new QWidget;
  auto* l = new QVBoxLayout(list);
  l->setContentsMargins(0, 0, 0, 0);
  auto* chips = new QHBoxLayout;
  const QStringList labels = historyChipLabels();
  for (int i = 0; i < labels.size(); ++i) {
    QPushButton* chip = panelButton(labels[i]);
    chip->setCheckable(true);
    chip->setChecked(i == selectedHistory_);
    connect(chip, &QPushButton::clicked, this, [this, i] { selectHistory(i); });
    chips->addWidget(chip);
  }
  l->addLayout(chips);
  QPushButton* reorder = panelButton(QStringLiteral("\u21BB Re-Order"));
  reorder->setObjectName(QStringLiteral("reorderButton"));
  setThemeRole(reorder, theme_role::kFilledButton);
  connect(reorder, &QPushButton::clicked, this, [this] { runDetached(_reorderFromHistory(selectedHistory_)); });
  l->addWidget(reorder);
  // The list is not empty here because of the return above, which the clamp relies on: its upper
  // bound would otherwise be -1. The clamp covers a selection that no longer fits the loaded list.
  const Json& row = history_[std::size_t(std::clamp<int>(selectedHistory_, 0, int(history_.size()) - 1))];
  historyTicketText_.clear();
  const std::string orderId = textOf(at(row, "order_id"));
  Json entry = at(row, "order_tb");
  // The order may arrive as a list of rows or as a single one; a list is reduced to its first row,
  // and an empty list counts as not found.
  if (entry.is_array()) entry = entry.empty() ? Json() : entry[0];
  if (orderId.empty())
    historyTicketText_ = QStringLiteral("No order selected");
  else if (!entry.is_object())
    historyTicketText_ = QStringLiteral("Order not found");
  if (!historyTicketText_.isEmpty() || !deps_.orders) {
    l->addWidget(new QLabel(historyTicketText_));
    return list;
  }
  TicketViewEnv env;
  env.orders = deps_.orders;
  auto* body = new TicketBody(env, orderId, -1, nullptr);
  // Both tap handlers do nothing, so the old ticket can be looked at here but not changed.
  body->setTapHandlers([](Json&) {}, [](Json) {});
  const Json* lines = &at(at(at(entry, "data"), "data"), "details");
  body->setLines(lines->is_array() ? *lines : Json::array());
  body->setMinimumHeight(220);
  l->addWidget(body, 1);
  return list;
}

QString DeliveryCustomerInfoPage::historyTicketText() const { return historyTicketText_; }

// Works on the bare digits and formats the whole number again, so the punctuation is right at each
// length. An eleventh digit is ignored. The tenth loads the history at once, without waiting for
// the phone field to be left, so it may be there when the panel switches to it.
void DeliveryCustomerInfoPage::_insertDigit(const QString& digit) {
  std::string digits = phoneDigits();
  if (digits.size() >= 10) return;
  digits += digit.toStdString();
  field(phone)->setText(q(_formatUsPhone(digits)));
  field(phone)->setCursorPosition(int(field(phone)->text().size()));
  _updateFromControllers();
  _onPhoneChanged(field(phone)->text());
  if (digits.size() == 10) runDetached(_loadOrderHistory());
  refresh();
}

// insert() obeys the field's validator, so a letter pressed while the fee is active is dropped.
void DeliveryCustomerInfoPage::_insertChar(const QString& text) {
  // A Qt field always has a caret: the text goes in there, replacing a selection.
  QLineEdit* edit = field(active_);
  edit->insert(text);
  _updateFromControllers();
  if (active_ == street) _onStreetChanged();
  refresh();
}

// For the phone this removes the last digit and not the last character. Deleting a bracket or a
// dash would have no effect, because formatting the same digits would put it back. The other
// fields delete at the caret.
void DeliveryCustomerInfoPage::_handleBackspace() {
  if (active_ == phone) {
    std::string digits = phoneDigits();
    if (digits.empty()) return;
    digits.pop_back();
    field(phone)->setText(q(_formatUsPhone(digits)));
    field(phone)->setCursorPosition(int(field(phone)->text().size()));
    _onPhoneChanged(field(phone)->text());
  } else {
    field(active_)->backspace();
    if (active_ == street) _onStreetChanged();
  }
  _updateFromControllers();
  refresh();
}

// Copies the fields into info_ and asks for the distance again. Code that sets a field calls this
// when the record has to follow, since setText() alone does not update it.
void DeliveryCustomerInfoPage::_updateFromControllers() {
  DeliveryCustomerInfo next;
  next.phone = field(phone)->text().toStdString();
  next.name = field(name)->text().toStdString();
  next.addr1 = field(street)->text().toStdString();
  next.city = field(city)->text().toStdString();
  next.state = field(state)->text().toStdString();
  next.zip = field(zip)->text().toStdString();
  next.fee = field(fee)->text().toStdString();
  next.custMsg = field(custMsg)->text().toStdString();
  next.pvtMsg = field(pvtMsg)->text().toStdString();
  next.kind = kind_;
  info_ = std::move(next);
  // A fee picked by hand holds for the address it was picked for. Once the address differs, the
  // mark is dropped, and the distance reply for the new address may set the fee from its tier
  // again.
  if (feePickedFor_ && *feePickedFor_ != addressKey()) feePickedFor_.reset();
  runDetached(_calculateDistance());
}

void DeliveryCustomerInfoPage::_onPhoneChanged(const QString&) { phoneTimer_->start(); }

// Looks up customers by the typed digits, from three on. The text is taken by value because the
// coroutine goes on after its caller has returned, and the QPointer tells after the wait whether
// the page still exists.
QCoro::Task<> DeliveryCustomerInfoPage::_searchCustomersByPhone(QString text) {
  QPointer<DeliveryCustomerInfoPage> self(this);
  const std::string digits = digitsOnly(text.toStdString());
  // Counted before the short-number return, so clearing the phone also discards a search still on
  // its way. Example: 555 starts search 1 and 5551 search 2; when the reply to 1 arrives, 1 is not
  // 2 and it is dropped, leaving the busy state for search 2 to end.
  const int gen = ++phoneGen_;
  if (digits.size() < 3 || !deps_.lookup || !deps_.store) {
    suggestions_ = Json::array();
    phoneSearching_ = false;
    refresh();
    co_return;
  }
  phoneSearching_ = true;
  refresh();
  const LookupRows rows = co_await deps_.lookup->customersByPhone(deps_.store->storeId(), q(digits));
  if (!self || gen != phoneGen_) co_return;  // a newer search answers instead
  if (!rows.ok()) {
    suggestions_ = Json::array();
    loge(kTag, QStringLiteral("Error searching customers"), q(rows.message()));
  } else {
    suggestions_ = delivery::phoneSuggestions(rows.value());
  }
  phoneSearching_ = false;
  refresh();
}

// Fills the page from a known customer; the kind stays and no fee is taken from the row. Setting
// the phone from code emits no textEdited, so this does not start another phone search. The record
// is updated before the history load, which reads its digits from the phone field.
void DeliveryCustomerInfoPage::_populateFromSuggestion(const Json& row) {
  field(phone)->setText(q(textOf(at(row, "customer_phone"))));
  field(name)->setText(q(textOf(at(row, "customer_name"))));
  field(street)->setText(q(textOf(at(row, "customer_addr1"))));
  field(city)->setText(q(textOf(at(row, "customer_city"))));
  field(state)->setText(q(textOf(at(row, "customer_state"))));
  field(zip)->setText(q(textOf(at(row, "customer_zip"))));
  field(custMsg)->setText(q(textOf(at(row, "cust_msg"))));
  field(pvtMsg)->setText(q(textOf(at(row, "pvt_msg"))));
  _updateFromControllers();
  suggestions_ = Json::array();
  refresh();
  runDetached(_loadOrderHistory());
}

void DeliveryCustomerInfoPage::toggleKindList() {
  kindListOpen_ = !kindListOpen_;
  // On a wide page the kind list and the suggestions share the side panel, and opening the list
  // discards the suggestions. On a narrow page each has its own place and both can stay.
  if (kindListOpen_ && !narrow_) suggestions_ = Json::array();
  refresh();
}

// Keeps the fee in step with the kind. Changing to delivery fills in a fee, changing away from it
// clears the field, and a change between two other kinds, such as pickup to togo, leaves it alone.
// The list stays open until it is toggled or another field becomes active.
void DeliveryCustomerInfoPage::chooseKind(const std::string& kind) {
  const std::string before = kind_;
  kind_ = kind;
  if (before != "delivery" && kind == "delivery") {
    try {
      const delivery::FeeSettings s = delivery::FeeSettings::from(feesData());
      // Without a measured distance the first configured fee is used, as when the page opens; with
      // one, the fee of the matching tier. If the settings yield neither, the field keeps its
      // text.
      if (!miles_) {
        if (auto first = delivery::firstFeeText(s)) field(fee)->setText(q(*first));
      } else if (auto tier = delivery::tierFeeText(s, *miles_)) {
        field(fee)->setText(q(*tier));
      }
    } catch (const std::exception& e) {
      loge(kTag, QStringLiteral("Fee settings unreadable"), QString::fromUtf8(e.what()));
    }
  } else if (before == "delivery" && kind != "delivery") {
    field(fee)->clear();
  }
  refresh();
}

void DeliveryCustomerInfoPage::chooseFee(const QString& value) {
  field(fee)->setText(value);
  // Remembers the address together with the choice, and has to come before the update below. That
  // update compares the two, finds them equal and keeps the mark, so the distance reply it
  // triggers will not replace the chosen fee with the tier's.
  feePickedFor_ = addressKey();
  _updateFromControllers();
  refresh();
}

void DeliveryCustomerInfoPage::choosePrediction(int index) {
  if (index < 0 || std::size_t(index) >= predictions_.size()) return;
  // A copy, since the list it comes from is emptied just below while the place lookup still needs
  // the entry. Until the details arrive, the street shows the full description.
  const Json prediction = predictions_[std::size_t(index)];
  field(street)->setText(q(textOf(at(prediction, "description"))));
  predictions_ = Json::array();
  refresh();
  runDetached(_onPlaceSelected(prediction));
}

void DeliveryCustomerInfoPage::selectHistory(int index) {
  selectedHistory_ = index;
  refresh();
}

// Reads the fields once more, because typing on a hardware keyboard into a field other than the
// phone does not update the record by itself.
void DeliveryCustomerInfoPage::submit() {
  _updateFromControllers();
  if (callbacks_.onSubmit) callbacks_.onSubmit(info_);
}

void DeliveryCustomerInfoPage::_onStreetChanged() {
  // The street's text also changes when a suggestion or place details are filled in while another
  // field is active. Such a change should not start a search.
  if (active_ != street) return;
  addressTimer_->start();
}

QCoro::Task<> DeliveryCustomerInfoPage::_searchAddresses(QString query) {
  QPointer<DeliveryCustomerInfoPage> self(this);
  // Same counter scheme as the phone search: a query shortened to under three characters also
  // cancels the one still waiting for its reply.
  const int gen = ++addressGen_;
  if (query.size() < 3 || !deps_.lookup) {
    predictions_ = Json::array();
    addressSearching_ = false;
    refresh();
    co_return;
  }
  addressSearching_ = true;
  refresh();
  Json request = Json::object();
  request["action"] = std::string("autocomplete");
  request["query"] = query.toStdString();
  const PlacesResult reply = co_await deps_.lookup->places(std::move(request));
  if (!self || gen != addressGen_) co_return;
  addressSearching_ = false;
  if (!reply.ok()) {
    loge(kTag, QStringLiteral("Error fetching address suggestions"), q(reply.message()));
    predictions_ = Json::array();
    refresh();
    co_return;
  }
  const Json& body = reply->body;
  // The body names customers' addresses: only its shape and size are logged.
  logd(kTag, QStringLiteral("Autocomplete response status: %1, data type: %2")
                 .arg(reply->status)
                 .arg(QString::fromLatin1(typeName(body))));
  if (body.is_null()) {
    loge(kTag, QStringLiteral("No data in autocomplete response (status: %1)").arg(reply->status));
    predictions_ = Json::array();
    refresh();
    co_return;
  }
  const Json& list = at(body, "predictions");
  QString count = QStringLiteral("null");
  if (list.is_array()) count = QString::number(list.size());
  logd(kTag, QStringLiteral("Predictions count: %1").arg(count));
  Json read = Json::array();
  if (list.is_array()) {
    for (const Json& entry : list) {
      // The description is the text of the button, so an entry without one is skipped and logged
      // while the rest of the list is kept. Entries with no "types", or a null one, get an empty
      // list and so share one shape.
      if (!entry.is_object() || !at(entry, "description").is_string()) {
        logw(kTag, QStringLiteral("Failed to parse prediction"), QStringLiteral("not a place prediction"));
        continue;
      }
      Json copy = entry;
      if (!copy.contains("types") || copy["types"].is_null()) copy["types"] = Json::array();
      read.push_back(std::move(copy));
    }
  }
  predictions_ = std::move(read);
  refresh();
}

// Asks for the details of the chosen place and spreads them over street, city, state and zip. The
// prediction is taken by value because it has to last across the wait. If the lookup fails, the
// street keeps the description that choosePrediction() put there.
QCoro::Task<> DeliveryCustomerInfoPage::_onPlaceSelected(Json prediction) {
  QPointer<DeliveryCustomerInfoPage> self(this);
  const Json& placeId = at(prediction, "place_id");
  // Without an id there is nothing to ask for, and the description stays as the street.
  if (!placeId.is_string()) {
    logw(kTag, QStringLiteral("placeId is null"));
    co_return;
  }
  if (!deps_.lookup) co_return;
  logd(kTag, QStringLiteral("_onPlaceSelected called"));
  try {
    Json request = Json::object();
    request["action"] = std::string("place-details");
    request["place_id"] = placeId.get<std::string>();
    const PlacesResult reply = co_await deps_.lookup->places(std::move(request));
    if (!self) co_return;
    // Thrown so that a failed reply ends in the same log line and notice as an exception from the
    // lookup or from reading the address parts.
    if (!reply.ok()) throw std::runtime_error(reply.message());
    const Json& body = reply->body;
    logd(kTag, QStringLiteral("Place details response status: %1, data type: %2")
                   .arg(reply->status)
                   .arg(QString::fromLatin1(typeName(body))));
    if (body.is_null()) {
      loge(kTag, QStringLiteral("No data in place details response (status: %1)").arg(reply->status));
      snack(QStringLiteral("Failed to fetch address details"));
      co_return;
    }
    const std::string status = textOf(at(body, "status"));
    // The service can answer with a status of its own inside a reply that arrived well. Anything
    // but OK is shown to the user, and a missing status is shown as "null".
    if (status != "OK") {
      logw(kTag, QStringLiteral("API returned status: %1").arg(q(status)));
      QString shown = QStringLiteral("null");
      if (!status.empty()) shown = q(status);
      snack(QStringLiteral("Error: %1").arg(shown));
      co_return;
    }
    const Json& components = at(at(body, "result"), "address_components");
    if (components.is_null()) {
      logw(kTag, QStringLiteral("No address components found"));
      co_return;
    }
    const delivery::PlaceAddress a = delivery::readAddressComponents(components);
    field(street)->setText(q(a.street));
    field(city)->setText(q(a.city));
    field(state)->setText(q(a.state));
    field(zip)->setText(q(a.zip));
    _updateFromControllers();
    refresh();
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("Error fetching place details"), QString::fromUtf8(e.what()));
    // The exception may come out of the wait, when the page can already be gone; the log line
    // above needs nothing from the page, the notice does.
    if (self) snack(QStringLiteral("Error fetching address: %1").arg(QString::fromUtf8(e.what())));
  }
}

// Asks for the route from the store to the typed address and derives the distance text, the miles
// and, for a delivery, the fee. It is started after nearly every change of the record, so it ends
// early when either address lacks street, city or state.
QCoro::Task<> DeliveryCustomerInfoPage::_calculateDistance() {
  QPointer<DeliveryCustomerInfoPage> self(this);
  const QString st = field(street)->text().trimmed(), ci = field(city)->text().trimmed(),
                sta = field(state)->text().trimmed(), zi = field(zip)->text().trimmed();
  if (st.isEmpty() || ci.isEmpty() || sta.isEmpty()) {
    distanceText_.reset();
    refreshDistanceBox();
    co_return;
  }
  if (!deps_.lookup || !deps_.store) co_return;
  const Json& storeData = entryDocumentData(*deps_.store, "store");
  if (!storeData.is_object()) co_return;
  const std::string addr1 = textOf(at(storeData, "addr1")), scity = textOf(at(storeData, "city")),
                    sstate = textOf(at(storeData, "state")), szip = textOf(at(storeData, "zip"));
  if (addr1.empty() || scity.empty() || sstate.empty()) co_return;
  const int gen = ++distanceGen_;
  calculating_ = true;
  refreshDistanceBox();
  const std::string destination =
      delivery::addressLine(st.toStdString(), ci.toStdString(), sta.toStdString(), zi.toStdString());
  try {
    Json request = Json::object();
    request["action"] = std::string("distance");
    request["origin"] = delivery::addressLine(addr1, scity, sstate, szip);
    request["destination"] = destination;
    const PlacesResult reply = co_await deps_.lookup->places(std::move(request));
    // An older reply leaves without touching calculating_, because a newer request is still
    // running and will clear it.
    if (!self || gen != distanceGen_) co_return;  // only the latest address counts
    if (!reply.ok()) throw std::runtime_error(reply.message());
    logd(kTag, QStringLiteral("Routes API response status: %1, data type: %2")
                   .arg(reply->status)
                   .arg(QString::fromLatin1(typeName(reply->body))));
    const std::optional<delivery::Route> route = delivery::readRoute(reply->body);
    calculating_ = false;
    // No route in the reply is not an error: the distance is forgotten and the box then offers
    // Refresh.
    if (!route) {
      distanceText_.reset();
      miles_.reset();
      refresh();
      co_return;
    }
    miles_ = route->miles;
    distanceText_ = q(delivery::distanceText(*route));
    // Example: a fee is picked for address A and then a phone digit is changed. The update asks
    // for the distance to A again, the destination still equals the remembered text, and the
    // picked fee stays. After a change of street the mark is gone and the tier's fee goes in.
    const bool picked = feePickedFor_ && *feePickedFor_ == destination;
    if (kind_ == "delivery" && !picked) {
      if (auto tier = delivery::tierFeeText(delivery::FeeSettings::from(feesData()), route->miles))
        field(fee)->setText(q(*tier));
    }
    refresh();
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("Error calculating distance"), QString::fromUtf8(e.what()));
    // A failed old request must not wipe out the result or the busy state of a newer one.
    if (self && gen == distanceGen_) {
      distanceText_.reset();
      miles_.reset();
      calculating_ = false;
      refresh();
    }
  }
}

// Loads the past orders for the typed phone, each with its full order row. It can be started twice
// for one number, at the tenth digit and again on leaving the field, so a number whose history is
// already loaded is skipped.
QCoro::Task<> DeliveryCustomerInfoPage::_loadOrderHistory() {
  QPointer<DeliveryCustomerInfoPage> self(this);
  const std::string digits = phoneDigits();
  if (digits == historyDigits_ && !digits.empty()) co_return;
  const int gen = ++historyGen_;
  // Too few digits empty the history, so the orders of the previous customer do not stay on the
  // page for a new number.
  if (digits.size() < 5 || !deps_.lookup || !deps_.store) {
    history_ = Json::array();
    historyLoading_ = false;
    selectedHistory_ = 0;
    historyDigits_.clear();
    refresh();
    co_return;
  }
  historyLoading_ = true;
  refresh();
  const LookupRows rows = co_await deps_.lookup->orderHistory(deps_.store->storeId(), q(digits));
  if (!self || gen != historyGen_) co_return;
  if (!rows.ok() || !rows.value().is_array()) {
    history_ = Json::array();
    historyLoading_ = false;
    selectedHistory_ = 0;
    // Left empty after a failure so that the same number is tried again next time; otherwise the
    // test at the top would take it as loaded.
    historyDigits_.clear();
    QString why = QStringLiteral("not a list");
    if (!rows.ok()) why = q(rows.message());
    loge(kTag, QStringLiteral("Error loading order history"), why);
    refresh();
    co_return;
  }
  // Gathered in a local list and handed over at the end, so the panel shows the busy bar and then
  // the full history, not a growing one. The order rows are fetched one after another, and each
  // wait is followed by the same test for a vanished page or a newer load.
  Json loaded = Json::array();
  for (const Json& row : rows.value()) {
    Json copy = row;
    const std::string orderId = textOf(at(row, "order_id"));
    const LookupRows order = co_await deps_.lookup->orderRow(q(orderId));
    if (!self || gen != historyGen_) co_return;
    // A row whose order cannot be read is kept without "order_tb"; the panel shows "Order not
    // found" for it, and the other orders are not affected.
    if (order.ok())
      copy["order_tb"] = order.value();
    else
      loge(kTag, QStringLiteral("Error fetching order %1").arg(q(orderId)), q(order.message()));
    loaded.push_back(std::move(copy));
  }
  history_ = std::move(loaded);
  historyLoading_ = false;
  selectedHistory_ = 0;
  historyDigits_ = digits;
  refresh();
}

// Copies the lines of a past order into the order being edited or, without one, into a new order
// for the customer on the page. What it needs from history_ is copied before the first wait,
// because the list may be loaded anew in the meantime.
QCoro::Task<> DeliveryCustomerInfoPage::_reorderFromHistory(int index) {
  QPointer<DeliveryCustomerInfoPage> self(this);
  if (index < 0 || std::size_t(index) >= history_.size()) co_return;
  // No conditional expressions over JSON temporaries in here: the compiler's coroutine
  // frames destroy those twice.
  Json entry = at(history_[std::size_t(index)], "order_tb");
  if (entry.is_array()) {
    Json first;
    if (!entry.empty()) first = entry[0];
    entry = std::move(first);
  }
  if (!entry.is_object()) {
    snack(QStringLiteral("Order data not found"));
    co_return;
  }
  Json lines = Json::array();
  // Lines missing from the old order leave an empty list, which ends below in the notice that
  // there is nothing to re-order.
  if (const Json& found = at(at(at(entry, "data"), "data"), "details"); found.is_array()) lines = found;
  auto newLineId = [] { return QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString(); };
  // Lines of a past order are new lines of this one: new ids, this order, not yet sent.
  std::string ownerId;
  // Empty when the order does not exist yet; the lines then get their order id in a second step,
  // after the order has been created.
  if (orderId_) ownerId = *orderId_;
  const Json added = delivery::reorderLines(lines, ownerId, newLineId);
  if (added.empty()) {
    snack(QStringLiteral("No items to re-order"));
    co_return;
  }
  try {
    if (!deps_.orders) throw std::runtime_error("no order session");
    if (orderId_) {
      // Holds its own copy of the new lines. An order without data, or with details that are not a
      // list, gets them first, so the lines are added after whatever the order already has.
      BaseOrderSession::EditFn append = [added](Json& order) {
        if (!order.contains("data") || !order["data"].is_object()) order["data"] = Json::object();
        Json& details = order["data"]["details"];
        if (!details.is_array()) details = Json::array();
        for (const Json& line : added) details.push_back(line);
      };
      co_await deps_.orders->editOrder(*orderId_, std::move(append), -1);
      if (!self) co_return;
      snack((added.size() == 1 ? QStringLiteral("Added %1 item to order") : QStringLiteral("Added %1 items to order"))
                .arg(added.size()));
      if (callbacks_.onSubmit) callbacks_.onSubmit(info_);
      co_return;
    }
    // Asked only for a new ticket; adding to the order being edited has returned by now. Without a
    // canTicket function there is no restriction.
    if (deps_.canTicket && !deps_.canTicket()) {
      snack(QStringLiteral("You do not have permission to create tickets."));
      co_return;
    }
    // Read from the fields and not from info_, which may lag behind text typed on a hardware
    // keyboard.
    DeliveryCustomerInfo fields;
    fields.phone = field(phone)->text().toStdString();
    fields.name = field(name)->text().toStdString();
    fields.addr1 = field(street)->text().toStdString();
    fields.city = field(city)->text().toStdString();
    fields.state = field(state)->text().toStdString();
    fields.zip = field(zip)->text().toStdString();
    fields.custMsg = field(custMsg)->text().toStdString();
    fields.pvtMsg = field(pvtMsg)->text().toStdString();
    Json overrides = Json::object();
    Json data = Json::object();
    data["customer"] = reorderCustomerMap(fields, kind_);
    data["details"] = added;
    overrides["data"] = std::move(data);
    Json order;
    order = co_await deps_.orders->createOrder(deps_.orders->storeId(), std::move(overrides), kind_);
    const std::string uuid = textOf(at(order, "uuid"));
    if (!uuid.empty()) {
      // The lines went in with an empty order id, as the new order's uuid was not known before it
      // was created. This writes it into each line that is an object.
      BaseOrderSession::EditFn own = [uuid](Json& o) {
        for (Json& line : o["data"]["details"])
          if (line.is_object()) line["order_id"] = uuid;
      };
      co_await deps_.orders->editOrder(uuid, std::move(own), -1);
    }
    if (!self) co_return;
    if (uuid.empty()) {
      snack(QStringLiteral("Error: Order ID not found"));
      co_return;
    }
    // A new order is reported by its id when the caller listens for that; otherwise the customer
    // record is submitted as if the user had pressed the continue button.
    if (callbacks_.onOrderCreated)
      callbacks_.onOrderCreated(q(uuid));
    else if (callbacks_.onSubmit)
      callbacks_.onSubmit(info_);
  } catch (const std::exception& e) {
    if (self) snack(QStringLiteral("Error creating order: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace kestrio
