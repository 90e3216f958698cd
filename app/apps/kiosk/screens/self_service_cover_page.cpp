/*
 * Shows a centred welcome card and sends the guest to the order screen on a tap. The constructor
 * makes the bar and the body, which stay; rebuild() fills the body and replaces its content when
 * the store changes, the theme's colours change or a resize calls for other metrics. The built*
 * fields remember what the present content was made for, so needless rebuilds are skipped. Taps on
 * the card or around it come through eventFilter(), the button's through its own signal, and both
 * end in start().
 */
#include "app/apps/kiosk/screens/self_service_cover_page.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/haptic_feedback.h"
#include "app/shell/app_bar.h"
#include "app/shell/window_drag_area.h"
#include "app/state/store/store_context.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/lan_toggle_button.h"

namespace kestrio {

namespace ss = self_service;

SelfServiceCoverPage::SelfServiceCoverPage(ss::SelfServiceApp app, QString storeId, SelfServiceCoverDeps deps,
                                           std::function<QString()> chipText, QWidget* parent)
    : QWidget(parent), app_(app), storeId_(std::move(storeId)), deps_(std::move(deps)), chipText_(std::move(chipText)) {
  setObjectName(app_ == ss::SelfServiceApp::kiosk ? QStringLiteral("kioskCoverPage")
                                                  : QStringLiteral("tableSideCoverPage"));
  auto* root = new QVBoxLayout(this);
  root->setContentsMargins(0, 0, 0, 0);
  root->setSpacing(0);
  bar_ = new AppBar(QString(), true, this);
  makeWindowDragArea(bar_);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.exit) deps_.exit();
  });
  bar_->addAction(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bar_, deps_.actions));
  root->addWidget(bar_);
  body_ = new QWidget(this);
  body_->setObjectName(QStringLiteral("selfServiceCoverBody"));
  body_->setCursor(Qt::PointingHandCursor);
  bodyLayout_ = new QVBoxLayout(body_);
  bodyLayout_->setContentsMargins(0, 0, 0, 0);
  root->addWidget(body_, 1);
  if (deps_.store) connect(deps_.store, &StoreContext::changed, this, [this] { rebuild(); });
  rebuild();
}

ss::CoverMetrics SelfServiceCoverPage::metrics() const {
  return ss::coverMetrics(app_, body_->width(), body_->height());
}

QString SelfServiceCoverPage::chipShown() const { return chip_ ? chip_->text() : QString(); }

// The pulse precedes the route change, and a supplied pulse replaces the device's. For a kiosk
// with store id 12 the route is /s/12/app/kiosk. Without a go callback only the pulse happens.
void SelfServiceCoverPage::start() {
  if (deps_.pulse) deps_.pulse();
  else haptic_feedback::mediumImpact();
  const QString section = app_ == ss::SelfServiceApp::kiosk ? QStringLiteral("kiosk") : QStringLiteral("tableside");
  if (deps_.go) deps_.go(QStringLiteral("/s/%1/app/%2").arg(storeId_, section));
}

void SelfServiceCoverPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const ss::CoverMetrics m = metrics();
  // Each resize is measured, but only another size class or side padding than the built one leads
  // to a rebuild; other resizes keep the present widgets.
  if (m.size != builtSize_ || m.padSides != builtPadSides_) rebuild();
}

void SelfServiceCoverPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // A new theme draws the card again in its colours, once the style has settled.
  if ((event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) && !redrawQueued_) {
    // Style events can also arrive with unchanged colours; comparing the two built ones drops
    // those. The queued flag folds a burst of events into a single rebuild.
    const ui::Palette& pal = ui::paletteOf(this);
    if (pal.primary == builtPrimary_ && pal.surface == builtSurface_) return;
    redrawQueued_ = true;
    QTimer::singleShot(0, this, [this] {
      // Cleared before rebuild() so that a change arriving during it can queue another.
      redrawQueued_ = false;
      rebuild();
    });
  }
}

// Counts a left-button release as a tap. The position is local to the watched widget, hence the
// check against its own rect(); a release outside the body starts nothing.
bool SelfServiceCoverPage::eventFilter(QObject* watched, QEvent* event) {
  // Every part of the area is the one tap target, the card and its texts included.
  if (event->type() == QEvent::MouseButtonRelease && static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    auto* w = qobject_cast<QWidget*>(watched);
    if (w && w->rect().contains(static_cast<QMouseEvent*>(event)->position().toPoint())) {
      start();
      // Consuming the release stops it from rising to the parent widgets, which carry the same
      // filter and would call start() again.
      return true;
    }
  }
  return QWidget::eventFilter(watched, event);
}

void SelfServiceCoverPage::rebuild() {
  const bool kiosk = app_ == ss::SelfServiceApp::kiosk;
  const l10n::AppLocalizations texts =
      l10n::localizationsForCode(deps_.store ? deps_.store->locale() : QStringLiteral("en"));
  bar_->setTitle(texts.text(kiosk ? QStringLiteral("self_order_kiosk") : QStringLiteral("self_order")));
  const ss::CoverMetrics m = metrics();
  builtSize_ = m.size;
  builtPadSides_ = m.padSides;
  if (content_) {
    // Gone from the screen now, even where deferred deletes wait for an outer loop.
    content_->hide();
    bodyLayout_->removeWidget(content_);
    // Deferred, so a rebuild reached from a handler of one of these widgets does not destroy its
    // caller.
    content_->deleteLater();
  }
  // Both pointed into the content just discarded; cleared, they cannot lead chipShown() to a dying
  // label.
  chip_ = nullptr;
  startButton_ = nullptr;
  const ui::Palette& pal = ui::paletteOf(this);
  builtPrimary_ = pal.primary;
  builtSurface_ = pal.surface;

  auto* scroll = new QScrollArea(body_);
  content_ = scroll;
  scroll->setObjectName(QStringLiteral("selfServiceCoverScroll"));
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  scroll->viewport()->setAutoFillBackground(false);
  auto* holder = new QWidget;
  holder->setAutoFillBackground(false);
  // The scroll area takes ownership of the holder here. As the area is resizable, the holder fills
  // it and the stretches above and below centre the card; on a low screen it scrolls vertically
  // instead.
  scroll->setWidget(holder);
  auto* outer = new QVBoxLayout(holder);
  outer->setContentsMargins(24, 16, 24, 16);
  outer->addStretch(1);
  auto* card = new QFrame(holder);
  card->setObjectName(QStringLiteral("selfServiceCoverCard"));
  card->setMaximumWidth(m.cardMaxWidth);
  card->setStyleSheet(QStringLiteral("#selfServiceCoverCard { background: %1; border: %2px solid %3; border-radius: %4px; }")
                          .arg(ui::css(pal.surfaceContainerLow))
                          .arg(m.cardBorder)
                          .arg(ui::css(ui::withAlpha(pal.primary, 0.35)))
                          .arg(m.cardRadius));
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(m.padSides, m.padTopBottom, m.padSides, m.padTopBottom);
  column->setSpacing(0);
  auto centred = [&](QWidget* w) { column->addWidget(w, 0, Qt::AlignHCenter); };

  auto* symbol = new GlyphIcon(QStringLiteral("🍴"), m.symbol, [](const ui::Palette& p) { return p.primary; }, card);
  centred(symbol);
  column->addSpacing(m.gap);
  auto* welcome = new QLabel(texts.text(QStringLiteral("welcome")), card);
  welcome->setObjectName(QStringLiteral("selfServiceCoverWelcome"));
  welcome->setAlignment(Qt::AlignCenter);
  selfServiceTextStyle(welcome, m.welcomePx, 700, pal.primary);
  centred(welcome);
  column->addSpacing(m.gap / 2);
  auto* name = new QLabel(deps_.store ? deps_.store->storeName() : QStringLiteral("Unnamed Store"), card);
  name->setObjectName(QStringLiteral("selfServiceCoverStore"));
  name->setAlignment(Qt::AlignCenter);
  name->setWordWrap(true);
  selfServiceTextStyle(name, m.namePx, 400, pal.onSurface);
  // Added without an alignment, unlike the others, so the label gets the card's full inner width
  // and a long name wraps there.
  column->addWidget(name);
  // Asked anew at each rebuild and not watched in between, so a changed text appears with the next
  // rebuild.
  const QString chip = chipText_ ? chipText_() : QString();
  if (!chip.isEmpty()) {
    column->addSpacing(m.gap);
    chip_ = new QLabel(chip, card);
    chip_->setObjectName(QStringLiteral("selfServiceCoverChip"));
    selfServiceTextStyle(chip_, 16, 700, pal.onSecondaryContainer,
                         QStringLiteral(" background: %1; border-radius: 16px; padding: 6px 16px;")
                             .arg(ui::css(pal.secondaryContainer)));
    centred(chip_);
    column->addSpacing(m.gap * 3 / 2);
  } else {
    // With a gap of 16 the chip has 16 above and 24 below. Without it the kiosk leaves 32 and the
    // tableside 40, the same 16 + 24 less the chip.
    column->addSpacing(kiosk ? 2 * m.gap : m.gap * 5 / 2);
  }
  startButton_ = new QPushButton(texts.text(QStringLiteral("tap_to_start")), card);
  startButton_->setObjectName(QStringLiteral("selfServiceCoverStart"));
  // The glyph is tinted when the button is made, at the screen's pixel ratio, so a theme change
  // needs the rebuild to recolour it.
  startButton_->setIcon(QIcon(tintedGlyph(QStringLiteral("👆"), m.buttonSymbol, pal.onPrimary, devicePixelRatioF())));
  startButton_->setIconSize(QSize(m.buttonSymbol, m.buttonSymbol));
  startButton_->setCursor(Qt::PointingHandCursor);
  selfServiceTextStyle(startButton_, m.buttonPx, 700, pal.onPrimary,
                       QStringLiteral(" background: %1; border: none; border-radius: 28px; padding: %2px %3px;")
                           .arg(ui::css(pal.primary))
                           .arg(m.buttonPadTopBottom)
                           .arg(m.buttonPadSides));
  connect(startButton_, &QPushButton::clicked, this, [this] { start(); });
  centred(startButton_);
  outer->addWidget(card, 0, Qt::AlignHCenter);
  outer->addStretch(1);
  bodyLayout_->addWidget(scroll);
  // The whole area takes the tap, whichever part of it is under the finger.
  for (QWidget* w : {static_cast<QWidget*>(body_), scroll->viewport(), holder, static_cast<QWidget*>(card),
                     static_cast<QWidget*>(symbol), static_cast<QWidget*>(welcome), static_cast<QWidget*>(name)})
    w->installEventFilter(this);
  // The button gets no filter: a consumed release would never reach it and clicked would not fire.
  // Installing the same filter on the lasting body again does not stack it.
  if (chip_) chip_->installEventFilter(this);
  // The card fills its width up to the limit.
  card->setMinimumWidth(std::min(m.cardMaxWidth, std::max(0, body_->width() - 48)));
}

}  // namespace kestrio
