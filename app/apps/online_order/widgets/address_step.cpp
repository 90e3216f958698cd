/*
 * Builds the address form and runs three lookups through one shared backend call. Typing in the
 * street starts a debounce timer whose callback searches for suggestions; clicking one fetches its
 * details, fills the fields, reports the address and starts the distance lookup. Results land in
 * members such as suggestions_ and distanceText_, and showSuggestions() and showDistance() draw
 * from those, so a change to the members needs the matching redraw after it. The lookups are
 * coroutines that can outlive the widget, so each checks a QPointer to it after waiting.
 */
#include "app/apps/online_order/widgets/address_step.h"

#include <algorithm>

#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QStyle>
#include <QVBoxLayout>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/domain/orders/delivery_rules.h"
#include "app/router/detached_task.h"
#include "app/state/store/clock.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

// The widgets are made without a parent and get one when their layout joins a widget's layout, so
// `into` may still be loose, as `left` and `right` are in the constructor.
QLineEdit* addressStepField(QVBoxLayout* into, const QString& label, const QString& hint = {}) {
  auto* caption = new QLabel(label);
  ui::setRole(caption, "fieldlabel");
  auto* edit = new QLineEdit;
  edit->setPlaceholderText(hint);
  edit->setMinimumHeight(36);
  auto* col = new QVBoxLayout;
  col->setSpacing(4);
  col->addWidget(caption);
  col->addWidget(edit);
  into->addLayout(col);
  return edit;
}

// A role that changes after the first show needs the style applied again.
void addressStepRole(QWidget* w, const char* role) {
  ui::setRole(w, role);
  w->style()->unpolish(w);
  w->style()->polish(w);
}

std::string addressStepText(const QLineEdit* e) { return e->text().trimmed().toStdString(); }

}  // namespace

OnlineOrderAddressStep::OnlineOrderAddressStep(Inputs inputs, Deps deps, QWidget* parent)
    : QWidget(parent), in_(std::move(inputs)), deps_(deps) {
  debounce_ = (deps_.timers ? *deps_.timers : qtTimers()).create();
  // Set only when both coordinates are known, as latitude, comma, longitude: "39.8" and "-89.6"
  // give "39.8,-89.6". Without it a search sends no location.
  if (in_.storeLat && in_.storeLng) location_ = *in_.storeLat + QStringLiteral(",") + *in_.storeLng;

  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(16, 16, 16, 16);
  col->setSpacing(12);

  QStringList storeParts;
  // Empty parts are dropped before joining, so a store without a state reads "100 Main St,
  // Springfield, 62701" with no doubled comma. With no parts at all the box is not built and
  // storeLine_ stays null.
  for (const QString& p : {in_.storeAddr1, in_.storeCity, in_.storeState, in_.storeZip})
    if (!p.isEmpty()) storeParts << p;
  if (!storeParts.isEmpty()) {
    auto* box = new QFrame;
    ui::setRole(box, "section");
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(12, 8, 12, 8);
    row->addWidget(new QLabel(iconGlyph(QStringLiteral("storefront"))));
    storeLine_ = new QLabel(storeParts.join(QStringLiteral(", ")));
    storeLine_->setWordWrap(true);
    row->addWidget(storeLine_, 1);
    col->addWidget(box);
  }

  auto* title = new QLabel(tr("Delivery Address"));
  ui::setRole(title, "heading");
  col->addWidget(title);

  auto* streetCaption = new QLabel(tr("Street Address *"));
  ui::setRole(streetCaption, "fieldlabel");
  col->addWidget(streetCaption);
  auto* streetRow = new QHBoxLayout;
  streetRow->setSpacing(6);
  streetRow->addWidget(new QLabel(iconGlyph(QStringLiteral("house"))));
  addr1_ = new QLineEdit(in_.initialAddr1);
  addr1_->setPlaceholderText(tr("Start typing to search..."));
  addr1_->setMinimumHeight(36);
  streetRow->addWidget(addr1_, 1);
  spinner_ = new QLabel(QStringLiteral("⟳"));
  spinner_->setVisible(false);
  streetRow->addWidget(spinner_);
  col->addLayout(streetRow);

  list_ = new QListWidget;
  list_->setMaximumHeight(kSuggestionListMax);
  list_->setWordWrap(true);
  list_->setVisible(false);
  list_->setStyleSheet(QStringLiteral("QListWidget::item { border-bottom: 1px solid palette(mid); padding: 4px; }"));
  col->addWidget(list_);
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) {
    // showSuggestions() adds one row per suggestion in the same order, so the row number is the
    // index. A row of -1 becomes a huge unsigned number and fails the bound check.
    const std::size_t i = static_cast<std::size_t>(list_->row(item));
    if (i < suggestions_.size()) runDetached(_onPlaceSelected(suggestions_[i]));
  });

  addr2_ = addressStepField(col, iconGlyph(QStringLiteral("apps")) + QStringLiteral(" ") + tr("Apt / Suite / Floor"),
                            tr("Apt 4B"));
  addr2_->setText(in_.initialAddr2);
  city_ = addressStepField(col, tr("City *"));
  city_->setText(in_.initialCity);
  auto* pair = new QHBoxLayout;
  pair->setSpacing(12);
  auto* left = new QVBoxLayout;
  auto* right = new QVBoxLayout;
  state_ = addressStepField(left, tr("State *"));
  state_->setText(in_.initialState);
  zip_ = addressStepField(right, tr("ZIP Code *"));
  zip_->setText(in_.initialZip);
  zip_->setInputMethodHints(Qt::ImhDigitsOnly);
  pair->addLayout(left, 1);
  pair->addLayout(right, 1);
  col->addLayout(pair);

  distanceRow_ = new QWidget;
  auto* drow = new QHBoxLayout(distanceRow_);
  drow->setContentsMargins(0, 4, 0, 0);
  distanceIcon_ = new QLabel;
  distance_ = new QLabel;
  exceedsLabel_ = new QLabel(tr("Exceeds delivery area"));
  drow->addWidget(distanceIcon_);
  drow->addWidget(distance_);
  drow->addWidget(exceedsLabel_);
  drow->addStretch();
  col->addWidget(distanceRow_);
  col->addStretch();
  // No distance is known yet, so this hides the row.
  showDistance();

  // The street's value changes with its text and with its caret or selection.
  connect(addr1_, &QLineEdit::textChanged, this, [this] { _onAddr1Changed(); });
  connect(addr1_, &QLineEdit::cursorPositionChanged, this, [this] { _onAddr1Changed(); });
  connect(addr1_, &QLineEdit::selectionChanged, this, [this] { _onAddr1Changed(); });
  // textEdited fires for the guest's typing but not for setText, so filling the fields from a
  // chosen place sends no half-filled address; _onPlaceSelected() reports once at the end.
  for (QLineEdit* e : {addr1_, addr2_, city_, state_, zip_})
    connect(e, &QLineEdit::textEdited, this, [this] { _notify(); });
  connect(addr1_, &QLineEdit::returnPressed, addr2_, qOverload<>(&QWidget::setFocus));
}

// The timer's callback holds a bare `this`, so it must not fire once the step is gone.
OnlineOrderAddressStep::~OnlineOrderAddressStep() { debounce_->cancel(); }

void OnlineOrderAddressStep::_onAddr1Changed() {
  // setText and caret moves made by code raise the same signals; while the street has no focus
  // they start no search.
  if (!addr1_->hasFocus()) return;
  // The text is read when the timer fires, so the search uses what the field holds then, not what
  // it held at the signal.
  debounce_->start(std::chrono::milliseconds(kDebounceMs), false,
                   [this] { runDetached(_searchAddresses(addr1_->text().trimmed())); });
}

// Adds the store id, sends the body, and turns a missing backend, an exception or a null reply
// into an empty optional. After the wait it touches only locals, so it can finish even if the step
// was deleted meanwhile; the callers make their own check.
QCoro::Task<std::optional<Json>> OnlineOrderAddressStep::places(Json body) {
  GuestPaymentBackend* backend = deps_.backend;
  std::optional<Json> data;
  if (!backend) co_return data;
  if (!in_.storeId.isEmpty()) body["store_id"] = in_.storeId.toStdString();
  const QString function = QStringLiteral("google-places-proxy");
  try {
    GuestPaymentBackend::Reply reply = co_await backend->invoke(function, std::move(body));
    if (!reply.body.is_null()) data = std::move(reply.body);
  } catch (const std::exception&) {
    data.reset();
  }
  co_return data;
}

QCoro::Task<> OnlineOrderAddressStep::_searchAddresses(QString query) {
  QPointer<OnlineOrderAddressStep> self(this);
  // Too short to look up: "14" empties the list without a call, and so does "14 " once
  // _onAddr1Changed() has trimmed it, while "14 O" is sent.
  if (query.size() < 3) {
    suggestions_.clear();
    searching_ = false;
    showSuggestions();
    co_return;
  }
  // The earlier suggestions stay listed beside the spinner until the reply replaces them.
  searching_ = true;
  showSuggestions();
  Json body{{"action", "autocomplete"}, {"query", query.toStdString()}};
  if (location_) body["location"] = location_->toStdString();
  const std::optional<Json> data = co_await places(std::move(body));
  if (!self) co_return;
  // A failed lookup leaves no suggestions, and showSuggestions() then hides the list.
  suggestions_ = data ? online_checkout::readSuggestions(*data) : std::vector<online_checkout::Suggestion>();
  searching_ = false;
  showSuggestions();
}

// The suggestion is taken by value because the first thing done here is to clear suggestions_, the
// vector the click handler picks it from.
QCoro::Task<> OnlineOrderAddressStep::_onPlaceSelected(online_checkout::Suggestion suggestion) {
  QPointer<OnlineOrderAddressStep> self(this);
  suggestions_.clear();
  showSuggestions();
  if (!suggestion.placeId) co_return;
  Json body{{"action", "place-details"}, {"place_id", suggestion.placeId->toStdString()}};
  const std::optional<Json> data = co_await places(std::move(body));
  // After a failed lookup the fields keep what the guest typed.
  if (!self || !data) co_return;
  const auto place = online_checkout::readPlaceDetails(*data);
  if (!place) co_return;
  addr1_->setText(place->street);
  city_->setText(place->city);
  state_->setText(place->state);
  zip_->setText(place->zip);
  _notify();
  // _notify() runs the host's callback, which could delete this step, so the pointer is checked
  // again. The distance lookup runs detached: this coroutine ends before the distance is known.
  if (self) runDetached(_calculateDistance());
}

QCoro::Task<> OnlineOrderAddressStep::_calculateDistance() {
  QPointer<OnlineOrderAddressStep> self(this);
  const std::string street = addressStepText(addr1_), city = addressStepText(city_), state = addressStepText(state_),
                    zip = addressStepText(zip_);
  // The guest's ZIP may be empty, but the street, city and state are needed, as are the store's
  // street and city.
  if (street.empty() || city.empty() || state.empty() || in_.storeAddr1.isEmpty() || in_.storeCity.isEmpty()) co_return;
  Json body{{"action", "distance"},
            {"origin", delivery::addressLine(in_.storeAddr1.toStdString(), in_.storeCity.toStdString(),
                                             in_.storeState.toStdString(), in_.storeZip.toStdString())},
            {"destination", delivery::addressLine(street, city, state, zip)}};
  calculating_ = true;
  showDistance();
  const std::optional<Json> data = co_await places(std::move(body));
  if (!self) co_return;
  const auto distance = data ? online_checkout::readDistance(*data) : std::nullopt;
  calculating_ = false;
  // An earlier result is cleared too, or the row would go on showing it after the failure. The
  // host hears nothing of a failed lookup.
  if (!distance) {
    distanceText_.reset();
    exceeds_ = false;
    showDistance();
    co_return;
  }
  distanceText_ = distance->text;
  exceeds_ = online_checkout::exceedsRadius(in_.storeRadiusMiles, distance->miles);
  showDistance();
  // Also beyond the radius: the panel sets the fee and decides what that means.
  if (in_.onDistanceCalculated) in_.onDistanceCalculated(distance->miles);
}

void OnlineOrderAddressStep::_notify() {
  if (in_.onAddressChanged)
    in_.onAddressChanged(addr1_->text().trimmed(), addr2_->text().trimmed(), city_->text().trimmed(),
                         state_->text().trimmed(), zip_->text().trimmed());
}

void OnlineOrderAddressStep::showSuggestions() {
  spinner_->setVisible(searching_);
  list_->clear();
  for (const online_checkout::Suggestion& s : suggestions_) {
    auto* item = new QListWidgetItem(iconGlyph(QStringLiteral("house")) + QStringLiteral("  ") + s.description);
    item->setToolTip(s.description);
    list_->addItem(item);
  }
  // As high as its rows, up to the cap, then it scrolls.
  int rows = 2 * list_->frameWidth();
  // With a frame of 1 pixel, three rows of 30 give 92; ten give 302 and are cut to 200.
  for (int i = 0; i < list_->count(); ++i) rows += list_->sizeHintForRow(i);
  list_->setFixedHeight(std::min(rows, kSuggestionListMax));
  list_->setVisible(!suggestions_.empty());
}

// Picks one of three views in order: a running lookup wins over an older distance, no distance
// hides the row, and otherwise exceeds_ decides the icon and colours. The warning label is hidden
// first, so only the exceeded case has to switch it on.
void OnlineOrderAddressStep::showDistance() {
  exceedsLabel_->setVisible(false);
  if (calculating_) {
    distanceIcon_->setText(QStringLiteral("⟳"));
    distance_->setText(tr("Calculating distance..."));
    addressStepRole(distance_, "caption");
    distanceRow_->setVisible(true);
    return;
  }
  if (!distanceText_) {
    distanceRow_->setVisible(false);
    return;
  }
  distance_->setText(*distanceText_);
  if (exceeds_) {
    distanceIcon_->setText(iconGlyph(QStringLiteral("priority_high")));
    addressStepRole(distanceIcon_, "error");
    addressStepRole(distance_, "error");
    addressStepRole(exceedsLabel_, "error");
    exceedsLabel_->setVisible(true);
  } else {
    distanceIcon_->setText(iconGlyph(QStringLiteral("local_shipping")));
    addressStepRole(distanceIcon_, "accent");
    addressStepRole(distance_, "strong");
  }
  distanceRow_->setVisible(true);
}

}  // namespace kestrio
