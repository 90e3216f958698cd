#pragma once
// Where a router shows pages: the root of the window, or a shell's own navigator.
// It holds one page; a new one replaces it with its transition.
#include <QPointer>
#include <QWidget>

class QVariantAnimation;

namespace kestrio {

enum class PageTransition { fadeScale, standard };

class RouterOutlet : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kFadeScaleForwardMs = 300;
  static constexpr int kFadeScaleReverseMs = 220;

  explicit RouterOutlet(QWidget* parent = nullptr);

  // Takes ownership of `page`; the page shown before is deleted once covered.
  void setPage(QWidget* page, PageTransition transition);
  QWidget* page() const { return page_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void finishTransition();
  void placeScaled(QWidget* page, double scale);

  QPointer<QWidget> page_;
  QPointer<QWidget> leaving_;
  QPointer<QVariantAnimation> animation_;
};

}  // namespace kestrio
