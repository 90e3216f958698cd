#pragma once
// A picture from a web address: a plain placeholder while it loads, the caller's
// fallback symbol when there is no address or the load fails, and the picture cropped
// to fill the widget once it is there. Loaded pictures (and failures) are kept per
// address, so every tile of one address shares one request.
#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <vector>

class QNetworkAccessManager;

namespace kestrio {

// After trimming, the text begins with "http://" or "https://".
bool isWebAddress(const QString& text);

// The per-address cache and the requests behind it. One is shared by the app; tests
// make their own.
class NetworkImageLoader : public QObject {
 public:
  explicit NetworkImageLoader(QObject* parent = nullptr);
  ~NetworkImageLoader() override;
  static NetworkImageLoader& shared();

  // The picture, or a null image for a failed load; none while unknown.
  std::optional<QImage> cached(const QString& url) const;
  // Calls `done` once with the picture (null on failure) while `receiver` lives; at once
  // when the address is already known. Addresses that are no web address fail at once
  // without a request.
  void load(const QString& url, QObject* receiver, std::function<void(const QImage&)> done);
  // Requests started so far.
  int requestCount() const { return requests_; }

 private:
  struct Waiter {
    QPointer<QObject> receiver;
    std::function<void(const QImage&)> done;
  };
  void finish(const QString& url, const QImage& image);

  QNetworkAccessManager* net_ = nullptr;
  std::map<QString, QImage> cache_;
  std::map<QString, std::vector<Waiter>> waiting_;
  int requests_ = 0;
};

class NetworkImage : public QWidget {
 public:
  enum class State { none, loading, loaded, failed };
  // What shows without a picture: `glyph` at `glyphSize` in the primary colour on the
  // highest surface tone.
  struct Fallback {
    QString glyph;
    int glyphSize = 48;
    bool tinted = false;  // a symbol drawn in the primary colour; else the text as it is
  };

  NetworkImage(const QString& url, Fallback fallback, QWidget* parent = nullptr, NetworkImageLoader* loader = nullptr);

  State state() const { return state_; }
  const QString& url() const { return url_; }
  const Fallback& fallback() const { return fallback_; }
  void setCornerRadius(int radius);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  QString url_;
  Fallback fallback_;
  State state_ = State::none;
  QImage image_;
  int radius_ = 0;
};

}  // namespace kestrio
