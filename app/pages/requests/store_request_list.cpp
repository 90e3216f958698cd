/*
 * Keeps a column of cards in step with the rows, the viewer and the empty text: their setters
 * store the value and call rebuild(), which discards the cards and makes them anew. A card's
 * button starts a coroutine that waits for the form or a confirmation; the form sends its own
 * request, while withdrawals and reviews are sent from here. Rows are not edited in place: a
 * success emits a message and then a reload request, and the change shows once setRequests()
 * brings fresh rows. The coroutines hold the list through a QPointer, because it can be destroyed
 * while they wait.
 */
#include "app/pages/requests/store_request_list.h"

#include <qcoro/qcorosignal.h>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/pages/requests/confirm_dialog.h"
#include "app/pages/requests/store_request_form.h"
#include "app/repos/store_requests/store_requests_repo.h"
#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

const QColor kGreen(0x2E7D32);
const QColor kRed(0xD32F2F);
const QColor kOrange(0xEF6C00);

// Prefers the error's own message and falls back to its general description, so a failure without
// a message still gives the user some text.
QString errorText(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

QColor lookColor(StoreRequestLook look) {
  switch (look) {
    case StoreRequestLook::approved:
      return kGreen;
    case StoreRequestLook::rejected:
      return kRed;
    case StoreRequestLook::waiting:
      return kOrange;
  }
  // Reached only by a value outside the three enumerators. The switch has no default, so a
  // compiler can warn when a new look is added without a colour.
  return kOrange;
}

QString lookGlyph(StoreRequestLook look) {
  switch (look) {
    case StoreRequestLook::approved:
      return QStringLiteral("\u2714");
    case StoreRequestLook::rejected:
      return QStringLiteral("\u2716");
    case StoreRequestLook::waiting:
      return QStringLiteral("\u231B");
  }
  return {};
}

QToolButton* iconButton(const char* name, const QString& glyph, const QString& tooltip, const QColor& color,
                        QWidget* parent) {
  auto* button = new QToolButton(parent);
  button->setObjectName(QString::fromLatin1(name));
  button->setText(glyph);
  button->setToolTip(tooltip);
  button->setAutoRaise(true);
  button->setCursor(Qt::PointingHandCursor);
  // The colour goes in as "#rrggbb": kRed, for example, gives "color: #d32f2f".
  button->setStyleSheet(QStringLiteral("QToolButton { color: %1; font-size: 18px; padding: 4px; }").arg(color.name()));
  return button;
}

}  // namespace

StoreRequestList::StoreRequestList(supabase::SupabaseClient* client, QWidget* parent)
    : QWidget(parent),
      repo_(std::make_unique<StoreRequestsRepo>(*client)),
      emptyText_(QStringLiteral("No store requests yet.")) {
  setObjectName(QStringLiteral("storeRequestList"));
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);

  // The heading and the add button share one widget, so setHeaderVisible() hides both with a
  // single call and the cards move up.
  header_ = new QWidget(this);
  auto* headerRow = new QHBoxLayout(header_);
  headerRow->setContentsMargins(0, 0, 0, 0);
  auto* heading = new QLabel(QStringLiteral("Store Requests"), header_);
  setThemeRole(heading, theme_role::kTitleMedium);
  headerRow->addWidget(heading);
  headerRow->addStretch();
  auto* add = new QToolButton(header_);
  add->setObjectName(QStringLiteral("requestStore"));
  add->setText(QStringLiteral("+"));
  add->setToolTip(QStringLiteral("Request a Store"));
  add->setAutoRaise(true);
  add->setStyleSheet(QStringLiteral("QToolButton { font-size: 20px; padding: 2px 8px; }"));
  connect(add, &QToolButton::clicked, this, &StoreRequestList::submitStoreRequest);
  headerRow->addWidget(add);
  layout->addWidget(header_);

  cards_ = new QVBoxLayout;
  cards_->setSpacing(8);
  layout->addLayout(cards_);
  layout->addStretch();
  // Must come last: rebuild() fills cards_ and reads emptyText_. As rows_ starts as an empty
  // array, a new list shows the empty card until setRequests() is called.
  rebuild();
}

// Defined here because the header only forward-declares StoreRequestsRepo, and the unique_ptr
// needs the complete type to delete it.
StoreRequestList::~StoreRequestList() = default;

void StoreRequestList::setViewer(StoreRequestViewer viewer) {
  viewer_ = std::move(viewer);
  // The buttons on each card depend on the viewer, so a changed viewer needs new cards even when
  // the rows stay the same.
  rebuild();
}

void StoreRequestList::setRequests(Json rows) {
  // Anything but an array, such as null, counts as no rows; rebuild() can then rely on rows_ being
  // an array.
  rows_ = rows.is_array() ? std::move(rows) : Json::array();
  rebuild();
}

void StoreRequestList::setHeaderVisible(bool visible) { header_->setVisible(visible); }

void StoreRequestList::setEmptyText(const QString& text) {
  emptyText_ = text;
  rebuild();
}

// Makes the cards from rows_, viewer_ and emptyText_ alone; nothing is carried over from the old
// cards. The layout is emptied first, otherwise the new cards would be added below the old ones.
void StoreRequestList::rebuild() {
  while (QLayoutItem* item = cards_->takeAt(0)) {
    // Hidden at once: a deferred delete may wait for the event loop.
    if (QWidget* w = item->widget()) {
      w->hide();
      // Deferred because a rebuild can be set off from a signal that one of these cards' own
      // buttons is still delivering.
      w->deleteLater();
    }
    // Deleting the layout item does not delete its widget, which is why the widget is handled
    // separately above.
    delete item;
  }
  if (rows_.empty()) {
    auto* card = new QFrame(this);
    setThemeRole(card, theme_role::kCard);
    auto* row = new QHBoxLayout(card);
    auto* text = new QLabel(emptyText_, card);
    text->setObjectName(QStringLiteral("emptyText"));
    text->setAlignment(Qt::AlignCenter);
    row->addWidget(text);
    card->setMinimumHeight(64);
    cards_->addWidget(card);
    return;
  }
  for (const Json& request : rows_) {
    auto* card = new QFrame(this);
    card->setObjectName(QStringLiteral("requestCard"));
    setThemeRole(card, theme_role::kCard);
    auto* row = new QHBoxLayout(card);
    row->setContentsMargins(12, 8, 12, 8);
    const StoreRequestLook look = requestLookFor(request);
    auto* icon = new QLabel(lookGlyph(look), card);
    icon->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(lookColor(look).name()));
    icon->setFixedWidth(32);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    auto* title = new QLabel(rowText(request, "store_name"), card);
    // Plain text keeps a store name that contains markup from being rendered as rich text.
    title->setTextFormat(Qt::PlainText);
    setThemeRole(title, theme_role::kTitleMedium);
    texts->addWidget(title);
    const QString subtitleText = requestSubtitle(request);
    if (!subtitleText.isEmpty()) {
      auto* subtitle = new QLabel(subtitleText, card);
      subtitle->setTextFormat(Qt::PlainText);
      subtitle->setStyleSheet(QStringLiteral("color: #6b6b6b;"));
      texts->addWidget(subtitle);
    }
    row->addLayout(texts, 1);

    const QString id = rowText(request, "id");
    // The look depends on the request alone, the action on the request and the viewer, so two
    // viewers can see the same icon with different buttons.
    switch (requestActionFor(request, viewer_)) {
      case StoreRequestAction::editAndWithdraw: {
        auto* edit = iconButton("edit", QStringLiteral("\u270E"), QStringLiteral("Edit"),
                                palette().color(QPalette::Highlight), card);
        auto* withdraw = iconButton("withdraw", QStringLiteral("\U0001F5D1"), QStringLiteral("Withdraw"), kRed, card);
        // The row is captured by value: `request` refers into rows_, which setRequests() may
        // replace while the button still exists.
        connect(edit, &QToolButton::clicked, this, [this, request] { editRequest(request, false); });
        connect(withdraw, &QToolButton::clicked, this, [this, id] { withdrawRequest(id); });
        row->addWidget(edit);
        row->addWidget(withdraw);
        break;
      }
      case StoreRequestAction::editAndResubmit: {
        // The doubled ampersand shows as a single one; a lone "&" would be taken as a shortcut
        // marker.
        auto* button = new QPushButton(QStringLiteral("\u270E Edit && Resubmit"), card);
        button->setObjectName(QStringLiteral("resubmit"));
        setThemeRole(button, theme_role::kFilledButton);
        connect(button, &QPushButton::clicked, this, [this, request] { editRequest(request, true); });
        row->addWidget(button);
        break;
      }
      case StoreRequestAction::review: {
        auto* reject = iconButton("reject", QStringLiteral("\u2715"), QStringLiteral("Reject"), kOrange, card);
        auto* approve = iconButton("approve", QStringLiteral("\u2713"), QStringLiteral("Approve"), kGreen, card);
        connect(reject, &QToolButton::clicked, this, [this, id] { reviewRequest(id, QStringLiteral("rejected")); });
        connect(approve, &QToolButton::clicked, this, [this, id] { reviewRequest(id, QStringLiteral("approved")); });
        row->addWidget(reject);
        row->addWidget(approve);
        break;
      }
      case StoreRequestAction::statusChip: {
        auto* chip = new QLabel(rowText(request, "status").toUpper(), card);
        chip->setObjectName(QStringLiteral("statusChip"));
        const QColor color = lookColor(look);
        // Both %1 places are filled by the one arg() call, so text and border get the same colour.
        chip->setStyleSheet(QStringLiteral("QLabel { color: %1; border: 1px solid %1; border-radius: 10px;"
                                           " padding: 2px 10px; font-weight: 600; }")
                                .arg(color.name()));
        row->addWidget(chip);
        break;
      }
    }
    cards_->addWidget(card);
  }
}

namespace {

// Opens the form and waits for it; the form sends the request itself and says whether
// the backend agreed.
QCoro::Task<void> runForm(QPointer<StoreRequestList> list, StoreRequestForm* form,
                          std::function<void(const QString&)> succeeded) {
  // The form is a child of the list and goes with it, so the raw pointer cannot be relied on after
  // the wait.
  QPointer<StoreRequestForm> guard(form);
  form->open();
  const int result = co_await qCoro(form, &QDialog::finished);
  // Read before the form goes; the resumption may come after the close has been handled.
  const QString message = guard ? guard->successMessage() : QString();
  if (guard) guard->deleteLater();
  // The callbacks passed in use the list without a check of their own; this test has to come
  // before the call. A cancelled form ends here without a message.
  if (!list || result != QDialog::Accepted) co_return;
  succeeded(message);
}

// Asks first and runs `action` only on a yes. `action` is taken by value so that it lives in this
// coroutine's frame: the lambda's captures belong to the closure and must last until the awaited
// action has finished.
QCoro::Task<void> confirmThen(QPointer<StoreRequestList> list, Confirmation confirmation,
                              std::function<QCoro::Task<void>()> action) {
  const bool yes = co_await askConfirmation(list.data(), confirmation);
  if (!list || !yes) co_return;
  co_await action();
}

}  // namespace

void StoreRequestList::submitStoreRequest() {
  // A new request needs an organisation to belong to, so without one the user gets a message and
  // no form is made.
  if (!viewer_.orgs.is_array() || viewer_.orgs.empty()) {
    emit messageRequested(QStringLiteral("Create an organization first before requesting a store"));
    return;
  }
  auto* form = new StoreRequestForm(*repo_, StoreRequestFormUse::create, viewer_, Json(), this);
  QPointer<StoreRequestList> self(this);
  // The task starts at once and runs up to its first wait; the empty callback is there because
  // nothing is left to do when it ends.
  QCoro::connect(runForm(self, form,
                         [self](const QString& message) {
                           emit self->messageRequested(message);
                           emit self->reloadRequested();
                         }),
                 this, [] {});
}

void StoreRequestList::editRequest(const Json& row, bool resubmit) {
  // Both uses open the same form on the existing row; `resubmit` only selects the mode the form
  // works in.
  auto* form = new StoreRequestForm(*repo_, resubmit ? StoreRequestFormUse::resubmit : StoreRequestFormUse::editPending,
                                    viewer_, row, this);
  QPointer<StoreRequestList> self(this);
  QCoro::connect(runForm(self, form,
                         [self](const QString& message) {
                           emit self->messageRequested(message);
                           emit self->reloadRequested();
                         }),
                 this, [] {});
}

void StoreRequestList::withdrawRequest(const QString& requestId) {
  QPointer<StoreRequestList> self(this);
  // The closure carries its own copy of the repo, so the call does not depend on repo_, which goes
  // with the list.
  StoreRequestsRepo repo = *repo_;
  auto action = [self, repo, requestId]() mutable -> QCoro::Task<void> {
    supabase::ApiResult<supabase::Done> done = co_await repo.withdraw(requestId);
    // The list may have been closed during the call; the withdrawal itself has been sent by then,
    // only its message is dropped.
    if (!self) co_return;
    if (done.ok()) {
      emit self->messageRequested(QString::fromLatin1("Request withdrawn"));
      emit self->reloadRequested();
    } else {
      // No reload is requested on failure, so the cards stay as they were.
      emit self->messageRequested(QString::fromLatin1("Failed to withdraw: %1").arg(errorText(done.error())));
    }
  };
  QCoro::connect(confirmThen(self, withdrawConfirmation(), action), this, [] {});
}

void StoreRequestList::reviewRequest(const QString& requestId, const QString& status) {
  QPointer<StoreRequestList> self(this);
  StoreRequestsRepo repo = *repo_;
  // Read at the click, before the confirmation, so a setViewer() call made while the dialog is
  // open does not change how this review is sent.
  const bool asSuperAdmin = viewer_.isSuperAdmin;
  auto action = [self, repo, requestId, status, asSuperAdmin]() mutable -> QCoro::Task<void> {
    supabase::ApiResult<supabase::Done> done = co_await repo.review(requestId, status, asSuperAdmin);
    if (!self) co_return;
    if (done.ok()) {
      // The status doubles as the wording: "approved" gives "Request approved".
      emit self->messageRequested(QString::fromLatin1("Request %1").arg(status));
      emit self->reloadRequested();
    } else {
      emit self->messageRequested(QString::fromLatin1("Failed to update request: %1").arg(errorText(done.error())));
    }
  };
  QCoro::connect(confirmThen(self, reviewConfirmation(status), action), this, [] {});
}

}  // namespace kestrio
