/*
 * Builds a store's public landing page: a header bar, a picture hero with call and order buttons,
 * and blocks for contact, address, payment and hours. The store's changed signal leads to
 * redraw(), which queues redrawNow(); that runs build(), which reads the store into shown_,
 * discards the old widget tree and makes a new one. Buttons act on shown_ through the callbacks in
 * deps_. State that must outlive a rebuild, such as galleryIndex_, therefore lives on the page and
 * not in a widget. Login and logout are coroutines that check a QPointer after waiting, because
 * the page can be destroyed meanwhile.
 */
#include "app/apps/online_order/widgets/landing_page.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <any>
#include <cmath>

#include "app/apps/online_order/widgets/otp_gate.h"
#include "app/platform/supabase/supabase_auth.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/url_launcher.h"
#include "app/router/detached_task.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/state/store/public_store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/utils/log.h"
#include "app/widgets/bottom_sheet.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

using online_landing::LandingWidth;

const QString kOnlineLandingTag = QStringLiteral("OnlineOrderLandingPage");
constexpr int kOnlineLandingHeaderMax = 1200;
constexpr int kOnlineLandingHeroTextMax = 800;
constexpr int kOnlineLandingInfoMax = 1100;
// The hero's strip and its dots both use this duration with the same easing curve, so the wide dot
// arrives together with the picture.
constexpr int kOnlineLandingTurnMs = 250;

// A null role sets none, for text that stays plain or carries its own style sheet.
QLabel* onlineLandingLabel(const QString& text, const char* role, QWidget* parent) {
  auto* l = new QLabel(text, parent);
  l->setWordWrap(true);
  if (role) ui::setRole(l, role);
  return l;
}

// A single line cut with an ellipsis at whatever width it is given.
class OnlineLandingElidedLabel final : public QLabel {
 public:
  using QLabel::QLabel;
  // A QLabel without word wrap asks for the full width of its text as a minimum. Lowering that to
  // 24 lets a long name shrink instead of pushing its neighbours out of the row.
  QSize minimumSizeHint() const override { return {24, QLabel::minimumSizeHint().height()}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setPen(palette().color(QPalette::WindowText));
    p.setFont(font());
    // Only the drawn string is cut, afresh at each paint; text() keeps the whole name.
    const QString shown = fontMetrics().elidedText(text(), Qt::ElideRight, contentsRect().width());
    p.drawText(contentsRect(), Qt::AlignVCenter | Qt::AlignLeft, shown);
  }
};

// The darkening over the pictures, stronger at the bottom so the welcome stays readable.
class OnlineLandingShade final : public QWidget {
 public:
  explicit OnlineLandingShade(QWidget* parent) : QWidget(parent) {
    // The shade covers the whole hero, so without this it would be the target of the mouse presses
    // that start a drag.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(0, 0, 0, 64));
    g.setColorAt(0.55, QColor(0, 0, 0, 110));
    g.setColorAt(1, QColor(0, 0, 0, 190));
    p.fillRect(rect(), g);
  }
};

// One dot per picture; the one on screen wider and brighter, sliding as the page turns.
class OnlineLandingDots final : public QWidget {
 public:
  // position_ is a page number with a fraction: 0.5 means halfway between the first and the second
  // picture, and both dots are then drawn equally wide.
  OnlineLandingDots(int count, int current, QWidget* parent)
      : QWidget(parent), count_(count), position_(current), slide_(new QVariantAnimation(this)) {
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setObjectName(QStringLiteral("landingGalleryDots"));
    slide_->setDuration(kOnlineLandingTurnMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      position_ = v.toDouble();
      update();
    });
  }
  void setCurrent(int index) {
    // Starting from position_ and not from the previous page keeps the dots from jumping when a
    // new turn interrupts a running slide.
    slide_->stop();
    slide_->setStartValue(position_);
    slide_->setEndValue(static_cast<double>(index));
    slide_->start();
  }
  QSize sizeHint() const override { return {count_ * 16 + 24, 12}; }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    std::vector<double> widths;
    double total = 0;
    for (int i = 0; i < count_; ++i) {
      // Nearness falls from 1 on the current page to 0 one page away. With three dots at position
      // 0 the widths are 24, 8 and 8; at 0.5 they are 16, 16 and 8. The sum stays 40, so the row
      // does not shift sideways while it slides.
      const double near = std::max(0.0, 1.0 - std::abs(position_ - i));
      widths.push_back(8 + 16 * near);
      total += widths.back();
    }
    // Gaps of 6 lie between dots only: three dots take 40 + 12 = 52 pixels, centred in the widget.
    total += 6.0 * (count_ - 1);
    double x = (width() - total) / 2;
    for (int i = 0; i < count_; ++i) {
      const double near = std::max(0.0, 1.0 - std::abs(position_ - i));
      p.setBrush(QColor(255, 255, 255, static_cast<int>(110 + 145 * near)));
      p.drawRoundedRect(QRectF(x, (height() - 8) / 2.0, widths[i], 8), 4, 4);
      x += widths[i] + 6;
    }
  }

 private:
  int count_;
  double position_;
  QVariantAnimation* slide_;
};

// The hero: the pictures side by side, one page on screen, turned by dragging; the shade,
// the welcome and the dots above them. Without pictures, a plain coloured block.
class OnlineLandingHero final : public QWidget {
 public:
  // The hero starts on the given page without calling onTurn, so a rebuilt page can reopen at the
  // picture that was showing.
  OnlineLandingHero(const QStringList& gallery, int index, NetworkImageLoader* images,
                    std::function<void(int)> onTurn, QWidget* parent)
      : QWidget(parent),
        count_(static_cast<int>(gallery.size())),
        index_(index),
        onTurn_(std::move(onTurn)),
        strip_(new QWidget(this)),
        slide_(new QVariantAnimation(this)) {
    setObjectName(QStringLiteral("landingHero"));
    for (const QString& url : gallery) {
      auto* picture = new NetworkImage(url, NetworkImage::Fallback{QStringLiteral("🖼"), 56, true}, strip_, images);
      picture->setObjectName(QStringLiteral("landingGalleryPicture"));
      pages_.push_back(picture);
    }
    // With no pictures the strip is hidden and paintEvent fills the block with a gradient instead.
    strip_->setVisible(count_ > 0);
    shade_ = new OnlineLandingShade(this);
    slide_->setDuration(kOnlineLandingTurnMs);
    slide_->setEasingCurve(QEasingCurve::OutCubic);
    QObject::connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
      offset_ = v.toDouble();
      placeStrip();
    });
  }
  // The welcome and the buttons, centred at most 800 wide; the dots near the bottom.
  void setOverlay(QWidget* overlay, QWidget* dots) {
    overlay_ = overlay;
    dots_ = dots;
    // Later raises end up on top, giving the order pictures, shade, overlay, dots. The dots
    // pointer is null when there is nothing to page through.
    shade_->raise();
    overlay_->raise();
    if (dots_) dots_->raise();
    place();
  }
  // The strip slides from where it is (mid-drag, say) to the page asked for.
  void turnTo(int index) {
    if (count_ == 0) return;
    // Out-of-range requests are clamped, so a drag past either end comes back to the same page.
    index = std::clamp(index, 0, count_ - 1);
    const bool changed = index != index_;
    // Changing index_ moves the strip's rest position, so offset_ is corrected by the same
    // distance to keep the picture still. At width 400, a drag to offset -150 on page 0 followed
    // by a turn to page 1 gives offset 250, and -400 + 250 is again -150. The slide then runs from
    // 250 down to 0.
    offset_ += (index - index_) * static_cast<double>(width());
    index_ = index;
    slide_->stop();
    // A hidden or zero-width hero has no movement to show, so it goes straight to its resting
    // place.
    if (isVisible() && width() > 0) {
      slide_->setStartValue(offset_);
      slide_->setEndValue(0.0);
      slide_->start();
    } else {
      offset_ = 0;
      placeStrip();
    }
    // Reported only for a real change of page; a drag that was too short slides back without a
    // call. index_ is already updated here.
    if (changed && onTurn_) onTurn_(index_);
  }

 protected:
  void resizeEvent(QResizeEvent*) override { place(); }
  void paintEvent(QPaintEvent*) override {
    if (count_ > 0) return;
    QPainter p(this);
    const ui::Palette& palette = ui::paletteOf(this);
    QLinearGradient g(0, 0, width(), height());
    g.setColorAt(0, palette.primary);
    g.setColorAt(1, palette.secondary);
    p.fillRect(rect(), g);
  }
  void mousePressEvent(QMouseEvent* event) override {
    // With fewer than two pictures there is nothing to turn, and the base class ignores the event
    // so that the parent can have it. Presses on the plain parts of the overlay arrive here
    // because Qt passes ignored mouse events up to the parent widget.
    if (count_ < 2 || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    slide_->stop();
    // Subtracting the present offset lets a press catch the strip in mid-slide: the next move
    // continues from where the strip stands instead of snapping to the page.
    dragFrom_ = event->position().x() - offset_;
    dragging_ = true;
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!dragging_) return QWidget::mouseMoveEvent(event);
    double dx = event->position().x() - dragFrom_;
    // The first and the last page resist being pulled past.
    if ((index_ == 0 && dx > 0) || (index_ == count_ - 1 && dx < 0)) dx /= 3;
    offset_ = dx;
    placeStrip();
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!dragging_) return QWidget::mouseReleaseEvent(event);
    dragging_ = false;
    // A page turns once it is dragged by more than a fifth of the width: at width 400, offset -81
    // goes to the next page and -80 slides back. A negative offset means the strip was pulled
    // left.
    const double threshold = width() / 5.0;
    int next = index_;
    if (offset_ < -threshold) next = index_ + 1;
    if (offset_ > threshold) next = index_ - 1;
    // Called even when the page stays the same, because turnTo() also brings the strip back to
    // rest.
    turnTo(next);
  }

 private:
  // Lays out all the children by hand, since the hero has no layout. It must run after each resize
  // and once the overlay is set.
  void place() {
    strip_->setGeometry(0, 0, width() * std::max(count_, 1), height());
    for (int i = 0; i < count_; ++i) pages_[i]->setGeometry(i * width(), 0, width(), height());
    placeStrip();
    shade_->setGeometry(rect());
    if (overlay_) {
      // At width 1000 the overlay is 800 wide and starts at x = 100. With dots it ends 36 pixels
      // above the bottom, so its content stays clear of them.
      const int w = std::min(width(), kOnlineLandingHeroTextMax);
      overlay_->setGeometry((width() - w) / 2, 0, w, height() - (dots_ ? 36 : 0));
    }
    if (dots_) dots_->setGeometry(0, height() - 32, width(), 16);
  }
  // The rest position of page index_ is index_ widths to the left; offset_ is the distance from
  // it, 0 when nothing moves.
  void placeStrip() { strip_->move(static_cast<int>(std::lround(-index_ * width() + offset_)), 0); }

  int count_;
  int index_;
  std::function<void(int)> onTurn_;
  QWidget* strip_;
  // Owned by strip_ as its child widgets; the vector holds them in gallery order so that place()
  // can set page i at i widths.
  std::vector<NetworkImage*> pages_;
  OnlineLandingShade* shade_ = nullptr;
  QWidget* overlay_ = nullptr;
  QWidget* dots_ = nullptr;
  QVariantAnimation* slide_;
  double offset_ = 0;
  double dragFrom_ = 0;
  bool dragging_ = false;
};

// Makes a card with its heading already in place and hands back, through body, the layout to fill
// below it. body must not be null.
QFrame* onlineLandingBlock(const QString& heading, QWidget* parent, QVBoxLayout** body) {
  auto* block = new QFrame(parent);
  ui::setRole(block, "card");
  block->setAttribute(Qt::WA_StyledBackground);
  auto* v = new QVBoxLayout(block);
  v->setContentsMargins(20, 16, 20, 18);
  v->setSpacing(8);
  auto* title = onlineLandingLabel(heading, "heading", block);
  title->setObjectName(QStringLiteral("landingBlockHeading"));
  v->addWidget(title);
  *body = v;
  return block;
}

// A coroutine of its own, not a lambda's: the client is kept in its frame, not in a
// closure that may go with the page while the request runs.
QCoro::Task<> onlineLandingSignOut(supabase::SupabaseClient* client) {
  const supabase::ApiResult<supabase::Done> result = co_await client->auth().signOut();
  // A refused sign-out is logged and not thrown, so the caller carries on as after a successful
  // one.
  if (!result.ok()) logw(kOnlineLandingTag, QStringLiteral("Sign-out failed"), result.error().message);
}

}  // namespace

// Owns the code client that deps_.codes points to as a raw pointer, so it must live as long as the
// page and its sign-in sheet.
struct OnlineOrderLandingPage::Guest {
  std::unique_ptr<SupabaseOneTimeCodeClient> codes;
};

OnlineOrderLandingPage::OnlineOrderLandingPage(QString storeId, PublicStoreContext& store, Deps deps, QWidget* parent)
    : QWidget(parent), storeId_(std::move(storeId)), store_(store), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("OnlineOrderLandingPage"));
  setAttribute(Qt::WA_StyledBackground);
  ui::setRole(this, "page");
  // build() adds its content to this layout, so it has to exist before the first redrawNow().
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  snacks_ = new SnackBarHost(this);
  connect(&store_, &PublicStoreContext::changed, this, [this] { redraw(); });
  // The first build uses whatever width the page has before it is laid out; resizeEvent() rebuilds
  // if the real width falls in another class.
  redrawNow();
}

OnlineOrderLandingPage::~OnlineOrderLandingPage() {
  // The sheet sits on the window; its gate uses the codes this page owns.
  delete sheet_.data();
}

OnlineOrderLandingPage* OnlineOrderLandingPage::create(QString storeId, StoreProviders& providers, Env env,
                                                       QWidget* parent) {
  auto* store = providers.read<PublicStoreContext>();
  // No store context means no page; the caller has to handle a null result.
  if (!store) return nullptr;
  auto guest = std::make_unique<Guest>();
  Deps deps;
  // Without a client the sign-in callbacks stay empty, signedIn() answers false and the header
  // offers Login.
  if (auto* client = providers.read<supabase::SupabaseClient>()) {
    guest->codes = std::make_unique<SupabaseOneTimeCodeClient>(*client, SupabaseOneTimeCodeClient::Accounts::newGuests);
    deps.codes = guest->codes.get();
    deps.signedIn = [client] { return client->auth().session().has_value(); };
    deps.signOut = [client] { return onlineLandingSignOut(client); };
  }
  deps.go = std::move(env.go);
  deps.websiteBase = std::move(env.websiteBase);
  auto* page = new OnlineOrderLandingPage(std::move(storeId), *store, std::move(deps), parent);
  // Moving the unique_ptr does not move the client it owns, so the pointer already stored in
  // deps_.codes stays valid.
  page->guest_ = std::move(guest);
  return page;
}

// A missing or throwing session check counts as signed out, so it cannot interrupt the building of
// the header.
bool OnlineOrderLandingPage::signedIn() const {
  try {
    return deps_.signedIn && deps_.signedIn();
  } catch (...) {
    return false;
  }
}

BottomSheet* OnlineOrderLandingPage::openSheet() const { return sheet_.data(); }

int OnlineOrderLandingPage::galleryCount() const { return static_cast<int>(shown_.gallery.size()); }

// Gathers a burst of store changes into one rebuild on the next pass of the event loop. The timer
// is bound to the page and does not fire after its destruction.
void OnlineOrderLandingPage::redraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    // A redrawNow() in the meantime has cleared the flag and done the work, so this timer has
    // nothing left to do.
    if (redrawPending_) redrawNow();
  });
}

void OnlineOrderLandingPage::redrawNow() {
  redrawPending_ = false;
  build();
}

int OnlineOrderLandingPage::screenHeight() const {
  const QWidget* w = window();
  return w ? w->height() : height();
}

void OnlineOrderLandingPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Fonts, margins and columns depend on the width class alone, so a rebuild is needed only when
  // the class changes. Within a class just the hero's height has to follow the window.
  if (online_landing::landingWidthOf(width()) != width_)
    redrawNow();
  else
    placeHero();
}

void OnlineOrderLandingPage::placeHero() {
  if (hero_) hero_->setFixedHeight(online_landing::heroHeight(width_, screenHeight()));
}

void OnlineOrderLandingPage::build() {
  // Everything below reads shown_ and width_, so both are set before any section is built.
  shown_ = online_landing::readLandingStore(store_.store(), store_.getSetting("store_gallery"),
                                            store_.getSetting("store_icon"));
  width_ = online_landing::landingWidthOf(width());
  // The gallery may have shrunk since the last build: index 4 with three pictures becomes 2. The
  // inner max keeps the upper bound at 0 for an empty gallery, as std::clamp needs a bound no
  // lower than 0 here.
  galleryIndex_ = std::clamp(galleryIndex_, 0, std::max(0, galleryCount() - 1));
  if (content_) {
    // Hiding takes the old tree out of the layout at once. Deletion waits for the event loop
    // because a rebuild can start inside the clicked signal of a button in that tree, as when
    // logout() has nothing to wait for.
    content_->hide();
    content_->deleteLater();
  }
  // These belong to sections that may be left out this time. Clearing them first keeps them from
  // pointing into the old tree; the pointers not listed here are assigned anew in every build.
  contactLines_.clear();
  hoursLabels_.clear();
  map_ = nullptr;
  login_ = profile_ = logout_ = nullptr;
  call_ = nullptr;
  dots_ = nullptr;
  contact_ = address_ = hours_ = nullptr;
  addressText_ = nullptr;

  content_ = new QWidget(this);
  auto* v = new QVBoxLayout(content_);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(0);
  v->addWidget(buildHeaderBar(content_));
  scroll_ = new QScrollArea(content_);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  auto* column = new QWidget;
  column->setObjectName(QStringLiteral("landingColumn"));
  auto* cv = new QVBoxLayout(column);
  cv->setContentsMargins(0, 0, 0, 0);
  cv->setSpacing(0);
  cv->addWidget(buildHeroSection(column));
  cv->addWidget(buildStoreInfoSection(column));
  cv->addStretch(1);
  scroll_->setWidget(column);
  v->addWidget(scroll_, 1);
  layout()->addWidget(content_);
  // The hero has no height of its own from a layout, so it is fixed here, after hero_ and width_
  // are known.
  placeHero();
  // The new content was created after the snack bar host and would otherwise be stacked above it.
  if (snacks_) snacks_->raise();
}

QWidget* OnlineOrderLandingPage::buildHeaderBar(QWidget* parent) {
  const bool wide = width_ == LandingWidth::wide;
  auto* bar = new QFrame(parent);
  bar->setObjectName(QStringLiteral("landingHeaderBar"));
  ui::setRole(bar, "appbar");
  bar->setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QHBoxLayout(bar);
  outer->setContentsMargins(8, 6, 8, 6);
  auto* row = new QWidget(bar);
  if (wide) row->setMaximumWidth(kOnlineLandingHeaderMax);
  // On wide pages the row takes nearly all the space until it reaches its maximum, then the two
  // stretches share the rest. In a 1500 pixel bar the row is 1200 wide with about 150 on each
  // side.
  outer->addStretch(wide ? 1 : 0);
  outer->addWidget(row, wide ? 100 : 1);
  outer->addStretch(wide ? 1 : 0);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  h->setSpacing(6);

  back_ = new QToolButton(row);
  back_->setText(QStringLiteral("←"));
  back_->setToolTip(tr("Back"));
  back_->setAccessibleName(tr("Back"));
  back_->setMinimumSize(40, 40);
  ui::setRole(back_, "icon");
  connect(back_, &QToolButton::clicked, this, [this] {
    if (deps_.go) deps_.go(QStringLiteral("/landing"));
  });
  h->addWidget(back_);

  logo_ = new NetworkImage(shown_.logo.value_or(QString()), NetworkImage::Fallback{iconGlyph("storefront"), 24, true},
                           row, deps_.images);
  logo_->setObjectName(QStringLiteral("landingLogo"));
  logo_->setFixedSize(40, 40);
  logo_->setCornerRadius(8);
  h->addWidget(logo_);

  name_ = new OnlineLandingElidedLabel(shown_.name, row);
  name_->setObjectName(QStringLiteral("landingStoreName"));
  name_->setStyleSheet(QStringLiteral("font-weight: bold; font-size: %1px;").arg(wide ? 22 : 17));
  name_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
  h->addWidget(name_, 1);

  if (!shown_.address.isEmpty()) {
    map_ = new QToolButton(row);
    map_->setText(QStringLiteral("📍"));
    map_->setToolTip(tr("View on Map"));
    map_->setAccessibleName(tr("View on Map"));
    map_->setMinimumSize(40, 40);
    ui::setRole(map_, "icon");
    connect(map_, &QToolButton::clicked, this,
            [this] { launch(online_landing::mapSearchUrl(shown_.address)); });
    h->addWidget(map_);
  }
  auto textButton = [row, h](const QString& text, const char* name) {
    auto* b = new QPushButton(text, row);
    b->setObjectName(QString::fromLatin1(name));
    ui::setRole(b, "text");
    b->setMinimumHeight(36);
    h->addWidget(b);
    return b;
  };
  // The session is read once per build, so the header shows a sign-in or sign-out only after the
  // next rebuild.
  if (!signedIn()) {
    login_ = textButton(tr("Login"), "landingLoginButton");
    connect(login_, &QPushButton::clicked, this, [this] { runDetached(login()); });
  } else {
    profile_ = textButton(tr("My Profile"), "landingProfileButton");
    connect(profile_, &QPushButton::clicked, this, [this] { goToMenu(); });
    logout_ = textButton(tr("Logout"), "landingLogoutButton");
    connect(logout_, &QPushButton::clicked, this, [this] { runDetached(logout()); });
  }
  return bar;
}

QWidget* OnlineOrderLandingPage::buildHeroSection(QWidget* parent) {
  const bool wide = width_ == LandingWidth::wide;
  auto* hero = new OnlineLandingHero(
      shown_.gallery, galleryIndex_, deps_.images,
      [this](int index) {
        // Stored on the page so that the next build() reopens the same picture. dots_ is null for
        // a gallery of one.
        galleryIndex_ = index;
        if (auto* dots = static_cast<OnlineLandingDots*>(dots_)) dots->setCurrent(index);
      },
      parent);
  // Held as a plain QWidget pointer because the hero's class is local to this source file;
  // turnGalleryTo() may cast it back since nothing else is assigned to it.
  hero_ = hero;

  auto* overlay = new QWidget(hero);
  overlay->setObjectName(QStringLiteral("landingHeroText"));
  auto* v = new QVBoxLayout(overlay);
  v->setContentsMargins(24, 24, 24, 24);
  v->setSpacing(wide ? 28 : 20);
  v->addStretch(1);
  welcome_ = onlineLandingLabel(tr("Welcome To %1!").arg(shown_.name), nullptr, overlay);
  welcome_->setObjectName(QStringLiteral("landingWelcome"));
  welcome_->setAlignment(Qt::AlignCenter);
  const int welcomeSize = wide ? 46 : width_ == LandingWidth::medium ? 38 : 30;
  welcome_->setStyleSheet(QStringLiteral("color: white; font-weight: bold; font-size: %1px;").arg(welcomeSize));
  v->addWidget(welcome_);

  auto* buttons = new QWidget(overlay);
  auto* bh = new QHBoxLayout(buttons);
  bh->setContentsMargins(0, 0, 0, 0);
  bh->setSpacing(wide ? 18 : 12);
  bh->addStretch(1);
  const int buttonHeight = wide ? 54 : 46;
  const int fontSize = wide ? 18 : 15;
  // Bare declarations without a selector, so both buttons can place them in their own rule. A
  // radius of half the height gives round ends: 27 for a height of 54.
  const QString shape = QStringLiteral("border-radius: %1px; padding: 0 %2px; font-size: %3px; font-weight: 600;")
                            .arg(buttonHeight / 2)
                            .arg(wide ? 30 : 20)
                            .arg(fontSize);
  if (!shown_.phone.isEmpty()) {
    call_ = new QPushButton(iconGlyph("phone") + QStringLiteral("  ") + tr("Call Us"), buttons);
    call_->setObjectName(QStringLiteral("landingCallButton"));
    call_->setMinimumHeight(buttonHeight);
    call_->setStyleSheet(QStringLiteral("QPushButton { background: rgba(255,255,255,40); color: white; "
                                        "border: 2px solid white; %1 } "
                                        "QPushButton:hover { background: rgba(255,255,255,70); }")
                             .arg(shape));
    connect(call_, &QPushButton::clicked, this, [this] { launch(online_landing::dialUrl(shown_.phone)); });
    bh->addWidget(call_);
  }
  order_ = new QPushButton(tr("Order Online"), buttons);
  order_->setObjectName(QStringLiteral("landingOrderButton"));
  order_->setMinimumHeight(buttonHeight);
  // The colours come from the site's look above the page; only the shape is the page's.
  ui::setRole(order_, "filled");
  order_->setStyleSheet(QStringLiteral("QPushButton { border: none; %1 }").arg(shape));
  connect(order_, &QPushButton::clicked, this, [this] { goToMenu(); });
  bh->addWidget(order_);
  bh->addStretch(1);
  v->addWidget(buttons);
  v->addStretch(1);

  QWidget* dots = nullptr;
  // A single picture needs no dots, and the overlay then gets the full height of the hero.
  if (galleryCount() > 1) dots = new OnlineLandingDots(galleryCount(), galleryIndex_, hero);
  dots_ = dots;
  hero->setOverlay(overlay, dots);
  return hero;
}

QWidget* OnlineOrderLandingPage::buildStoreInfoSection(QWidget* parent) {
  const bool wide = width_ == LandingWidth::wide;
  auto* section = new QWidget(parent);
  section->setObjectName(QStringLiteral("landingInfo"));
  auto* outer = new QHBoxLayout(section);
  const int margin = width_ == LandingWidth::narrow ? 16 : 32;
  outer->setContentsMargins(margin, margin, margin, margin);
  auto* inner = new QWidget(section);
  inner->setMaximumWidth(kOnlineLandingInfoMax);
  outer->addStretch(1);
  outer->addWidget(inner, 100);
  outer->addStretch(1);

  // buildStoreHoursSection() dereferences shown_.hours, so it may be called only when this holds.
  const bool hasHours = shown_.hours && !shown_.hours->empty();
  // Two columns need both a wide page and some hours; otherwise the blocks are stacked in a single
  // column.
  infoColumns_ = wide && hasHours;
  QBoxLayout* box = infoColumns_ ? static_cast<QBoxLayout*>(new QHBoxLayout(inner))
                                 : static_cast<QBoxLayout*>(new QVBoxLayout(inner));
  box->setContentsMargins(0, 0, 0, 0);
  box->setSpacing(infoColumns_ ? 24 : 16);
  // Aligned to the top so that the shorter column keeps its own height instead of stretching to
  // match the taller one.
  box->addWidget(buildLeftColumn(inner), 1, Qt::AlignTop);
  if (hasHours) box->addWidget(buildStoreHoursSection(inner), 1, Qt::AlignTop);
  return section;
}

QWidget* OnlineOrderLandingPage::buildLeftColumn(QWidget* parent) {
  auto* column = new QWidget(parent);
  auto* v = new QVBoxLayout(column);
  v->setContentsMargins(0, 0, 0, 0);
  v->setSpacing(16);
  QVBoxLayout* body = nullptr;
  if (!shown_.phone.isEmpty() || !shown_.email.isEmpty()) {
    contact_ = onlineLandingBlock(tr("Contact"), column, &body);
    contact_->setObjectName(QStringLiteral("landingContact"));
    // Captures body by reference, so it must be used before the address block points body at
    // another layout. It also needs contact_ to be set already.
    auto line = [this, &body](const QString& text) {
      auto* l = onlineLandingLabel(text, nullptr, contact_);
      l->setTextInteractionFlags(Qt::TextSelectableByMouse);
      body->addWidget(l);
      contactLines_.push_back(l);
    };
    if (!shown_.email.isEmpty()) line(tr("Email: %1").arg(shown_.email));
    if (!shown_.phone.isEmpty()) line(tr("Phone: %1").arg(shown_.phone));
    v->addWidget(contact_);
  }
  if (!shown_.address.isEmpty()) {
    address_ = onlineLandingBlock(tr("Address"), column, &body);
    address_->setObjectName(QStringLiteral("landingAddress"));
    addressText_ = onlineLandingLabel(shown_.address, nullptr, address_);
    addressText_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    body->addWidget(addressText_);
    v->addWidget(address_);
  }
  // Shown for every store: the brands are a fixed list and do not come from the store's data.
  payment_ = onlineLandingBlock(tr("Payment Accepted"), column, &body);
  payment_->setObjectName(QStringLiteral("landingPayment"));
  auto* badges = new QWidget(payment_);
  auto* grid = new QGridLayout(badges);
  grid->setContentsMargins(0, 4, 0, 0);
  grid->setSpacing(8);
  struct Brand {
    const char* name;
    QColor colour;
  };
  const Brand brands[] = {{"Amex", QColor(0x2E, 0x77, 0xBC)},
                          {"Visa", QColor(0x1A, 0x1F, 0x71)},
                          {"Discover", QColor(0xE5, 0x5C, 0x20)},
                          {"Mastercard", QColor(0xEB, 0x00, 0x1B)}};
  // Four in a row, two by two where the page is narrow.
  const int perRow = width_ == LandingWidth::narrow ? 2 : 4;
  int i = 0;
  for (const Brand& b : brands) {
    // On a narrow page the fourth badge, i = 3, lands in row 1, column 1; otherwise it is the last
    // one in row 0.
    grid->addWidget(cardBrandBadge(QString::fromLatin1(b.name), b.colour, badges), i / perRow, i % perRow);
    ++i;
  }
  // An empty column after the last badge takes the spare width, which keeps the badges together at
  // the left.
  grid->setColumnStretch(perRow, 1);
  body->addWidget(badges);
  v->addWidget(payment_);
  return column;
}

QWidget* OnlineOrderLandingPage::cardBrandBadge(const QString& brand, const QColor& colour, QWidget* parent) {
  auto* badge = new QLabel(iconGlyph("credit_card") + QStringLiteral(" ") + brand, parent);
  badge->setObjectName(QStringLiteral("landingCardBadge"));
  badge->setAlignment(Qt::AlignCenter);
  badge->setMinimumHeight(34);
  badge->setStyleSheet(QStringLiteral("background: %1; color: white; border-radius: 8px; padding: 4px 12px; "
                                      "font-weight: 600; font-size: 13px;")
                           .arg(ui::css(colour)));
  return badge;
}

QWidget* OnlineOrderLandingPage::buildStoreHoursSection(QWidget* parent) {
  QVBoxLayout* body = nullptr;
  hours_ = onlineLandingBlock(tr("Store Hours"), parent, &body);
  hours_->setObjectName(QStringLiteral("landingHours"));
  // deps_.today can supply another date. The day is settled at build time, so the highlight moves
  // on only with a rebuild.
  const QDate today = deps_.today ? deps_.today() : QDate::currentDate();
  for (const online_landing::LandingHoursLine& line : online_landing::hoursLines(*shown_.hours, today)) {
    // Today in the site's accent, the other days muted.
    auto* l = onlineLandingLabel(line.text, line.today ? "accent" : "caption", hours_);
    l->setProperty("today", line.today);
    l->setStyleSheet(line.today ? QStringLiteral("font-size: 15px; font-weight: bold;")
                                : QStringLiteral("font-size: 15px;"));
    body->addWidget(l);
    hoursLabels_.push_back(l);
  }
  return hours_;
}

void OnlineOrderLandingPage::turnGalleryTo(int index) {
  if (auto* hero = static_cast<OnlineLandingHero*>(hero_)) hero->turnTo(index);
}

// Shared by the order button, the profile button and a verified login. For store 42 the route is
// /online/42/menu.
void OnlineOrderLandingPage::goToMenu() {
  if (deps_.go) deps_.go(QStringLiteral("/online/%1/menu").arg(storeId_));
}

void OnlineOrderLandingPage::launch(const QUrl& url) {
  // A launcher in deps_ takes the place of the system's; a failed launch is logged and the page
  // stays as it is.
  UrlLauncher& launcher = deps_.launcher ? *deps_.launcher : systemUrlLauncher();
  if (!launcher.launchUrl(url)) logw(kOnlineLandingTag, QStringLiteral("Could not open %1").arg(url.toString()));
}

QCoro::Task<> OnlineOrderLandingPage::login() {
  // The page may be destroyed while the sheet is open, so nothing of it may be touched after the
  // wait until self has been checked.
  QPointer<OnlineOrderLandingPage> self(this);
  auto* sheet = new BottomSheet(window(), 0.7, 0.4, 0.9);
  // Remembered so that the destructor can delete the sheet, which is a child of the window and
  // would otherwise outlive the page.
  sheet_ = sheet;
  QPointer<BottomSheet> guard(sheet);
  OnlineOrderOtpGate::Deps gateDeps;
  gateDeps.codes = deps_.codes;
  gateDeps.snacks = snacks_;
  gateDeps.websiteBase = deps_.websiteBase;
  // Before the store has loaded there is no name to show, so the gate gets the store id.
  const QString name = store_.store() ? shown_.name : storeId_;
  auto* gate = new OnlineOrderOtpGate(
      name,
      [guard](QString, std::optional<QString>) {
        // The callback holds the sheet weakly and not the page: a verification that completes
        // after the sheet has gone does nothing.
        if (guard) guard->finish(true);
      },
      std::move(gateDeps));
  gate->setObjectName(QStringLiteral("LandingSignInGate"));
  sheet->setContent(gate);
  // The sheet sits outside the page's widget tree, so the page's palette is passed to it
  // explicitly.
  ui::applyStyle(sheet, ui::paletteOf(this));
  const std::any result = co_await BottomSheet::run(sheet);
  if (!self) co_return;
  // The pointer form of any_cast gives null for an empty or differently typed result, so anything
  // but a bool true counts as not verified.
  const bool* verified = std::any_cast<bool>(&result);
  if (verified && *verified)
    goToMenu();
  else
    redraw();
}

QCoro::Task<> OnlineOrderLandingPage::logout() {
  QPointer<OnlineOrderLandingPage> self(this);
  if (deps_.signOut) {
    // Exceptions end here so that a failed sign-out still reaches the redraw, and the header then
    // shows whatever the session really is.
    try {
      co_await deps_.signOut();
    } catch (const std::exception& e) {
      logw(kOnlineLandingTag, QStringLiteral("Sign-out failed"), QString::fromUtf8(e.what()));
    } catch (...) {
      logw(kOnlineLandingTag, QStringLiteral("Sign-out failed"));
    }
  }
  // Also reached after a wait in which the page may have been destroyed.
  if (!self) co_return;
  redrawNow();
}

}  // namespace kestrio
