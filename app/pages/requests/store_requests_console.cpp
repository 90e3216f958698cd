/*
 * Loads store requests for one organisation, or for the whole platform when orgId_ is empty, and
 * shows them as cards that can be approved or rejected. A chip sets the filter and reloads;
 * fetchRequests() then checks access in the platform case, fetches the rows and hands them to
 * showRequests(), which builds the cards. A confirmed review ends in another reload, so the list
 * follows the backend and not a local edit. Loads are numbered through loads_, and only the newest
 * may touch the page. Coroutines check a QPointer after every wait before they use members.
 */
#include "app/pages/requests/store_requests_console.h"

#include <QDateTime>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/pages/admin_console/console_widgets.h"
#include "app/pages/auth/page_snack.h"
#include "app/pages/requests/confirm_dialog.h"
#include "app/repos/store_requests/store_request_actions.h"
#include "app/repos/store_requests/store_requests_repo.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

QString reviewConsoleError(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

// Raises the first letter only: "pending" becomes "Pending", and an empty word stays empty.
QString reviewConsoleCapital(const QString& word) { return word.left(1).toUpper() + word.mid(1); }

QString reviewConsoleOrgName(const Json& row) {
  // The embedded organisation can be missing or null; the name is then empty and requestCard()
  // leaves its line out.
  if (!row.is_object() || !row.contains("organizations") || !row.at("organizations").is_object()) return {};
  return rowText(row.at("organizations"), "name");
}

// One info line: a small icon in the hint colour, then the text.
QWidget* reviewConsoleInfoRow(QWidget* parent, const QString& glyph, const QString& text) {
  auto* line = new QWidget(parent);
  line->setObjectName(QStringLiteral("infoRow"));
  auto* row = new QHBoxLayout(line);
  row->setContentsMargins(0, 0, 0, 2);
  row->setSpacing(8);
  auto* icon = new QLabel(glyph, line);
  icon->setFixedWidth(16);
  icon->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 12px;"));
  row->addWidget(icon);
  auto* label = new QLabel(text, line);
  label->setObjectName(QStringLiteral("infoText"));
  label->setTextFormat(Qt::PlainText);
  row->addWidget(label, 1);
  return line;
}

}  // namespace

// requestCard() also decides by this value whether to offer the review buttons, so a row without a
// status can be approved or rejected.
QString storeRequestShownStatus(const Json& row) {
  const QString status = rowText(row, "status");
  return status.isEmpty() ? QStringLiteral("pending") : status;
}

// Returned as a string because it goes directly into style sheets; requestCard() parses it again
// where it needs the separate components.
QString storeRequestStatusColor(const QString& status) {
  if (status == u"approved") return QStringLiteral("#2e7d32");
  if (status == u"rejected") return QStringLiteral("#d32f2f");
  return QStringLiteral("#ef6c00");
}

QString storeRequestsEmptyText(const QString& filter) {
  return filter == u"all" ? QStringLiteral("No requests") : QStringLiteral("No %1 requests").arg(filter);
}

StoreRequestsConsole::StoreRequestsConsole(supabase::SupabaseClient* client, QString title, QString subtitle,
                                           QString orgId, std::function<void()> back, QWidget* parent)
    : QWidget(parent),
      repo_(std::make_unique<StoreRequestsRepo>(*client)),
      orgId_(std::move(orgId)),
      back_(std::move(back)) {
  setObjectName(QStringLiteral("storeRequestsConsole"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->setSpacing(0);
  bar_ = new ConsoleTitleBar(title, this);
  bar_->setSubtitle(subtitle);
  connect(bar_, &ConsoleTitleBar::backRequested, this, [this] {
    // The callback is optional: with an empty one the back button does nothing.
    if (back_) back_();
  });
  layout->addWidget(bar_);

  denied_ = new QLabel(QStringLiteral("Access Denied\nSuper Admin Access Required"), this);
  denied_->setAlignment(Qt::AlignCenter);
  setThemeRole(denied_, theme_role::kHeadlineSmall);
  // Shown only if the administrator check in fetchRequests() fails. Until that answer arrives the
  // content area is visible with its loading state.
  denied_->hide();
  layout->addWidget(denied_, 1);

  content_ = new QWidget(this);
  auto* column = new QVBoxLayout(content_);
  column->setContentsMargins(0, 12, 0, 0);
  column->setSpacing(0);
  auto* chipRow = new QHBoxLayout;
  chipRow->setContentsMargins(16, 0, 16, 0);
  chipRow->setSpacing(8);
  for (const char* status : {"pending", "approved", "rejected", "all"}) {
    const QString value = QString::fromLatin1(status);
    auto* chip = new QPushButton(reviewConsoleCapital(value), content_);
    // setStatusFilter() finds the chip to check by this name, so the "chip_" prefix has to match
    // there.
    chip->setObjectName(QStringLiteral("chip_%1").arg(value));
    chip->setCheckable(true);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral(
        "QPushButton { border: 1px solid rgba(127,127,127,0.5); border-radius: 11px; padding: 4px 14px; }"
        " QPushButton:checked { background: rgba(33,150,243,0.22); border-color: #2196f3; font-weight: 600; }"));
    connect(chip, &QPushButton::clicked, this, [this, value] { setStatusFilter(value); });
    chipRow->addWidget(chip);
    chips_.push_back(chip);
  }
  chipRow->addStretch();
  column->addLayout(chipRow);
  list_ = new ConsoleListArea(content_);
  connect(list_, &ConsoleListArea::retryRequested, this, &StoreRequestsConsole::reload);
  column->addWidget(list_, 1);
  layout->addWidget(content_, 1);
  // Starts the first load, with "pending" as the initial filter. It has to follow the creation of
  // the chips and the list, since both are used at once.
  setStatusFilter(filter_);
}

StoreRequestsConsole::~StoreRequestsConsole() = default;

void StoreRequestsConsole::setStatusFilter(const QString& status) {
  filter_ = status;
  // A click has already toggled the chip by itself. Setting every chip here keeps exactly the
  // selected one checked, also when the chip clicked was the selected one, which the click had
  // just unchecked.
  for (QPushButton* chip : chips_) chip->setChecked(chip->objectName() == QStringLiteral("chip_%1").arg(status));
  reload();
}

void StoreRequestsConsole::reload() {
  list_->showLoading();
  // The number is raised before the load starts, which makes any load still under way outdated at
  // once.
  QCoro::connect(fetchRequests(++loads_), this, [] {});
}

// Emits loaded() when access is denied, on an error and on success, but not when the load was
// overtaken. With loads 4 and 5 under way, load 4 finds loads_ at 5 after its wait and leaves
// without touching the list, even if its answer comes last.
QCoro::Task<void> StoreRequestsConsole::fetchRequests(int load) {
  QPointer<StoreRequestsConsole> self(this);
  StoreRequestsRepo repo = *repo_;
  // The platform's list stays behind the super-administrator check, as the console home does.
  if (orgId_.isEmpty()) {
    supabase::ApiResult<bool> superAdmin = co_await repo.isSuperAdmin();
    // The order matters: loads_ is a member, so `self` has to be tested before it is read.
    if (!self || load != loads_) co_return;
    // A check that fails, for example for lack of a connection, counts as no access; the value is
    // read only after ok().
    const bool allowed = superAdmin.ok() && *superAdmin;
    denied_->setVisible(!allowed);
    content_->setVisible(allowed);
    if (!allowed) {
      emit loaded();
      co_return;
    }
  }
  // filter_ may be read this late because a filter change also raises loads_, and an outdated load
  // has already left above.
  supabase::ApiResult<Json> rows = co_await repo.listForReview(orgId_, filter_);
  if (!self || load != loads_) co_return;
  if (!rows.ok()) {
    // rows_ is not touched on an error, so requests() still returns the rows of the last
    // successful load.
    list_->showError(QStringLiteral("Error loading requests: %1").arg(reviewConsoleError(rows.error())));
  } else {
    rows_ = *rows;
    showRequests();
  }
  emit loaded();
}

void StoreRequestsConsole::showRequests() {
  if (rows_.empty()) {
    // The text names the filter, so an empty "Approved" list reads "No approved requests".
    list_->showEmpty(QStringLiteral("\U0001F3EA"), storeRequestsEmptyText(filter_), QString());
    return;
  }
  std::vector<QWidget*> cards;
  for (const Json& row : rows_) cards.push_back(requestCard(row));
  list_->showCards(cards);
}

// Builds one card from a row, leaving out the parts whose text is empty. The card starts as a
// child of the list's host, and its buttons hold a copy of the id, not a reference into rows_,
// which the next load replaces.
QWidget* StoreRequestsConsole::requestCard(const Json& row) {
  auto* card = new QFrame(list_->cardsHost());
  card->setObjectName(QStringLiteral("requestCard"));
  card->setProperty("requestId", rowText(row, "id"));
  setThemeRole(card, theme_role::kCard);
  card->setAttribute(Qt::WA_StyledBackground);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 12, 16, 12);
  column->setSpacing(4);

  const QString status = storeRequestShownStatus(row);
  auto* top = new QHBoxLayout;
  auto* title = new QLabel(rowText(row, "store_name"), card);
  title->setObjectName(QStringLiteral("requestTitle"));
  title->setTextFormat(Qt::PlainText);
  title->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
  top->addWidget(title, 1);
  const QString color = storeRequestStatusColor(status);
  const QColor tint(color);
  auto* chip = new QLabel(reviewConsoleCapital(status), card);
  chip->setObjectName(QStringLiteral("statusChip"));
  chip->setProperty("statusColor", color);
  // Each arg() fills the lowest number left, so the order of the calls matters. For "pending",
  // #ef6c00 is the text colour and its components 239, 108 and 0 give the background
  // rgba(239,108,0,0.15).
  chip->setStyleSheet(QStringLiteral("QLabel { color: %1; background: rgba(%2,%3,%4,0.15); border-radius: 10px;"
                                     " padding: 2px 10px; font-size: 12px; font-weight: 600; }")
                          .arg(color)
                          .arg(tint.red())
                          .arg(tint.green())
                          .arg(tint.blue()));
  top->addWidget(chip);
  column->addLayout(top);

  struct Info {
    const char* glyph;
    QString text;
  };
  std::vector<Info> infos;
  // Only the platform list mixes organisations; on an organisation's own page the name would
  // repeat on every card.
  if (orgId_.isEmpty()) infos.push_back({"\U0001F3E2", reviewConsoleOrgName(row)});
  infos.push_back({"\U0001F3F7", rowText(row, "store_slug")});
  infos.push_back({"\U0001F464", rowText(row, "contact_name")});
  infos.push_back({"\u260E", rowText(row, "contact_phone")});
  infos.push_back({"\u2709", rowText(row, "contact_email")});
  for (const Info& info : infos)
    if (!info.text.isEmpty()) column->addWidget(reviewConsoleInfoRow(card, QString::fromUtf8(info.glyph), info.text));

  const QString notes = rowText(row, "notes");
  if (!notes.isEmpty()) {
    auto* label = new QLabel(notes, card);
    label->setObjectName(QStringLiteral("notes"));
    label->setTextFormat(Qt::PlainText);
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("font-style: italic; font-size: 12px;"));
    column->addWidget(label);
  }
  const QString created = rowText(row, "created_at");
  if (!created.isEmpty()) {
    // A time with an offset is converted to the local zone: 10:00:00Z shows as 12:00:00 on a
    // machine two hours ahead of UTC. Text that cannot be parsed is shown as it came.
    const QDateTime time = QDateTime::fromString(created, Qt::ISODateWithMs);
    auto* label = new QLabel(
        QStringLiteral("Submitted: %1").arg(time.isValid() ? time.toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"))
                                                           : created),
        card);
    label->setObjectName(QStringLiteral("submitted"));
    label->setStyleSheet(QStringLiteral("color: #8a8a8a; font-size: 12px;"));
    column->addWidget(label);
  }
  // Tests the shown status, not the raw one, so a row without a status gets the buttons too.
  if (status == u"pending") {
    const QString id = rowText(row, "id");
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    auto* reject = new QPushButton(QStringLiteral("Reject"), card);
    reject->setObjectName(QStringLiteral("reject"));
    reject->setStyleSheet(QStringLiteral("QPushButton { color: #ef6c00; border: 1px solid #ef6c00; border-radius: 6px;"
                                         " padding: 5px 14px; background: transparent; }"));
    auto* approve = new QPushButton(QStringLiteral("Approve"), card);
    approve->setObjectName(QStringLiteral("approve"));
    approve->setStyleSheet(QStringLiteral("QPushButton { color: white; background: #2e7d32; border-radius: 6px;"
                                          " padding: 5px 14px; }"));
    connect(reject, &QPushButton::clicked, this, [this, id] { reviewRequest(id, QStringLiteral("rejected")); });
    connect(approve, &QPushButton::clicked, this, [this, id] { reviewRequest(id, QStringLiteral("approved")); });
    buttons->addWidget(reject);
    buttons->addWidget(approve);
    column->addLayout(buttons);
  }
  return card;
}

void StoreRequestsConsole::reviewRequest(const QString& requestId, const QString& status) {
  QCoro::connect(runReview(requestId, status), this, [] {});
}

// The strings are taken by value because they are needed after the waits, when the caller's
// references may be gone.
QCoro::Task<void> StoreRequestsConsole::runReview(QString requestId, QString status) {
  QPointer<StoreRequestsConsole> self(this);
  const bool yes = co_await askConfirmation(this, reviewConfirmation(status));
  if (!self || !yes) co_return;
  // The last argument is true on the platform page and false on an organisation's page, so the
  // same button sends a different kind of review.
  supabase::ApiResult<supabase::Done> done = co_await repo_->review(requestId, status, orgId_.isEmpty());
  if (!self) co_return;
  if (!done.ok()) {
    showPageSnack(this, QStringLiteral("Failed to update request: %1").arg(reviewConsoleError(done.error())));
    co_return;
  }
  showPageSnack(this, QStringLiteral("Request %1").arg(status));
  // The filter is kept, so under "Pending" a request just reviewed drops out of the list.
  reload();
}

StoreRequestsPage::StoreRequestsPage(supabase::SupabaseClient* client, std::function<void()> back, QWidget* parent)
    : StoreRequestsConsole(client, QStringLiteral("Store Requests"), QString(), QString(), std::move(back), parent) {
  setObjectName(QStringLiteral("storeRequestsPage"));
}

OrgStoreRequestsPage::OrgStoreRequestsPage(supabase::SupabaseClient* client, QString orgId,
                                           std::optional<QString> orgName, std::function<void()> back, QWidget* parent)
    : StoreRequestsConsole(client, orgName ? *orgName : QStringLiteral("Organization"),
                           QStringLiteral("Store Requests"), std::move(orgId), std::move(back), parent) {
  // Replaces the object name set by the base constructor. orgId must not be empty here, since the
  // base class would take that as the platform list.
  setObjectName(QStringLiteral("orgStoreRequestsPage"));
}

}  // namespace kestrio
