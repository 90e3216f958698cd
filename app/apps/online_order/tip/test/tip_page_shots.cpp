// Writes the tip page's screenshots in the online site's look, through its real frame
// over a scripted backend: the presets, the card form, and the thank-you view.
// tip_page_shots <output folder>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include "app/apps/online_order/tip/test/tip_fake_backend.h"
#include "app/apps/online_order/tip/tip_payment_page.h"
#include "app/apps/online_order/tip/tip_payment_shell.h"
#include "app/platform/local_box.h"
#include "app/state/store/test/fake_store_backend.h"

namespace kestrio {
namespace {

// Waits inside a nested event loop, so replies, timers and animations go on meanwhile.
void tipShotsWait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  using namespace kestrio;
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const QString out = argc > 1 ? QString::fromLocal8Bit(argv[1]) : QStringLiteral("docs/screens");
  QDir().mkpath(out);
  QTemporaryDir dir;
  testing::FakeStoreBackend store;
  store.onlineSettings = Json{{"settings", {{"store_name", "Noodle Bar"}}}};

  struct Shot {
    const char* name;
    const char* gateway;
    bool pay;
    int height;
  };
  // The gateway decides whether the card fields are filled in below, and pay whether the tip is
  // sent. So "card_form" stops with a filled form, while "thank_you" goes on to the paid view.
  const Shot shots[] = {
      {"presets", "codepay", false, 420}, {"card_form", "magensa", false, 620}, {"thank_you", "magensa", true, 460}};
  int failed = 0;
  for (const Shot& s : shots) {
    // A new backend for each shot, since the gateway reply differs. It is shared because the
    // page's Deps hold it too.
    auto backend = std::make_shared<testing::TipFakeBackend>();
    backend->rpcReplies["get_order_for_tip"] =
        Json{{"store_name", "Noodle Bar"}, {"daily_seq", 42}, {"grand_total", "23.45"}};
    backend->rpcReplies["get_payment_gateway_info"] = Json{{"payment_gateway", s.gateway}};
    backend->functionReplies["tip-checkout"] = {200, Json{{"success", true}, {"approved", true}}};
    // Filled in by the factory below, which runs when the boundary opens the store and not when
    // the shell is constructed; until then it is null.
    TipPaymentPage* page = nullptr;
    PublicStoreBoundary::Deps deps{store,
                                   [&dir](const QString& name) { return LocalBox::openFile(dir.filePath("tip.db"), name); },
                                   {},
                                   {}};
    TipPaymentShell shell(QStringLiteral("s1"), std::move(deps), [&](StoreProviders&, QWidget* parent) {
      TipPaymentPage::Deps d;
      d.backend = backend;
      d.publicWebBase = QStringLiteral("https://order.example.com");
      page = new TipPaymentPage(QStringLiteral("s1"), QStringLiteral("order-7"), QStringLiteral("42"), std::move(d),
                                parent);
      return page;
    });
    shell.resize(440, s.height);
    shell.show();
    // Waits up to 200 times 10 ms, about two seconds, for the store to open, the order to load and
    // the gateway to be known. The null test comes first because the page is made during this
    // wait.
    for (int i = 0; i < 200 && (!page || page->loading() || !page->gatewayKnown()); ++i) tipShotsWait(10);
    if (!page) return 1;
    page->presets()[0]->click();
    if (QString(s.gateway) == "magensa") {
      // Typed as key presses, so the fields' own input handling runs as it does for a guest.
      QTest::keyClicks(page->nameField(), "ann guest");
      QTest::keyClicks(page->numberField(), "4111111111111111");
      QTest::keyClicks(page->expiryField(), "1229");
      QTest::keyClicks(page->cvvField(), "123");
    }
    if (s.pay) {
      // The tip-checkout reply set above is an approval, so paying should lead to paid(); the loop
      // leaves as soon as it does.
      page->payButton()->click();
      for (int i = 0; i < 200 && !page->paid(); ++i) tipShotsWait(10);
    }
    tipShotsWait(300);  // the preset's colour fade
    failed += !shell.grab().save(QDir(out).filePath(QStringLiteral("tip_page_%1.png").arg(s.name)));
  }
  return failed == 0 ? 0 : 1;
}
