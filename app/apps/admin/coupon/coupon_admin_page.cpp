// The coupon page: table, pager, detail panel with redemptions, delete and the editor.
#include "app/apps/admin/coupon/coupon_admin_page.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/gallery/gallery_model.h"
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/payments/coupon_service.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/utils/money.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Shows a modal question and returns true when Delete was the button pressed; Cancel or Escape
// gives false. The constructor installs it when the caller supplies no confirm function.
bool couponAdminPageConfirm(QWidget* page, const QString& title, const QString& text) {
  QMessageBox box(QMessageBox::NoIcon, title, text, QMessageBox::NoButton, page);
  box.addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
  QPushButton* yes = box.addButton(QStringLiteral("Delete"), QMessageBox::AcceptRole);
  // The box has laid its buttons out already: the role is applied again.
  ui::setRole(yes, "dangertext");
  yes->style()->unpolish(yes);
  yes->style()->polish(yes);
  box.exec();
  return box.clickedButton() == yes;
}

// Gives a row's id as text so that rows can be compared: a text id is taken as it is, a number 42
// becomes "42", and a missing or null id or a row that is no object gives an empty text. Callers
// that match on it must keep an empty id from counting as a match.
QString couponAdminPageId(const Json& row) {
  const Json& id = row.is_object() && row.contains("id") ? row["id"] : Json();
  if (id.is_string()) return QString::fromStdString(id.get<std::string>());
  return id.is_null() ? QString() : QString::fromStdString(id.dump());
}

// Builds one sheet for both the table and the history list from the page's current palette. The
// text depends on the colours alone, which lets changeEvent compare it with the sheet in use.
QString couponAdminPageViewSheet(const QWidget* page) {
  const ui::Palette& p = ui::paletteOf(page);
  return QStringLiteral(
             "QTableWidget, QListWidget { background: %1; color: %2; gridline-color: %3; border: 1px solid %3;"
             " selection-background-color: %4; selection-color: %5; }"
             " QListWidget::item { padding: 4px 2px; border-bottom: 1px solid %3; }"
             " QHeaderView::section { background: %6; color: %2; border: none; border-bottom: 1px solid %3;"
             " padding: 4px 6px; font-weight: 600; }")
      .arg(ui::css(p.surface), ui::css(p.onSurface), ui::css(p.outlineVariant), ui::css(p.primaryContainer),
           ui::css(p.onPrimaryContainer), ui::css(p.surfaceContainer));
}

}  // namespace

// Builds the widgets once, connects them and draws the first state; later changes go through
// refresh() and fillDetail(). The shell is required because the texts and the theme are read from
// it, here and for as long as the page lives.
CouponAdminPage::CouponAdminPage(CouponAdminPageDeps deps, QWidget* parent) : QWidget(parent), deps_(std::move(deps)) {
  if (!deps_.shell) throw std::logic_error("coupon page built without its store frame");
  setObjectName(QStringLiteral("couponAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  if (!deps_.confirm) deps_.confirm = couponAdminPageConfirm;
  // The editor works on the page's own coupon service and store unless the caller chose others for
  // it.
  if (!deps_.editor.coupons) deps_.editor.coupons = deps_.coupons;
  if (deps_.editor.storeId.isEmpty()) deps_.editor.storeId = deps_.storeId;
  const l10n::AppLocalizations& t = deps_.shell->localizations();
  const ThemeData& theme = deps_.shell->themeData();

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  bar_ = new AppBar(t.text(QStringLiteral("coupon_title")), theme.components && theme.components->appBarCenteredTitle,
                    this);
  bar_->showBackButton();
  connect(bar_, &AppBar::backRequested, this, [this] {
    if (deps_.back) deps_.back();
  });
  makeWindowDragArea(bar_);
  const QColor foreground = theme.appBarForeground();
  bar_->addAction(new LangToggleBtn(t.text(QStringLiteral("btn_switch_language")), foreground, bar_, deps_.actions));
  bar_->addAction(new ThemeToggleBtn(t.text(QStringLiteral("btn_toggle_theme")), foreground, bar_, deps_.actions));
  column->addWidget(bar_);
  snacks_ = new SnackBarHost(this);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  auto* left = new QVBoxLayout;
  left->setContentsMargins(16, 12, 16, 12);
  left->setSpacing(8);
  auto* tools = new QHBoxLayout;
  search_ = new QLineEdit(this);
  search_->setObjectName(QStringLiteral("couponSearch"));
  search_->setFixedWidth(240);
  search_->setPlaceholderText(t.text(QStringLiteral("coupon_search")));
  addSearchIcon(search_);
  tools->addWidget(search_);
  tools->addStretch(1);
  new_ = new QPushButton(QStringLiteral("＋ ") + t.text(QStringLiteral("coupon_new")), this);
  new_->setObjectName(QStringLiteral("couponNew"));
  ui::setRole(new_, "filled");
  tools->addWidget(new_);
  left->addLayout(tools);

  loading_ = new QProgressBar(this);
  // An empty range turns the bar into a busy indicator without a percentage.
  loading_->setRange(0, 0);
  loading_->setTextVisible(false);
  loading_->setFixedWidth(120);
  left->addWidget(loading_, 0, Qt::AlignCenter);
  grid_ = new QTableWidget(0, coupon::kCouponColumns, this);
  grid_->setObjectName(QStringLiteral("couponTable"));
  QStringList headings;
  for (const char* heading : coupon::kCouponHeadings) headings << t.text(QString::fromLatin1(heading));
  grid_->setHorizontalHeaderLabels(headings);
  // These are the value and used columns; refresh() aligns their cells to the right as well, so
  // the two places must change together.
  for (int c : {4, 6}) grid_->horizontalHeaderItem(c)->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
  grid_->verticalHeader()->hide();
  grid_->verticalHeader()->setDefaultSectionSize(40);
  grid_->horizontalHeader()->setFixedHeight(40);
  grid_->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  // This must follow the call for all sections, which would otherwise set column 1 back. The name
  // column takes the width the others leave.
  grid_->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  // Rows are ordered by table_, not by the widget's own sorting, so the arrow stays hidden until
  // refresh() finds a sort column.
  grid_->horizontalHeader()->setSortIndicatorShown(false);
  grid_->setSelectionBehavior(QAbstractItemView::SelectRows);
  grid_->setSelectionMode(QAbstractItemView::SingleSelection);
  grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  grid_->setShowGrid(false);
  grid_->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  left->addWidget(grid_, 1);

  pager_ = new QWidget(this);
  auto* pagerRow = new QHBoxLayout(pager_);
  pagerRow->setContentsMargins(0, 0, 0, 0);
  pagerRow->addStretch(1);
  previous_ = new QToolButton(pager_);
  previous_->setText(QStringLiteral("‹"));
  pageLabel_ = new QLabel(pager_);
  next_ = new QToolButton(pager_);
  next_->setText(QStringLiteral("›"));
  pagerRow->addWidget(previous_);
  pagerRow->addWidget(pageLabel_);
  pagerRow->addWidget(next_);
  pagerRow->addStretch(1);
  left->addWidget(pager_);
  body->addLayout(left, 1);

  auto* divider = new QFrame(this);
  ui::setRole(divider, "vdivider");
  divider->setFixedWidth(1);
  divider_ = divider;
  body->addWidget(divider);
  detail_ = new QWidget(this);
  detail_->setObjectName(QStringLiteral("couponDetail"));
  detail_->setFixedWidth(320);
  auto* panel = new QVBoxLayout(detail_);
  panel->setContentsMargins(16, 12, 16, 12);
  auto* header = new QHBoxLayout;
  detailCode_ = new QLabel(detail_);
  ui::setRole(detailCode_, "title");
  header->addWidget(detailCode_, 1);
  auto* close = new QToolButton(detail_);
  close->setObjectName(QStringLiteral("couponDetailClose"));
  close->setText(QStringLiteral("✕"));
  header->addWidget(close);
  panel->addLayout(header);
  detailName_ = new QLabel(detail_);
  ui::setRole(detailName_, "caption");
  detailName_->setWordWrap(true);
  panel->addWidget(detailName_);
  // An empty container whose rows fillDetail() replaces on every call.
  detailLines_ = new QWidget(detail_);
  new QVBoxLayout(detailLines_);
  detailLines_->layout()->setContentsMargins(0, 8, 0, 8);
  detailLines_->layout()->setSpacing(4);
  panel->addWidget(detailLines_);
  auto* rule = new QFrame(detail_);
  ui::setRole(rule, "divider");
  rule->setFixedHeight(1);
  panel->addWidget(rule);
  auto* historyHeading = new QLabel(t.text(QStringLiteral("coupon_history")), detail_);
  ui::setRole(historyHeading, "caption");
  QFont headingFont = historyHeading->font();
  headingFont.setBold(true);
  historyHeading->setFont(headingFont);
  panel->addWidget(historyHeading);
  history_ = new QListWidget(detail_);
  history_->setObjectName(QStringLiteral("couponHistory"));
  history_->setFrameShape(QFrame::NoFrame);
  panel->addWidget(history_, 1);
  noHistory_ = new QLabel(t.text(QStringLiteral("wallet_no_transactions")), detail_);
  noHistory_->setAlignment(Qt::AlignCenter);
  ui::setRole(noHistory_, "caption");
  panel->addWidget(noHistory_, 1);
  body->addWidget(detail_);
  column->addLayout(body, 1);

  connect(search_, &QLineEdit::textChanged, this, [this](const QString& text) {
    table_.setQuery(text);
    refresh();
  });
  connect(new_, &QPushButton::clicked, this, [this] { _showCreateDialog(); });
  connect(grid_->horizontalHeader(), &QHeaderView::sectionClicked, this, &CouponAdminPage::_sort);
  connect(grid_, &QTableWidget::cellClicked, this, [this](int row, int) {
    // Row r of the grid is shown_[r], because refresh() fills both together. The bounds test keeps
    // a click from indexing past the list.
    if (row >= 0 && row < static_cast<int>(shown_.size())) _selectCoupon(shown_[static_cast<std::size_t>(row)]);
  });
  connect(previous_, &QToolButton::clicked, this, [this] {
    // The step starts from the page index that refresh() displays for the current number of
    // matching rows, so the count has to be taken after the filter. With index 2 on screen, this
    // asks for index 1.
    table_.setPage(table_.page(table_.filtered(deps_.coupons ? deps_.coupons->coupons() : std::vector<Json>{}).size()) -
                   1);
    refresh();
  });
  connect(next_, &QToolButton::clicked, this, [this] {
    table_.setPage(table_.page(table_.filtered(deps_.coupons ? deps_.coupons->coupons() : std::vector<Json>{}).size()) +
                   1);
    refresh();
  });
  connect(close, &QToolButton::clicked, this, &CouponAdminPage::clearSelection);
  if (deps_.coupons) {
    connect(deps_.coupons, &CouponService::changed, this, &CouponAdminPage::refresh);
    // Loading waits for the event loop, so the constructor has finished before the service starts
    // to report changes. Passing this as the context drops the call if the page is destroyed
    // first.
    QTimer::singleShot(0, this, [this] {
      if (deps_.coupons) deps_.coupons->loadCoupons();
    });
  }
  // Draws what the service already holds and hides the detail panel, since nothing is selected
  // yet.
  refresh();
}

CouponAdminPage::~CouponAdminPage() = default;

void CouponAdminPage::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  // The table and the history follow the theme the frame applies.
  if (event->type() == QEvent::PaletteChange && grid_) {
    const QString sheet = couponAdminPageViewSheet(this);
    // Both views get their sheet together, so checking the grid is enough. An unchanged sheet is
    // not set again, which spares a needless restyle on repeated palette events.
    if (grid_->styleSheet() != sheet) {
      grid_->setStyleSheet(sheet);
      history_->setStyleSheet(sheet);
    }
  }
}

// Redraws the table, pager, sort arrow and detail panel from the service's list and the state in
// table_ and selected_. Search, sorting, paging, selection and the service's changed signal end up
// here, so those handlers just alter the state and call it.
void CouponAdminPage::refresh() {
  // Without a service, the reference below needs an empty list that outlives the expression.
  static const std::vector<Json> none;
  const std::vector<Json>& coupons = deps_.coupons ? deps_.coupons->coupons() : none;
  const bool loading = deps_.coupons && deps_.coupons->loading();
  loading_->setVisible(loading);
  grid_->setVisible(!loading);
  // The total counts rows that match the search, so the pager shrinks along with the results.
  const std::size_t total = table_.filtered(coupons).size();
  const int pages = coupon::CouponTable::pageCount(total);
  const int page = table_.page(total);
  shown_.clear();
  // Rows are copied because pageRows() hands out pointers, while clicks on shown_ come later, when
  // the service's list may have changed.
  for (const Json* row : table_.pageRows(coupons)) shown_.push_back(*row);
  pager_->setVisible(!loading && pages > 1);
  // The page index starts at zero: index 0 of 3 pages reads "1 / 3" with the back button disabled,
  // and the forward button is disabled at index 2.
  pageLabel_->setText(QStringLiteral("%1 / %2").arg(page + 1).arg(pages));
  previous_->setEnabled(page > 0);
  next_->setEnabled(page < pages - 1);

  QHeaderView* header = grid_->horizontalHeader();
  header->setSortIndicatorShown(table_.sortColumn().has_value());
  if (table_.sortColumn())
    header->setSortIndicator(*table_.sortColumn(), table_.ascending() ? Qt::AscendingOrder : Qt::DescendingOrder);
  // The old highlight belongs to a row position that may now hold another coupon. It is set again
  // below by id.
  grid_->clearSelection();
  grid_->setRowCount(static_cast<int>(shown_.size()));
  // Sorting, searching and paging move rows, so the selected coupon is found by id. An empty id
  // matches nothing, which keeps rows without an id from being highlighted when there is no
  // selection.
  const QString selectedId = selected_ ? couponAdminPageId(*selected_) : QString();
  const ui::Palette& palette = ui::paletteOf(this);
  for (int r = 0; r < static_cast<int>(shown_.size()); ++r) {
    const Json& row = shown_[static_cast<std::size_t>(r)];
    // The order must follow the column headings: these fill columns 0 to 7, then column 8 holds
    // the active mark and column 9 the buttons.
    const QString cells[] = {coupon::rowText(row, "code"),    coupon::rowText(row, "name"),
                             coupon::typeLabel(row, texts()), coupon::scopeLabel(row, texts()),
                             coupon::valueText(row),          coupon::itemText(row),
                             coupon::usedText(row),           coupon::dateText(row.value("expires_at", Json()))};
    for (int c = 0; c < 8; ++c) {
      auto* item = new QTableWidgetItem(cells[c]);
      if (c == 4 || c == 6) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
      grid_->setItem(r, c, item);
    }
    const Json& active = row.value("active", Json());
    // Anything but a real boolean true counts as inactive, so a missing value or the text "true"
    // shows the ⊘ mark.
    const bool on = active.is_boolean() && active.get<bool>();
    auto* mark = new QTableWidgetItem(on ? QStringLiteral("✔") : QStringLiteral("⊘"));
    mark->setForeground(on ? palette.success : palette.onSurfaceVariant);
    // The state is stored beside the glyph, so it can be read from the item without comparing
    // symbols.
    mark->setData(Qt::UserRole, on);
    mark->setTextAlignment(Qt::AlignCenter);
    grid_->setItem(r, 8, mark);
    // Another store's org-wide coupon shows here for use, not for change: only its own
    // store or the organisation's manager may edit or delete it.
    if (!deps_.coupons || !deps_.coupons->mayChange(row)) {
      // The highlight is set here too, because continue skips the one at the end of the loop body.
      if (!selectedId.isEmpty() && couponAdminPageId(row) == selectedId) grid_->selectRow(r);
      continue;
    }
    auto* actions = new QWidget(grid_);
    auto* line = new QHBoxLayout(actions);
    line->setContentsMargins(0, 0, 0, 0);
    auto* edit = new QToolButton(actions);
    edit->setObjectName(QStringLiteral("couponEdit"));
    edit->setText(QStringLiteral("✎"));
    edit->setToolTip(texts().text(QStringLiteral("edit")));
    auto* remove = new QToolButton(actions);
    remove->setObjectName(QStringLiteral("couponDelete"));
    remove->setText(QStringLiteral("🗑"));
    remove->setToolTip(texts().text(QStringLiteral("dialog_delete")));
    line->addWidget(edit);
    line->addWidget(remove);
    line->addStretch(1);
    // The handlers keep their own copy of the row, since the loop's reference points into shown_,
    // which the next refresh() clears.
    connect(edit, &QToolButton::clicked, this, [this, row] { _showEditDialog(row); });
    connect(remove, &QToolButton::clicked, this, [this, row] { _deleteCoupon(row); });
    // The table takes ownership of the widget that holds the buttons.
    grid_->setCellWidget(r, 9, actions);
    if (!selectedId.isEmpty() && couponAdminPageId(row) == selectedId) grid_->selectRow(r);
  }
  // The panel is redrawn last, and this call also shows or hides it to match the selection.
  fillDetail();
}

void CouponAdminPage::_sort(int column) {
  // A click on a heading that cannot be sorted leaves the order and the arrow as they are.
  if (!coupon::couponColumnSortable(column)) return;
  table_.sort(column);
  refresh();
}

// Selects a coupon, shows it at once and then adds its redemptions when the service answers. The
// row comes by value because callers pass an element of shown_, which refresh() clears before the
// request is even sent.
QCoro::Task<> CouponAdminPage::_selectCoupon(Json coupon) {
  selected_ = coupon;
  refresh();
  if (!deps_.coupons) co_return;
  // The page may be closed while the answer is awaited, so members are reached through this
  // guarded pointer afterwards. The id is kept for the same moment: if A is clicked and then B,
  // the late answer for A finds B selected.
  QPointer<CouponAdminPage> self(this);
  const QString id = couponAdminPageId(coupon);
  std::vector<Json> rows = co_await deps_.coupons->getRedemptions(id.toStdString());
  // An answer for a coupon no longer selected is dropped.
  if (!self || !self->selected_ || couponAdminPageId(*self->selected_) != id) co_return;
  self->redemptions_ = std::move(rows);
  // The table does not show redemptions, so refilling the panel is enough.
  self->fillDetail();
}

void CouponAdminPage::snack(const QString& text) {
  // Keeps the latest message readable after the bar has gone.
  lastSnack_ = text;
  SnackBar bar;
  bar.message = text;
  bar.durationMs = 4000;
  snacks_->showSnackBar(std::move(bar));
}

void CouponAdminPage::clearSelection() {
  selected_.reset();
  // A full refresh is needed to remove the row highlight; it also hides the panel through
  // fillDetail().
  refresh();
}

// Asks first, then deletes through the service and reports a refusal. Answering no ends it before
// the service is touched. The coupon is held by value, as the coroutine can outlast the button and
// the row it came from.
QCoro::Task<> CouponAdminPage::_deleteCoupon(Json coupon) {
  const QString code = coupon::rowText(coupon, "code");
  if (!deps_.confirm(this, texts().text(QStringLiteral("coupon_delete_title")),
                     texts().text(QStringLiteral("coupon_delete_ask")).replace(QStringLiteral("{}"), code)))
    co_return;
  if (!deps_.coupons) co_return;
  QPointer<CouponAdminPage> self(this);
  const QString id = couponAdminPageId(coupon);
  const bool deleted = co_await deps_.coupons->deleteCoupon(id.toStdString());
  if (!self) co_return;
  // A refused delete leaves the coupon redeemable: say so, and keep its panel open.
  if (!deleted) {
    self->snack(self->texts()
                    .text(QStringLiteral("coupon_delete_failed"))
                    .replace(QStringLiteral("{}"), self->deps_.coupons->error().value_or(QString())));
    co_return;
  }
  // Another coupon may have been selected during the wait; its panel must stay open, so the ids
  // are compared again.
  if (self->selected_ && couponAdminPageId(*self->selected_) == id) self->clearSelection();
}

// Creates the dialog for a new coupon when existing is empty, or for the given row. The stored
// inputs are copied because the dialog consumes its own set and the page needs them for the next
// one. The texts are read at this moment, so they match the language then in use.
coupon::CouponEditorDialog* CouponAdminPage::makeEditor(std::optional<Json> existing) {
  coupon::CouponEditorInputs inputs = deps_.editor;
  inputs.texts = texts();
  return new coupon::CouponEditorDialog(std::move(inputs), std::move(existing), this);
}

QCoro::Task<> CouponAdminPage::_showCreateDialog() {
  coupon::CouponEditorDialog* editor = makeEditor(std::nullopt);
  // When the openEditor hook is set, it receives the dialog and nothing here runs or deletes it.
  // Otherwise the dialog runs modally and this method disposes of it.
  if (openEditor) {
    openEditor(editor);
    co_return;
  }
  editor->exec();
  // The page is the dialog's parent, so without this every closed editor would stay in memory
  // until the page goes.
  editor->deleteLater();
}

QCoro::Task<> CouponAdminPage::_showEditDialog(Json coupon) {
  // Handing over the row is what makes this an edit; the rest follows the same path as creating.
  coupon::CouponEditorDialog* editor = makeEditor(std::move(coupon));
  if (openEditor) {
    openEditor(editor);
    co_return;
  }
  editor->exec();
  editor->deleteLater();
}

// Asks the shell each time instead of keeping a reference, so the shell must outlive the page.
const l10n::AppLocalizations& CouponAdminPage::texts() const { return deps_.shell->localizations(); }

// Gives the panel's label and value pairs in display order, and an empty list when nothing is
// selected. It creates no widgets; fillDetail() turns the pairs into rows.
std::vector<std::pair<QString, QString>> CouponAdminPage::detailLines() const {
  std::vector<std::pair<QString, QString>> lines;
  if (!selected_) return lines;
  const Json& row = *selected_;
  const l10n::AppLocalizations& t = texts();
  const auto label = [&t](const char* key) { return t.text(QString::fromLatin1(key)); };
  lines.emplace_back(label("coupon_type"), coupon::typeLabel(row, t));
  lines.emplace_back(label("coupon_scope"), coupon::scopeLabel(row, t));
  lines.emplace_back(label("coupon_value"), coupon::valueText(row));
  const Json& data = row.value("data", Json());
  // The item line appears just for coupons scoped to an item whose data names that item; other
  // coupons get no blank line.
  if (coupon::rowText(row, "scope") == QLatin1String("item") && data.is_object() && data.contains("item_name"))
    lines.emplace_back(label("coupon_item"), coupon::itemText(row));
  lines.emplace_back(label("coupon_used"), coupon::usedDetail(row));
  const Json& orgWide = row.value("org_wide", Json());
  // A missing or non-boolean org_wide reads as this store alone.
  lines.emplace_back(label("coupon_stores"), orgWide.is_boolean() && orgWide.get<bool>() ? label("coupon_all_stores")
                                                                                         : label("coupon_this_store"));
  const Json& active = row.value("active", Json());
  lines.emplace_back(label("coupon_active"),
                     active.is_boolean() && active.get<bool>() ? label("coupon_yes") : label("coupon_no"));
  lines.emplace_back(label("coupon_starts"), coupon::dateText(row.value("starts_at", Json())));
  lines.emplace_back(label("coupon_expires"), coupon::dateText(row.value("expires_at", Json())));
  lines.emplace_back(label("coupon_created"), coupon::dateText(row.value("created_at", Json())));
  const QString description = coupon::rowText(row, "description");
  // An empty description gets no line.
  if (!description.isEmpty()) lines.emplace_back(label("coupon_desc_label"), description);
  return lines;
}

// Redraws the panel from selected_ and redemptions_. It runs at the end of every refresh() and
// again when redemptions arrive, so it must cope with being called repeatedly and with no
// selection.
void CouponAdminPage::fillDetail() {
  divider_->setVisible(selected_.has_value());
  detail_->setVisible(selected_.has_value());
  if (!selected_) return;
  detailCode_->setText(coupon::rowText(*selected_, "code"));
  detailName_->setText(coupon::rowText(*selected_, "name"));
  QLayout* lines = detailLines_->layout();
  // takeAt() detaches an item without freeing it, so the widget and its layout item are both
  // deleted. The loop ends when the layout is empty and takeAt() returns null.
  while (QLayoutItem* item = lines->takeAt(0)) {
    delete item->widget();
    delete item;
  }
  for (const auto& [label, value] : detailLines()) {
    auto* line = new QWidget(detailLines_);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    auto* name = new QLabel(label, line);
    QFont small = name->font();
    small.setPointSize(12);
    QFont bold = small;
    bold.setBold(true);
    name->setFont(bold);
    // One fixed label width lines the values up, since each row has a layout of its own.
    name->setFixedWidth(70);
    name->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* text = new QLabel(value, line);
    text->setFont(small);
    text->setWordWrap(true);
    row->addWidget(name);
    row->addWidget(text, 1);
    lines->addWidget(line);
  }
  history_->clear();
  // These pointers refer to elements of redemptions_, which must not change until the list is
  // built.
  std::vector<const Json*> entries;
  // After a switch, redemptions_ can still hold the previous coupon's rows until the new answer
  // comes. Rows naming another coupon are therefore left out, while rows that name none are kept.
  for (const Json& row : redemptions_)
    if (coupon::rowText(row, "coupon_id").isEmpty() ||
        coupon::rowText(row, "coupon_id") == couponAdminPageId(*selected_))
      entries.push_back(&row);
  // Newest first, whatever order the answer came in.
  std::stable_sort(entries.begin(), entries.end(), [](const Json* a, const Json* b) {
    // The times are compared as text, which gives time order for year-first stamps in one format.
    // The stable sort keeps rows with equal times in the order received.
    return coupon::rowText(*a, "created_at") > coupon::rowText(*b, "created_at");
  });
  const ui::Palette& palette = ui::paletteOf(this);
  for (const Json* row : entries) {
    QString title = QString::fromStdString(money(coupon::rowNumber(*row, "discount_amount")));
    const QString phone = coupon::rowText(*row, "phone");
    // The phone follows the amount when there is one, so a redemption without a phone shows the
    // amount alone.
    if (!phone.isEmpty()) title += QStringLiteral("  ") + phone;
    auto* entry = new QWidget(history_);
    auto* line = new QHBoxLayout(entry);
    line->setContentsMargins(4, 2, 4, 2);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(0);
    texts->addWidget(new QLabel(title, entry));
    auto* when = new QLabel(coupon::dateTimeText(row->value("created_at", Json())), entry);
    QFont small = when->font();
    small.setPointSize(11);
    when->setFont(small);
    ui::setRole(when, "caption");
    texts->addWidget(when);
    line->addLayout(texts, 1);
    const Json& voided = row->value("voided", Json());
    // A voided redemption stays in the history and gets a mark in the error colour; a missing or
    // non-boolean flag counts as not voided.
    if (voided.is_boolean() && voided.get<bool>()) {
      // The local layout named texts hides the method here, hence the explicit this.
      auto* mark = new QLabel(this->texts().text(QStringLiteral("coupon_voided")), entry);
      mark->setObjectName(QStringLiteral("couponVoided"));
      mark->setFont(small);
      mark->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(palette.error)));
      line->addWidget(mark);
    }
    auto* item = new QListWidgetItem(history_);
    // The visible content lives in the entry widget, so the item carries the title as data for
    // code that reads the list.
    item->setData(Qt::UserRole, title);
    // The list takes row heights from the item, not from the widget placed on it, so the size has
    // to be passed on.
    item->setSizeHint(entry->sizeHint());
    history_->setItemWidget(item, entry);
  }
  // Exactly one of the two is visible. The empty notice therefore also shows while the first
  // answer is on its way.
  history_->setVisible(!entries.empty());
  noHistory_->setVisible(entries.empty());
}

// Assembles the page's dependencies from the admin context and returns a page without a parent,
// which the caller must place or delete. It returns null when the shell, the providers or the
// store context is missing, so the constructor's exception is not reached from here.
QWidget* buildCouponAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  CouponAdminPageDeps deps;
  deps.shell = context.shell;
  deps.coupons = context.providers->read<CouponService>();
  deps.storeId = context.storeId;
  // The callback outlives this call, so it holds copies and not the context reference. For store
  // "s1" it goes to "/s/s1", and it does nothing when no go function was given.
  auto go = context.go;
  const QString home = QStringLiteral("/s/") + context.storeId;
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  // This is a plain pointer to the context's menu document, so the store context must outlive the
  // page.
  deps.editor.menu = &context.context->documents().menu();
  // The coupon's picture comes from the store's gallery.
  if (auto* client = context.providers->read<supabase::SupabaseClient>()) {
    std::shared_ptr<gallery::GalleryRemote> remote = gallery::makeSupabaseGalleryRemote(*client);
    const l10n::AppLocalizations texts = context.shell ? context.shell->localizations() : l10n::AppLocalizations();
    // The callable shares ownership of the remote, which keeps it alive for as long as any copy of
    // the editor inputs exists.
    deps.editor.pickImages = [remote, texts](QWidget* host, bool multiSelect, const QString& storeId) {
      return StoreGalleryPickerDialog::pickUrls(StoreGalleryPickerContext{host, remote, texts}, multiSelect, storeId);
    };
  }
  return new CouponAdminPage(std::move(deps));
}

}  // namespace kestrio
