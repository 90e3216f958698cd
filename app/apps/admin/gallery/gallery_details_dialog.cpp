/*
 * Shows one gallery picture in a zoomable viewer beside a column where its title, tags and note
 * are edited, its thumbnail is made and a missing upload is tried again. Clicks change a few
 * fields (the tags, which image is viewed, the busy flags), and rebuild() then makes the viewer
 * and the column anew from them. Saving, thumbnail making and retrying are coroutines that write
 * through the page's remote and afterwards bring the page's own metadata up to date. The page or
 * the dialog can be gone after a wait, so the coroutines hold both in QPointers and test them
 * again before going on. The picture itself is a copy taken at construction.
 */
#include "app/apps/admin/gallery/gallery_details_dialog.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QGraphicsPixmapItem>
#include <QGraphicsView>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>

#include "app/apps/admin/gallery/gallery_admin_page.h"
#include "app/apps/admin/gallery/gallery_tile.h"
#include "app/platform/file_dialogs.h"
#include "app/router/detached_task.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

#include <qcoro/qcorosignal.h>

namespace kestrio {

namespace {

// The picture fitted into its area, zoomed by the wheel between 0.2 and 6 times and
// panned by dragging.
class GalleryDetailsZoom : public QGraphicsView {
 public:
  // Shows an ellipsis until the loader calls back, then the picture or, for a null image, the
  // broken glyph.
  GalleryDetailsZoom(const QString& url, QWidget* parent) : QGraphicsView(parent) {
    setObjectName(QStringLiteral("galleryZoom"));
    setScene(&scene_);
    setDragMode(QGraphicsView::ScrollHandDrag);
    setTransformationAnchor(QGraphicsView::AnchorUnderMouse);
    setRenderHint(QPainter::SmoothPixmapTransform);
    setFrameShape(QFrame::NoFrame);
    broken_ = scene_.addText(QStringLiteral("\u2026"));
    NetworkImageLoader::shared().load(url, this, [this](const QImage& image) {
      // The ellipsis must be gone before the new item is added, because fit() measures the bounds
      // of everything in the scene.
      scene_.clear();
      if (image.isNull()) {
        QGraphicsTextItem* text = scene_.addText(galleryBrokenGlyph());
        QFont font = text->font();
        font.setPointSize(36);
        text->setFont(font);
      } else {
        scene_.addPixmap(QPixmap::fromImage(image));
      }
      fit();
    });
  }
  double zoom() const { return zoom_; }

 protected:
  // A new size fits the picture again, which also discards the zoom and the pan the user had
  // chosen.
  void resizeEvent(QResizeEvent* event) override {
    QGraphicsView::resizeEvent(event);
    fit();
  }
  void wheelEvent(QWheelEvent* event) override {
    const double step = event->angleDelta().y() > 0 ? 1.15 : 1.0 / 1.15;
    // The view is scaled by the clamped ratio, not by the raw step, so that its transform and
    // `zoom_` stay equal. At 5.5 a step up asks for 6.325, is held at 6, and scales by 6 / 5.5,
    // about 1.09; at the limit the ratio is 1 and nothing moves.
    const double next = std::clamp(zoom_ * step, 0.2, 6.0);
    scale(next / zoom_, next / zoom_);
    zoom_ = next;
  }

 private:
  // Makes the fitted size the new 1.0, so the zoom limits are relative to the fitted picture and
  // not to its pixels.
  void fit() {
    resetTransform();
    zoom_ = 1.0;
    fitInView(scene_.itemsBoundingRect(), Qt::KeepAspectRatio);
  }
  QGraphicsScene scene_;
  QGraphicsTextItem* broken_ = nullptr;
  double zoom_ = 1.0;
};

// Runs a modal dialog and gives nothing on cancel. The text comes back as typed, possibly empty;
// addTag() does the trimming and the refusing.
std::optional<QString> galleryDetailsAskTag(QWidget* parent, const l10n::AppLocalizations& texts) {
  QDialog dialog(parent);
  dialog.setWindowTitle(texts.text(QStringLiteral("gal_add_tag")));
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(new QLabel(texts.text(QStringLiteral("gal_add_tag")), &dialog));
  auto* field = new QLineEdit(&dialog);
  field->setPlaceholderText(texts.text(QStringLiteral("gal_tag_hint")));
  column->addWidget(field);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(texts.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  buttons->addButton(texts.text(QStringLiteral("layout_add")), QDialogButtonBox::AcceptRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
  column->addWidget(buttons);
  if (dialog.exec() != QDialog::Accepted) return std::nullopt;
  return field->text();
}

QStringList galleryDetailsExtensions() {
  return QStringList{QStringLiteral("png"), QStringLiteral("jpg"), QStringLiteral("jpeg"), QStringLiteral("webp"),
                     QStringLiteral("gif"), QStringLiteral("bmp")};
}

// An empty field is sent as JSON null, so clearing a title or note in the dialog clears the column
// and does not store an empty string.
Json galleryDetailsNullable(const QString& text) { return text.isEmpty() ? Json() : Json(text.toStdString()); }

// Starting from an array makes an empty list go out as [] and not as null.
Json galleryDetailsTags(const QStringList& tags) {
  Json out = Json::array();
  for (const QString& tag : tags) out.push_back(tag.toStdString());
  return out;
}

}  // namespace

// Builds the frame that stays for the dialog's life: header, viewer holder, side holder and the
// two text fields. The fields must exist before the closing rebuild(), which places them. A null
// page is allowed; texts then come from a default AppLocalizations.
GalleryDetailsDialog::GalleryDetailsDialog(GalleryAdminPage* page, gallery::GalleryObject picture)
    : QDialog(page),
      page_(page),
      texts_(page ? page->texts() : l10n::AppLocalizations()),
      picture_(std::move(picture)) {
  setObjectName(QStringLiteral("galleryDetails"));
  setWindowTitle(picture_.name);
  // Kept as a replaceable callable, so the question for a tag can be answered without a modal
  // dialog. It holds its own copy of the texts and does not depend on `this`.
  askTag = [texts = texts_](QWidget* parent) { return galleryDetailsAskTag(parent, texts); };
  QSize size(820, 720);
  if (page && page->window()) {
    // Keeps the dialog within the page's window: a window of 800 by 700 leaves 768 by 668, and the
    // dialog takes that. When either side leaves 300 or less, the default of 820 by 720 stands.
    const QSize room = page->window()->size() - QSize(32, 32);
    if (room.width() > 300 && room.height() > 300) size = size.boundedTo(room);
  }
  resize(size);
  // The tags are edited in this copy, so closing without saving leaves the picture's metadata
  // untouched.
  if (picture_.meta) tags_ = picture_.meta->tags;
  title_ = new QLineEdit(picture_.meta ? picture_.meta->title.value_or(QString()) : QString(), this);
  title_->setObjectName(QStringLiteral("detailsTitle"));
  title_->setPlaceholderText(texts_.text(QStringLiteral("gal_title")));
  note_ = new QPlainTextEdit(picture_.meta ? picture_.meta->note.value_or(QString()) : QString(), this);
  note_->setObjectName(QStringLiteral("detailsNote"));
  note_->setPlaceholderText(texts_.text(QStringLiteral("gal_note")));
  note_->setFixedHeight(note_->fontMetrics().lineSpacing() * 4 + 16);
  {
    const ui::Palette& palette = ui::paletteOf(page ? static_cast<QWidget*>(page) : this);
    note_->setStyleSheet(QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3; border-radius: 6px; }")
                             .arg(ui::css(palette.surfaceContainerHighest), ui::css(palette.onSurface),
                                  ui::css(palette.outlineVariant)));
  }

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 8, 8, 8);
  header->addWidget(new QLabel(QStringLiteral("\U0001F5BC"), this));
  auto* name = new QLabel(this);
  // Cut with an ellipsis at 600 pixels so a long name can't widen the header; the window title
  // carries it in full.
  name->setText(name->fontMetrics().elidedText(picture_.name, Qt::ElideRight, 600));
  ui::setRole(name, "heading");
  header->addWidget(name, 1);
  auto* copy = new QToolButton(this);
  copy->setObjectName(QStringLiteral("detailsCopyUrl"));
  copy->setText(QStringLiteral("\U0001F517"));
  copy->setToolTip(texts_.text(QStringLiteral("gal_copy_url")));
  ui::setRole(copy, "icon");
  connect(copy, &QToolButton::clicked, this, [this] {
    QGuiApplication::clipboard()->setText(picture_.publicUrl);
    if (page_) page_->snack(texts_.text(QStringLiteral("gal_url_copied")));
  });
  header->addWidget(copy);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("detailsClose"));
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(texts_.text(QStringLiteral("close")));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  ui::setRole(divider, "divider");
  column->addWidget(divider);
  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  // `viewer_` and `side_` are lasting holders: rebuild() replaces what is inside them, never the
  // holders.
  viewer_ = new QWidget(this);
  // A layout constructed with a widget installs itself there and is owned by it, so no pointer is
  // kept.
  new QVBoxLayout(viewer_);
  viewer_->layout()->setContentsMargins(0, 0, 0, 0);
  body->addWidget(viewer_, 3);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // Created without a parent because setWidget() hands it to the scroll area.
  side_ = new QWidget;
  scroll->setWidget(side_);
  body->addWidget(scroll, 2);
  column->addLayout(body, 1);
  rebuild();
}

QString GalleryDetailsDialog::storeId() const { return page_ ? page_->storeId() : QString(); }

// Gives nothing unless the metadata names a usable thumbnail and the page has a remote to form the
// link. The dereference of `thumbPath` counts on usableThumb() having been checked first.
std::optional<QString> GalleryDetailsDialog::thumbUrl() const {
  if (!picture_.meta || !picture_.meta->usableThumb() || !page_ || !page_->remote()) return std::nullopt;
  return page_->remote()->publicUrl(picture_.meta->thumbPath->trimmed());
}

// Falls back to the original when the thumbnail view is on but there is no thumbnail link, so the
// viewer has a URL in both cases.
QString GalleryDetailsDialog::shownUrl() const {
  const auto thumb = thumbUrl();
  return viewingThumb_ && thumb ? *thumb : picture_.publicUrl;
}

// Keeps the tags trimmed, non-empty and distinct. The comparison is case-sensitive, so "Red" and
// "red" can stand side by side. Nothing is stored until saveMeta() runs.
void GalleryDetailsDialog::addTag(const QString& text) {
  const QString tag = text.trimmed();
  if (tag.isEmpty() || tags_.contains(tag)) return;
  tags_.append(tag);
  rebuild();
}

void GalleryDetailsDialog::removeTag(int index) {
  if (index < 0 || index >= tags_.size()) return;
  tags_.removeAt(index);
  rebuild();
}

// Rather than updating widgets one by one, it drops the contents of both holders and makes them
// again from the current fields. `title_` and `note_` are the exception: they are lifted out and
// put back, so text typed but not yet saved survives.
void GalleryDetailsDialog::rebuild() {
  // The viewer.
  while (QLayoutItem* item = viewer_->layout()->takeAt(0)) {
    // takeAt() hands over only the layout item; the widget it refers to has to be deleted
    // separately.
    delete item->widget();
    delete item;
  }
  auto* zoom = new GalleryDetailsZoom(shownUrl(), viewer_);
  zoom->setStyleSheet(QStringLiteral("background: %1;").arg(ui::css(ui::paletteOf(this).surfaceContainerHighest)));
  viewer_->layout()->addWidget(zoom);

  // The side column, rebuilt around the kept fields.
  title_->setParent(nullptr);
  // Both fields must leave `side_` before its children are deleted below, or the typed text would
  // be lost and the two pointers would dangle.
  note_->setParent(nullptr);
  // A widget accepts a new layout only once the old one is gone. Deleting a layout leaves its
  // widgets alive, so they are removed in the next step; on the first call there is no layout and
  // this does nothing.
  delete side_->layout();
  // Direct children only: the deeper ones die with their parents, and a recursive list would
  // delete them twice.
  qDeleteAll(side_->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
  auto* column = new QVBoxLayout(side_);
  column->setContentsMargins(16, 16, 16, 16);
  column->setSpacing(10);
  const gallery::GalleryMeta* meta = picture_.meta ? &*picture_.meta : nullptr;
  // A link exists only when there is metadata, which is why `meta` is used below without a null
  // check.
  if (const auto thumb = thumbUrl()) {
    auto* card = new QFrame(side_);
    card->setObjectName(QStringLiteral("detailsThumbCard"));
    ui::setRole(card, "card");
    auto* cardColumn = new QVBoxLayout(card);
    auto* row = new QHBoxLayout;
    cardColumn->addLayout(row);
    auto* image = new NetworkImage(*thumb, NetworkImage::Fallback{galleryBrokenGlyph(), 20, false}, card);
    image->setFixedSize(64, 64);
    image->setCornerRadius(10);
    row->addWidget(image);
    auto* right = new QVBoxLayout;
    const QString status = meta->thumbStatus;
    // Viewing the thumbnail takes precedence over its status, and a status other than "pending" or
    // "ready" falls through to the plain "available" text.
    auto* text = new QLabel(viewingThumb_                        ? texts_.text(QStringLiteral("gal_viewing_thumb"))
                            : status == QLatin1String("pending") ? QStringLiteral("Thumbnail pending")
                            : status == QLatin1String("ready")   ? QStringLiteral("Thumbnail ready")
                                                                 : texts_.text(QStringLiteral("gal_thumb_available")),
                            card);
    text->setObjectName(QStringLiteral("detailsThumbStatus"));
    text->setWordWrap(true);
    right->addWidget(text);
    auto* buttons = new QHBoxLayout;
    auto* copy = new QPushButton(texts_.text(QStringLiteral("gal_copy_url")), card);
    copy->setObjectName(QStringLiteral("detailsCopyThumb"));
    const QString url = *thumb;
    connect(copy, &QPushButton::clicked, this, [this, url] {
      QGuiApplication::clipboard()->setText(url);
      if (page_) page_->snack(texts_.text(QStringLiteral("gal_thumb_url_copied")));
    });
    buttons->addWidget(copy);
    auto* view = new QPushButton(viewingThumb_ ? texts_.text(QStringLiteral("gal_show_original"))
                                               : texts_.text(QStringLiteral("gal_show_thumb")),
                                 card);
    view->setObjectName(QStringLiteral("detailsToggleView"));
    connect(view, &QPushButton::clicked, this, &GalleryDetailsDialog::toggleView);
    buttons->addWidget(view);
    row->addLayout(right, 1);
    cardColumn->addLayout(buttons);
    column->addWidget(card);
  }
  // Offered when a row is recorded but its file is not in storage. A "failed" status gets the
  // failure text; any other counts as an upload still pending.
  if (!picture_.inStorage && meta) {
    auto* card = new QFrame(side_);
    card->setObjectName(QStringLiteral("detailsRetryCard"));
    ui::setRole(card, "card");
    auto* row = new QHBoxLayout(card);
    const bool failed = meta->status == QLatin1String("failed");
    row->addWidget(new QLabel(failed ? QStringLiteral("\u26D4") : QStringLiteral("\u2B06"), card));
    auto* text = new QLabel(failed ? texts_.text(QStringLiteral("gal_upload_failed_retry"))
                                   : texts_.text(QStringLiteral("gal_upload_pending")),
                            card);
    text->setWordWrap(true);
    row->addWidget(text, 1);
    auto* retry = new QPushButton(texts_.text(QStringLiteral("gal_retry")), card);
    retry->setObjectName(QStringLiteral("detailsRetry"));
    // Disabled while a retry runs, which holds because retryUpload() rebuilds right after setting
    // the flag.
    retry->setEnabled(!retrying_);
    connect(retry, &QPushButton::clicked, this, [this] { runDetached(retryUpload()); });
    row->addWidget(retry);
    column->addWidget(card);
  }
  column->addWidget(new QLabel(texts_.text(QStringLiteral("gal_title")), side_));
  title_->setParent(side_);
  column->addWidget(title_);
  column->addWidget(new QLabel(texts_.text(QStringLiteral("gal_tags")), side_));
  auto* chips = new QWidget(side_);
  auto* chipRow = new QHBoxLayout(chips);
  chipRow->setContentsMargins(0, 0, 0, 0);
  for (int i = 0; i < tags_.size(); ++i) {
    auto* chip = new QPushButton(tags_[i] + QStringLiteral("  \u2715"), chips);
    chip->setObjectName(QStringLiteral("detailsTag_%1").arg(i));
    ui::setRole(chip, "chip");
    // The index is captured by value and stays right because addTag() and removeTag() both rebuild
    // the chips after changing the list.
    connect(chip, &QPushButton::clicked, this, [this, i] { removeTag(i); });
    chipRow->addWidget(chip);
  }
  auto* add = new QPushButton(texts_.text(QStringLiteral("gal_add_tag_button")), chips);
  add->setObjectName(QStringLiteral("detailsAddTag"));
  ui::setRole(add, "chip");
  connect(add, &QPushButton::clicked, this, [this] {
    // askTag may run a modal dialog with its own event loop, during which this dialog can be
    // destroyed, so it is checked before the tag is added.
    QPointer<GalleryDetailsDialog> self(this);
    const auto text = askTag ? askTag(this) : std::nullopt;
    if (self && text) addTag(*text);
  });
  chipRow->addWidget(add);
  chipRow->addStretch(1);
  column->addWidget(chips);
  column->addWidget(new QLabel(texts_.text(QStringLiteral("gal_note")), side_));
  note_->setParent(side_);
  column->addWidget(note_);
  auto* save =
      new QPushButton(QStringLiteral("\U0001F4BE  ") + texts_.text(QStringLiteral("gal_save_metadata")), side_);
  save->setObjectName(QStringLiteral("detailsSave"));
  ui::setRole(save, "filled");
  connect(save, &QPushButton::clicked, this, [this] { runDetached(saveMeta()); });
  column->addWidget(save);
  auto* thumb =
      new QPushButton(creating_ ? texts_.text(QStringLiteral("gal_creating"))
                                : QStringLiteral("\U0001F5BC  ") + texts_.text(QStringLiteral("gal_create_thumb")),
                      side_);
  thumb->setObjectName(QStringLiteral("detailsCreateThumb"));
  thumb->setEnabled(!creating_);
  connect(thumb, &QPushButton::clicked, this, [this] { runDetached(createThumbnail()); });
  column->addWidget(thumb);
  column->addStretch(1);
  // Changing a widget's parent hides it, so both kept fields have to be shown again explicitly.
  title_->show();
  note_->show();
}

// Upserts title, tags and note, then puts the same values into the page's metadata. The page is
// told of a change only after the remote has accepted it.
QCoro::Task<> GalleryDetailsDialog::saveMeta() {
  QPointer<GalleryDetailsDialog> self(this);
  QPointer<GalleryAdminPage> page = page_;
  if (!page || !page->remote()) co_return;
  const QString title = title_->text().trimmed();
  const QString note = note_->toPlainText().trimmed();
  // Trims once more and drops blanks, since tags loaded from the metadata did not pass through
  // addTag(). The cleaned list is also what the dialog shows afterwards.
  QStringList clean;
  for (const QString& tag : tags_) {
    if (!tag.trimmed().isEmpty()) clean.append(tag.trimmed());
  }
  tags_ = clean;
  const auto current = page->meta().value(picture_.objectPath);
  // value() returns a default entry for an unknown path, so whether the page knows this picture is
  // asked separately. The row below sends a known thumbnail path along with the edited fields, and
  // null otherwise.
  const bool hasCurrent = page->meta().contains(picture_.objectPath);
  Json row{{"object_path", picture_.objectPath.toStdString()},
           {"store_id", storeId().toStdString()},
           {"thumb_path", hasCurrent && current.thumbPath ? Json(current.thumbPath->toStdString()) : Json()},
           {"title", galleryDetailsNullable(title)},
           {"tags", galleryDetailsTags(clean)},
           {"note", galleryDetailsNullable(note)},
           {"updated_at", gallery::nowIso().toStdString()}};
  auto remote = page->remote();
  auto saved = co_await remote->upsert(row);
  // When the table lacks the thumb_path column, the user is told which migration to apply and the
  // row is sent once more without that key, so the title, tags and note are still saved.
  if (!saved && gallery::isThumbPathMissingColumn(saved.error())) {
    row.erase("thumb_path");
    if (page) {
      page->snack(QStringLiteral("DB missing 'thumb_path'. Apply `%1` and reload PostgREST.")
                      .arg(QLatin1String(gallery::kMigration)),
                  3000);
    }
    if (!page) co_return;
    saved = co_await page->remote()->upsert(row);
  }
  if (!page) co_return;
  if (!saved) {
    // A refused or offline save must not look like it went through.
    page->snack(texts_.text(QStringLiteral("hw_save_failed")).replace(QStringLiteral("{}"), saved.error().toString()));
    co_return;
  }
  // Starts from the page's entry so that the upload status and the thumbnail fields carry over,
  // and only the three edited values are replaced.
  gallery::GalleryMeta next = hasCurrent ? current : gallery::GalleryMeta{};
  next.title = title.isEmpty() ? std::nullopt : std::optional<QString>(title);
  next.tags = clean;
  next.note = note.isEmpty() ? std::nullopt : std::optional<QString>(note);
  page->replaceMeta(picture_.objectPath, next);
  // The page's entry is updated even if the dialog has closed meanwhile; only the redraw needs the
  // dialog.
  if (self) rebuild();
  page->snack(texts_.text(QStringLiteral("gal_saved")));
}

// Downloads the original, shrinks it in memory, uploads the PNG and records it. The row becomes
// "ready" only after the file is up, so a "ready" row doesn't point at a file that was never sent.
// The first failure is kept as text and shown once at the end.
QCoro::Task<> GalleryDetailsDialog::createThumbnail() {
  if (creating_) co_return;
  QPointer<GalleryDetailsDialog> self(this);
  QPointer<GalleryAdminPage> page = page_;
  if (!page || !page->remote()) co_return;
  // Set before the first wait, so a second call returns at once; the rebuild shows the "creating"
  // label and disables the button.
  creating_ = true;
  rebuild();
  auto remote = page->remote();
  // Everything the rows need is read before the first wait, so edits made while the download or
  // upload runs don't slip into them.
  const std::string store = storeId().toStdString();
  const std::string key = picture_.objectPath.toStdString();
  const QString path = gallery::thumbPath(gallery::prefixForStore(storeId()), picture_.name);
  const QString title = title_->text().trimmed();
  const QString note = note_->toPlainText().trimmed();
  const QStringList tags = tags_;
  std::optional<QString> failure;
  bool missingColumn = false;
  bool formed = false;
  auto bytes = co_await remote->download(picture_.objectPath);
  if (!page) co_return;
  if (!bytes) {
    failure = bytes.error().toString();
  } else {
    auto made = gallery::makeThumbnail(*bytes);
    // makeThumbnail() returns either the thumbnail or an error text, and the text is passed on as
    // the failure.
    if (auto* error = std::get_if<QString>(&made)) {
      failure = *error;
    } else {
      formed = true;
      const QByteArray png = std::get<gallery::Thumbnail>(made).png;
      const Json pending{{"object_path", key},          {"store_id", store},  {"thumb_path", path.toStdString()},
                         {"thumb_status", "pending"}, {"thumb_error", nullptr}, {"updated_at", gallery::nowIso().toStdString()}};
      // Only a marker while the file goes up: the "ready" row below is the one checked.
      (void)co_await gallery::upsertMetaSafe(*remote, pending);
      auto sent = co_await remote->upload(path, png, QStringLiteral("image/png"));
      if (!sent) {
        failure = sent.error().toString();
      } else {
        const Json ready{{"object_path", key},        {"store_id", store},
                         {"thumb_path", path.toStdString()}, {"thumb_status", "ready"},
                         {"thumb_error", nullptr},    {"title", galleryDetailsNullable(title)},
                         {"tags", galleryDetailsTags(tags)}, {"note", galleryDetailsNullable(note)},
                         {"updated_at", gallery::nowIso().toStdString()}};
        // Unlike the "pending" marker, this result decides the outcome: if the row is refused, the
        // file just uploaded is removed again and the reason is kept for the message.
        auto recorded = co_await gallery::upsertMetaSafe(*remote, ready);
        if (!recorded) {
          // Tidying after the failure that is said below; a file left over is only unused.
          (void)co_await remote->remove(QStringList(path));
          const Json failed{{"object_path", key}, {"store_id", store}, {"thumb_status", "failed"},
                            {"thumb_error", recorded.error().toString().toStdString()},
                            {"updated_at", gallery::nowIso().toStdString()}};
          (void)co_await gallery::upsertMetaSafe(*remote, failed);  // the reason, if the row takes it
          failure = recorded.error().toString();
          // A missing column gets its own message naming the migration, in place of the general
          // failure text.
          missingColumn = gallery::isThumbPathMissingColumn(recorded.error());
          formed = false;  // already removed
        }
      }
    }
  }
  if (!page) co_return;
  if (!failure) {
    // Read after the waits, so changes the page received in the meantime are taken into account.
    const bool hasCurrent = page->meta().contains(picture_.objectPath);
    const gallery::GalleryMeta current = page->meta().value(picture_.objectPath);
    gallery::GalleryMeta next;
    next.thumbPath = path;
    next.thumbStatus = QStringLiteral("ready");
    next.thumbError.reset();
    // Status and error concern the picture's own upload, not its thumbnail, so they carry over; a
    // picture without an entry starts as "ready".
    next.status = hasCurrent ? current.status : QStringLiteral("ready");
    next.error = hasCurrent ? current.error : std::nullopt;
    next.title = hasCurrent && current.title ? current.title
                 : title.isEmpty()           ? std::nullopt
                                             : std::optional<QString>(title);
    next.note = hasCurrent && current.note ? current.note : note.isEmpty() ? std::nullopt : std::optional<QString>(note);
    next.tags = hasCurrent && !current.tags.isEmpty() ? current.tags : tags;
    page->replaceMeta(picture_.objectPath, next);
    page->snack(texts_.text(QStringLiteral("gal_thumb_created")));
  } else if (missingColumn) {
    if (formed) (void)co_await remote->remove(QStringList(path));  // an unused file; the page says why
    if (page) {
      page->snack(QStringLiteral("DB missing 'thumb_path'. Apply `%1` and reload PostgREST.")
                      .arg(QLatin1String(gallery::kMigration)),
                  3000);
    }
  } else {
    page->snack(texts_.text(QStringLiteral("gal_thumb_failed")).replace(QStringLiteral("{}"), *failure));
  }
  if (!self) co_return;
  // Reached after success and failure alike, so the button becomes usable again.
  creating_ = false;
  rebuild();
}

// Sends a file picked by the user to the picture's existing path, so the recorded row keeps its
// key. The row is set to "pending", the file goes up, then the row is set to "ready"; a failure
// skips the remaining steps and is shown by the page.
QCoro::Task<> GalleryDetailsDialog::retryUpload() {
  QPointer<GalleryDetailsDialog> self(this);
  QPointer<GalleryAdminPage> page = page_;
  if (!page || !page->remote()) co_return;
  retrying_ = true;
  rebuild();
  std::vector<PickedFile> picked =
      page->files().openFiles(this, texts_.text(QStringLiteral("gal_pick_image")), galleryDetailsExtensions(), false);
  // The picker is a blocking call that may run an event loop, so both objects are checked even
  // though nothing has been awaited yet.
  if (!self || !page) co_return;
  // A cancelled picker gives an empty list and a file may come without bytes; both skip the upload
  // without a message and only bring the button back.
  if (!picked.empty() && picked.front().bytes) {
    auto remote = page->remote();
    const std::string store = storeId().toStdString();
    const std::string key = picture_.objectPath.toStdString();
    std::optional<QString> failure;
    const Json pendingRow{{"object_path", key}, {"store_id", store}, {"status", "pending"}, {"error", nullptr},
                          {"updated_at", gallery::nowIso().toStdString()}};
    auto pending = co_await remote->upsert(pendingRow);
    if (!pending) failure = pending.error().toString();
    if (!failure) {
      // If this upload fails, the row stays at "pending" and the retry card is still there for
      // another attempt.
      auto sent = co_await remote->upload(picture_.objectPath, *picked.front().bytes, std::nullopt);
      if (!sent) failure = sent.error().toString();
    }
    if (!failure) {
      const Json readyRow{{"object_path", key}, {"store_id", store}, {"status", "ready"}, {"error", nullptr},
                          {"updated_at", gallery::nowIso().toStdString()}};
      auto ready = co_await remote->upsert(readyRow);
      if (!ready) failure = ready.error().toString();
    }
    if (!failure && page) {
      // The page lists again so that it shows the uploaded file. The dialog then closes, because
      // its own copy of the picture still says the file is missing.
      co_await page->_refresh();
      if (page && self) {
        retrying_ = false;
        accept();
        co_return;
      }
    }
    if (failure && page)
      page->snack(texts_.text(QStringLiteral("gal_retry_failed")).replace(QStringLiteral("{}"), *failure));
  }
  // Reached on a cancelled pick or a failure: the dialog stays open and the retry button is
  // enabled again.
  if (!self) co_return;
  retrying_ = false;
  rebuild();
}

}  // namespace kestrio
