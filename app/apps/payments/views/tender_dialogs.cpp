/*
 * Asks the cashier one question for an online or an on-house payment and hands the answer back to
 * an awaiting caller. The show functions create a dialog on the parent's top-level window, wait
 * for it to finish, read the choice and schedule the dialog's deletion. A choice button stores its
 * answer before accepting, and a cancel leaves the initial value, so the caller reads one member
 * whichever way the dialog ended. Both dialogs override reject() to do nothing, which leaves their
 * own buttons as the way out.
 */
#include "app/apps/payments/views/tender_dialogs.h"

#include <QColor>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/apps/payments/views/dialog_run.h"
#include "app/utils/money.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QFrame* divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::HLine);
  ui::setRole(line, "divider");
  return line;
}


}  // namespace

// The list is built on the first call and then shared, so the returned reference stays valid. Its
// strings serve as button text, object names and the dialog's result alike.
const QStringList& OnlinePayDialog::platforms() {
  static const QStringList names{QStringLiteral("UberEat"), QStringLiteral("DoorDash"), QStringLiteral("GrubHub")};
  return names;
}

OnlinePayDialog::OnlinePayDialog(QWidget* parent) : QDialog(parent) {
  setModal(true);
  setWindowTitle(QStringLiteral("Online Payment"));
  setMaximumWidth(400);
  setMinimumWidth(360);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* heading = new QLabel(iconGlyph(QStringLiteral("delivery_dining")) + QStringLiteral("  Online Payment"), this);
  ui::setRole(heading, "title");
  col->addWidget(heading);
  col->addWidget(new QLabel(QStringLiteral("Select online delivery platform:"), this));
  // Matched to platforms() by position, so a platform added there needs an icon here as well, or
  // the loop would read past the end of this array.
  const QString icons[] = {QStringLiteral("🚗"), QStringLiteral("🚲"),
                           iconGlyph(QStringLiteral("restaurant"))};
  for (int i = 0; i < platforms().size(); ++i) {
    const QString name = platforms()[i];
    auto* b = new QPushButton(icons[i] + QStringLiteral("  ") + name, this);
    b->setObjectName(name);
    b->setMinimumHeight(60);
    ui::setRole(b, "tonal");
    connect(b, &QPushButton::clicked, this, [this, name] {
      platform_ = name;
      accept();
    });
    col->addWidget(b);
  }
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), this);
  cancel->setObjectName(QStringLiteral("Cancel"));
  ui::setRole(cancel, "text");
  // Names the base class to get past the empty override, which would leave Cancel without effect.
  connect(cancel, &QPushButton::clicked, this, [this] { QDialog::reject(); });
  col->addWidget(cancel, 0, Qt::AlignRight);
}

// Searches by object name, which the constructor sets to the platform name without its icon, so
// "DoorDash" matches but the full button text would not. The result is null for an unknown label.
QPushButton* OnlinePayDialog::button(const QString& label) const { return findChild<QPushButton*>(label); }

// Escape and the window's close request arrive here too, so neither counts as an answer.
void OnlinePayDialog::reject() {
  // Only "Cancel" closes it without a platform.
}

QWidget* _buildOnHouseInfoRow(const QString& label, const QString& value, std::optional<QColor> valueColor,
                              QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* h = new QHBoxLayout(row);
  h->setContentsMargins(0, 0, 0, 0);
  auto* name = new QLabel(label, row);
  name->setFixedWidth(100);
  name->setStyleSheet(QStringLiteral("font-weight:500;"));
  h->addWidget(name);
  auto* v = new QLabel(value, row);
  // Named after its label so that the value can be found as a child, for example by "Amount".
  v->setObjectName(label);
  v->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  QString style = QStringLiteral("font-weight:bold;font-size:16px;");
  if (valueColor) style += QStringLiteral("color:%1;").arg(ui::css(*valueColor));
  v->setStyleSheet(style);
  h->addWidget(v, 1);
  return row;
}

OnHousePayDialog::OnHousePayDialog(const QString& orderNumber, double amount, QWidget* parent) : QDialog(parent) {
  setModal(true);
  setWindowTitle(QStringLiteral("On House Payment"));
  setMinimumWidth(380);
  const ui::Palette& palette = ui::paletteOf(parent);
  auto* col = new QVBoxLayout(this);
  col->setContentsMargins(24, 20, 24, 16);
  col->setSpacing(12);
  auto* title = new QLabel(iconGlyph(QStringLiteral("house")) + QStringLiteral("  On House Payment"), this);
  ui::setRole(title, "title");
  col->addWidget(title);
  auto* note = new QLabel(QStringLiteral("This will mark the payment as \"On House\" (complimentary)."), this);
  note->setWordWrap(true);
  col->addWidget(note);
  col->addWidget(divider(this));
  col->addWidget(_buildOnHouseInfoRow(QStringLiteral("Order #"), orderNumber, std::nullopt, this));
  col->addWidget(_buildOnHouseInfoRow(QStringLiteral("Amount"), QString::fromStdString(money(amount)),
                                      QColor(0x2e, 0x7d, 0x32), this));
  col->addWidget(divider(this));
  auto* ask = new QLabel(QStringLiteral("Continue with on house payment?"), this);
  ask->setStyleSheet(QStringLiteral("font-weight:bold;color:%1;").arg(ui::css(palette.primary)));
  col->addWidget(ask);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  ui::setRole(cancel_, "text");
  connect(cancel_, &QPushButton::clicked, this, [this] { QDialog::reject(); });
  confirm_ = new QPushButton(QStringLiteral("Confirm On House"), this);
  confirm_->setStyleSheet(QStringLiteral("background:#f57c00;color:white;padding:8px 16px;border-radius:6px;"));
  // The flag starts false and is set here before accept(), so a cancelled dialog reads as not
  // confirmed.
  connect(confirm_, &QPushButton::clicked, this, [this] {
    confirmed_ = true;
    accept();
  });
  buttons->addWidget(cancel_);
  buttons->addWidget(confirm_);
  col->addLayout(buttons);
}

void OnHousePayDialog::reject() {
  // Only the buttons close it.
}

QCoro::Task<std::optional<QString>> showOnlinePayDialog(QWidget* parent) {
  // The dialog belongs to the top-level window, which may be destroyed during the wait and take
  // the dialog with it. The QPointer then turns null and the caller gets the same answer as for a
  // cancel.
  QPointer<OnlinePayDialog> dialog = new OnlinePayDialog(parent ? parent->window() : nullptr);
  co_await openAndWait(dialog, parent);
  if (!dialog) co_return std::nullopt;
  const std::optional<QString> platform = dialog->platform();
  dialog->deleteLater();
  co_return platform;
}

QCoro::Task<bool> showOnHousePayDialog(QWidget* parent, QString orderNumber, double amount) {
  QPointer<OnHousePayDialog> dialog = new OnHousePayDialog(orderNumber, amount, parent ? parent->window() : nullptr);
  co_await openAndWait(dialog, parent);
  if (!dialog) co_return false;
  const bool confirmed = dialog->confirmed();
  dialog->deleteLater();
  co_return confirmed;
}

}  // namespace kestrio
