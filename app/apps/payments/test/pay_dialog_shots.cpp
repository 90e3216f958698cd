// Renders the payment dialogs offscreen, each in a telling state, and writes one PNG
// per dialog, and the gift-card dialog over a wide and a narrow station window:
// pay_dialog_shots <output folder>
#include <QApplication>
#include <QCoro/QCoroTask>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTimer>

#include "app/apps/payments/test/pay_panel_fixture.h"
#include "app/apps/payments/views/dialog_run.h"
#include "app/apps/payments/views/gift_card_pay_dialog.h"
#include "app/apps/payments/views/payment_confirmed_dialog.h"
#include "app/apps/payments/views/points_pay_dialog.h"
#include "app/apps/payments/views/tender_dialogs.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/widgets/ui_style.h"

namespace {

// Spins a nested event loop for the given time, so that posted show, layout and paint events and
// timers are handled before the caller goes on. Blocking the thread instead would hold up the
// widgets, which live on this same thread.
void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The style goes on before adjustSize, because fonts and padding from the style change the size
// the dialog asks for. The short wait lets it paint and settle before the grab. Returns false when
// the picture could not be written.
bool shoot(QWidget& dialog, const QString& file) {
  kestrio::ui::applyStyle(&dialog, kestrio::ui::paletteFor(QStringLiteral("modern")));
  dialog.adjustSize();
  dialog.show();
  wait(200);
  return dialog.grab().save(file);
}

// The dialog as the tender opens it over a station window of the given size: outlined,
// over the dimmed window. The dialog is its own window, so it is drawn over the window's
// picture at its middle.
bool shootOverWindow(kestrio::GiftCardService& cards, QSize size, const QString& file) {
  using namespace kestrio;
  QWidget window;
  ui::setRole(&window, "page");
  window.setAttribute(Qt::WA_StyledBackground);
  ui::applyStyle(&window, ui::paletteFor(QStringLiteral("modern")));
  window.resize(size);
  window.show();
  // The dialog lives on the heap as a child of the window and is deleted by hand below. That takes
  // it out of the window's children, so the window does not delete it a second time.
  auto* dialog = new GiftCardPayDialog(cards, "o-105", 2500, 2500, &window);
  dialog->cardField()->setText(QStringLiteral("4000123456"));
  // The lookup runs to its end before the dialog opens, so the picture has the answered card and
  // not the empty form.
  QCoro::waitFor(dialog->searchCard());
  // The task is held and not awaited here: it ends only when the dialog closes, and the picture
  // has to be taken while the dialog is open.
  QCoro::Task<> run = openAndWait(dialog, &window);
  wait(200);
  QPixmap shot = window.grab();
  {
    // The painter gets its own block because it must have finished with the pixmap before the
    // pixmap is saved.
    QPainter painter(&shot);
    const QPixmap over = dialog->grab();
    // Half of the spare room goes on either side: a dialog 400 wide over a window 1280 wide starts
    // at x = 440.
    painter.drawPixmap((shot.width() - over.width()) / 2, (shot.height() - over.height()) / 2, over);
  }
  const bool saved = shot.save(file);
  // Closing comes first, then the wait for the opening task, then the delete, so the task does not
  // resume on a dialog that is gone.
  dialog->cancelButton()->click();
  QCoro::waitFor(std::move(run));
  delete dialog;
  return saved;
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before the QApplication, whose constructor loads the platform plugin. A platform
  // already chosen in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral(".");
  QDir().mkpath(out);
  using namespace kestrio;
  // Counts pictures that were not written and becomes the exit code, so zero means a full set.
  int failures = 0;
  kestrio::testing::PayBackend backend;
  kestrio::testing::PayStation station;
  station.setDocument("customer", {"data", "point2dollar"}, 10);

  GiftCardService cards(QStringLiteral("org"), QStringLiteral("s1"), *backend.client);
  GiftCardPayDialog card(cards, "o-105", 2500, 2500);
  card.cardField()->setText(QStringLiteral(";4000123456=2512?"));
  QCoro::waitFor(card.searchCard());
  if (!shoot(card, out + QStringLiteral("/pay_gift_card_dialog.png"))) ++failures;

  GiftCardPayDialog refused(cards, "o-105", 2500, 1000);
  refused.cardField()->setText(QStringLiteral("4000123456"));
  QCoro::waitFor(refused.searchCard());
  refused.handleDigit(QStringLiteral("0"));
  QCoro::waitFor(refused.processPayment());
  if (!shoot(refused, out + QStringLiteral("/pay_gift_card_dialog_refused.png"))) ++failures;
  if (!shootOverWindow(cards, QSize(1280, 800), out + QStringLiteral("/pay_gift_card_dialog_wide.png"))) ++failures;
  if (!shootOverWindow(cards, QSize(560, 800), out + QStringLiteral("/pay_gift_card_dialog_narrow.png"))) ++failures;

  CustomerService customers(QStringLiteral("s1"), *station.context, *backend.client);
  PointsPayDialog points(customers, 2000, 2000);
  for (QChar d : QStringLiteral("5551234567")) points.handleDigit(QString(d));
  QCoro::waitFor(points.searchCustomer());
  if (!shoot(points, out + QStringLiteral("/pay_points_dialog.png"))) ++failures;

  PaymentConfirmedDialog confirm({QStringLiteral("105"), QStringLiteral("CASH"), 8.5, 10, 1.5, std::nullopt,
                                  std::nullopt},
                                 PaymentDialogMode::confirm, 15);
  if (!shoot(confirm, out + QStringLiteral("/pay_cash_confirm_dialog.png"))) ++failures;
  PaymentConfirmedDialog confirmed({QStringLiteral("105"), QStringLiteral("CASH"), 0, 10, 1.5, 1, 3},
                                   PaymentDialogMode::confirmed, 15);
  if (!shoot(confirmed, out + QStringLiteral("/pay_confirmed_dialog.png"))) ++failures;

  OnHousePayDialog house(QStringLiteral("105"), 8.5);
  if (!shoot(house, out + QStringLiteral("/pay_on_house_dialog.png"))) ++failures;
  return failures;
}
