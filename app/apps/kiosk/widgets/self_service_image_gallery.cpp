/*
 * Shows pictures side by side on one wide strip that slides behind a fixed window, with chevrons,
 * dots and a counter when there is a pager. The position is a fractional page number, offset_,
 * which both the animation and a drag feed through setOffset(). The selected page, currentPage_,
 * is separate state: animateToPage() switches it at once and lets the strip catch up. Taps on the
 * controls and the end of a drag all go through animateToPage().
 */
#include "app/apps/kiosk/widgets/self_service_image_gallery.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainterPath>
#include <QPushButton>
#include <QRegion>
#include <QToolButton>
#include <QVariantAnimation>
#include <algorithm>
#include <cmath>

#include "app/apps/kiosk/widgets/self_service_text.h"
#include "app/widgets/network_image/network_image.h"

namespace kestrio {

namespace {

// Corner radius in pixels; the mask also adds it to the height to push the lower curves out of
// view.
constexpr int kSelfServiceGalleryCorner = 28;

QToolButton* selfServiceGalleryChevron(const QString& glyph, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setObjectName(QStringLiteral("galleryChevron"));
  b->setText(glyph);
  b->setFixedSize(40, 40);
  b->setCursor(Qt::PointingHandCursor);
  b->setStyleSheet(QStringLiteral("QToolButton#galleryChevron { background: rgba(0,0,0,110); color: white; "
                                  "border: none; border-radius: 20px; font-size: 22px; font-weight: 700; }"));
  // setPage() casts this effect without a check to dim the chevron, so it must be in place and
  // keep this type.
  b->setGraphicsEffect(new QGraphicsOpacityEffect(b));
  return b;
}

}  // namespace

// The images are created in either case. Without a pager the constructor stops there, so every
// method that touches the controls or the animation checks hasPager() first or relies on a drag
// that cannot have begun.
SelfServiceImageGallery::SelfServiceImageGallery(std::vector<std::string> pictures, QWidget* parent,
                                                 NetworkImageLoader* loader)
    : QWidget(parent), pictures_(std::move(pictures)) {
  setObjectName(QStringLiteral("selfServiceImageGallery"));
  setFixedHeight(kHeight);
  setMinimumWidth(120);
  strip_ = new QWidget(this);
  const NetworkImage::Fallback fallback{QStringLiteral("🍽"), 64, true};
  for (const std::string& url : pictures_) {
    auto* image = new NetworkImage(QString::fromStdString(url), fallback, strip_, loader);
    images_.push_back(image);
  }
  if (!hasPager()) return;
  left_ = selfServiceGalleryChevron(QStringLiteral("‹"), this);
  right_ = selfServiceGalleryChevron(QStringLiteral("›"), this);
  connect(left_, &QToolButton::clicked, this, [this] {
    if (currentPage_ >= 1) animateToPage(currentPage_ - 1);
  });
  connect(right_, &QToolButton::clicked, this, [this] {
    if (currentPage_ < pageCount() - 1) animateToPage(currentPage_ + 1);
  });
  dotRow_ = new QWidget(this);
  auto* dots = new QHBoxLayout(dotRow_);
  dots->setContentsMargins(0, 0, 0, 0);
  dots->setSpacing(0);
  for (int i = 0; i < pageCount(); ++i) {
    auto* dot = new QPushButton(dotRow_);
    dot->setObjectName(QStringLiteral("galleryDot"));
    dot->setCursor(Qt::PointingHandCursor);
    dot->setFocusPolicy(Qt::NoFocus);
    // The index is captured by value, so each dot keeps its own page.
    connect(dot, &QPushButton::clicked, this, [this, i] { animateToPage(i); });
    // Four pixels on either side leave a gap of 8 between neighbouring dots.
    dots->addSpacing(4);
    dots->addWidget(dot);
    dots->addSpacing(4);
    dots_.push_back(dot);
  }
  counter_ = new QLabel(this);
  counter_->setObjectName(QStringLiteral("galleryCounter"));
  selfServiceTextStyle(counter_, 13, 600, QColor(Qt::white),
                       QStringLiteral(" background: rgba(0,0,0,130); border-radius: 10px; padding: 3px 9px;"));
  slide_ = new QVariantAnimation(this);
  slide_->setDuration(300);
  slide_->setEasingCurve(QEasingCurve::InOutCubic);
  connect(slide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) { setOffset(v.toDouble()); });
  // Must come last: it writes to the dots, the counter and the chevrons created above.
  setPage(0);
}

QString SelfServiceImageGallery::counterText() const { return counter_ ? counter_->text() : QString(); }

// Starts from the present offset, not from a whole page, so a tap during a slide carries on
// without a jump: stopped at 0.6 on the way to 1, a tap for page 2 slides from 0.6 to 2.
void SelfServiceImageGallery::animateToPage(int page) {
  if (!hasPager()) return;
  page = std::clamp(page, 0, pageCount() - 1);
  slide_->stop();
  slide_->setStartValue(offset_);
  // Cast to double because the animation interpolates between two values of the same type, and the
  // start value is a double.
  slide_->setEndValue(static_cast<double>(page));
  setPage(page);
  slide_->start();
}

// Updates the selection and the controls but does not move the strip; that is left to setOffset().
void SelfServiceImageGallery::setPage(int page) {
  currentPage_ = page;
  if (!hasPager()) return;
  for (int i = 0; i < pageCount(); ++i) {
    QPushButton* dot = dots_[static_cast<std::size_t>(i)];
    const bool current = i == currentPage_;
    dot->setFixedSize(current ? 24 : 8, 8);
    dot->setStyleSheet(QStringLiteral("QPushButton#galleryDot { background: %1; border: none; border-radius: 4px; }")
                           .arg(current ? QStringLiteral("white") : QStringLiteral("rgba(255,255,255,128)")));
  }
  // Pages count from 0 inside and from 1 for the guest: page 0 of 3 reads "1 / 3". The label is
  // then resized, as placeControls() aligns it by its width.
  counter_->setText(QStringLiteral("%1 / %2").arg(currentPage_ + 1).arg(pageCount()));
  counter_->adjustSize();
  const bool leftActive = currentPage_ >= 1, rightActive = currentPage_ < pageCount() - 1;
  left_->setEnabled(leftActive);
  right_->setEnabled(rightActive);
  static_cast<QGraphicsOpacityEffect*>(left_->graphicsEffect())->setOpacity(leftActive ? 1.0 : 0.3);
  static_cast<QGraphicsOpacityEffect*>(right_->graphicsEffect())->setOpacity(rightActive ? 1.0 : 0.3);
  dotRow_->adjustSize();
  placeControls();
}

// Turns pages into pixels: offset 1.5 at a width of 400 puts the strip at x = -600.
void SelfServiceImageGallery::setOffset(double offset) {
  offset_ = offset;
  strip_->move(static_cast<int>(std::lround(-offset_ * width())), 0);
}

void SelfServiceImageGallery::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  const int w = width(), h = height();
  strip_->resize(w * pageCount(), h);
  for (int i = 0; i < pageCount(); ++i) images_[static_cast<std::size_t>(i)]->setGeometry(i * w, 0, w, h);
  // The offset is in pages, so applying it again keeps the same picture in view: on page 2, a
  // width going from 300 to 400 moves the strip from -600 to -800.
  setOffset(offset_);
  // Rounded top corners, square bottom.
  QPainterPath shape;
  // The rectangle is taller than the widget by one radius, so its lower curves lie below the
  // visible area and the bottom edge stays square.
  shape.addRoundedRect(QRectF(0, 0, w, h + kSelfServiceGalleryCorner), kSelfServiceGalleryCorner,
                       kSelfServiceGalleryCorner);
  setMask(QRegion(shape.toFillPolygon().toPolygon()));
  placeControls();
}

void SelfServiceImageGallery::placeControls() {
  if (!hasPager()) return;
  left_->move(8, (height() - left_->height()) / 2);
  right_->move(width() - right_->width() - 8, (height() - right_->height()) / 2);
  // The current dot is wider than the rest, so the row is measured again before it is centred.
  dotRow_->adjustSize();
  dotRow_->move((width() - dotRow_->width()) / 2, height() - 12 - dotRow_->height());
  counter_->move(width() - counter_->width() - 12, 12);
  for (QWidget* w : {static_cast<QWidget*>(left_), static_cast<QWidget*>(right_), dotRow_,
                     static_cast<QWidget*>(counter_)})
    w->raise();
}

// Stopping the slide lets the drag pick the strip up where it is, which may be between two pages.
// Without a pager the press goes on to the base class.
void SelfServiceImageGallery::mousePressEvent(QMouseEvent* event) {
  if (!hasPager() || event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  slide_->stop();
  dragging_ = true;
  dragStartX_ = event->position().x();
  dragStartOffset_ = offset_;
}

void SelfServiceImageGallery::mouseMoveEvent(QMouseEvent* event) {
  if (!dragging_ || width() <= 0) return;
  // Moving left counts as forward: from x = 300 to 180 at a width of 400 gives (300 - 180) / 400 =
  // 0.3 pages. The clamp below stops the strip at the first and last picture.
  const double moved = (dragStartX_ - event->position().x()) / width();
  setOffset(std::clamp(dragStartOffset_ + moved, 0.0, static_cast<double>(pageCount() - 1)));
}

void SelfServiceImageGallery::mouseReleaseEvent(QMouseEvent* event) {
  if (!dragging_) return QWidget::mouseReleaseEvent(event);
  dragging_ = false;
  // A fifth of the width turns the page.
  const double moved = offset_ - dragStartOffset_;
  int page = currentPage_;
  // Measured from where the drag began: 0.3 goes forward, while exactly 0.2 slides back to
  // currentPage_. The result may lie outside the range, as when a slide from page 1 to 0 is caught
  // at 0.5 and dragged to 0.2, which gives -1; animateToPage() clamps it to 0.
  if (moved > 0.2) page = currentPage_ + 1;
  else if (moved < -0.2) page = currentPage_ - 1;
  animateToPage(page);
}

}  // namespace kestrio
