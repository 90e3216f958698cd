/*
 * A modal dialog that reorders and removes gallery images on its own copies of two parallel lists,
 * the urls and their ids. Dragging a handle or pressing Remove leads to _reorder or _removeAt,
 * which change both lists and then call redraw. Since redraw rebuilds every row, the indexes held
 * by rows, handles and buttons match the lists again after each change. The result is filled in by
 * Done alone, so closing or cancelling leaves it empty.
 */
#include "app/apps/admin/menu_edit/inspectors/gallery_manager_dialog.h"

#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio::menu_edit {

namespace {

// A type of its own keeps rows from accepting other drags, such as text or files.
const char* const kManagerMime = "application/x-kestrio-gallery-row";

// A row's handle starts a drag carrying the row's index.
class GalleryManagerHandle : public QLabel {
 public:
  GalleryManagerHandle(int index, QWidget* parent) : QLabel(QStringLiteral("\u2630"), parent), index_(index) {
    setCursor(Qt::OpenHandCursor);
  }

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton) return;
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    // The index travels as decimal text, which dropEvent reads back with toInt.
    mime->setData(kManagerMime, QByteArray::number(index_));
    drag->setMimeData(mime);
    // exec returns once the drag has ended. The drop is handled inside this call and rebuilds the
    // rows, this handle's included, while this method is still running.
    drag->exec(Qt::MoveAction);
  }

 private:
  int index_;
};

// A row takes drops: above its middle the drop index is its own, below it the next.
class GalleryManagerRow : public QFrame {
 public:
  GalleryManagerRow(int index, std::function<void(int, int)> drop, QWidget* parent)
      : QFrame(parent), index_(index), drop_(std::move(drop)) {
    setAcceptDrops(true);
  }

 protected:
  void dragEnterEvent(QDragEnterEvent* event) override {
    // Qt delivers a drop only to a widget that has accepted the drag on entry.
    if (event->mimeData()->hasFormat(kManagerMime)) event->acceptProposedAction();
  }
  void dropEvent(QDropEvent* event) override {
    const int from = event->mimeData()->data(kManagerMime).toInt();
    // The result is a gap between rows, not a row: in row 2 with a height of 80, a drop at y 30
    // gives 2 and one at y 50 gives 3.
    const int to = event->position().y() < height() / 2 ? index_ : index_ + 1;
    event->acceptProposedAction();
    // Comes last because it leads to redraw, which schedules this row for deletion.
    drop_(from, to);
  }

 private:
  int index_;
  std::function<void(int, int)> drop_;
};

}  // namespace

GalleryManagerDialog::GalleryManagerDialog(QStringList urls, QStringList ids, QWidget* parent)
    : QDialog(parent), _urls(std::move(urls)), _ids(std::move(ids)) {
  setObjectName(QStringLiteral("galleryManager"));
  setWindowTitle(QStringLiteral("Manage gallery"));
  QSize size(980, 720);
  if (parent && parent->window()) {
    // Leaves 32 pixels of the parent's window free: a window of 1000 by 700 gives 968 by 668. If
    // either side of that room is 300 or less, the full size is kept.
    const QSize room = parent->window()->size() - QSize(32, 32);
    if (room.width() > 300 && room.height() > 300) size = size.boundedTo(room);
  }
  resize(size);
  auto* column = new QVBoxLayout(this);
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel(QStringLiteral("\U0001F5BC"), this));
  auto* title = new QLabel(QStringLiteral("Manage gallery"), this);
  ui::setRole(title, "heading");
  header->addWidget(title, 1);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("managerClose"));
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(QStringLiteral("Close"));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  ui::setRole(divider, "divider");
  column->addWidget(divider);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* holder = new QWidget;
  list_ = new QVBoxLayout(holder);
  scroll->setWidget(holder);
  column->addWidget(scroll, 1);
  auto* footer = new QHBoxLayout;
  count_ = new QLabel(this);
  count_->setObjectName(QStringLiteral("managerCount"));
  footer->addWidget(count_, 1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("managerCancel"));
  connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
  footer->addWidget(cancel);
  auto* done = new QPushButton(QStringLiteral("Done"), this);
  done->setObjectName(QStringLiteral("managerDone"));
  ui::setRole(done, "filled");
  connect(done, &QPushButton::clicked, this, &GalleryManagerDialog::done_);
  footer->addWidget(done);
  column->addLayout(footer);
  // Needs both list_ and count_, so it can run only after they have been created.
  redraw();
}

// "to" is a gap counted before the move, so it may equal the number of urls, meaning the end.
// Values out of range are ignored.
void GalleryManagerDialog::_reorder(int from, int to) {
  if (from < 0 || from >= _urls.size() || to < 0 || to > _urls.size()) return;
  // Taking the row out moves the later gaps down by one. With a, b, c, moving 0 to gap 3 gives
  // target 2 and the order b, c, a, while moving 1 to gap 2 gives target 1 and changes nothing.
  const int target = from < to ? to - 1 : to;
  _urls.insert(target, _urls.takeAt(from));
  // There may be fewer ids than urls. A row without an id moves its url alone, and the target is
  // capped so that the insertion stays inside the shorter list.
  if (from < _ids.size()) {
    const QString id = _ids.takeAt(from);
    _ids.insert(std::min<qsizetype>(target, _ids.size()), id);
  }
  redraw();
}

void GalleryManagerDialog::_removeAt(int index) {
  if (index < 0 || index >= _urls.size()) return;
  _urls.removeAt(index);
  if (index < _ids.size()) _ids.removeAt(index);
  redraw();
}

void GalleryManagerDialog::done_() {
  // Stored before accept() ends the dialog, so the result is there when exec returns.
  result_ = GalleryEditResult{_urls, _ids};
  accept();
}

void GalleryManagerDialog::redraw() {
  while (QLayoutItem* item = list_->takeAt(0)) {
    // Not deleted at once, because redraw is often called from the row's own button or drop
    // handler, which is still running. The stretch at the end has no widget, hence the check.
    // takeAt hands over the layout item, which is deleted here.
    if (item->widget()) item->widget()->deleteLater();
    delete item;
  }
  count_->setText(QStringLiteral("%1 image(s)").arg(_urls.size()));
  if (_urls.isEmpty()) {
    auto* empty = new QLabel(QStringLiteral("No images"));
    empty->setObjectName(QStringLiteral("managerEmpty"));
    list_->addWidget(empty, 0, Qt::AlignCenter);
    list_->addStretch(1);
    return;
  }
  for (int i = 0; i < _urls.size(); ++i) {
    auto* row = new GalleryManagerRow(i, [this](int from, int to) { _reorder(from, to); }, nullptr);
    // Named after the id where there is one, otherwise after index and url, so that a repeated url
    // still gives distinct names.
    row->setObjectName(i < _ids.size() ? _ids[i] : QStringLiteral("%1:%2").arg(i).arg(_urls[i]));
    ui::setRole(row, "card");
    auto* line = new QHBoxLayout(row);
    auto* image = new NetworkImage(_urls[i], NetworkImage::Fallback{QStringLiteral("\u26A0"), 20, false}, row);
    image->setFixedSize(56, 56);
    image->setCornerRadius(10);
    line->addWidget(image);
    auto* url = new QLabel(row);
    url->setText(url->fontMetrics().elidedText(_urls[i], Qt::ElideRight, 700));
    url->setToolTip(_urls[i]);
    line->addWidget(url, 1);
    auto* remove = new QPushButton(QStringLiteral("\U0001F5D1 Remove"), row);
    remove->setObjectName(QStringLiteral("managerRemove_%1").arg(i));
    connect(remove, &QPushButton::clicked, this, [this, i] { _removeAt(i); });
    line->addWidget(remove);
    line->addWidget(new GalleryManagerHandle(i, row));
    list_->addWidget(row);
  }
  // Takes up the space below, so a few rows stay at the top instead of spreading out.
  list_->addStretch(1);
}

// Blocks until the dialog is closed. The caller's lists are not changed; the edited ones come back
// in the result.
std::optional<GalleryEditResult> GalleryManagerDialog::edit(QWidget* parent, const QStringList& urls,
                                                            const QStringList& ids) {
  GalleryManagerDialog dialog(urls, ids, parent);
  if (parent) ui::applyStyle(&dialog, ui::paletteOf(parent));
  dialog.exec();
  return dialog.edited();
}

}  // namespace kestrio::menu_edit
