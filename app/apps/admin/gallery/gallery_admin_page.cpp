/*
 * Shows a store's pictures as a grid of tiles and lets the user refresh, upload, select and delete
 * them. A refresh joins two sources, the files in the storage and the rows that describe them,
 * into pictures_; redraw() then draws everything from that list, the selection, the error and the
 * three flags for loading, uploading and deleting. Upload and delete change storage and rows in a
 * fixed order and end with a refresh. The work runs in detached coroutines, which check that the
 * page still exists before they use it after a wait.
 */
#include "app/apps/admin/gallery/gallery_admin_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include <qcoro/qcorosignal.h>

#include "app/apps/admin/card_frame/admin_card_frame.h"
#include "app/apps/admin/gallery/gallery_details_dialog.h"
#include "app/apps/admin/gallery/gallery_tile.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/file_dialogs.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/router/detached_task.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/widgets/dialog_barrier.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

const QStringList& galleryPageExtensions() {
  static const QStringList extensions{"png", "jpg", "jpeg", "webp", "gif", "bmp"};
  return extensions;
}

QToolButton* galleryPageBarButton(const char* name, const QString& glyph, const QString& tip, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(glyph);
  button->setToolTip(tip);
  ui::setRole(button, "icon");
  return button;
}

// Gives no time for a missing or unreadable value instead of an invalid one, so the sort in
// _refresh() can put such entries behind the dated ones.
std::optional<QDateTime> galleryPageEntryTime(const Json& entry) {
  const auto text = gallery::columnText(entry, "updated_at");
  if (!text) return std::nullopt;
  QDateTime at = QDateTime::fromString(*text, Qt::ISODateWithMs);
  if (!at.isValid()) at = QDateTime::fromString(*text, Qt::ISODate);
  if (!at.isValid()) return std::nullopt;
  return at;
}

}  // namespace

// Creates every widget first and calls redraw() last, because redraw() sets the state of nearly
// all of them, from the bar buttons to the scroll area. Loading does not start here but when the
// page is first shown.
GalleryAdminPage::GalleryAdminPage(AdminPageContext context, GalleryPageDeps deps, QWidget* parent)
    : QWidget(parent), context_(std::move(context)), deps_(std::move(deps)) {
  setObjectName(QStringLiteral("galleryAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);

  const ThemeData* theme = context_.shell ? &context_.shell->themeData() : nullptr;
  // This local hides the method of the same name, which is why the calls below are written
  // this->texts().
  const l10n::AppLocalizations texts = context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
  bar_ = new AppBar(texts.text(QStringLiteral("gallery")),
                    theme && theme->components && theme->components->appBarCenteredTitle, this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    // The context may come without a navigation function, and calling an empty std::function would
    // throw.
    if (context_.go) context_.go(adminHomeLocation(context_.storeId));
  });
  makeWindowDragArea(bar_);
  refresh_ = galleryPageBarButton("galleryRefresh", QStringLiteral("\u21BB"),
                                  this->texts().text(QStringLiteral("gal_refresh")), bar_);
  connect(refresh_, &QToolButton::clicked, this, [this] { runDetached(_refresh()); });
  uploadButton_ = galleryPageBarButton("galleryUpload", QStringLiteral("\u2B06"),
                                       this->texts().text(QStringLiteral("gal_upload")), bar_);
  connect(uploadButton_, &QToolButton::clicked, this, [this] { runDetached(_upload()); });
  deleteButton_ = galleryPageBarButton("galleryDelete", QStringLiteral("\U0001F5D1"),
                                       this->texts().text(QStringLiteral("gal_delete_selected")), bar_);
  connect(deleteButton_, &QToolButton::clicked, this, [this] { runDetached(_deleteSelected()); });
  bar_->addAction(refresh_);
  bar_->addAction(uploadButton_);
  bar_->addAction(deleteButton_);
  actions_ = adminAppBarActions(context_);
  const std::optional<QColor> foreground = theme ? std::optional<QColor>(theme->appBarForeground()) : std::nullopt;
  bar_->addAction(new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), foreground, bar_, actions_));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, actions_));
  auto* gap = new QWidget(bar_);
  gap->setFixedWidth(8);
  bar_->addAction(gap);
  outer->addWidget(bar_);

  banner_ = new QFrame(this);
  banner_->setObjectName(QStringLiteral("galleryBanner"));
  auto* bannerRow = new QHBoxLayout(banner_);
  bannerRow->setContentsMargins(16, 8, 8, 8);
  bannerText_ = new QLabel(banner_);
  bannerText_->setObjectName(QStringLiteral("galleryBannerText"));
  bannerText_->setWordWrap(true);
  bannerRow->addWidget(bannerText_, 1);
  auto* dismiss = new QPushButton(this->texts().text(QStringLiteral("gal_dismiss")), banner_);
  dismiss->setObjectName(QStringLiteral("galleryDismiss"));
  ui::setRole(dismiss, "text");
  connect(dismiss, &QPushButton::clicked, this, [this] {
    // Dismissing clears the error itself and not just the banner, as the next redraw() would
    // otherwise show it again.
    error_.reset();
    redraw();
  });
  bannerRow->addWidget(dismiss);
  outer->addWidget(banner_);

  auto* countRow = new QWidget(this);
  auto* counts = new QHBoxLayout(countRow);
  counts->setContentsMargins(16, 10, 16, 10);
  count_ = new QLabel(countRow);
  count_->setObjectName(QStringLiteral("galleryCount"));
  counts->addWidget(count_);
  selectedCount_ = new QLabel(countRow);
  selectedCount_->setObjectName(QStringLiteral("gallerySelectedCount"));
  counts->addSpacing(12);
  counts->addWidget(selectedCount_);
  counts->addStretch(1);
  loadingBar_ = new QProgressBar(countRow);
  loadingBar_->setObjectName(QStringLiteral("galleryLoading"));
  loadingBar_->setRange(0, 0);
  loadingBar_->setTextVisible(false);
  loadingBar_->setFixedSize(80, 6);
  counts->addWidget(loadingBar_);
  outer->addWidget(countRow);
  auto* divider = new QFrame(this);
  ui::setRole(divider, "divider");
  outer->addWidget(divider);

  scroll_ = new QScrollArea(this);
  scroll_->setFrameShape(QFrame::NoFrame);
  scroll_->setWidgetResizable(true);
  scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll_, 1);

  bottom_ = new QFrame(this);
  bottom_->setObjectName(QStringLiteral("galleryBottomBar"));
  auto* bottomRow = new QHBoxLayout(bottom_);
  bottomRow->setContentsMargins(16, 8, 16, 8);
  bottomCount_ = new QLabel(bottom_);
  bottomCount_->setObjectName(QStringLiteral("galleryBottomCount"));
  bottomRow->addWidget(bottomCount_, 1);
  clearSelection_ = new QPushButton(this->texts().text(QStringLiteral("gal_clear_selection")), bottom_);
  clearSelection_->setObjectName(QStringLiteral("galleryClearSelection"));
  connect(clearSelection_, &QPushButton::clicked, this, [this] {
    selection_.clear();
    redraw();
  });
  bottomRow->addWidget(clearSelection_);
  bottomDelete_ = new QPushButton(this->texts().text(QStringLiteral("dialog_delete")), bottom_);
  bottomDelete_->setObjectName(QStringLiteral("galleryBottomDelete"));
  ui::setRole(bottomDelete_, "danger");
  connect(bottomDelete_, &QPushButton::clicked, this, [this] { runDetached(_deleteSelected()); });
  bottomRow->addWidget(bottomDelete_);
  outer->addWidget(bottom_);

  snacks_ = new SnackBarHost(this);
  redraw();
}

GalleryAdminPage::~GalleryAdminPage() = default;

// Uses the file dialogs handed in with the dependencies, if there are some, and the system's own
// otherwise.
FileDialogs& GalleryAdminPage::files() const { return deps_.files ? *deps_.files : systemFileDialogs(); }

// One column for each full 140 pixels, held between 2 and 10. A width of 1280 gives 9, 200 would
// give 1 and is raised to 2, and 1600 would give 11 and is cut to 10.
int GalleryAdminPage::columnsFor(int width) { return std::clamp(width / 140, 2, 10); }

void GalleryAdminPage::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // Loads on the first show alone: hiding the page and showing it again keeps what is there.
  if (firstShown_) return;
  firstShown_ = true;
  // After the first frame, as the page opens empty.
  QPointer<GalleryAdminPage> self(this);
  QTimer::singleShot(0, this, [self] {
    if (self) runDetached(self->_refresh());
  });
}

// Logs the text before it is shown, so snackLog_ keeps the messages in their order after they have
// left the screen.
void GalleryAdminPage::snack(const QString& text, int durationMs) {
  snackLog_.append(text);
  showAdminSnack(*snacks_, text, std::nullopt, durationMs);
}

// Reads the store's rows into a map from object path to details. The result is empty without a
// remote or after a failed read, so the caller can list the files in either case.
QCoro::Task<QMap<QString, gallery::GalleryMeta>> GalleryAdminPage::_loadMeta(QString storeId) {
  QMap<QString, gallery::GalleryMeta> out;
  if (!deps_.remote) co_return out;
  auto remote = deps_.remote;
  auto rows = co_await remote->rows(storeId);
  // A failed read shows the stored pictures without their details.
  if (!rows || !rows->is_array()) co_return QMap<QString, gallery::GalleryMeta>();
  for (const Json& row : *rows) {
    const QString path = gallery::columnText(row, "object_path").value_or(QString());
    // A row without a path cannot be matched to a picture and is passed over. A row that fromRow()
    // cannot read is treated more strictly: it empties the whole result.
    if (path.isEmpty()) continue;
    auto meta = gallery::GalleryMeta::fromRow(row);
    if (!meta) co_return QMap<QString, gallery::GalleryMeta>();
    out.insert(path, *meta);
  }
  co_return out;
}

// Reloads the page from storage and rows. It gives up at once when a load is already running;
// otherwise both success and failure reach the end, where loading_ is switched off. _upload() and
// _deleteSelected() wait for it while their own flag is still set.
QCoro::Task<> GalleryAdminPage::_refresh() {
  if (loading_) co_return;
  QPointer<GalleryAdminPage> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  const QString storeId = context_.storeId;
  const QString folder = gallery::prefixForStore(storeId);
  QMap<QString, gallery::GalleryMeta> meta = co_await _loadMeta(storeId);
  if (!self) co_return;
  std::optional<QString> failure;
  if (!deps_.remote) {
    failure = this->texts().text(QStringLiteral("gal_no_backend"));
  } else {
    auto remote = deps_.remote;
    supabase::ListOptions options;
    options.limit = 1000;
    options.offset = 0;
    options.sortColumn = QStringLiteral("name");
    options.ascending = true;
    auto listed = co_await remote->list(folder, options);
    if (!self) co_return;
    if (!listed) {
      failure = listed.error().toString();
    } else {
      // The new list is collected aside and replaces pictures_ at the end, so the page keeps its
      // old tiles during the requests.
      std::vector<gallery::GalleryObject> tiles;
      QSet<QString> seen;
      // An answer that is no array is read as an empty listing. The chosen array is a temporary,
      // which the loop keeps alive until it ends.
      for (const Json& entry : listed->is_array() ? *listed : Json::array()) {
        const QString name = gallery::columnText(entry, "name").value_or(QString());
        if (name.trimmed().isEmpty()) continue;
        // Sub-folders ("thumbs") come as entries without an id; they are no pictures.
        if (entry.is_object() && entry.contains("id") && entry["id"].is_null()) continue;
        // A name that already holds a slash is taken as the full path; a bare one is put under the
        // folder with backslashes turned round. For a folder "F", "cat.png" becomes "F/cat.png"
        // and "a\b.png" becomes "F/a/b.png". The result has to equal the row's object path, or the
        // picture shows without its details.
        QString path = name.contains(QLatin1Char('/'))
                           ? name
                           : folder + QLatin1Char('/') + QString(name).replace(QLatin1Char('\\'), QLatin1Char('/'));
        seen.insert(path);
        std::optional<gallery::GalleryMeta> own;
        if (meta.contains(path)) own = meta.value(path);
        tiles.push_back({name, path, remote->publicUrl(path), galleryPageEntryTime(entry), own, true});
      }
      // Rows whose file was not listed get a tile too, marked as not in storage, so that a pending
      // or failed upload stays visible. Paths listed above are left out to avoid a second tile,
      // and so are rows that point outside the store's folder.
      for (auto it = meta.begin(); it != meta.end(); ++it) {
        if (seen.contains(it.key()) || !gallery::liesUnderFolder(it.key(), folder)) continue;
        const QString name = it.key().section(QLatin1Char('/'), -1);
        tiles.push_back({name, it.key(), remote->publicUrl(it.key()), std::nullopt, it.value(), false});
      }
      // Dated pictures come first, newest at the top, and the undated ones follow by name. The
      // sort is stable, so pictures with the same time keep the order in which they were
      // collected.
      std::stable_sort(tiles.begin(), tiles.end(),
                       [](const gallery::GalleryObject& a, const gallery::GalleryObject& b) {
                         if (a.updatedAt.has_value() != b.updatedAt.has_value()) return a.updatedAt.has_value();
                         if (a.updatedAt) return *a.updatedAt > *b.updatedAt;
                         return a.name < b.name;
                       });
      pictures_ = std::move(tiles);
      meta_ = std::move(meta);
      // Drops selected paths that no longer have a tile. Otherwise the count and the delete would
      // still include pictures the user cannot see.
      QSet<QString> kept;
      for (const auto& tile : pictures_) {
        if (selection_.contains(tile.objectPath)) kept.insert(tile.objectPath);
      }
      selection_ = kept;
    }
  }
  // A failure empties the list, the selection and the details together, so that no selection is
  // left over for pictures that are no longer shown.
  if (failure) {
    error_ = gallery::mapStorageError(*failure);
    pictures_.clear();
    selection_.clear();
    meta_.clear();
  }
  loading_ = false;
  redraw();
}

// Without a remote the caller gets an ordinary error result, so it can handle this case like a
// failed request.
QCoro::Task<supabase::ApiResult<Json>> GalleryAdminPage::_upsertMetaSafe(Json row) {
  auto remote = deps_.remote;
  if (!remote) co_return supabase::SupabaseError::make(supabase::SupabaseError::Kind::network, "No backend connection");
  co_return co_await gallery::upsertMetaSafe(*remote, std::move(row));
}

// Sends the chosen files one after the other. Each goes through three steps: a row marked pending,
// the file itself, then the row marked ready. If it stops in between, the row tells how far it
// came, and the next refresh shows it as a tile without a picture.
QCoro::Task<> GalleryAdminPage::_upload() {
  if (uploading_) co_return;
  QPointer<GalleryAdminPage> self(this);
  std::vector<PickedFile> picked =
      files().openFiles(this, this->texts().text(QStringLiteral("gal_upload_images")), galleryPageExtensions(), true);
  // The picker may have been open for a long time, so the page is checked first. An empty choice
  // leaves before uploading_ is set, and nothing changes on the page.
  if (!self || picked.empty()) co_return;
  uploading_ = true;
  error_.reset();
  redraw();
  auto remote = deps_.remote;
  if (!remote) {
    error_ = this->texts().text(QStringLiteral("gal_no_backend"));
    snack(this->texts().text(QStringLiteral("gal_upload_no_backend")), 3000);
  } else {
    const QString storeId = context_.storeId;
    const std::string store = storeId.toStdString();
    const QString folder = gallery::prefixForStore(storeId);
    int uploaded = 0;
    int failed = 0;
    // The loop works on locals and not on the page, which is why the check for a closed page comes
    // after it: files already chosen are still sent.
    for (const PickedFile& file : picked) {
      // A file without bytes is counted neither as uploaded nor as failed. With three files
      // chosen, one without bytes, one refused and one stored, the message reports 1 uploaded and
      // 1 failed.
      if (!file.bytes) continue;
      const QString safe = gallery::safeName(file.name);
      const QString path = gallery::objectPath(folder, gallery::nowMicros(), file.name);
      // All row writes for this file carry this one path, and the file is stored under it as well.
      // That is what lets _refresh() bring row and file together.
      const std::string key = path.toStdString();
      Json pending{{"object_path", key},
                   {"store_id", store},
                   {"title", safe.isEmpty() ? Json() : Json(safe.toStdString())},
                   {"status", "pending"},
                   {"error", nullptr},
                   {"thumb_status", "none"},
                   {"thumb_error", nullptr},
                   {"updated_at", gallery::nowIso().toStdString()}};
      // Without its row a picture would be stored unlisted: it is not sent.
      const auto listed = co_await gallery::upsertMetaSafe(*remote, pending);
      if (!listed) {
        ++failed;
        continue;
      }
      auto sent = co_await remote->upload(path, *file.bytes, gallery::contentTypeForFileName(file.name));
      if (!sent) {
        Json row{{"object_path", key},
                 {"store_id", store},
                 {"status", "failed"},
                 {"error", sent.error().toString().toStdString()},
                 {"updated_at", gallery::nowIso().toStdString()}};
        // Counted as failed either way; the row only tells why.
        (void)co_await gallery::upsertMetaSafe(*remote, row);
        ++failed;
        continue;
      }
      Json ready{{"object_path", key},
                 {"store_id", store},
                 {"status", "ready"},
                 {"error", nullptr},
                 {"updated_at", gallery::nowIso().toStdString()}};
      // Stored, but its row still says pending: not yet usable, so not counted as uploaded.
      const auto marked = co_await gallery::upsertMetaSafe(*remote, ready);
      if (marked)
        ++uploaded;
      else
        ++failed;
    }
    if (!self) co_return;
    snack(failed == 0 ? this->texts()
                            .text(QStringLiteral("gal_uploaded"))
                            .replace(QStringLiteral("{}"), QString::number(uploaded))
                      : texts()
                            .text(QStringLiteral("gal_uploaded_failed"))
                            .replace(QStringLiteral("{uploaded}"), QString::number(uploaded))
                            .replace(QStringLiteral("{failed}"), QString::number(failed)),
          2000);
    // The refresh brings in the new tiles while uploading_ is still set. It clears error_ at its
    // start, so an error seen afterwards comes from the refresh.
    co_await _refresh();
    if (!self) co_return;
  }
  uploading_ = false;
  redraw();
}

// Tries every path even after one has failed and answers with the first error. An empty result
// means that no row was refused.
QCoro::Task<std::optional<QString>> GalleryAdminPage::_deleteMeta(QStringList paths) {
  auto remote = deps_.remote;
  if (!remote) co_return this->texts().text(QStringLiteral("gal_no_backend"));
  // A row left behind would list the picture again without its file.
  std::optional<QString> failure;
  for (const QString& path : paths) {
    auto removed = co_await remote->deleteRow(path);
    if (!removed && !failure) failure = removed.error().toString();
  }
  co_return failure;
}

// Removes the files first and the rows after them, and only when no stored picture was kept. On a
// failure the selection stays, so the user can try again; on success it is cleared before the
// refresh.
QCoro::Task<> GalleryAdminPage::_deleteSelected() {
  if (deleting_ || selection_.isEmpty()) co_return;
  QPointer<GalleryAdminPage> self(this);
  deleting_ = true;
  error_.reset();
  redraw();
  // The paths are copied in page order, followed by selected ones that have no tile. From here on
  // the work uses this copy, so a later change of the selection does not alter what is deleted.
  QStringList paths;
  for (const auto& tile : pictures_) {
    if (selection_.contains(tile.objectPath) && !paths.contains(tile.objectPath)) paths.append(tile.objectPath);
  }
  for (const QString& path : selection_) {
    if (!paths.contains(path)) paths.append(path);
  }
  // A thumbnail's path is read from its row, which any member may have written: only one
  // inside this store's folder is removed with its picture.
  const QString folder = gallery::prefixForStore(context_.storeId);
  QStringList thumbs;
  for (const QString& path : paths) {
    const auto it = meta_.constFind(path);
    if (it != meta_.constEnd() && it->thumbPath && gallery::liesUnderFolder(*it->thumbPath, folder))
      thumbs.append(*it->thumbPath);
  }
  auto remote = deps_.remote;
  std::optional<QString> failure;
  if (!remote) {
    failure = this->texts().text(QStringLiteral("gal_no_backend"));
  } else {
    // Pictures and thumbnails go in one request, but just the pictures are compared with the
    // answer below: a thumbnail missing from it does not count as kept.
    auto removed = co_await remote->remove(paths + thumbs);
    if (!self) co_return;
    if (!removed) {
      failure = removed.error().toString();
    } else {
      // The storage answers with what it removed: a stored picture that its rules kept is
      // missing from the answer, and its row must stay with it.
      QSet<QString> gone;
      if (removed->is_array()) {
        for (const Json& object : *removed) {
          const auto name = object.is_object() ? object.find("name") : object.end();
          if (object.is_object() && name != object.end() && name->is_string())
            gone.insert(QString::fromStdString(name->get<std::string>()));
        }
      }
      int kept = 0;
      // Tiles without a stored file are not counted, as the storage has nothing to remove for
      // them. With two stored pictures and one bare row selected and an answer naming one picture,
      // kept is 1 and the delete is reported as failed. An answer that is no array names nothing,
      // so every stored picture counts as kept.
      for (const auto& tile : pictures_) {
        if (tile.inStorage && paths.contains(tile.objectPath) && !gone.contains(tile.objectPath)) ++kept;
      }
      if (kept > 0)
        failure =
            this->texts().text(QStringLiteral("gal_storage_kept")).replace(QStringLiteral("{}"), QString::number(kept));
    }
  }
  if (failure) {
    error_ = gallery::mapStorageError(*failure);
    snack(this->texts().text(QStringLiteral("gal_delete_failed")).replace(QStringLiteral("{}"), *failure), 3000);
  } else {
    const std::optional<QString> rowsKept = co_await _deleteMeta(paths);
    if (!self) co_return;
    // The files are gone by now, so rows that stayed are told in the message and do not turn the
    // whole delete into a failure.
    if (rowsKept)
      snack(texts()
                .text(QStringLiteral("gal_deleted_rows_kept"))
                .replace(QStringLiteral("{count}"), QString::number(paths.size()))
                .replace(QStringLiteral("{error}"), *rowsKept),
            3000);
    else
      snack(this->texts()
                .text(QStringLiteral("gal_deleted"))
                .replace(QStringLiteral("{}"), QString::number(paths.size())),
            2000);
    selection_.clear();
    redraw();
    co_await _refresh();
    if (!self) co_return;
  }
  deleting_ = false;
  redraw();
}

void GalleryAdminPage::_toggleSelected(const QString& path) {
  if (selection_.contains(path))
    selection_.remove(path);
  else
    selection_.insert(path);
  redraw();
}

// Changes the details in both places that hold them: the tile, which is drawn, and meta_, from
// which _deleteSelected() reads the thumbnail's path.
void GalleryAdminPage::replaceMeta(const QString& objectPath, const gallery::GalleryMeta& meta) {
  meta_.insert(objectPath, meta);
  for (auto& tile : pictures_) {
    if (tile.objectPath == objectPath) tile = tile.copyWith(meta);
  }
  redraw();
}

void GalleryAdminPage::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Rebuilds the grid when another number of columns fits, not for each pixel of a resize.
  if (columnsFor(scroll_->viewport()->width()) != columns_) requestRedraw();
}

// Merges requests: the flag lets one timer wait at a time, so several resizes before it fires lead
// to a single redraw, which runs after the resize event is done.
void GalleryAdminPage::requestRedraw() {
  if (redrawPending_) return;
  redrawPending_ = true;
  QTimer::singleShot(0, this, [this] {
    redrawPending_ = false;
    redraw();
  });
}

void GalleryAdminPage::redrawNow() { redraw(); }

// Brings the whole page in line with its fields and is called after each change of them. It
// rebuilds the tiles too, so pointers to tiles from before the call must not be kept.
void GalleryAdminPage::redraw() {
  const ui::Palette& palette = ui::paletteOf(this);
  refresh_->setEnabled(!busy());
  uploadButton_->setEnabled(!busy());
  // The app bar's delete and the one at the bottom share this condition. _deleteSelected() tests
  // the selection and deleting_ itself, whereas the check for a running load exists here alone.
  const bool canDelete = !selection_.isEmpty() && !deleting_ && !loading_;
  deleteButton_->setEnabled(canDelete);
  banner_->setVisible(error_.has_value());
  bannerText_->setText(this->texts()
                           .text(QStringLiteral("gal_storage_error"))
                           .replace(QStringLiteral("{}"), error_.value_or(QString())));
  // Set anew on every redraw, so the banner takes its colours from the palette in force at that
  // time.
  banner_->setStyleSheet(QStringLiteral("#galleryBanner { background: %1; } #galleryBanner QLabel { color: %2; }")
                             .arg(ui::css(palette.errorContainer), ui::css(palette.onErrorContainer)));
  const l10n::AppLocalizations texts = context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
  count_->setText(texts.text(QStringLiteral("gallery_image_count"))
                      .replace(QStringLiteral("{}"), QString::number(pictures_.size())));
  selectedCount_->setVisible(!selection_.isEmpty());
  selectedCount_->setText(this->texts()
                              .text(QStringLiteral("gal_selected"))
                              .replace(QStringLiteral("{}"), QString::number(selection_.size())));
  selectedCount_->setStyleSheet(QStringLiteral("font-weight: bold; color: %1;").arg(ui::css(palette.primary)));
  loadingBar_->setVisible(loading_);
  bottom_->setVisible(!selection_.isEmpty());
  bottomCount_->setText(this->texts()
                            .text(QStringLiteral("gal_selected"))
                            .replace(QStringLiteral("{}"), QString::number(selection_.size())));
  clearSelection_->setEnabled(!busy());
  bottomDelete_->setEnabled(canDelete);
  bottomDelete_->setText(deleting_ ? this->texts().text(QStringLiteral("gal_deleting"))
                                   : this->texts().text(QStringLiteral("dialog_delete")));
  layoutGrid();
}

// Builds a new body for the scroll area instead of changing the old one. With no pictures and no
// load running it holds the empty message; during a load it is a bare grid, so the message does
// not flash up before the first answer.
void GalleryAdminPage::layoutGrid() {
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("galleryGrid"));
  // These pointers belong to the old body's tiles, which are deleted when the new body is set
  // below.
  tiles_.clear();
  const int available = scroll_->viewport()->width();
  columns_ = columnsFor(available);
  if (pictures_.empty() && !loading_) {
    auto* box = new QVBoxLayout(body);
    const l10n::AppLocalizations texts = context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
    auto* empty = new QLabel(texts.text(QStringLiteral("gallery_empty")), body);
    empty->setObjectName(QStringLiteral("galleryEmpty"));
    box->addWidget(empty, 0, Qt::AlignCenter);
  } else {
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    // Takes off the two margins of 16 and the gaps of 12 and shares out the rest. At a width of
    // 1280 with 9 columns that is (1280 - 32 - 96) / 9 = 128. A very narrow page stops at 48.
    const int cell = std::max(48, (available - 32 - 12 * (columns_ - 1)) / columns_);
    auto remote = deps_.remote;
    const auto publicUrlOf = [remote](const QString& path) { return remote ? remote->publicUrl(path) : QString(); };
    for (int i = 0; i < static_cast<int>(pictures_.size()); ++i) {
      const gallery::GalleryObject& picture = pictures_[static_cast<std::size_t>(i)];
      GalleryTile::Look look;
      if (picture.inStorage) {
        look.url = picture.displayUrl(publicUrlOf);
      } else {
        // A tile without a stored file gets a sign instead of an address: one for a failed upload,
        // another for every other state, including pending.
        const bool failed = picture.meta && picture.meta->status == QLatin1String("failed");
        look.glyph = failed ? QStringLiteral("\u26D4") : QStringLiteral("\u2B06");
      }
      look.title = picture.meta ? picture.meta->title.value_or(QString()) : QString();
      look.selected = selection_.contains(picture.objectPath);
      auto* tile = new GalleryTile(look, body);
      tile->setObjectName(QStringLiteral("galleryTile_%1").arg(i));
      tile->setFixedSize(cell, cell);
      // The callbacks keep the path and not the index or a reference, because a refresh replaces
      // pictures_ and can change its order.
      const QString path = picture.objectPath;
      tile->onTap = [this, path] {
        // Once something is selected, a tap adds or removes pictures; with no selection it opens
        // the details. A long press or the marker starts the selection.
        if (!selection_.isEmpty()) {
          _toggleSelected(path);
          return;
        }
        for (const auto& one : pictures_) {
          if (one.objectPath == path) {
            runDetached(_openDetails(one));
            return;
          }
        }
      };
      tile->onLongPress = [this, path] { _toggleSelected(path); };
      tile->onMarker = [this, path] { _toggleSelected(path); };
      // Fills the grid row by row: with 9 columns, picture 10 goes to row 1, column 1, both
      // counted from 0.
      grid->addWidget(tile, i / columns_, i % columns_);
      tiles_.push_back(tile);
    }
    // The empty row below and the empty column to the right take the spare space, so the tiles
    // stay together at the top left.
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(columns_, 1);
  }
  // Read before the body is exchanged and set again afterwards, so that selecting a picture far
  // down does not throw the user back to the top.
  const int top = scroll_->verticalScrollBar()->value();
  scroll_->setWidget(body);
  scroll_->verticalScrollBar()->setValue(top);
  grid_ = body;
}

// Takes the picture by value, as the list it came from can be replaced while the dialog is open.
QCoro::Task<> GalleryAdminPage::_openDetails(gallery::GalleryObject picture) {
  // The dialog is the page's child and goes with it, so the pointer has to be one that turns null
  // before the last line tests it.
  QPointer<GalleryDetailsDialog> dialog = new GalleryDetailsDialog(this, std::move(picture));
  ui::applyStyle(dialog, ui::paletteOf(this));
  // Close, Escape or a tap outside ends it; so does a successful retried upload.
  ui::openDismissible(dialog);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
}

// Asks the shell on each call, so a redraw after a change of language gets the new texts. Without
// a shell the default catalogue is used.
l10n::AppLocalizations GalleryAdminPage::texts() const {
  return context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
}

// Gives no page without a shell. A missing storage client is no obstacle: the page opens without a
// remote, and its first refresh shows the text for a missing backend.
QWidget* buildGalleryAdminPage(const AdminPageContext& context) {
  if (!context.shell) return nullptr;
  GalleryPageDeps deps;
  if (context.providers) {
    if (auto* client = context.providers->read<supabase::SupabaseClient>())
      deps.remote = gallery::makeSupabaseGalleryRemote(*client);
  }
  return new GalleryAdminPage(context, std::move(deps));
}

}  // namespace kestrio
