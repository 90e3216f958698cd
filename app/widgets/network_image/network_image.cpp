/*
 * Loads pictures by address through a shared cache and paints them cropped to the widget. A widget
 * asks the loader once, in its constructor, and the answer moves it from loading to loaded or
 * failed and repaints it. The loader answers known addresses on the spot, and queues the rest
 * until their single request finishes.
 */
#include "app/widgets/network_image/network_image.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QPainter>
#include <QPainterPath>

#include "app/widgets/glyph_icon.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

bool isWebAddress(const QString& text) {
  const QString t = text.trimmed();
  return t.startsWith(QLatin1String("http://")) || t.startsWith(QLatin1String("https://"));
}

NetworkImageLoader::NetworkImageLoader(QObject* parent) : QObject(parent), net_(new QNetworkAccessManager(this)) {}

NetworkImageLoader::~NetworkImageLoader() = default;

NetworkImageLoader& NetworkImageLoader::shared() {
  // Created on first use and never deleted, so its network manager is not torn down among the
  // static objects at exit.
  static auto* loader = new NetworkImageLoader();
  return *loader;
}

std::optional<QImage> NetworkImageLoader::cached(const QString& url) const {
  const auto it = cache_.find(url.trimmed());
  if (it == cache_.end()) return std::nullopt;
  return it->second;
}

void NetworkImageLoader::load(const QString& url, QObject* receiver, std::function<void(const QImage&)> done) {
  const QString key = url.trimmed();
  if (!isWebAddress(key)) {
    done(QImage());
    return;
  }
  if (const auto hit = cached(key)) {
    done(*hit);
    return;
  }
  auto& waiters = waiting_[key];
  waiters.push_back({receiver, std::move(done)});
  // A second caller for an address still loading only joins the queue, and the running request
  // answers both.
  if (waiters.size() > 1) return;  // one request per address
  ++requests_;
  QNetworkRequest request{QUrl(key)};
  // Redirects are followed, but not from https down to http.
  request.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkReply* reply = net_->get(request);
  connect(reply, &QNetworkReply::finished, this, [this, reply, key] {
    reply->deleteLater();
    QImage image;
    // A network error and data that cannot be decoded both leave the image null, which is how a
    // failure is recorded.
    if (reply->error() == QNetworkReply::NoError) image.loadFromData(reply->readAll());
    finish(key, image);
  });
}

void NetworkImageLoader::finish(const QString& url, const QImage& image) {
  // The cache is filled and the queue taken out of the map before any callback runs. A callback
  // that asks for the same address again is then answered from the cache and cannot change the
  // list being walked.
  cache_[url] = image;
  auto node = waiting_.extract(url);
  if (node.empty()) return;
  for (auto& waiter : node.mapped())
    if (waiter.receiver) waiter.done(image);
}

NetworkImage::NetworkImage(const QString& url, Fallback fallback, QWidget* parent, NetworkImageLoader* loader)
    : QWidget(parent), url_(url.trimmed()), fallback_(std::move(fallback)) {
  if (!isWebAddress(url_)) {
    state_ = State::failed;
    return;
  }
  // Must be set before load is called: for a cached address the callback runs inside that call,
  // and setting it later would overwrite the result.
  state_ = State::loading;
  NetworkImageLoader& source = loader ? *loader : NetworkImageLoader::shared();
  QPointer<NetworkImage> self(this);
  source.load(url_, this, [self](const QImage& image) {
    if (!self) return;
    self->image_ = image;
    self->state_ = image.isNull() ? State::failed : State::loaded;
    self->update();
  });
}

void NetworkImage::setCornerRadius(int radius) {
  radius_ = radius;
  update();
}

void NetworkImage::paintEvent(QPaintEvent*) {
  const ui::Palette& pal = ui::paletteOf(this);
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF area = rect();
  if (radius_ > 0) {
    QPainterPath clip;
    clip.addRoundedRect(area, radius_, radius_);
    p.setClipPath(clip);
  }
  const QColor backdrop = pal.surfaceContainerHighest.isValid() ? pal.surfaceContainerHighest : pal.surface;
  if (state_ == State::loaded) {
    // Cover: scale until both sides fill, then cut the middle.
    const QSizeF src = image_.size();
    // The larger ratio wins, so neither side falls short. A 400x400 picture in a 200x100 widget
    // gives max(0.5, 0.25) = 0.5, so a 400x200 part is shown, starting at (0, 100).
    const double scale = std::max(area.width() / src.width(), area.height() / src.height());
    const QSizeF shown(area.width() / scale, area.height() / scale);
    const QRectF from((src.width() - shown.width()) / 2, (src.height() - shown.height()) / 2, shown.width(),
                      shown.height());
    p.drawImage(area, image_, from);
    return;
  }
  if (state_ == State::loading) {
    p.fillRect(area, pal.surfaceContainer.isValid() ? pal.surfaceContainer : pal.surface);
    return;
  }
  p.fillRect(area, backdrop);
  if (fallback_.tinted) {
    const QPixmap glyph = tintedGlyph(fallback_.glyph, fallback_.glyphSize, pal.primary, devicePixelRatioF());
    const QSizeF size = glyph.deviceIndependentSize();
    p.drawPixmap(QPointF(area.center().x() - size.width() / 2, area.center().y() - size.height() / 2), glyph);
    return;
  }
  QFont font = p.font();
  font.setPixelSize(fallback_.glyphSize);
  p.setFont(font);
  p.setPen(pal.primary);
  p.drawText(area, Qt::AlignCenter, fallback_.glyph);
}

}  // namespace kestrio
