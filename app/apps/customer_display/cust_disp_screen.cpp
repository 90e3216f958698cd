/*
 * Follows the display session and draws one of three bodies under the app bar: a spinner while it
 * loads, the welcome when it is idle, or else the order with its totals and, for some statuses, an
 * overlay on top. A change in the session and a change of theme colours both end in rebuild(),
 * which makes a whole new body and swaps out the old one. The cust_disp functions turn the JSON
 * into rows first, so the widgets here just lay out texts, marks and colours. Without a message
 * channel session_ stays null, and the order view is then never reached.
 */
#include "app/apps/customer_display/cust_disp_screen.h"

#include <QEvent>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/customer_display/cust_disp_lines.h"
#include "app/services/customer_display/cust_disp_session.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/store_context.h"
#include "app/utils/json_text.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// title and line are keys, looked up in the screen's texts when an overlay is drawn, so the table
// itself carries no language.
struct CustDispOverlaySpec {
  const char* status;
  QColor colour;  // invalid: the theme's primary
  const char* icon;
  const char* title;  // catalogue entries
  const char* line;   // null: none
};

// A status that is not listed gets no overlay and leaves the order in plain view. customerPay has
// no fixed line because _buildOverlay() puts the amount due there.
const CustDispOverlaySpec kCustDispOverlays[] = {
    {"awaitingCard", QColor(0x21, 0x96, 0xF3), "📲", "cd_overlay_awaiting_card", nullptr},
    {"processing", QColor(0xFF, 0xB3, 0x00), "⏳", "cd_overlay_processing", nullptr},
    {"approved", QColor(0x4C, 0xAF, 0x50), "✅", "cd_overlay_approved", nullptr},
    {"declined", QColor(0xF4, 0x43, 0x36), "❌", "cd_overlay_declined", "cd_overlay_try_again"},
    // The terminal's answer was lost: the guest may be charged, so never "try again".
    {"unknown", QColor(0xFF, 0x98, 0x00), "⚠️", "cd_overlay_unknown", "cd_overlay_ask_staff"},
    {"changeDue", QColor(0xFF, 0x98, 0x00), "💵", "cd_overlay_change_due", nullptr},
    {"customerPay", QColor(), "💳", "cd_overlay_customer_pay", nullptr},
};

// The label comes back without a parent; the layout it is added to gives it one. An invalid colour
// writes no colour rule, so the text keeps the one it inherits.
QLabel* custDispLabel(const QString& text, int px, int weight, const QColor& colour, bool struck = false) {
  auto* label = new QLabel(text);
  // Names come from the order and may hold characters such as < or &; QLabel's automatic format
  // could take them for markup.
  label->setTextFormat(Qt::PlainText);
  QString sheet = QStringLiteral("font-size: %1px; font-weight: %2;").arg(px).arg(weight);
  if (colour.isValid()) sheet += QStringLiteral(" color: %1;").arg(ui::css(colour));
  if (struck) sheet += QStringLiteral(" text-decoration: line-through;");
  label->setStyleSheet(sheet);
  return label;
}

QFrame* custDispBar(const QColor& colour, int width, int height = 0) {
  auto* bar = new QFrame;
  bar->setFixedWidth(width);
  // A height of 0 leaves the bar's height to the layout.
  if (height) bar->setFixedHeight(height);
  bar->setAttribute(Qt::WA_StyledBackground);
  bar->setStyleSheet(QStringLiteral("background: %1; border-radius: 2px;").arg(ui::css(colour)));
  return bar;
}

QColor custDispMarkColour(cust_disp::Mark mark, const ui::Palette& palette) {
  if (mark == cust_disp::Mark::voided) return palette.error;
  if (mark == cust_disp::Mark::placed) return palette.secondary;
  return palette.outlineVariant;
}

// The modifiers under one line.
class _CustDispModsList : public QWidget {
 public:
  _CustDispModsList(const std::vector<cust_disp::ModRow>& mods, const ui::Palette& palette) {
    setObjectName(QStringLiteral("custDispMods"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(36, 0, 0, 0);
    column->setSpacing(2);
    for (const cust_disp::ModRow& mod : mods) {
      // The modifier's own mark decides, so one voided modifier is struck while its neighbours and
      // its line stay as they are.
      const bool struck = mod.mark == cust_disp::Mark::voided;
      auto* row = new QHBoxLayout;
      row->setSpacing(8);
      QLabel* qty = custDispLabel(QString::fromStdString(mod.qty), 18, 500, palette.onSurfaceVariant, struck);
      // Fixed even when the quantity is empty, so the bars and names of all modifiers line up.
      qty->setFixedWidth(44);
      qty->setObjectName(QStringLiteral("custDispModQty"));
      row->addWidget(qty);
      row->addWidget(custDispBar(custDispMarkColour(mod.mark, palette), 3, 18));
      QLabel* name = custDispLabel(QString::fromStdString(mod.name), 18, 400, palette.onSurfaceVariant, struck);
      name->setObjectName(QStringLiteral("custDispModName"));
      name->setWordWrap(true);
      row->addWidget(name, 1);
      if (mod.price) {
        QLabel* price = custDispLabel(QString::fromStdString(*mod.price), 18, 500, palette.onSurfaceVariant, struck);
        price->setObjectName(QStringLiteral("custDispModPrice"));
        row->addWidget(price);
      }
      column->addLayout(row);
    }
  }
};

// One line of the order: status bar, quantity, label and price, the modifiers under it.
class _CustDispTicketLine : public QFrame {
 public:
  _CustDispTicketLine(const cust_disp::LineRow& line, const ui::Palette& palette) {
    setObjectName(QStringLiteral("custDispLine"));
    setProperty("struck", line.mark == cust_disp::Mark::voided);
    setAttribute(Qt::WA_StyledBackground);
    // The selector names this frame, so the background and the rounded corners do not spread to
    // the labels inside it.
    setStyleSheet(QStringLiteral("QFrame#custDispLine { background: %1; border-radius: 10px; }")
                      .arg(ui::css(palette.surfaceContainerHigh)));
    const bool struck = line.mark == cust_disp::Mark::voided;
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 8, 14, 8);
    column->setSpacing(4);
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    row->addWidget(custDispBar(custDispMarkColour(line.mark, palette), 5, 36));
    QLabel* qty = custDispLabel(QString::fromStdString(line.qty), 22, 600, palette.primary, struck);
    qty->setObjectName(QStringLiteral("custDispQty"));
    qty->setMinimumWidth(40);
    row->addWidget(qty);
    QLabel* label = custDispLabel(QString::fromStdString(line.label), 22, 500, palette.onSurface, struck);
    label->setObjectName(QStringLiteral("custDispLabel"));
    label->setWordWrap(true);
    // Limits how far a long wrapped label can stretch its row: two line spacings plus 32 pixels.
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 32);
    row->addWidget(label, 1);
    QLabel* price = custDispLabel(QString::fromStdString(line.price), 22, 700, palette.onSurface, struck);
    price->setObjectName(QStringLiteral("custDispPrice"));
    row->addWidget(price);
    column->addLayout(row);
    if (!line.mods.empty()) column->addWidget(new _CustDispModsList(line.mods, palette));
  }
};

}  // namespace

CustDispScreen::CustDispScreen(QString storeId, std::function<void()> back, CustDispScreenDeps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), back_(std::move(back)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("custDispScreen"));
  ui::setRole(this, "page");
  // A QWidget subclass does not paint a style sheet's background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  root_ = new QVBoxLayout(this);
  root_->setContentsMargins(0, 0, 0, 0);
  root_->setSpacing(0);
  // Reads deps_ and not deps, which was moved from in the initialiser list.
  bar_ = new AppBar(deps_.title, true, this);
  bar_->setObjectName(QStringLiteral("custDispAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (back_) back_();
  });
  root_->addWidget(bar_);
  // Without a message channel there is nothing to follow: the welcome stays.
  if (deps_.messages) {
    session_ = new CustDispSession(*deps_.messages, this);
    connect(session_, &CustDispSession::changed, this, &CustDispScreen::rebuild);
  }
  // Draws the first body without waiting for a change. It comes last because rebuild() needs root_
  // and reads session_ to choose the view.
  rebuild();
}

CustDispScreen::~CustDispScreen() {
  if (session_) {
    // Cut before dispose(), so that a change signalled while the session shuts down cannot start a
    // rebuild on a screen being destroyed.
    disconnect(session_, nullptr, this, nullptr);
    session_->dispose();
  }
}

// Falls back to the translated default step by step: no store or station, no entry for the
// station, an unset or null message, an empty one, or an exception while reading.
QString CustDispScreen::welcomeText() const {
  // Only the default follows the store's language; a message the store typed is its own.
  const QString fallback = deps_.texts.text(QStringLiteral("cd_welcome"));
  if (!deps_.store || !deps_.store->station()) return fallback;
  try {
    const CustDispSettingsSession& settings = deps_.store->documents().custDisp();
    const std::string station = deps_.store->station()->toStdString();
    const Json entry = settings.getStationConfig(station);
    // The raw entry is tested before welcomeMessage() is asked, so an unset message takes the
    // translated default and not whatever that call gives for a missing one.
    if (!entry.is_object() || !entry.contains("welcome_msg") || entry["welcome_msg"].is_null()) return fallback;
    const std::string text = settings.welcomeMessage(station);
    return text.empty() ? fallback : QString::fromStdString(text);
  } catch (const std::exception&) {
    return fallback;
  }
}

void CustDispScreen::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::StyleChange && event->type() != QEvent::PaletteChange) return;
  const ui::Palette& palette = ui::paletteOf(this);
  // One theme switch can send several style and palette events; the flag folds them into one
  // redraw. The colour check drops events that leave primary and surface as the body was built
  // with, such as those a rebuild's own style sheets may raise.
  if (redrawQueued_ || (palette.primary == builtPrimary_ && palette.surface == builtSurface_)) return;
  redrawQueued_ = true;
  QPointer<CustDispScreen> self(this);
  // Put off to the event loop so that the child widgets are not replaced while the change is still
  // being delivered to them.
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before the rebuild, so a change that arrives during it can queue another.
    self->redrawQueued_ = false;
    self->rebuild();
  });
}

void CustDispScreen::rebuild() {
  // Remembered for changeEvent(), which compares later palettes with the colours this body was
  // drawn in.
  builtPrimary_ = ui::paletteOf(this).primary;
  builtSurface_ = ui::paletteOf(this).surface;
  QWidget* body = nullptr;
  // Asked before the status, so the spinner shows while loading whatever the status says.
  if (session_ && session_->loading()) {
    view_ = View::loading;
    body = new QWidget;
    auto* centre = new QVBoxLayout(body);
    auto* spinner = new QProgressBar;
    spinner->setObjectName(QStringLiteral("custDispLoading"));
    // An empty range turns the progress bar into a busy indicator, as there is no known end.
    spinner->setRange(0, 0);
    spinner->setTextVisible(false);
    spinner->setFixedWidth(160);
    centre->addStretch();
    centre->addWidget(spinner, 0, Qt::AlignCenter);
    centre->addStretch();
  } else if (!session_ || session_->status() == QLatin1String("idle")) {
    view_ = View::welcome;
    body = _buildWelcome();
  } else {
    view_ = View::order;
    body = _buildActiveOrder();
  }
  body->setParent(this);
  if (body_) {
    root_->removeWidget(body_);
    body_->hide();
    // Deletion waits for the event loop, in case an event of the old body is still being handled.
    // Out of the layout and hidden, it takes no space until then.
    body_->deleteLater();
  }
  body_ = body;
  root_->addWidget(body_, 1);
  // A child added to a parent that is already visible is not shown at once by itself.
  body_->show();
}

QWidget* CustDispScreen::_buildWelcome() {
  const ui::Palette& palette = ui::paletteOf(this);
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("custDispWelcome"));
  auto* column = new QVBoxLayout(view);
  column->addStretch();
  QLabel* icon = custDispLabel(QStringLiteral("🏬"), 120, 400, palette.primary);
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  // Read again each time the welcome is built, so a message changed since the last build appears
  // here.
  QLabel* text = custDispLabel(welcomeText(), 48, 300, palette.onSurface);
  text->setObjectName(QStringLiteral("custDispWelcomeText"));
  text->setAlignment(Qt::AlignCenter);
  text->setWordWrap(true);
  column->addWidget(text);
  column->addStretch();
  return view;
}

// Needs session_: rebuild() sends a null session to the welcome and comes here just for a status
// other than "idle".
QWidget* CustDispScreen::_buildActiveOrder() {
  const ui::Palette& palette = ui::paletteOf(this);
  // A reference into the session, used during the build alone; the widgets keep their own texts.
  const Json& copy = session_->payload();
  auto* view = new QWidget;
  view->setObjectName(QStringLiteral("custDispOrder"));
  auto* grid = new QGridLayout(view);
  grid->setContentsMargins(0, 0, 0, 0);
  auto* order = new QWidget;
  // A status can arrive without an order object. The pane then stays blank, and the overlay can
  // still be shown over it.
  if (copy.is_object()) {
    auto* row = new QHBoxLayout(order);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(_buildItemsList(copy), 3);
    auto* divider = new QFrame;
    divider->setFixedWidth(1);
    divider->setAttribute(Qt::WA_StyledBackground);
    divider->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(palette.outlineVariant)));
    row->addWidget(divider);
    row->addWidget(_buildSummary(copy), 2);
  }
  grid->addWidget(order, 0, 0);
  // Shares the order's grid cell and is added after it, so it covers the order instead of sitting
  // beside it.
  if (QWidget* overlay = _buildOverlay(session_->status())) grid->addWidget(overlay, 0, 0);
  return view;
}

QWidget* CustDispScreen::_buildItemsList(const Json& copy) {
  const ui::Palette& palette = ui::paletteOf(this);
  // Stays empty without a store, and the lines then show their first names and not lan2.
  std::optional<std::string> locale;
  if (deps_.store) locale = deps_.store->locale().toStdString();
  auto* scroll = new QScrollArea;
  scroll->setObjectName(QStringLiteral("custDispItems"));
  scroll->setFrameShape(QFrame::NoFrame);
  // The holder follows the viewport's width, so long labels wrap instead of running out sideways.
  scroll->setWidgetResizable(true);
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(8);
  for (const cust_disp::LineRow& line : cust_disp::_lineRows(copy, locale)) {
    if (line.separator) {
      auto* bar = new QFrame;
      bar->setObjectName(QStringLiteral("custDispSeparator"));
      bar->setFixedHeight(3);
      bar->setAttribute(Qt::WA_StyledBackground);
      bar->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(palette.outlineVariant)));
      column->addWidget(bar);
      continue;
    }
    column->addWidget(new _CustDispTicketLine(line, palette));
  }
  // Takes the spare height, so a short order keeps its lines at the top.
  column->addStretch();
  scroll->setWidget(holder);
  return scroll;
}

QWidget* CustDispScreen::_buildSummary(const Json& copy) {
  const ui::Palette& palette = ui::paletteOf(this);
  // The namespace is needed: the bare name would find this member function instead of the one that
  // builds the rows.
  const cust_disp::Summary summary = cust_disp::_buildSummary(copy, deps_.texts);
  auto* pane = new QWidget;
  pane->setObjectName(QStringLiteral("custDispSummary"));
  auto* column = new QVBoxLayout(pane);
  column->setContentsMargins(24, 16, 24, 24);
  column->setSpacing(10);
  // The space goes above the rows, which keeps the totals at the bottom of the pane however many
  // there are.
  column->addStretch();
  auto addRow = [&](const cust_disp::TotalRow& r) {
    // Left invalid for a normal row, where label and value take two different palette colours; a
    // discount row has one colour for both.
    QColor colour;
    if (r.tone == cust_disp::TotalRow::Tone::discount) colour = palette.error;
    if (r.tone == cust_disp::TotalRow::Tone::cashDiscount) colour = QColor(0x2E, 0x7D, 0x32);
    const int px = r.large ? 34 : 24;
    const int weight = r.large ? 700 : 400;
    auto* row = new QHBoxLayout;
    QLabel* label = custDispLabel(QString::fromStdString(r.label), px, weight,
                                  colour.isValid() ? colour : palette.onSurfaceVariant);
    label->setObjectName(QStringLiteral("custDispTotalLabel"));
    QLabel* value =
        custDispLabel(QString::fromStdString(r.value), px, weight, colour.isValid() ? colour : palette.onSurface);
    value->setObjectName(QStringLiteral("custDispTotalValue"));
    value->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    row->addWidget(label, 1);
    row->addWidget(value);
    column->addLayout(row);
  };
  for (const auto& r : summary.rows) addRow(r);
  auto* divider = new QFrame;
  divider->setFixedHeight(1);
  divider->setAttribute(Qt::WA_StyledBackground);
  divider->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(palette.outlineVariant)));
  column->addWidget(divider);
  for (const auto& r : summary.totals) addRow(r);
  return pane;
}

// Gives null for a status without an overlay, and the caller then adds nothing over the order.
QWidget* CustDispScreen::_buildOverlay(const QString& status) {
  const CustDispOverlaySpec* spec = nullptr;
  for (const auto& s : kCustDispOverlays)
    if (status == QLatin1String(s.status)) spec = &s;
  if (!spec) return nullptr;
  const ui::Palette& palette = ui::paletteOf(this);
  const QColor colour = spec->colour.isValid() ? spec->colour : palette.primary;
  auto* overlay = new QFrame;
  overlay->setObjectName(QStringLiteral("custDispOverlay"));
  overlay->setAttribute(Qt::WA_StyledBackground);
  // Nearly opaque, so the order behind is just a trace. The selector keeps this background off the
  // labels inside.
  overlay->setStyleSheet(
      QStringLiteral("QFrame#custDispOverlay { background: %1; }").arg(ui::css(ui::withAlpha(palette.surface, 0.97))));
  auto* column = new QVBoxLayout(overlay);
  column->addStretch();
  QLabel* icon = custDispLabel(QString::fromUtf8(spec->icon), 120, 400, colour);
  icon->setAlignment(Qt::AlignCenter);
  column->addWidget(icon);
  QLabel* title = custDispLabel(deps_.texts.text(QString::fromLatin1(spec->title)), 44, 700, colour);
  title->setObjectName(QStringLiteral("custDispOverlayTitle"));
  title->setAlignment(Qt::AlignCenter);
  title->setWordWrap(true);
  column->addWidget(title);
  QString line = spec->line ? deps_.texts.text(QString::fromLatin1(spec->line)) : QString();
  if (status == QLatin1String("customerPay")) {
    const double total =
        safeFloat(jsonField(jsonField(jsonField(session_->payload(), "data"), "order"), "grand_total"), 0);
    // A grand total that is missing, unreadable or 0 leaves the line empty, so the guest is not
    // shown a zero amount to pay; 28.10 would be shown through money().
    if (total > 0) line = QString::fromStdString(money(total));
  }
  if (!line.isEmpty()) {
    QLabel* second = custDispLabel(line, 52, 300, colour);
    second->setObjectName(QStringLiteral("custDispOverlayLine"));
    second->setAlignment(Qt::AlignCenter);
    column->addWidget(second);
  }
  column->addStretch();
  return overlay;
}

}  // namespace kestrio
