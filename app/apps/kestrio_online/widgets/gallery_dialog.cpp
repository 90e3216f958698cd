/*
 * Shows a scrolling column of pictures over the page's window and reports its end once, whether it
 * is closed or destroyed. The free function at the bottom creates the dialog and suspends its
 * caller until that report arrives. Inside, the add button runs the caller's callback as a
 * detached coroutine: success accepts the dialog, an error text stays on screen as a snack bar.
 * Each picture gets its final height later, from a paint event after it has loaded.
 */
#include "app/apps/kestrio_online/widgets/gallery_dialog.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QCoro/QCoroSignal>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/router/detached_task.h"
#include "app/store/snack_bar_host.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

ScanAndOrderGalleryDialog::ScanAndOrderGalleryDialog(QWidget* parent, AddFn onAdd,
                                                     const std::vector<std::string>& imageUrls,
                                                     NetworkImageLoader* loader)
    : QDialog(parent), onAdd_(std::move(onAdd)), loader_(loader ? loader : &NetworkImageLoader::shared()) {
  ui::setRole(this, "surface");
  setWindowTitle(tr("Pictures"));
  const QSize room = parent ? parent->window()->size() : QSize(500, 700);
  // Leaves 32 px of the window free within fixed bounds: a 360x640 window gives 328x608, a 300 px
  // wide one gives the minimum 280 and not 268, and 800x900 gives the full 500x700.
  resize(std::min(500, std::max(280, room.width() - 32)), std::min(700, std::max(320, room.height() - 32)));
  setMaximumSize(500, 700);
  auto* v = new QVBoxLayout(this);
  v->setContentsMargins(12, 12, 12, 12);
  auto* header = new QHBoxLayout;
  add_ = new QPushButton(QStringLiteral("🛒") + QStringLiteral("  ") + tr("Add to cart"));
  ui::setRole(add_, "filled");
  close_ = new QPushButton(QStringLiteral("✕"));
  ui::setRole(close_, "icon");
  close_->setToolTip(tr("Close"));
  header->addWidget(add_);
  header->addStretch(1);
  header->addWidget(close_);
  v->addLayout(header);

  auto* scroll = new QScrollArea;
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* list = new QWidget;
  auto* lv = new QVBoxLayout(list);
  lv->setContentsMargins(0, 0, 0, 0);
  lv->setSpacing(8);
  for (const std::string& url : imageUrls) {
    auto* image = new NetworkImage(QString::fromStdString(url), {QStringLiteral("🖼"), 40, true}, list, loader);
    image->setFixedHeight(200);
    // The filter watches for the first paint after loading, when the picture's proportions and the
    // list's width are both known.
    image->installEventFilter(this);
    lv->addWidget(image);
  }
  lv->addStretch(1);
  scroll->setWidget(list);
  v->addWidget(scroll, 1);
  snacks_ = new SnackBarHost(this, 12);

  connect(close_, &QPushButton::clicked, this, &QDialog::reject);
  connect(add_, &QPushButton::clicked, this, [this] { runDetached(addToCart()); });
  connect(this, &QDialog::finished, this, [this] {
    if (!ended_) {
      // Set before the signal goes out: if a slot deletes the dialog, the destructor sees the flag
      // and does not report a second end.
      ended_ = true;
      emit ended();
    }
  });
}

// A dialog that goes with its window still ends the wait.
ScanAndOrderGalleryDialog::~ScanAndOrderGalleryDialog() {
  // Emitted from this destructor because the connections still stand here; the QObject base
  // destructor removes them.
  if (!ended_) {
    ended_ = true;
    emit ended();
  }
}

// A loaded picture takes its own proportions at the list's width; a failed one keeps
// the 200 px box with its symbol.
bool ScanAndOrderGalleryDialog::eventFilter(QObject* watched, QEvent* event) {
  auto* image = dynamic_cast<NetworkImage*>(watched);
  // The "sized" property is unset and so false at first. It limits the resize to one time per
  // picture, since a new height causes another paint.
  if (image && event->type() == QEvent::Paint && image->state() == NetworkImage::State::loaded &&
      !image->property("sized").toBool()) {
    const std::optional<QImage> picture = loader_->cached(image->url());
    if (picture && !picture->isNull() && picture->width() > 0) {
      image->setProperty("sized", true);
      // Multiplies before dividing to keep integer precision: 440 px wide and an 800x600 picture
      // give 440 * 600 / 800 = 330. A 1000x100 banner would give 44 and is raised to 120.
      image->setFixedHeight(std::max(120, image->width() * picture->height() / picture->width()));
    }
  }
  return QDialog::eventFilter(watched, event);
}

QCoro::Task<> ScanAndOrderGalleryDialog::addToCart() {
  QPointer<ScanAndOrderGalleryDialog> self(this);
  QString error;
  try {
    if (onAdd_) co_await onAdd_();
  } catch (const std::exception& e) {
    error = QString::fromUtf8(e.what());
  }
  // The page may have taken the dialog with it while the callback was suspended, so no member may
  // be touched before this check.
  if (!self) co_return;
  if (error.isEmpty()) {
    self->accept();
  } else {
    self->snacks_->showSnackBar(SnackBar{tr("Failed to add: %1").arg(error), std::nullopt, 2000});
  }
}

QCoro::Task<> showScanAndOrderGalleryDialog(QWidget* context, ScanAndOrderGalleryDialog::AddFn onAdd,
                                            std::vector<std::string> imageUrls) {
  if (imageUrls.empty() || !context) co_return;
  QWidget* window = context->window();
  auto* dialog = new ScanAndOrderGalleryDialog(window, std::move(onAdd), imageUrls);
  ui::applyStyle(dialog, ui::paletteOf(context));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setWindowModality(Qt::WindowModal);
  GuestDialogEnd end;
  // Connected before open(), so that no end can be missed. The receiver lives in this coroutine's
  // frame and outlasts a dialog that deletes itself on close.
  QObject::connect(dialog, &ScanAndOrderGalleryDialog::ended, &end, &GuestDialogEnd::fire);
  dialog->open();
  // If the end has already fired, done() will not come again and waiting for it would never
  // finish.
  if (!end.fired) co_await qCoro(&end, &GuestDialogEnd::done);
}

}  // namespace kestrio
