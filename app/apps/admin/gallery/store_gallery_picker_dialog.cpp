/*
 * Fills a modal dialog with the store's pictures and turns the tapped ones into public URLs. A
 * caller awaits pickUrls, which opens the dialog, starts _load beside it and sleeps until the
 * dialog finishes. _load turns the backend's rows into assets_; taps change selection_, a set of
 * object paths; _finish matches the two and stores the URLs in result_ before closing. After a
 * change of loading_, error_, assets_ or selection_, redraw must run, since the tiles are rebuilt
 * from these fields.
 */
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QResizeEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include <qcoro/qcorosignal.h>

#include "app/apps/admin/gallery/gallery_tile.h"
#include "app/router/detached_task.h"
#include "app/widgets/dialog_barrier.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

QString toString(StoreGalleryPickerResultMode mode) {
  return mode == StoreGalleryPickerResultMode::thumb ? QStringLiteral("StoreGalleryPickerResultMode.thumb")
                                                     : QStringLiteral("StoreGalleryPickerResultMode.original");
}

// The base class is initialised first, so context.parent is read before context is moved into
// context_. Nothing is loaded here: loading_ starts true, and the busy bar shows until a caller
// runs _load.
StoreGalleryPickerDialog::StoreGalleryPickerDialog(StoreGalleryPickerContext context, bool multiSelect,
                                                   QString storeId, StoreGalleryPickerResultMode resultMode,
                                                   bool thumbsOnly)
    : QDialog(context.parent),
      context_(std::move(context)),
      multiSelect_(multiSelect),
      storeId_(std::move(storeId)),
      resultMode_(resultMode),
      thumbsOnly_(thumbsOnly) {
  setObjectName(QStringLiteral("storeGalleryPicker"));
  setModal(true);
  setWindowTitle(multiSelect_ ? context_.texts.text(QStringLiteral("gal_select_images"))
                              : context_.texts.text(QStringLiteral("gal_select_image")));
  // 860 by 720, never past the window's edge less 16 on each side.
  QSize size(860, 720);
  // A 1000 by 800 window leaves 968 by 768, so the full size stands; a 700 by 600 window cuts it
  // to 668 by 568. Room of 200 or less in either direction is not used as a bound.
  if (context_.parent && context_.parent->window()) {
    const QSize room = context_.parent->window()->size() - QSize(32, 32);
    if (room.width() > 200 && room.height() > 200) size = size.boundedTo(room);
  }
  // The dialog is still hidden, and Qt holds the resize event back until it is shown; resizeEvent
  // reads scroll_, which is created further down.
  resize(size);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* header = new QHBoxLayout;
  header->setContentsMargins(16, 10, 8, 10);
  auto* icon = new QLabel(QStringLiteral("\U0001F5BC"), this);
  header->addWidget(icon);
  header->addSpacing(8);
  auto* title = new QLabel(windowTitle(), this);
  title->setObjectName(QStringLiteral("pickerTitle"));
  ui::setRole(title, "heading");
  header->addWidget(title, 1);
  refresh_ = new QToolButton(this);
  refresh_->setObjectName(QStringLiteral("pickerRefresh"));
  refresh_->setText(QStringLiteral("\u21BB"));
  refresh_->setToolTip(context_.texts.text(QStringLiteral("gal_refresh")));
  ui::setRole(refresh_, "icon");
  connect(refresh_, &QToolButton::clicked, this, [this] { runDetached(_load()); });
  header->addWidget(refresh_);
  auto* close = new QToolButton(this);
  close->setObjectName(QStringLiteral("pickerClose"));
  close->setText(QStringLiteral("\u2715"));
  close->setToolTip(context_.texts.text(QStringLiteral("close")));
  ui::setRole(close, "icon");
  connect(close, &QToolButton::clicked, this, &QDialog::reject);
  header->addWidget(close);
  column->addLayout(header);
  auto* divider = new QFrame(this);
  ui::setRole(divider, "divider");
  column->addWidget(divider);
  errorLine_ = new QLabel(this);
  errorLine_->setObjectName(QStringLiteral("pickerError"));
  errorLine_->setWordWrap(true);
  errorLine_->setContentsMargins(16, 8, 16, 0);
  errorLine_->hide();
  column->addWidget(errorLine_);
  scroll_ = new QScrollArea(this);
  scroll_->setWidgetResizable(true);
  scroll_->setFrameShape(QFrame::NoFrame);
  column->addWidget(scroll_, 1);
  // Single mode has no footer, since the first tap closes the dialog; count_, clear_ and add_ then
  // stay null.
  if (multiSelect_) {
    footer_ = new QWidget(this);
    auto* row = new QHBoxLayout(footer_);
    row->setContentsMargins(16, 8, 16, 12);
    count_ = new QLabel(footer_);
    count_->setObjectName(QStringLiteral("pickerCount"));
    row->addWidget(count_, 1);
    clear_ = new QPushButton(context_.texts.text(QStringLiteral("gal_clear")), footer_);
    clear_->setObjectName(QStringLiteral("pickerClear"));
    connect(clear_, &QPushButton::clicked, this, [this] {
      selection_.clear();
      redraw();
    });
    row->addWidget(clear_);
    add_ = new QPushButton(context_.texts.text(QStringLiteral("layout_add")), footer_);
    add_->setObjectName(QStringLiteral("pickerAdd"));
    ui::setRole(add_, "filled");
    connect(add_, &QPushButton::clicked, this, &StoreGalleryPickerDialog::_finish);
    row->addWidget(add_);
    column->addWidget(footer_);
  }
  redraw();
}

// Whole columns of 140 pixels, held between 3 and 8: width 300 gives 2 and is raised to 3, 860
// gives 6, 1300 gives 9 and is lowered to 8.
int StoreGalleryPickerDialog::columnsFor(int width) { return std::clamp(width / 140, 3, 8); }

bool StoreGalleryPickerDialog::_isFailed(const std::optional<QString>& status) {
  return status.value_or(QString()) == QLatin1String("failed");
}

QString StoreGalleryPickerDialog::_publicUrl(const QString& path) const {
  return context_.remote ? context_.remote->publicUrl(path) : QString();
}

// A thumbnail counts only when its path is not blank and its status is not failed; a missing
// status passes. A path of " " trims to nothing and falls back to the original.
QString StoreGalleryPickerDialog::_displayUrl(const Asset& asset) const {
  const QString thumb = asset.thumbPath.value_or(QString()).trimmed();
  if (!thumb.isEmpty() && !_isFailed(asset.thumbStatus)) return _publicUrl(thumb);
  return _publicUrl(asset.objectPath);
}

QString StoreGalleryPickerDialog::_resultUrl(const Asset& asset) const {
  if (resultMode_ == StoreGalleryPickerResultMode::thumb) return _displayUrl(asset);
  return _publicUrl(asset.objectPath);
}

QCoro::Task<> StoreGalleryPickerDialog::_load() {
  // The dialog can be destroyed while the read is pending, so after the wait self is tested before
  // a member is touched.
  QPointer<StoreGalleryPickerDialog> self(this);
  loading_ = true;
  error_.reset();
  redraw();
  if (!context_.remote) {
    error_ = context_.texts.text(QStringLiteral("gal_no_backend"));
  } else {
    // The local copy keeps the remote alive through the wait even when the dialog and its context_
    // go first.
    auto remote = context_.remote;
    auto rows = co_await remote->rows(storeId_);
    // A load that ends after the dialog closed is dropped.
    if (!self || closed_) co_return;
    // A failed read leaves assets_ as it was, so the earlier list shows again below the error
    // line.
    if (!rows) {
      error_ = rows.error().toString();
    } else {
      std::vector<Asset> listed;
      if (rows->is_array()) {
        for (const Json& row : *rows) {
          const QString path = gallery::columnText(row, "object_path").value_or(QString());
          if (path.isEmpty()) continue;
          Asset asset{path, gallery::columnText(row, "title"), gallery::columnText(row, "thumb_path"),
                      gallery::columnText(row, "thumb_status")};
          if (thumbsOnly_ && (asset.thumbPath.value_or(QString()).trimmed().isEmpty() || _isFailed(asset.thumbStatus))) {
            continue;
          }
          listed.push_back(std::move(asset));
        }
      }
      // Replaced in one step, after all rows are read. selection_ is not pruned: a path missing
      // from the new list still counts as selected, but _finish gives no URL for it.
      assets_ = std::move(listed);
    }
  }
  loading_ = false;
  redraw();
}

// Selection goes by path, so two rows with the same path are marked and unmarked together. Single
// mode clears the set first and so holds one path at most.
void StoreGalleryPickerDialog::_toggle(const Asset& asset) {
  if (selection_.contains(asset.objectPath)) {
    selection_.remove(asset.objectPath);
  } else {
    if (!multiSelect_) selection_.clear();
    selection_.insert(asset.objectPath);
  }
  redraw();
}

void StoreGalleryPickerDialog::tapTile(int index) {
  if (index < 0 || index >= static_cast<int>(assets_.size())) return;
  const Asset asset = assets_[static_cast<std::size_t>(index)];
  _toggle(asset);
  if (!multiSelect_) _finish();
}

// Walks assets_ and not selection_, because a QSet has no order; the URLs come out as listed,
// whatever the order of taps.
void StoreGalleryPickerDialog::_finish() {
  QStringList urls;
  for (const Asset& asset : assets_) {
    if (selection_.contains(asset.objectPath)) urls.append(_resultUrl(asset));
  }
  // Set before accept, which ends in done and the finished signal that wakes pickUrls to read it.
  result_ = urls;
  accept();
}

// accept and reject both pass through here. The flag tells a pending _load to stop even while the
// dialog object still exists, as it does until pickUrls deletes it.
void StoreGalleryPickerDialog::done(int code) {
  closed_ = true;
  QDialog::done(code);
}

void StoreGalleryPickerDialog::resizeEvent(QResizeEvent* event) {
  QDialog::resizeEvent(event);
  const int columns = columnsFor(scroll_->viewport()->width());
  if (columns != columns_) redraw();
}

void StoreGalleryPickerDialog::redraw() {
  const ui::Palette& palette = ui::paletteOf(this);
  refresh_->setEnabled(!loading_);
  errorLine_->setVisible(error_.has_value());
  errorLine_->setText(error_.value_or(QString()));
  errorLine_->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(palette.error)));
  if (count_) {
    count_->setText(context_.texts.text(QStringLiteral("gal_selected"))
                        .replace(QStringLiteral("{}"), QString::number(selection_.size())));
    clear_->setEnabled(!selection_.isEmpty());
    add_->setEnabled(!selection_.isEmpty());
  }
  layoutTiles();
}

void StoreGalleryPickerDialog::layoutTiles() {
  // Made without a parent, as setWidget below gives it to the scroll area, which deletes the
  // former body.
  auto* body = new QWidget;
  body->setObjectName(QStringLiteral("pickerBody"));
  const int available = scroll_->viewport()->width();
  columns_ = columnsFor(available);
  if (loading_) {
    auto* box = new QVBoxLayout(body);
    auto* busy = new QProgressBar(body);
    busy->setObjectName(QStringLiteral("pickerLoading"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    box->addWidget(busy, 0, Qt::AlignCenter);
  } else if (assets_.empty()) {
    auto* box = new QVBoxLayout(body);
    auto* empty = new QLabel(context_.texts.text(QStringLiteral("gal_no_images")), body);
    empty->setObjectName(QStringLiteral("pickerEmpty"));
    box->addWidget(empty, 0, Qt::AlignCenter);
  } else {
    auto* grid = new QGridLayout(body);
    grid->setContentsMargins(16, 16, 16, 16);
    grid->setSpacing(12);
    // Takes off the two margins of 16 and the 12 between columns: 860 wide with 6 columns gives
    // (860 - 32 - 60) / 6 = 128. Tiles never get smaller than 60.
    const int cell = std::max(60, (available - 32 - 12 * (columns_ - 1)) / columns_);
    for (int i = 0; i < static_cast<int>(assets_.size()); ++i) {
      const Asset& asset = assets_[static_cast<std::size_t>(i)];
      auto* tile = new GalleryTile(
          GalleryTile::Look{_displayUrl(asset), {}, asset.title.value_or(QString()), selection_.contains(asset.objectPath)},
          body);
      tile->setFixedSize(cell, cell);
      tile->onTap = [this, i] { tapTile(i); };
      grid->addWidget(tile, i / columns_, i % columns_);
    }
    grid->setRowStretch(grid->rowCount(), 1);
    grid->setColumnStretch(columns_, 1);
  }
  // setWidget moves the view back to the top, so the position is read before and put back after.
  const int scrollTop = scroll_->verticalScrollBar()->value();
  scroll_->setWidget(body);
  scroll_->verticalScrollBar()->setValue(scrollTop);
  body_ = body;
}

QCoro::Task<std::optional<QStringList>> StoreGalleryPickerDialog::pickUrls(StoreGalleryPickerContext context,
                                                                           bool multiSelect, QString storeId,
                                                                           StoreGalleryPickerResultMode resultMode,
                                                                           bool thumbsOnly) {
  QWidget* parent = context.parent;
  // Destroying the parent takes the dialog along during the wait; the pointer then turns null and
  // the answer is none.
  QPointer<StoreGalleryPickerDialog> dialog =
      new StoreGalleryPickerDialog(std::move(context), multiSelect, std::move(storeId), resultMode, thumbsOnly);
  if (parent) ui::applyStyle(dialog, ui::paletteOf(parent));
  ui::openDismissible(dialog);
  runDetached(dialog->_load());
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (!dialog) co_return std::nullopt;
  const std::optional<QStringList> urls = dialog->urls();
  dialog->deleteLater();
  co_return urls;
}

}  // namespace kestrio
