/*
 * Draws a full-page invitation that shrinks to the room it has and opens a guest page on a tap.
 * rebuild() is the centre: it records the page's shape and theme colours, has block() make the
 * widgets through one of two layout methods, and swaps the result in under body_. The constructor,
 * resizes and queued theme changes all lead to it. Taps reach enter() through an event filter on
 * body_, which works because the drawn widgets let mouse events through.
 */
#include "app/apps/waiting/guest_cover_page.h"

#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QVBoxLayout>

#include "app/platform/haptic_feedback.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_style.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Compared with the height of the whole page, bar included, and strictly: 599 is short, 600 is
// not.
constexpr int kGuestCoverShort = 600;
// Room kept free around the block.
constexpr int kGuestCoverMargin = 24;

// Returns a label without a parent; the layout it is added to takes it over. The type never goes
// below 6 px, so a 14 px note at scale 0.3, which truncates to 4, is still drawn at 6.
QLabel* guestCoverLabel(const QString& text, int px, bool bold, const char* name, const QColor& colour) {
  auto* label = new QLabel(text);
  label->setObjectName(QString::fromLatin1(name));
  // Texts come from the config and the store, so anything that looks like markup is shown
  // literally.
  label->setTextFormat(Qt::PlainText);
  label->setAlignment(Qt::AlignCenter);
  // In the label's own sheet: the page's sheet would override a font set on the label.
  label->setStyleSheet(QStringLiteral("color: %1; background: transparent; font-size: %2px; font-weight: %3;")
                           .arg(ui::css(colour))
                           .arg(std::max(6, px))
                           .arg(bold ? QStringLiteral("bold") : QStringLiteral("normal")));
  // Taps go to the body underneath.
  label->setAttribute(Qt::WA_TransparentForMouseEvents);
  return label;
}

}  // namespace

// The order matters: the bar and body_ with its layout must exist before rebuild(), which measures
// the one and fills the other. The arguments are moved into the members first, so the body reads
// config_ and deps_ only.
GuestCoverPage::GuestCoverPage(GuestCoverConfig config, GuestCoverDeps deps, QWidget* parent)
    : QWidget(parent), config_(std::move(config)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("guestCoverPage"));
  ui::setRole(this, "page");
  // A QWidget subclass does not paint its style sheet background without this attribute.
  setAttribute(Qt::WA_StyledBackground);
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new AppBar(config_.title, true, this);
  bar_->setObjectName(QStringLiteral("guestCoverAppBar"));
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.exit) deps_.exit();
  });
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root->addWidget(bar_);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("guestCoverBody"));
  body_->installEventFilter(this);
  auto* centre = new QVBoxLayout(body_);
  // No margins here: rebuild() already takes the free border off the room it fits the block into.
  centre->setContentsMargins(0, 0, 0, 0);
  root->addWidget(body_, 1);
  rebuild();
}

void GuestCoverPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The body's own resize rebuilds once it has its new size; a page whose body keeps its
  // size (only the bar changed) still turns wide or short here.
  if ((width() > height()) != wide_ || (height() < kGuestCoverShort) != short_) rebuild();
}

// Resizes are only observed and go on to the body; a left release inside it is consumed as the
// tap.
bool GuestCoverPage::eventFilter(QObject* watched, QEvent* event) {
  if (watched == body_ && event->type() == QEvent::Resize) rebuild();
  if (watched == body_ && event->type() == QEvent::MouseButtonRelease) {
    auto* mouse = static_cast<QMouseEvent*>(event);
    // Qt sends the release to the widget that took the press, so a finger dragged off the body
    // before lifting lands outside the rect and opens nothing.
    if (mouse->button() == Qt::LeftButton && body_->rect().contains(mouse->position().toPoint())) {
      enter();
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// The pulse comes before the checks, so a tap is felt even when there is no page to open.
void GuestCoverPage::enter() {
  if (deps_.pulse)
    deps_.pulse();
  else
    haptic_feedback::mediumImpact();
  // Both are checked before the page is made: without pushPage nothing here would take the new
  // widget over.
  if (!config_.guestPage || !deps_.pushPage) return;
  QWidget* page = config_.guestPage();
  if (!page) return;
  // Fixed at the tap: a later switch of the store's theme leaves this guest's page as it is.
  if (deps_.theme) {
    // Style sheet and palette are taken from the same theme, and before the push, so the page is
    // already in its colours when it is handed over.
    const ThemeData& theme = deps_.theme();
    ui::applyStyle(page, ui::paletteFor(theme), themeStyleSheet(theme));
    applyThemePalette(page, theme);
  }
  deps_.pushPage(page);
}

// Style and palette changes often come in pairs, so they are folded into one redraw, and none is
// queued while primary and surface are still the drawn ones. The redraw waits for the event loop
// because it replaces child widgets, which should not happen while the change is being delivered.
// It also keeps an event that arrives during construction from reaching rebuild() before body_
// exists.
void GuestCoverPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::StyleChange && event->type() != QEvent::PaletteChange) return;
  const ui::Palette& palette = ui::paletteOf(this);
  if (redrawQueued_ || (palette.primary == builtPrimary_ && palette.surface == builtSurface_)) return;
  redrawQueued_ = true;
  QPointer<GuestCoverPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (!self) return;
    // Cleared before the rebuild, so a change that arrives while it runs can queue another.
    self->redrawQueued_ = false;
    self->rebuild();
  });
}

// For example, a 400 x 640 body leaves 352 x 592 of room. A full-size block that needs 440 x 500
// gives min(1, 0.8, 1.184), so it is built again at 0.8; one that needs 300 x 500 stays at 1.
void GuestCoverPage::rebuild() {
  builtPrimary_ = ui::paletteOf(this).primary;
  builtSurface_ = ui::paletteOf(this).surface;
  // Both flags must be set before block() is called: it picks the layout by wide_, and the layouts
  // pick their sizes by short_.
  wide_ = width() > height();
  short_ = height() < kGuestCoverShort;
  // Negative in a direction where the body is under 48 px, as it can be before it is laid out; the
  // scale then stays 1.
  const QSize room = body_->size() - QSize(2 * kGuestCoverMargin, 2 * kGuestCoverMargin);
  // Built at full size first; a block that does not fit is built again smaller.
  QWidget* full = block(1.0);
  const QSize need = full->sizeHint();
  double scale = 1.0;
  if (room.width() > 0 && room.height() > 0 && need.width() > 0 && need.height() > 0)
    scale = std::min({1.0, double(room.width()) / need.width(), double(room.height()) / need.height()});
  QWidget* next = full;
  if (scale < 1.0) {
    // Deleted at once rather than later: it was never shown and has no parent or layout that
    // refers to it.
    delete full;
    next = block(scale);
  }
  scale_ = scale;
  // Null on the first build. The old block leaves the layout and is hidden right away, since
  // deleteLater() keeps it alive until the event loop runs and it would otherwise show together
  // with the new one.
  if (block_) {
    body_->layout()->removeWidget(block_);
    block_->hide();
    block_->deleteLater();
  }
  block_ = next;
  block_->setParent(body_);
  // The cast holds because the constructor gives body_ a QVBoxLayout; stretch and alignment are
  // not part of QLayout's own interface.
  static_cast<QVBoxLayout*>(body_->layout())->addWidget(block_, 0, Qt::AlignCenter);
  // A widget added to a parent that is already visible stays hidden until it is shown.
  block_->show();
}

// Returns a widget without a parent: the caller has to give it one or delete it. The mouse
// attribute covers its children too.
QWidget* GuestCoverPage::block(double scale) {
  auto* block = new QWidget;
  block->setObjectName(QStringLiteral("guestCoverBlock"));
  block->setAttribute(Qt::WA_TransparentForMouseEvents);
  auto* column = new QVBoxLayout(block);
  column->setContentsMargins(0, 0, 0, 0);
  if (wide_)
    _buildLandscapeLayout(column, scale);
  else
    _buildPortraitLayout(column, scale);
  return block;
}

namespace {

// Plain pointers that own nothing: a layout method must add each of the five to a layout, which
// then gives them their parent.
struct GuestCoverItems {
  QWidget* emblem;
  QLabel* welcome;
  QLabel* store;
  QWidget* prompt;
  QLabel* note;
};

GuestCoverItems guestCoverItems(const GuestCoverConfig& config, const QString& storeName, bool small, double scale,
                                const ui::Palette& palette) {
  // Picks the size by page height, then scales and truncates: px(160, 110) on a short page at 0.8
  // is 88.
  auto px = [small, scale](int regular, int compact) { return static_cast<int>((small ? compact : regular) * scale); };
  GuestCoverItems items;
  const int circle = px(160, 110);
  auto* emblem = guestCoverLabel(config.emblem, px(80, 56), false, "guestCoverEmblem", palette.primary);
  emblem->setFixedSize(circle, circle);
  // Replaces the sheet guestCoverLabel() set, so colour and size are repeated. The radius is half
  // the fixed side, which makes the square a circle: 160 gives 80.
  emblem->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: %3px; font-size: %4px;")
                            .arg(ui::css(palette.primary), ui::css(ui::withAlpha(palette.primary, 0.12)))
                            .arg(circle / 2)
                            .arg(px(80, 56)));
  items.emblem = emblem;
  items.welcome = guestCoverLabel(QStringLiteral("Welcome to"), px(24, 18), false, "guestCoverWelcome",
                                  palette.onSurfaceVariant);
  items.store = guestCoverLabel(storeName, px(44, 30), true, "guestCoverStore", palette.onSurface);
  // A long name breaks into lines instead of widening the block and shrinking everything with it.
  items.store->setWordWrap(true);
  auto* box = new QFrame;
  box->setObjectName(QStringLiteral("guestCoverPromptBox"));
  box->setAttribute(Qt::WA_TransparentForMouseEvents);
  // The selector keeps the border on the box alone: QLabel is a QFrame too, so a bare rule would
  // frame both labels inside.
  box->setStyleSheet(QStringLiteral("QFrame#guestCoverPromptBox { background: %1; border: 2px solid %2; "
                                    "border-radius: %3px; }")
                         .arg(ui::css(ui::withAlpha(palette.primary, 0.08)), ui::css(ui::withAlpha(palette.primary, 0.4)))
                         .arg(px(20, 14)));
  auto* inside = new QVBoxLayout(box);
  inside->setContentsMargins(px(32, 20), px(24, 14), px(32, 20), px(24, 14));
  inside->setSpacing(px(12, 8));
  inside->addWidget(guestCoverLabel(QStringLiteral("👆"), px(40, 28), false, "guestCoverTouch", palette.primary));
  inside->addWidget(guestCoverLabel(config.prompt, px(26, 19), true, "guestCoverPrompt", palette.primary));
  items.prompt = box;
  items.note = guestCoverLabel(config.note, px(18, 14), false, "guestCoverNote", palette.onSurfaceVariant);
  return items;
}

}  // namespace

void GuestCoverPage::_buildPortraitLayout(QVBoxLayout* column, double scale) {
  const GuestCoverItems items = guestCoverItems(config_, deps_.storeName, short_, scale, ui::paletteOf(this));
  // Scaled like the type, so the proportions hold: 12 on a short page at 0.5 is 6.
  const int gap = static_cast<int>((short_ ? 12 : 24) * scale);
  column->setSpacing(gap);
  column->addWidget(items.emblem, 0, Qt::AlignHCenter);
  column->addWidget(items.welcome);
  column->addWidget(items.store);
  // Doubles the distance here, which sets the invitation apart from the greeting.
  column->addSpacing(gap);
  column->addWidget(items.prompt, 0, Qt::AlignHCenter);
  column->addWidget(items.note);
}

// Greeting on the left, invitation on the right, at three times the normal gap: 72 px at full
// size.
void GuestCoverPage::_buildLandscapeLayout(QVBoxLayout* column, double scale) {
  const GuestCoverItems items = guestCoverItems(config_, deps_.storeName, short_, scale, ui::paletteOf(this));
  const int gap = static_cast<int>((short_ ? 12 : 24) * scale);
  auto* row = new QHBoxLayout;
  row->setSpacing(gap * 3);
  auto* left = new QVBoxLayout;
  left->setSpacing(gap);
  left->addWidget(items.emblem, 0, Qt::AlignHCenter);
  left->addWidget(items.welcome);
  left->addWidget(items.store);
  auto* right = new QVBoxLayout;
  right->setSpacing(gap);
  right->addWidget(items.prompt, 0, Qt::AlignHCenter);
  right->addWidget(items.note);
  auto* rightColumn = new QVBoxLayout;
  // Equal stretches above and below centre the shorter right column against the left one.
  rightColumn->addStretch();
  rightColumn->addLayout(right);
  rightColumn->addStretch();
  row->addLayout(left);
  row->addLayout(rightColumn);
  // Until this call the nested layouts have no parent widget. The column already belongs to the
  // block, so adding the row makes all the items its children.
  column->addLayout(row);
}

}  // namespace kestrio
