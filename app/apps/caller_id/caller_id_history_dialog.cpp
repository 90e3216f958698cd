/*
 * Shows the service's call history in a dialog, lets a tap start an order for the caller, and
 * offers to reconnect when the service is not running. The rebuild method derives everything that
 * changes from the service and the `reconnecting_` flag, and runs at construction, after a clear,
 * around a reconnect and on each status signal. The dialog holds the service by reference, so the
 * service must outlive it. The free coroutine at the end opens the dialog, waits for it to finish
 * and then deletes it.
 */
#include "app/apps/caller_id/caller_id_history_dialog.h"

#include <qcoro/qcorosignal.h>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/phone_format.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

// A call from today shows only its time; an older one gets the month and day on a second line.
// Both times must be in the same time zone for the date comparison to hold.
QString callTimeText(const QDateTime& when, const QDateTime& now) {
  const QString time = when.toString(QStringLiteral("HH:mm:ss"));
  if (when.date() == now.date()) return time;
  return time + QStringLiteral("\n") + when.toString(QStringLiteral("MM/dd"));
}

CallerIdHistoryDialog::CallerIdHistoryDialog(CallerIdService& service, QString storeId,
                                             std::optional<QString> savedPort,
                                             std::function<void(const QString&)> navigate, QWidget* parent)
    : QDialog(parent),
      service_(service),
      storeId_(std::move(storeId)),
      savedPort_(std::move(savedPort)),
      navigate_(std::move(navigate)) {
  setWindowTitle(QStringLiteral("Caller ID History"));
  resize(460, 520);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(20, 16, 20, 14);
  auto* head = new QHBoxLayout;
  head->addWidget(new GlyphIcon(
      QStringLiteral("🕘"), 22, [](const ui::Palette& p) { return p.primary; }, this));
  auto* title = new QLabel(QStringLiteral("Caller ID History"), this);
  ui::setRole(title, "title");
  head->addWidget(title, 1);
  clear_ = new QPushButton(QStringLiteral("🗑  Clear"), this);
  ui::setRole(clear_, "text");
  connect(clear_, &QPushButton::clicked, this, [this] {
    // Clearing is followed by an explicit rebuild, so the view does not depend on the service
    // signalling the change.
    service_.clearHistory();
    rebuild();
  });
  head->addWidget(clear_);
  col->addLayout(head);

  content_ = new QStackedWidget(this);
  list_ = new QListWidget(content_);
  ui::setRole(list_, "calls");
  connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { tapCall(list_->row(item)); });
  // The page order matters: rebuild selects 0 for the list and 1 for the empty note.
  content_->addWidget(list_);
  auto* empty = new QWidget(content_);
  auto* eb = new QVBoxLayout(empty);
  eb->addStretch();
  eb->addWidget(new GlyphIcon(
                    QStringLiteral("📵"), 40, [](const ui::Palette& p) { return p.onSurfaceVariant; }, empty),
                0, Qt::AlignHCenter);
  for (const auto& [text, role] :
       {std::pair{"No calls yet", "heading"}, {"Incoming calls will appear here", "caption"}}) {
    auto* l = new QLabel(QString::fromUtf8(text), empty);
    l->setAlignment(Qt::AlignCenter);
    ui::setRole(l, role);
    eb->addWidget(l);
  }
  eb->addStretch();
  content_->addWidget(empty);
  col->addWidget(content_, 1);

  auto* actions = new QHBoxLayout;
  connect_ = new QPushButton(this);
  ui::setRole(connect_, "text");
  connect(connect_, &QPushButton::clicked, this, [this] { (void)reconnect(); });
  actions->addWidget(connect_);
  auto* bar = new QProgressBar(this);
  // Equal minimum and maximum make the bar a busy indicator without a percentage.
  bar->setRange(0, 0);
  bar->setTextVisible(false);
  bar->setFixedWidth(60);
  connecting_ = bar;
  actions->addWidget(connecting_);
  actions->addStretch();
  auto* close = new QPushButton(QStringLiteral("Close"), this);
  ui::setRole(close, "text");
  connect(close, &QPushButton::clicked, this, &QDialog::accept);
  actions->addWidget(close);
  col->addLayout(actions);

  // With the dialog as receiver, Qt drops the connection when the dialog is destroyed.
  connect(&service_, &CallerIdService::statusChanged, this, &CallerIdHistoryDialog::rebuild);
  rebuild();
}

void CallerIdHistoryDialog::rebuild() {
  const auto history = service_.history();
  clear_->setVisible(!history.isEmpty());
  content_->setCurrentIndex(history.isEmpty() ? 1 : 0);
  // Removes the items together with their row widgets; the loop below creates all of them anew.
  list_->clear();
  // Taken once, so that all rows are compared with the same day, even across midnight.
  const QDateTime now = QDateTime::currentDateTime();
  for (const CallerIdData& call : history) {
    // Passing the list as parent also appends the item to it, so rows follow the order of the
    // history.
    auto* item = new QListWidgetItem(list_);
    // The row keeps the number it shows: the history may gain calls while it is open.
    item->setData(Qt::UserRole, call.phoneNumber);
    auto* row = new QWidget(list_);
    auto* r = new QHBoxLayout(row);
    r->setContentsMargins(6, 8, 6, 8);
    auto* avatar = new GlyphIcon(
        QStringLiteral("📞"), 18, [](const ui::Palette& p) { return p.onPrimaryContainer; }, row);
    avatar->setBackdrop([](const ui::Palette& p) { return p.primaryContainer; }, 36);
    r->addWidget(avatar);
    auto* texts = new QVBoxLayout;
    auto* number = new QLabel(formatPhoneNumber(call.phoneNumber), row);
    ui::setRole(number, "strong");
    auto* name = new QLabel(call.name.value_or(QStringLiteral("Unknown caller")), row);
    ui::setRole(name, "caption");
    texts->addWidget(number);
    texts->addWidget(name);
    r->addLayout(texts, 1);
    auto* when = new QLabel(callTimeText(call.timestamp, now), row);
    when->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    ui::setRole(when, "caption");
    r->addWidget(when);
    // The list does not size an item by the widget set on it; without this hint the two-line rows
    // would be cut off.
    item->setSizeHint(row->sizeHint());
    list_->setItemWidget(item, row);
  }
  // The saved port wins over the service's current one. The reconnect method repeats this choice,
  // so the button names the port that will be started.
  const std::optional<QString> port = savedPort_ ? savedPort_ : service_.currentPort();
  const bool offer = !service_.isRunning() && port.has_value();
  // While a connection is offered, exactly one of button and busy bar shows. Both are hidden when
  // the service runs or no port is known.
  connect_->setVisible(offer && !reconnecting_);
  connecting_->setVisible(offer && reconnecting_);
  if (port) connect_->setText(QStringLiteral("⟳  Connect ") + *port);
}

QCoro::Task<> CallerIdHistoryDialog::reconnect() {
  const std::optional<QString> port = savedPort_ ? savedPort_ : service_.currentPort();
  // The flag stops a second start while the first is still pending.
  if (!port || reconnecting_) co_return;
  // The dialog can be destroyed while the start is awaited; this pointer then turns null.
  QPointer<CallerIdHistoryDialog> self(this);
  // Set before the rebuild, which reads it to swap the button for the busy bar.
  reconnecting_ = true;
  rebuild();
  // A start that fails leaves the Connect button offered again: the dialog shows the
  // modem is not connected, and the service logs why.
  (void)co_await service_.start(*port);
  // Must come before any member is touched, since `this` may no longer exist after the wait.
  if (!self) co_return;
  reconnecting_ = false;
  rebuild();
}

void CallerIdHistoryDialog::tapCall(int row) {
  const QListWidgetItem* item = list_->item(row);
  if (!item) return;
  // Built as a separate text before closing, so that the navigation no longer needs the list item.
  const QString route = deliveryOrderRoute(storeId_, item->data(Qt::UserRole).toString());
  accept();  // closes before the new-order screen opens
  if (navigate_) navigate_(route);
}

// The caller's service must stay alive until the dialog has finished, as only a reference is
// passed on.
QCoro::Task<> showCallerIdHistoryDialog(QWidget* host, CallerIdService& service, QString storeId,
                                        std::optional<QString> savedPort,
                                        std::function<void(const QString&)> navigate) {
  // The host is the dialog's parent and deletes it when it is itself destroyed, so the pointer may
  // be null after the wait.
  QPointer<CallerIdHistoryDialog> dialog =
      new CallerIdHistoryDialog(service, std::move(storeId), std::move(savedPort), std::move(navigate), host);
  // Deleted only once its answer is read: the waiting resumption is queued to the
  // dialog, and a dialog that deleted itself on close would take it along unrun.
  dialog->open();
  // Accepting and rejecting both emit this signal, so the wait ends however the dialog is closed.
  co_await qCoro(dialog.data(), &QDialog::finished);
  if (dialog) dialog->deleteLater();
}

}  // namespace kestrio
