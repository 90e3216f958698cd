// The item inspector's pictures: the "Gallery" section with its strip and buttons, the
// icon field's picker and preview, and the id list that keeps each tile's identity.
#include <QAbstractScrollArea>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGraphicsDropShadowEffect>
#include <QGraphicsOpacityEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QScrollPrepareEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include "app/apps/admin/gallery/gallery_model.h"
#include "app/apps/admin/menu_edit/inspectors/item_inspector.h"
#include "app/platform/file_dialogs.h"
#include "app/router/detached_task.h"
#include "app/state/store/store_context.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/utils.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio::menu_edit {

namespace {

// Both the tile's fixed width and the divisor that turns a drop position into a tile index. The
// division is right only while the row has no margins and no spacing between tiles.
constexpr int kItemGalleryTileWidth = 92;

// The strip: the wheel's vertical turn scrolls it sideways.
class ItemGalleryStrip : public QScrollArea {
 public:
  using QScrollArea::QScrollArea;

 protected:
  // Uses the vertical turn if there is one, else the horizontal one, so sideways wheels and
  // touchpads work too. The event is accepted even at either end of the strip, which keeps the
  // surrounding pane from scrolling instead.
  void wheelEvent(QWheelEvent* event) override {
    QScrollBar* bar = horizontalScrollBar();
    const int delta = event->angleDelta().y() != 0 ? event->angleDelta().y() : event->angleDelta().x();
    bar->setValue(std::clamp(bar->value() - delta, bar->minimum(), bar->maximum()));
    event->accept();
  }
};

// The dragged tile, riding above the strip with rounded corners: its shadow grows from
// flat to elevation 6 in 200 ms.
class ItemGalleryLifted : public QWidget {
 public:
  static constexpr double kElevation = 6;
  static constexpr int kLiftMs = 200;

  ItemGalleryLifted(const QPixmap& picture, QWidget* over) : QWidget(over), picture_(picture) {
    setObjectName(QStringLiteral("galleryLiftedTile"));
    // The picture lies over the strip right under the pointer, so mouse events pass through it to
    // the widgets below.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    // The pixmap is measured in device pixels. At a ratio of 2 it is 184 pixels wide for a tile of
    // 92, and this size brings it back to 92.
    resize(picture.deviceIndependentSize().toSize());
    shadow_ = new QGraphicsDropShadowEffect(this);
    shadow_->setColor(QColor(0, 0, 0, 110));
    setGraphicsEffect(shadow_);
    setElevation(0);
    auto* lift = new QVariantAnimation(this);
    lift->setStartValue(0.0);
    lift->setEndValue(kElevation);
    lift->setDuration(kLiftMs);
    lift->setEasingCurve(QEasingCurve::InOutCubic);
    connect(lift, &QVariantAnimation::valueChanged, this,
            [this](const QVariant& value) { setElevation(value.toDouble()); });
    lift->start(QAbstractAnimation::DeleteWhenStopped);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath corners;
    corners.addRoundedRect(QRectF(rect()), 12, 12);
    painter.setClipPath(corners);
    painter.drawPixmap(rect(), picture_);
  }

 private:
  // Derives the shadow from one number: at the full elevation of 6 the blur is 18 and the offset
  // 3. The property makes the current value readable from outside.
  void setElevation(double elevation) {
    setProperty("elevation", elevation);
    shadow_->setBlurRadius(elevation * 3);
    shadow_->setOffset(0, elevation / 2);
  }
  QPixmap picture_;
  QGraphicsDropShadowEffect* shadow_;
};

// The frame's kinetic scrolling would hold a press on a handle back and take the drag
// for a scroll: a scroll that would start on a handle is refused, in every scrolling
// area the handle lies in.
class ItemGalleryHandleGuard : public QObject {
 public:
  // Climbs from the handle to the window and puts one filter on each scrolling area's viewport.
  // The property marks a viewport already covered, since each new handle calls this again. The
  // viewport owns its filter, which goes when the viewport goes.
  static void cover(QWidget* handle) {
    for (QWidget* w = handle->parentWidget(); w; w = w->parentWidget()) {
      auto* area = qobject_cast<QAbstractScrollArea*>(w);
      if (!area || area->viewport()->property("galleryHandleGuard").toBool()) continue;
      area->viewport()->setProperty("galleryHandleGuard", true);
      area->viewport()->installEventFilter(new ItemGalleryHandleGuard(area->viewport()));
    }
  }

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() != QEvent::ScrollPrepare) return false;
    auto* viewport = static_cast<QWidget*>(watched);
    auto* prepare = static_cast<QScrollPrepareEvent*>(event);
    const QPoint at = prepare->startPos().toPoint();
    // The handles are searched for at each attempt and not remembered, because the strip replaces
    // them whenever it is rebuilt. Their positions are mapped to the viewport, in whose
    // coordinates the start position is given.
    for (QWidget* handle : viewport->findChildren<QWidget*>(QStringLiteral("galleryHandle"))) {
      if (handle->isVisible() && QRect(handle->mapTo(viewport, QPoint(0, 0)), handle->size()).contains(at)) {
        prepare->ignore();
        return true;
      }
    }
    return false;
  }

 private:
  using QObject::QObject;
};

// The handle at a tile's bottom left: the only place a drag starts. The tile is lifted
// out of the strip, follows the pointer along it, and is dropped left of a tile's middle
// before it, right of it after it.
class ItemGalleryHandle : public QLabel {
 public:
  // The index is the tile's place when the strip was built. It stays true because a changed list
  // gets new tiles and handles.
  ItemGalleryHandle(int index, QWidget* tile, std::function<void(int, int)> drop)
      : QLabel(QStringLiteral("\u2630"), tile), index_(index), tile_(tile), drop_(std::move(drop)) {
    setObjectName(QStringLiteral("galleryHandle"));
    setCursor(Qt::OpenHandCursor);
    setAlignment(Qt::AlignCenter);
    setFixedSize(20, 20);
  }
  // A strip rebuilt mid-drag takes the carried tile with it.
  ~ItemGalleryHandle() override { delete lifted_; }

 protected:
  void showEvent(QShowEvent* event) override {
    QLabel::showEvent(event);
    // Done on show and not in the constructor: while the handle is being built its row has no
    // parent yet, so the climb would find no scrolling area.
    ItemGalleryHandleGuard::cover(this);
  }
  void mousePressEvent(QMouseEvent* event) override {
    if (event->button() != Qt::LeftButton || lifted_) return;
    // The lifted picture becomes a child of the window, so the strip's edges do not clip it or its
    // shadow.
    QWidget* over = tile_->window();
    // The tile's own drawing on a clear ground: the shadow then follows the picture.
    const qreal ratio = tile_->devicePixelRatioF();
    QPixmap picture(tile_->size() * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    tile_->render(&picture, QPoint(), QRegion(), QWidget::DrawChildren);
    lifted_ = new ItemGalleryLifted(picture, over);
    const QPoint at = tile_->mapTo(over, QPoint(0, 0));
    // The distance from the tile's left edge to the pointer. A press 10 px into the handle, which
    // sits 4 px into the tile, gives 14; subtracting it on each move keeps the tile from jumping
    // to the pointer.
    grabOffset_ = event->globalPosition().toPoint().x() - tile_->mapToGlobal(QPoint(0, 0)).x();
    lifted_->move(at);
    lifted_->show();
    lifted_->raise();
    // The tile's place stays open in the strip while it is carried.
    auto* gap = new QGraphicsOpacityEffect(tile_);
    gap->setOpacity(0);
    tile_->setGraphicsEffect(gap);
    setCursor(Qt::ClosedHandCursor);
  }
  void mouseMoveEvent(QMouseEvent* event) override {
    if (!lifted_) return;
    QWidget* over = lifted_->parentWidget();
    const int x = over->mapFromGlobal(event->globalPosition().toPoint()).x() - grabOffset_;
    // Only x follows the pointer. The height stays as it was at the press, since a tile can move
    // only along the strip.
    lifted_->move(x, lifted_->y());
  }
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (!lifted_ || event->button() != Qt::LeftButton) return;
    // Deleting it also clears the QPointer, which is what lets the next press start a new drag.
    delete lifted_;
    tile_->setGraphicsEffect(nullptr);
    setCursor(Qt::OpenHandCursor);
    QWidget* row = tile_->parentWidget();
    // Measured in the row and not in the viewport, so a strip that is scrolled sideways needs no
    // correction.
    const int x = row->mapFromGlobal(event->globalPosition().toPoint()).x();
    const int count =
        static_cast<int>(row->findChildren<QWidget*>(QStringLiteral("galleryTile"), Qt::FindDirectChildrenOnly).size());
    // The tile under the pointer, held to the last one when the drop lies beyond it. With 3 tiles,
    // x = 500 gives 5 and is cut to 2.
    const int over = std::clamp(x / kItemGalleryTileWidth, 0, std::max(0, count - 1));
    // The result is a gap between tiles, from 0 to count, counted with the dragged tile still in
    // place. At x = 200 the pointer is 16 px into tile 2 and the gap is 2; at x = 240 it is 56 px
    // in, past the turning point of 41, and the gap is 3.
    const int to = x < 0 ? 0 : (x - over * kItemGalleryTileWidth < 41 ? over : over + 1);
    // The drop rebuilds the strip and with it this handle: after the event.
    QTimer::singleShot(0, row->parentWidget(), [drop = drop_, from = index_, to] { drop(from, to); });
  }

 private:
  int index_;
  QWidget* tile_;
  std::function<void(int, int)> drop_;
  QPointer<ItemGalleryLifted> lifted_;
  int grabOffset_ = 0;
};

// Blocks until the dialog closes. Cancel gives no value, while "Add" gives the text as typed,
// possibly empty or with spaces around it, so the caller has to trim and check it.
std::optional<QString> askItemGalleryUrl(QWidget* host) {
  QDialog dialog(host);
  dialog.setWindowTitle(QStringLiteral("Add image URL"));
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(new QLabel(QStringLiteral("Add image URL"), &dialog));
  auto* field = new QLineEdit(&dialog);
  field->setPlaceholderText(QStringLiteral("https://..."));
  field->setMinimumWidth(360);
  column->addWidget(field);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(QStringLiteral("Cancel"), QDialogButtonBox::RejectRole);
  buttons->addButton(QStringLiteral("Add"), QDialogButtonBox::AcceptRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  column->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return field->text();
}

QStringList itemGalleryExtensions() {
  return QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
                     QStringLiteral("gif")};
}

Json itemGalleryJson(const QStringList& urls) {
  Json out = Json::array();
  for (const QString& url : urls) out.push_back(url.toStdString());
  return out;
}

QPushButton* itemGalleryButton(const char* name, const QString& text, QWidget* parent) {
  auto* button = new QPushButton(text, parent);
  button->setObjectName(QString::fromLatin1(name));
  return button;
}

}  // namespace

// Reads the list afresh from the node: a missing entry or one that is no array counts as empty,
// blank entries are dropped, and an entry that is not a string appears as its JSON text, 5 as "5".
// Positions used elsewhere in this class refer to this filtered list, not to the raw array.
QStringList ItemInspector::_gallery() const {
  QStringList out;
  const Json& node = current();
  if (!node.is_object()) return out;
  const auto it = node.find("gallery");
  if (it == node.end() || !it->is_array()) return out;
  for (const Json& entry : *it) {
    const QString text =
        entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString::fromStdString(entry.dump());
    if (!text.trimmed().isEmpty()) out.append(text);
  }
  return out;
}

QString ItemInspector::_newGalleryId() {
  // The counter keeps ids apart that are made within the same microsecond.
  return QStringLiteral("g%1_%2").arg(gallery::nowMicros()).arg(galleryCounter_++);
}

// Gives the new list its ids, reusing those of URLs that are already there. It reads the old list
// through _gallery(), so it has to run before the new URLs are patched in; afterwards old and new
// would be the same and the match lost.
void ItemInspector::_syncGalleryIdsFor(const QStringList& urls) {
  if (urls.isEmpty()) {
    if (!galleryIds_.isEmpty()) {
      galleryIds_.clear();
      refreshGallery();
    }
    return;
  }
  const QStringList now = _gallery();
  // A URL can occur more than once, so each keeps a queue of ids in list order. With A, B, A and
  // the ids 1, 2, 3, A has 1 and 3; the new list A, A, C then gets 1, 3 and a fresh id.
  std::map<QString, std::vector<QString>> byUrl;
  for (int i = 0; i < now.size(); ++i)
    byUrl[now[i]].push_back(i < galleryIds_.size() ? galleryIds_[i] : _newGalleryId());
  std::map<QString, std::size_t> taken;
  QStringList next;
  for (const QString& url : urls) {
    auto& ids = byUrl[url];
    std::size_t& used = taken[url];
    next.append(used < ids.size() ? ids[used++] : _newGalleryId());
  }
  if (next == galleryIds_) return;
  galleryIds_ = next;
  refreshGallery();
}

void ItemInspector::_setGallery(const QStringList& urls) {
  _syncGalleryIdsFor(urls);
  // The whole array is written, so this also drops blank entries that _gallery() had passed over.
  applyPatch(Json{{"gallery", itemGalleryJson(urls)}});
}

void ItemInspector::_setGalleryWithIds(const QStringList& urls, QStringList ids) {
  // Ids are matched to URLs by position alone. When the counts differ no pairing can be relied on,
  // so every picture gets a new id.
  if (ids.size() != urls.size()) {
    ids.clear();
    for (int i = 0; i < urls.size(); ++i) ids.append(_newGalleryId());
  }
  galleryIds_ = ids;
  refreshGallery();
  applyPatch(Json{{"gallery", itemGalleryJson(urls)}});
}

QCoro::Task<> ItemInspector::_addGalleryUrl() {
  // The dialog runs its own event loop, in which this pane can be destroyed. The pointer then
  // turns null, and the check after the call returns before a member is touched. The other
  // coroutines here guard themselves the same way.
  QPointer<ItemInspector> self(this);
  const auto ask = deps().askUrl ? deps().askUrl : &askItemGalleryUrl;
  const std::optional<QString> text = ask(this);
  if (!self || !text || text->trimmed().isEmpty()) co_return;
  QStringList next = _gallery();
  // A URL typed by hand is added even if the list already has it, unlike those from the picker or
  // an upload.
  next.append(text->trimmed());
  _setGallery(next);
}

QString ItemInspector::galleryStoreId() const { return deps().store ? deps().store->storeId() : QString(); }

QCoro::Task<> ItemInspector::_pickGalleryFromStore() {
  QPointer<ItemInspector> self(this);
  auto pick = deps().pickUrls ? deps().pickUrls : &StoreGalleryPickerDialog::pickUrls;
  StoreGalleryPickerContext context;
  context.parent = this;
  context.remote = deps().gallery;
  context.texts = deps().texts;
  std::optional<QStringList> urls =
      co_await pick(context, true, galleryStoreId(), StoreGalleryPickerResultMode::original, false);
  if (!self || !urls || urls->isEmpty()) co_return;
  // Read after the wait, so changes made to the gallery while the picker was open are kept.
  QStringList next = _gallery();
  for (const QString& url : *urls) {
    // Compares with the growing list, so a URL repeated within the answer is added once as well.
    if (!next.contains(url)) next.append(url);
  }
  _setGallery(next);
}

QCoro::Task<> ItemInspector::_uploadGalleryImages() {
  // Lets one upload run at a time. The flag is set further down, once files have been chosen, so a
  // cancelled file dialog leaves nothing to reset.
  if (galleryUploading_) co_return;
  QPointer<ItemInspector> self(this);
  FileDialogs& files = deps().files ? *deps().files : systemFileDialogs();
  std::vector<PickedFile> picked =
      files.openFiles(this, deps().texts.text(QStringLiteral("gallery_upload_images")), itemGalleryExtensions(), true);
  if (!self || picked.empty()) co_return;
  galleryUploading_ = true;
  refreshGallery();
  auto remote = deps().gallery;
  const QString folder =
      QStringLiteral("stores/%1/menu_items/%2").arg(galleryStoreId(), QString::fromStdString(nodeId()));
  QStringList added;
  std::optional<QString> failure;
  for (const PickedFile& file : picked) {
    // A file whose content could not be had is skipped without ending the batch. If that leaves
    // nothing to add, the message about missing image bytes appears instead of a success.
    if (!file.bytes) continue;
    if (!remote) {
      failure = deps().texts.text(QStringLiteral("gallery_no_backend"));
      break;
    }
    const QString path = gallery::objectPath(folder, gallery::nowMicros(), file.name);
    auto sent = co_await remote->upload(path, *file.bytes, gallery::contentTypeForFileName(file.name));
    // Must come before anything that uses a member, as the pane may have been closed during the
    // upload.
    if (!self) co_return;
    if (!sent) {
      failure = sent.error().toString();
      break;
    }
    added.append(remote->publicUrl(path));
  }
  if (!self) co_return;
  // The gallery changes only when no upload failed. If the second of three files fails, the loop
  // ends there and the list stays as it was, without the first file's URL.
  if (failure) {
    showSnack(deps().texts.text(QStringLiteral("gallery_upload_failed")).replace(QStringLiteral("{}"), *failure), 3);
  } else if (added.isEmpty()) {
    showSnack(deps().texts.text(QStringLiteral("gallery_no_image_bytes")), 4);
  } else {
    QStringList next = _gallery();
    for (const QString& url : added) {
      if (!next.contains(url)) next.append(url);
    }
    _setGallery(next);
    showSnack(deps()
                  .texts.text(QStringLiteral("gallery_uploaded"))
                  .replace(QStringLiteral("{}"), QString::number(added.size())),
              2);
  }
  // The success, failure and nothing-to-add paths all meet here. A new early return that leaves
  // the pane alive would have to clear the flag too, or the upload button would stay disabled.
  galleryUploading_ = false;
  refreshGallery();
}

// Takes a gap from 0 to the list's size as its target, which is why to may equal the size while
// from may not.
void ItemInspector::_reorderGallery(int from, int to) {
  QStringList urls = _gallery();
  if (from < 0 || from >= urls.size() || to < 0 || to > urls.size()) return;
  if (galleryIds_.size() != urls.size()) _syncGalleryIdsFor(urls);
  QStringList ids = galleryIds_;
  const QString url = urls.takeAt(from);
  // Taking the picture out moves later gaps down by one. Moving A in A, B, C from 0 to gap 2
  // inserts it at 1 and gives B, A, C; moving C from 2 to gap 0 needs no shift and gives C, A, B.
  const int target = from < to ? to - 1 : to;
  urls.insert(target, url);
  if (from < ids.size()) {
    const QString id = ids.takeAt(from);
    ids.insert(std::min<qsizetype>(target, ids.size()), id);
  }
  _setGalleryWithIds(urls, ids);
}

void ItemInspector::_removeGalleryAt(int index) {
  QStringList urls = _gallery();
  if (index < 0 || index >= urls.size()) return;
  // Brings the ids to the length of the list first, so that the same index removes the URL and its
  // own id and the remaining tiles keep theirs.
  if (galleryIds_.size() != urls.size()) _syncGalleryIdsFor(urls);
  QStringList ids = galleryIds_;
  urls.removeAt(index);
  if (index < ids.size()) ids.removeAt(index);
  _setGalleryWithIds(urls, ids);
}

QCoro::Task<> ItemInspector::_openGalleryManager() {
  QPointer<ItemInspector> self(this);
  const QStringList urls = _gallery();
  // Done before the ids are copied, so the dialog gets exactly one id per URL.
  _syncGalleryIdsFor(urls);
  const QStringList ids = galleryIds_;
  const auto manage = deps().manageGallery ? deps().manageGallery : &GalleryManagerDialog::edit;
  const std::optional<GalleryEditResult> result = manage(this, urls, ids);
  // No result means the list stays untouched. A result with no URLs is different: it passes this
  // check and empties the gallery.
  if (!self || !result) co_return;
  _setGalleryWithIds(result->urls, result->ids);
}

QCoro::Task<> ItemInspector::_pickIconFromThumbnails() {
  QPointer<ItemInspector> self(this);
  auto pick = deps().pickUrls ? deps().pickUrls : &StoreGalleryPickerDialog::pickUrls;
  StoreGalleryPickerContext context;
  context.parent = this;
  context.remote = deps().gallery;
  context.texts = deps().texts;
  std::optional<QStringList> urls =
      co_await pick(context, false, galleryStoreId(), StoreGalleryPickerResultMode::thumb, true);
  if (!self || !urls || urls->isEmpty()) co_return;
  // An icon is a single picture, so the first URL is used and others are ignored.
  const QString url = urls->front();
  // Shows the URL in the text field at once and keeps the caret's place; the patch below is what
  // stores it in the draft. Without a field the icon is still stored.
  if (QLineEdit* edit = field("icon")) ControllerBinder::setTextKeepCaret(edit, url);
  applyPatch(Json{{"icon", url.toStdString()}});
}

QWidget* ItemInspector::iconRow() {
  auto* holder = new QWidget;
  auto* column = new QVBoxLayout(holder);
  column->setContentsMargins(0, 0, 0, 0);
  column->addWidget(textRow("icon", this->deps().texts.text(QStringLiteral("label_icon"))));
  auto* extras = new QHBoxLayout;
  extras->setContentsMargins(118, 0, 0, 0);
  auto* pick = itemGalleryButton("iconPick", QStringLiteral("\U0001F5BC Pick"), holder);
  connect(pick, &QPushButton::clicked, this, [this] { runDetached(_pickIconFromThumbnails()); });
  extras->addWidget(pick);
  auto* previewSlot = new QWidget(holder);
  previewSlot->setFixedSize(32, 32);
  new QHBoxLayout(previewSlot);
  previewSlot->layout()->setContentsMargins(0, 0, 0, 0);
  extras->addWidget(previewSlot);
  extras->addStretch(1);
  column->addLayout(extras);
  // Builds the preview anew only when the address it shows has changed, so a refresh caused by
  // another field does not load the picture again. Text that does not start with "http" gets no
  // preview.
  onRefresh([this, previewSlot] {
    const Json& node = current();
    const QString icon = node.is_object() && node.contains("icon") && node["icon"].is_string()
                             ? QString::fromStdString(node["icon"].get<std::string>())
                             : QString();
    const bool web = icon.trimmed().toLower().startsWith(QLatin1String("http"));
    const QString shown = web ? icon.trimmed() : QString();
    if (shown == iconShown_ && (iconPreview_ != nullptr) == web) return;
    iconShown_ = shown;
    delete iconPreview_;
    iconPreview_ = nullptr;
    if (!web) return;
    auto* image = new NetworkImage(shown, NetworkImage::Fallback{QStringLiteral("\u26A0"), 14, false}, previewSlot);
    image->setObjectName(QStringLiteral("iconPreview"));
    image->setFixedSize(32, 32);
    image->setCornerRadius(6);
    previewSlot->layout()->addWidget(image);
    iconPreview_ = image;
  });
  return holder;
}

QWidget* ItemInspector::gallerySection() {
  galleryHolder_ = new QWidget;
  galleryHolder_->setObjectName(QStringLiteral("gallerySection"));
  auto* column = new QVBoxLayout(galleryHolder_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(8);
  auto* empty = new QLabel(this->deps().texts.text(QStringLiteral("item_gallery_empty")), galleryHolder_);
  empty->setObjectName(QStringLiteral("galleryEmptyText"));
  ui::setRole(empty, "caption");
  empty->setWordWrap(true);
  galleryEmpty_ = empty;
  column->addWidget(empty);
  auto* strip = new ItemGalleryStrip(galleryHolder_);
  strip->setObjectName(QStringLiteral("galleryStrip"));
  strip->setFrameShape(QFrame::NoFrame);
  strip->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Room for the 92 px tiles plus the scroll bar. The bar is always shown, so the height is the
  // same whether or not the tiles overflow.
  strip->setFixedHeight(92 + strip->horizontalScrollBar()->sizeHint().height());
  // The row keeps its own width and can grow past the viewport; a resizable widget would be fitted
  // to the strip.
  strip->setWidgetResizable(false);
  galleryStrip_ = strip;
  column->addWidget(strip);
  galleryButtons_ = new QWidget(galleryHolder_);
  // Three to a row: five side by side are wider than the inspector's pane.
  auto* buttons = new QGridLayout(galleryButtons_);
  buttons->setContentsMargins(0, 0, 0, 0);
  buttons->setSpacing(8);
  auto* upload = itemGalleryButton("galleryUploadButton",
                                   QStringLiteral("\u2B06 ") + this->deps().texts.text(QStringLiteral("footer_upload")),
                                   galleryButtons_);
  connect(upload, &QPushButton::clicked, this, [this] { runDetached(_uploadGalleryImages()); });
  auto* addUrl =
      itemGalleryButton("galleryAddUrl", this->deps().texts.text(QStringLiteral("add_url")), galleryButtons_);
  connect(addUrl, &QPushButton::clicked, this, [this] { runDetached(_addGalleryUrl()); });
  auto* pick = itemGalleryButton("galleryPick", QStringLiteral("Pick"), galleryButtons_);
  connect(pick, &QPushButton::clicked, this, [this] { runDetached(_pickGalleryFromStore()); });
  auto* manage = itemGalleryButton("galleryManage", QStringLiteral("Manage"), galleryButtons_);
  connect(manage, &QPushButton::clicked, this, [this] { runDetached(_openGalleryManager()); });
  auto* clear = itemGalleryButton("galleryClear", this->deps().texts.text(QStringLiteral("clear")), galleryButtons_);
  connect(clear, &QPushButton::clicked, this, [this] { _clearGallery(); });
  int at = 0;
  for (QPushButton* button : {upload, addUrl, pick, manage, clear}) {
    // Fills the grid row by row: buttons 0 to 2 go to the first row, 3 and 4 to the first two
    // columns of the second.
    buttons->addWidget(button, at / 3, at % 3);
    ++at;
  }
  // Column 3 holds no button and takes the spare width, so the buttons are not spread across the
  // pane.
  buttons->setColumnStretch(3, 1);
  column->addWidget(galleryButtons_);
  onRefresh([this] { refreshGallery(); });
  return galleryHolder_;
}

// Works in two steps: visibility, button states and the upload caption are set on each call, while
// the tiles are rebuilt only if the URLs or their ids differ from those last drawn. Several
// methods call it freely because of that.
void ItemInspector::refreshGallery() {
  // There is nothing to update until gallerySection() has made the strip.
  if (!galleryStrip_) return;
  const QStringList urls = _gallery();
  const bool empty = urls.isEmpty();
  galleryEmpty_->setVisible(empty);
  galleryStrip_->setVisible(!empty);
  auto button = [this](const char* name) {
    return galleryButtons_->findChild<QPushButton*>(QString::fromLatin1(name));
  };
  button("galleryUploadButton")->setEnabled(!galleryUploading_);
  button("galleryUploadButton")
      ->setText(galleryUploading_
                    ? QStringLiteral("\u25CC Uploading\u2026")
                    : QStringLiteral("\u2B06 ") + this->deps().texts.text(QStringLiteral("footer_upload")));
  button("galleryAddUrl")->setEnabled(!galleryUploading_);
  button("galleryPick")->setEnabled(!galleryUploading_);
  button("galleryManage")->setEnabled(!empty);
  button("galleryClear")->setEnabled(!galleryUploading_ && !empty);

  // The ids are compared too, since two equal URLs can trade places without any change in the URL
  // list.
  const Json shown{itemGalleryJson(urls), itemGalleryJson(galleryIds_)};
  if (shown == galleryShown_) return;
  galleryShown_ = shown;
  // Remembered because the new row replaces the scrolled one, and the strip should not jump after
  // a removal or a drop.
  const int scrolled = galleryStrip_->horizontalScrollBar()->value();
  auto* row = new QWidget;
  row->setObjectName(QStringLiteral("galleryTiles"));
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(0);
  const ui::Palette& palette = ui::paletteOf(this);
  for (int i = 0; i < urls.size(); ++i) {
    auto* tile = new QWidget(row);
    tile->setObjectName(QStringLiteral("galleryTile"));
    tile->setFixedSize(kItemGalleryTileWidth, 92);
    // The key follows the picture and not its position, so a moved tile can still be recognised.
    // The URL stands in when there is no id for this place.
    tile->setProperty("galleryKey", i < galleryIds_.size() ? galleryIds_[i] : urls[i]);
    tile->setProperty("galleryUrl", urls[i]);
    auto* image = new NetworkImage(urls[i], NetworkImage::Fallback{QStringLiteral("\u26A0"), 22, false}, tile);
    image->setCornerRadius(12);
    // The picture is smaller than its tile: it ends at x = 74 and starts at y = 8. The remove
    // button, 20 px wide at 62, 0, therefore sticks out 8 px beyond its top right corner and still
    // fits in the tile.
    image->setGeometry(0, 8, 74, 74);
    auto* badge = new QLabel(QString::number(i + 1), tile);
    badge->setAlignment(Qt::AlignCenter);
    badge->setStyleSheet(
        QStringLiteral("background: %1; color: %2; font-weight: bold; border-radius: 9px; padding: 0 5px;")
            .arg(ui::css(palette.primary), ui::css(palette.onPrimary)));
    badge->setMinimumSize(18, 18);
    badge->move(4, 12);
    auto* remove = new QToolButton(tile);
    remove->setObjectName(QStringLiteral("galleryRemove"));
    remove->setText(QStringLiteral("\u2715"));
    remove->setToolTip(QStringLiteral("Remove"));
    remove->setFixedSize(20, 20);
    remove->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border-radius: 10px; }")
                              .arg(ui::css(palette.surfaceContainerHighest), ui::css(palette.onSurface)));
    remove->move(62, 0);
    // Holds the index, not the URL, so with equal URLs the picture clicked is the one removed.
    connect(remove, &QToolButton::clicked, this, [this, i] { _removeGalleryAt(i); });
    auto* handle = new ItemGalleryHandle(i, tile, [this](int from, int to) { _reorderGallery(from, to); });
    handle->setStyleSheet(QStringLiteral("background: rgba(0,0,0,120); color: white; border-radius: 4px;"));
    handle->move(4, 58);
    line->addWidget(tile);
  }
  // The strip does not resize its widget, so the row has to take its full width itself: 5 tiles
  // make 460 px.
  row->adjustSize();
  // The strip takes ownership of the new row and deletes the old one with its tiles, buttons and
  // handles.
  galleryStrip_->setWidget(row);
  // Has to follow setWidget, when the bar's range fits the new row. If fewer tiles are left, the
  // bar cuts the old position to its new maximum.
  galleryStrip_->horizontalScrollBar()->setValue(scrolled);
}

}  // namespace kestrio::menu_edit
