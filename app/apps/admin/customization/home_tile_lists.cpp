/*
 * Draws the selected and the available home tiles and turns clicks and drops into signals that
 * carry keys or indices. Neither list changes the selection itself: present() rebuilds all rows
 * from the keys it is given, and the receiver of the signals has to call it again after a change.
 * moveRequested carries the same index pair that moveKey takes, and availableKeys works out what
 * is left to add. Both lists build their rows with the same helpers and swap the list for a note
 * when there are no keys.
 */
#include "app/apps/admin/customization/home_tile_lists.h"

#include <QAbstractItemModel>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/data/app_utils.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/l10n/app_localizations.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace home_tiles {

// Taking the entry out shifts later gaps down by one. In A B C D, moving index 0 into gap 3 lands
// on 2 and gives B C A D; moving index 3 into gap 1 lands on 1 and gives A D B C. The gaps on
// either side of an entry, from and from + 1, leave it where it is.
int targetIndex(int from, int gap) { return from < gap ? gap - 1 : gap; }

void moveKey(QStringList& keys, int from, int gap) {
  // Checked against the full list, before takeAt shortens it. A gap equal to the size is valid and
  // means the end: with four keys, index 1 into gap 4 inserts at 3, the end of the remaining
  // three.
  if (from < 0 || from >= keys.size() || gap < 0 || gap > keys.size()) return;
  const QString key = keys.takeAt(from);
  keys.insert(targetIndex(from, gap), key);
}

// Searching the result as well as the selection drops repeats in the pool: pool A B A C with B
// selected gives A C.
QStringList availableKeys(const QStringList& pool, const QStringList& selected) {
  QStringList out;
  for (const QString& key : pool)
    if (!selected.contains(key) && !out.contains(key)) out << key;
  return out;
}

}  // namespace home_tiles

namespace {

// The app's icon on a square tinted with its colour; a blocked sign and grey where the
// registry entry has none.
QLabel* homeTileIcon(const QString& key, QWidget* parent) {
  const AppRecord& record = getApp(key);
  // A colour of 0 counts as none and falls back to grey.
  const QColor colour = record.color ? QColor::fromRgba(record.color) : QColor(Qt::gray);
  QString glyph =
      record.icon.empty() ? QString() : iconGlyph(QString::fromUtf8(record.icon.data(), qsizetype(record.icon.size())));
  // Two fallbacks in turn: the "block" glyph when the record has no icon or its name yields no
  // glyph, then a plain character when "block" yields none either.
  if (glyph.isEmpty()) glyph = iconGlyph(QStringLiteral("block"));
  if (glyph.isEmpty()) glyph = QStringLiteral("⊘");
  auto* icon = new QLabel(glyph, parent);
  icon->setObjectName(QStringLiteral("tileIcon"));
  icon->setAlignment(Qt::AlignCenter);
  icon->setFixedSize(36, 36);
  // The selector relies on the object name set above; renaming one without the other loses the
  // tint.
  icon->setStyleSheet(QStringLiteral("QLabel#tileIcon{background:%1;color:%2;border-radius:8px;font-size:18px;}")
                          .arg(ui::css(ui::withAlpha(colour, 0.2)), ui::css(colour)));
  return icon;
}

QToolButton* homeTileButton(const QString& glyph, const QString& tip, const QColor& colour, QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setText(glyph);
  button->setToolTip(tip);
  button->setAutoRaise(true);
  button->setStyleSheet(QStringLiteral("QToolButton{color:%1;font-size:18px;}").arg(ui::css(colour)));
  return button;
}

// Builds one row without a parent, for the caller to hand to setItemWidget. Either lead or trail
// may be null; adding them to the layout makes them children of the row, which is why callers may
// create them parentless. An empty position leaves out the second text line.
QWidget* homeTileRow(const QString& key, const QString& label, const QString& position, QWidget* lead, QWidget* trail) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(6, 4, 8, 4);
  line->setSpacing(10);
  if (lead) line->addWidget(lead);
  line->addWidget(homeTileIcon(key, row));
  auto* texts = new QVBoxLayout;
  texts->setSpacing(0);
  auto* name = new QLabel(label, row);
  ui::setRole(name, "strong");
  texts->addWidget(name);
  if (!position.isEmpty()) {
    auto* pos = new QLabel(position, row);
    ui::setRole(pos, "caption");
    texts->addWidget(pos);
  }
  line->addLayout(texts, 1);
  if (trail) line->addWidget(trail);
  return row;
}

QListWidget* homeTileListWidget(QWidget* parent) {
  auto* list = new QListWidget(parent);
  list->setSelectionMode(QAbstractItemView::SingleSelection);
  list->setSpacing(2);
  list->setFrameShape(QFrame::NoFrame);
  // The rows sit on the card's own surface in every theme.
  list->setStyleSheet(
      QStringLiteral("QListWidget{background:transparent;border:none;}"
                     "QListWidget::item{background:transparent;}"
                     "QListWidget::item:selected{background:rgba(127,127,127,0.15);border-radius:8px;}"));
  list->viewport()->setAutoFillBackground(false);
  return list;
}

QLabel* homeTileEmpty(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setAlignment(Qt::AlignCenter);
  ui::setRole(label, "caption");
  label->setMinimumHeight(80);
  return label;
}

}  // namespace

// The list and the empty note share the remaining space of the column, and present() shows one of
// them at a time. Until present() is first called, the heading and the note have no text.
SelectedAppsList::SelectedAppsList(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("selectedApps"));
  ui::setRole(this, "card");
  auto* column = new QVBoxLayout(this);
  auto* head = new QHBoxLayout;
  heading_ = new QLabel(this);
  ui::setRole(heading_, "heading");
  head->addWidget(heading_, 1);
  hint_ = new QLabel(QStringLiteral("⠿"), this);
  head->addWidget(hint_);
  column->addLayout(head);
  list_ = homeTileListWidget(this);
  list_->setObjectName(QStringLiteral("selectedList"));
  column->addWidget(list_, 1);
  empty_ = homeTileEmpty(QString(), this);
  column->addWidget(empty_, 1);
  // The drop reports the gap in the list as it was; the panel redraws from its own list.
  connect(list_->model(), &QAbstractItemModel::rowsMoved, this,
          [this](const QModelIndex&, int start, int, const QModelIndex&, int gap) {
            // Deferred to the next pass of the event loop because rowsMoved arrives while the view
            // is still handling the drop, and a receiver that calls present() would clear the list
            // in the middle of it. With this as context, the call is dropped if the widget is
            // destroyed first.
            QTimer::singleShot(0, this, [this, start, gap] { emit moveRequested(start, gap); });
          });
}

// Replaces all rows, so it also corrects the position texts, which are fixed when a row is built
// and do not follow a drag.
void SelectedAppsList::present(const QStringList& keys, bool editable, const l10n::AppLocalizations& texts) {
  editable_ = editable;
  heading_->setText(
      texts.text(QStringLiteral("custom_selected_apps")).replace(QStringLiteral("{}"), QString::number(keys.size())));
  hint_->setToolTip(texts.text(QStringLiteral("custom_drag_reorder")));
  empty_->setText(texts.text(QStringLiteral("custom_no_apps_selected")));
  hint_->setVisible(editable);
  list_->clear();
  // Set on each call, since the same widget can switch between editable and read-only; in
  // read-only mode the user cannot drag rows, so no move is reported.
  list_->setDragDropMode(editable ? QAbstractItemView::InternalMove : QAbstractItemView::NoDragDrop);
  list_->setDragEnabled(editable);
  for (int i = 0; i < keys.size(); ++i) {
    const QString& key = keys[i];
    auto* item = new QListWidgetItem(list_);
    // Keeps the key with the item, so a row can be identified without its translated label.
    item->setData(Qt::UserRole, key);
    QWidget* lead = nullptr;
    QWidget* trail = nullptr;
    if (editable) {
      auto* remove = homeTileButton(QStringLiteral("⊖"), texts.text(QStringLiteral("user_remove")),
                                    QColor(0xd3, 0x2f, 0x2f), nullptr);
      remove->setObjectName(QStringLiteral("remove_") + key);
      // The key is captured by value because the reference into keys does not outlive this call,
      // while the button does.
      connect(remove, &QToolButton::clicked, this, [this, key] { emit removeRequested(key); });
      lead = remove;
      auto* handle = new QLabel(QStringLiteral("⠿"));
      ui::setRole(handle, "caption");
      trail = handle;
    } else {
      auto* lock = new QLabel(QStringLiteral("🔒"));
      lock->setObjectName(QStringLiteral("lock"));
      lock->setFixedWidth(24);
      lead = lock;
    }
    QWidget* row =
        homeTileRow(key, tileLabel(texts, key),
                    texts.text(QStringLiteral("custom_position")).replace(QStringLiteral("{}"), QString::number(i + 1)),
                    lead, trail);
    // The view sizes a row by its item, not by the widget placed on it; without the hint the row
    // would get the height of an empty text item.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  list_->setVisible(!keys.isEmpty());
  empty_->setVisible(keys.isEmpty());
}

AvailableAppsList::AvailableAppsList(QWidget* parent) : QFrame(parent) {
  setObjectName(QStringLiteral("availableApps"));
  ui::setRole(this, "card");
  auto* column = new QVBoxLayout(this);
  heading_ = new QLabel(this);
  ui::setRole(heading_, "heading");
  column->addWidget(heading_);
  list_ = homeTileListWidget(this);
  list_->setObjectName(QStringLiteral("availableList"));
  column->addWidget(list_, 1);
  empty_ = homeTileEmpty(QString(), this);
  column->addWidget(empty_, 1);
}

// Rows here have no position text and no leading widget; the add button sits at the end. As in the
// selected list, a click just emits the key, and the row stays until the next call.
void AvailableAppsList::present(const QStringList& keys, const l10n::AppLocalizations& texts) {
  heading_->setText(
      texts.text(QStringLiteral("custom_available_apps")).replace(QStringLiteral("{}"), QString::number(keys.size())));
  empty_->setText(texts.text(QStringLiteral("custom_all_apps_selected")));
  list_->clear();
  for (const QString& key : keys) {
    auto* item = new QListWidgetItem(list_);
    item->setData(Qt::UserRole, key);
    auto* add = homeTileButton(QStringLiteral("⊕"), texts.text(QStringLiteral("customer_add")),
                               QColor(0x2e, 0x7d, 0x32), nullptr);
    add->setObjectName(QStringLiteral("add_") + key);
    connect(add, &QToolButton::clicked, this, [this, key] { emit addRequested(key); });
    QWidget* row = homeTileRow(key, tileLabel(texts, key), QString(), nullptr, add);
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  list_->setVisible(!keys.isEmpty());
  empty_->setVisible(keys.isEmpty());
}

}  // namespace kestrio
