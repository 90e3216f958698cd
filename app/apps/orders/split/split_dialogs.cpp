/*
 * Builds the split, guest count, confirm, server and merge dialogs on OrderDialogFrame and wraps
 * each in a coroutine that a caller awaits. A dialog's buttons call finish with a value, which
 * OrderDialogFrame::run hands back as a std::any; the wrapper casts it, and an empty answer
 * becomes nullopt or false. The type passed to finish must be exactly the one in the wrapper's
 * any_cast, or the cast throws. The two count dialogs hold their numbers in members, change them
 * through padDigit and padBackspace and then redraw, so labels and buttons follow the value.
 */
#include "app/apps/orders/split/split_dialogs.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/orders/ticket/recall_order_tile.h"
#include "app/domain/orders/order_kinds.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

NumberPadOptions countPad() {
  NumberPadOptions o;
  o.keyHeight = 50;
  o.keyRadius = 10;
  o.keySpacing = 6;
  return o;
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
  auto* title = new QLabel(text, parent);
  ui::setRole(title, "title");
  return title;
}

// Passing the card to the constructor installs the layout on it, so this may run only once per
// card: a widget keeps its first layout.
QVBoxLayout* cardLayout(QWidget* card) {
  auto* layout = new QVBoxLayout(card);
  layout->setContentsMargins(20, 16, 20, 16);
  layout->setSpacing(12);
  return layout;
}

}  // namespace

// Works on decimal text: 1 followed by "5" becomes "15". A result above max becomes max instead of
// being refused, so 12 then "5" with max 99 gives 99.
int padDigit(int value, const QString& digit, int max) {
  bool ok = false;
  const QString text = (value == 0 ? QString() : QString::number(value)) + digit;
  // Parsed wider than int, so that a digit appended to a large int still reaches the clamp. Text
  // that is no number leaves the value as it was.
  const long long parsed = text.toLongLong(&ok);
  if (!ok) return value;
  return static_cast<int>(std::clamp<long long>(parsed, 0, max));
}

// Drops the last character: 125 becomes 12, and a single digit becomes 0. A lone minus sign left
// over from a value such as -5 doesn't parse and also gives 0.
int padBackspace(int value) {
  const QString text = QString::number(value);
  if (text.size() <= 1) return 0;
  bool ok = false;
  const int parsed = text.left(text.size() - 1).toInt(&ok);
  return ok ? parsed : 0;
}

// ---- item split ----

_ItemSplitDialogContent::_ItemSplitDialogContent(QWidget* host, const QString& title) : OrderDialogFrame(host, 380) {
  setObjectName(QStringLiteral("itemSplitDialog"));
  auto* layout = cardLayout(card());
  layout->addWidget(titleLabel(title, card()));
  heading_ = new QLabel(card());
  ui::setRole(heading_, "bignumber");
  heading_->setAlignment(Qt::AlignCenter);
  layout->addWidget(heading_);
  auto* pad = new SimpleNumberPad(countPad(), card());
  layout->addWidget(pad, 1);
  connect(pad, &SimpleNumberPad::keyPressed, this, &_ItemSplitDialogContent::_onDigit);
  connect(pad, &SimpleNumberPad::backspacePressed, this, &_ItemSplitDialogContent::_onBackspace);
  connect(pad, &SimpleNumberPad::clearPressed, this, &_ItemSplitDialogContent::_onClear);
  split_ = addActions(layout, QString());
  connect(split_, &QPushButton::clicked, this, [this] {
    // Repeats the rule that redraw applies to the button, so no count below 2 leaves the dialog.
    // The value goes out as an int, the type _showItemSplitDialog casts to.
    if (value_ >= 2) finish(value_);
  });
  // Has to come after heading_ and split_ are set, since it writes to both and neither has an
  // initial value. It also gives the button its text, created empty above.
  redraw();
}

void _ItemSplitDialogContent::_onDigit(const QString& digit) {
  // The value stays in 0..99. A 1 must be accepted although it is no valid split, because 10 to 19
  // are typed through it; only the button is held back.
  value_ = padDigit(value_, digit, 99);
  redraw();
}
void _ItemSplitDialogContent::_onBackspace() {
  value_ = padBackspace(value_);
  redraw();
}
void _ItemSplitDialogContent::_onClear() {
  value_ = 0;
  redraw();
}

void _ItemSplitDialogContent::redraw() {
  heading_->setText(value_ < 1 ? QStringLiteral("Enter number of splits")
                               : QStringLiteral("Split into %1 parts").arg(value_));
  split_->setText(QStringLiteral("Split into %1").arg(value_));
  split_->setEnabled(value_ >= 2);
}

// The title is taken by value so that the coroutine owns its copy and doesn't depend on the
// caller's string while suspended. Without a host nothing is shown and the result is nullopt.
QCoro::Task<std::optional<int>> _showItemSplitDialog(QWidget* host, QString title) {
  if (!host) co_return std::nullopt;
  const std::any answer = co_await OrderDialogFrame::run(new _ItemSplitDialogContent(host, title));
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<int>(answer);
}

// ---- guest count ----

namespace {

// One half of the guest dialog: a label, the value and its pad.
QLabel* guestSection(QWidget* parent, QHBoxLayout* row, const QString& label, const std::function<int()>& value,
                     const std::function<void(int)>& changed) {
  // The section keeps no number of its own. Each key press reads the count through value and
  // passes the new one to changed, so the dialog's member stays the single source and its setter
  // does the redraw.
  auto* panel = new QFrame(parent);
  ui::setRole(panel, "card");
  auto* layout = new QVBoxLayout(panel);
  layout->addWidget(titleLabel(label, panel));
  auto* shown = new QLabel(panel);
  ui::setRole(shown, "bignumber");
  shown->setAlignment(Qt::AlignCenter);
  layout->addWidget(shown);
  auto* pad = new SimpleNumberPad(countPad(), panel);
  layout->addWidget(pad, 1);
  // The lambdas copy value and changed, because the references point to temporaries that are gone
  // once the dialog's constructor has finished. The panel as context ends the connections with it.
  // The pad stops at 999: 999 then "9" makes 9999, which is clamped back.
  QObject::connect(pad, &SimpleNumberPad::keyPressed, panel,
                   [value, changed](const QString& d) { changed(padDigit(value(), d, 999)); });
  QObject::connect(pad, &SimpleNumberPad::backspacePressed, panel,
                   [value, changed] { changed(padBackspace(value())); });
  QObject::connect(pad, &SimpleNumberPad::clearPressed, panel, [changed] { changed(0); });
  row->addWidget(panel, 1);
  return shown;
}

}  // namespace

// The counts start from the caller's numbers, so saving without typing returns the same pair,
// provided the two add up to at least 1.
_GuestCountDialogContent::_GuestCountDialogContent(QWidget* host, int adults, int kids)
    : OrderDialogFrame(host, 640), adults_(adults), kids_(kids) {
  setObjectName(QStringLiteral("guestCountDialog"));
  auto* layout = cardLayout(card());
  layout->addWidget(titleLabel(QStringLiteral("Guest Count"), card()));
  auto* row = new QHBoxLayout;
  adultsShown_ = guestSection(card(), row, QStringLiteral("Adults"), [this] { return adults_; },
                              [this](int v) { _setAdults(v); });
  kidsShown_ = guestSection(card(), row, QStringLiteral("Kids"), [this] { return kids_; },
                            [this](int v) { _setKids(v); });
  // The names tell the two value labels apart for a lookup by object name; guestSection builds
  // both the same way.
  adultsShown_->setObjectName(QStringLiteral("adults"));
  kidsShown_->setObjectName(QStringLiteral("kids"));
  layout->addLayout(row, 1);
  save_ = addActions(layout, QString());
  connect(save_, &QPushButton::clicked, this, [this] {
    // Only the sum counts, so 0 adults with 2 kids can be saved while 0 and 0 cannot.
    if (adults_ + kids_ >= 1) finish(_GuestCountResult{adults_, kids_});
  });
  // redraw writes to both value labels and the save button, so all three must exist by now.
  redraw();
}

void _GuestCountDialogContent::_setAdults(int value) {
  // The pad's values arrive clamped already; this keeps the range for direct callers of the setter
  // too.
  adults_ = std::clamp(value, 0, 999);
  redraw();
}
void _GuestCountDialogContent::_setKids(int value) {
  kids_ = std::clamp(value, 0, 999);
  redraw();
}

void _GuestCountDialogContent::redraw() {
  adultsShown_->setText(QString::number(adults_));
  kidsShown_->setText(QString::number(kids_));
  save_->setText(QStringLiteral("Save (Total: %1)").arg(adults_ + kids_));
  save_->setEnabled(adults_ + kids_ >= 1);
}

QCoro::Task<std::optional<_GuestCountResult>> _showGuestCountDialog(QWidget* host, int adults, int kids) {
  if (!host) co_return std::nullopt;
  const std::any answer = co_await OrderDialogFrame::run(new _GuestCountDialogContent(host, adults, kids));
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<_GuestCountResult>(answer);
}

// ---- yes or no ----

ConfirmDialog::ConfirmDialog(QWidget* host, const QString& title, const QString& text, const QString& cancelLabel,
                             const QString& confirmLabel)
    : OrderDialogFrame(host, 420) {
  setObjectName(QStringLiteral("confirmDialog"));
  auto* layout = cardLayout(card());
  layout->addWidget(titleLabel(title, card()));
  auto* body = new QLabel(text, card());
  // Lets a long text break into lines instead of asking for the width of one long line.
  body->setWordWrap(true);
  layout->addWidget(body);
  auto* row = new QHBoxLayout;
  row->addStretch();
  if (!cancelLabel.isEmpty()) {
    auto* cancel = new QPushButton(cancelLabel, card());
    ui::setRole(cancel, "text");
    // Cancelling answers with an explicit false, unlike an empty answer; showConfirmDialog turns
    // both into false.
    connect(cancel, &QPushButton::clicked, this, [this] { finish(false); });
    row->addWidget(cancel);
  }
  auto* confirm = new QPushButton(confirmLabel, card());
  ui::setRole(confirm, "filled");
  connect(confirm, &QPushButton::clicked, this, [this] { finish(true); });
  row->addWidget(confirm);
  layout->addLayout(row);
}

QCoro::Task<bool> showConfirmDialog(QWidget* host, QString title, QString text, QString cancelLabel,
                                    QString confirmLabel) {
  if (!host) co_return false;
  const std::any answer = co_await OrderDialogFrame::run(new ConfirmDialog(host, title, text, cancelLabel, confirmLabel));
  // The check must come first, since any_cast on an empty any throws.
  co_return answer.has_value() && std::any_cast<bool>(answer);
}

// ---- server ----

ServerSelectionDialog::ServerSelectionDialog(QWidget* host, const std::string& currentId, const Json& employees)
    : OrderDialogFrame(host, 560) {
  setObjectName(QStringLiteral("serverSelectionDialog"));
  auto* layout = cardLayout(card());
  layout->addWidget(titleLabel(QStringLiteral("Select Server"), card()));
  auto* grid = new QGridLayout;
  grid->setSpacing(8);
  int i = 0;
  for (const Json& e : employees) {
    // Skipped entries don't advance i, so they leave no gap in the grid.
    if (!e.is_object()) continue;
    const std::string id = e.value("id", std::string());
    // Read as Json and not with a string default, which would throw on a null or numeric name.
    // Such a name, like a missing or empty one, falls back to the id.
    const Json name = e.value("name", Json());
    const QString shown = name.is_string() && !name.get<std::string>().empty()
                              ? QString::fromStdString(name.get<std::string>())
                              : QString::fromStdString(id);
    auto* tile = new QPushButton(shown + QLatin1Char('\n') + QString::fromStdString(id), card());
    tile->setAccessibleName(QString::fromStdString(id));
    tile->setMinimumSize(120, 56);
    ui::setRole(tile, id == currentId ? "filled" : "tonal");
    // The id is captured by value because it lives for one turn of the loop only. It goes out as a
    // std::string, as the wrapper's cast expects.
    connect(tile, &QPushButton::clicked, this, [this, id] { finish(id); });
    // Four tiles to a row: the sixth has i = 5 and lands in row 1, column 1.
    grid->addWidget(tile, i / 4, i % 4);
    ++i;
  }
  layout->addLayout(grid);
  addCancelRow(layout);
}

QCoro::Task<std::optional<std::string>> _showServerSelectionDialog(QWidget* host, std::string currentId,
                                                                   Json employees) {
  if (!host) co_return std::nullopt;
  const std::any answer = co_await OrderDialogFrame::run(new ServerSelectionDialog(host, currentId, employees));
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<std::string>(answer);
}

// ---- merge picker ----

OrderSelectionDialog::OrderSelectionDialog(QWidget* host, const std::vector<RecallTileData>& tiles)
    : OrderDialogFrame(host, 560) {
  setObjectName(QStringLiteral("orderSelectionDialog"));
  auto* layout = cardLayout(card());
  layout->addWidget(titleLabel(QStringLiteral("Select Order to Merge"), card()));
  auto* scroll = new QScrollArea(card());
  scroll->setFixedSize(500, 450);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* inner = new QWidget;
  auto* grid = new QGridLayout(inner);
  grid->setSpacing(8);
  grid->setContentsMargins(0, 0, 0, 0);
  // Three columns with two gaps of 8: (500 - 16 - 12) / 3 is 157, so tiles and gaps take 3 * 157 +
  // 16 = 487 of the 500 pixels.
  const int side = (500 - 2 * 8 - 12) / 3;
  int i = 0;
  for (const RecallTileData& data : tiles) {
    auto* tile = new RecallOrderTile(data, QColor::fromRgba(orderKindColor(data.kind)), std::nullopt, inner);
    tile->setFixedSize(side, side);
    // Copied for the tap handler, which outlives the caller's tile data.
    const std::string id = data.order_id;
    tile->setOnTap([this, id] { finish(id); });
    grid->addWidget(tile, i / 3, i % 3);
    ++i;
  }
  // An empty row below the last tile takes the spare height, so a few tiles stay at the top. With
  // 7 tiles the last row is 2 and the stretch goes to row 3; with 6 it also goes to row 3, past
  // the unused row 2.
  grid->setRowStretch(i / 3 + 1, 1);
  // The scroll area takes ownership of inner, which was created without a parent. The layout has
  // to be on inner before this call.
  scroll->setWidget(inner);
  layout->addWidget(scroll);
  addCancelRow(layout);
}

QCoro::Task<std::optional<std::string>> _showOrderSelectionDialog(QWidget* host, std::vector<RecallTileData> tiles) {
  if (!host) co_return std::nullopt;
  const std::any answer = co_await OrderDialogFrame::run(new OrderSelectionDialog(host, tiles));
  if (!answer.has_value()) co_return std::nullopt;
  co_return std::any_cast<std::string>(answer);
}

}  // namespace kestrio
