/*
 * Shows a short message at the bottom of a page, using one label per page that is found by its
 * object name and reused. A new message replaces the old one and restarts the hide timer, so
 * messages do not queue.
 */
#include "app/pages/auth/page_snack.h"

#include <QEvent>
#include <QLabel>
#include <QTimer>

namespace kestrio {
namespace {

const QString kSnackName = QStringLiteral("pageSnack");

// Keeps the snack at the bottom centre of its page while the page resizes.
class PageSnack : public QLabel {
 public:
  explicit PageSnack(QWidget* page) : QLabel(page) {
    setObjectName(kSnackName);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    setStyleSheet(
        QStringLiteral("QLabel#pageSnack { background: #323232; color: white; border-radius: 4px;"
                       " padding: 12px 16px; font-size: 14px; }"));
    hideTimer_.setSingleShot(true);
    QObject::connect(&hideTimer_, &QTimer::timeout, this, [this] {
      setText({});
      hide();
    });
    page->installEventFilter(this);
  }

  void present(const QString& message) {
    setText(message);
    place();
    show();
    raise();
    hideTimer_.start(kPageSnackMs);
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == parentWidget() && event->type() == QEvent::Resize && isVisible()) place();
    return false;
  }

 private:
  void place() {
    QWidget* page = parentWidget();
    // Leaves 16 px at each side, within 120 to 560: a 400 px page gives 368 at x = 16, a 1000 px
    // page 560 at x = 220.
    const int width = qMin(page->width() - 32, 560);
    setFixedWidth(qMax(width, 120));
    adjustSize();
    move((page->width() - this->width()) / 2, page->height() - height() - 16);
  }

  QTimer hideTimer_;
};

}  // namespace

void showPageSnack(QWidget* page, const QString& message) {
  if (!page) return;
  // The cast relies on no other direct child label of the page carrying this name.
  auto* snack = static_cast<PageSnack*>(page->findChild<QLabel*>(kSnackName, Qt::FindDirectChildrenOnly));
  if (!snack) snack = new PageSnack(page);
  snack->present(message);
}

QString pageSnackText(const QWidget* page) {
  const auto* snack = page ? page->findChild<QLabel*>(kSnackName, Qt::FindDirectChildrenOnly) : nullptr;
  return snack && snack->isVisibleTo(page) ? snack->text() : QString();
}

}  // namespace kestrio
