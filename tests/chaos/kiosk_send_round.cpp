#include "tests/chaos/kiosk_send_round.h"

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QCoro/QCoroTask>
#include <QCoro/QCoroTimer>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <random>

#include "app/apps/payments/services/card_sale.h"
#include "app/apps/payments/services/card_sale_lease.h"
#include "app/apps/payments/services/payment_recorder.h"
#include "app/platform/await_task_for_test.h"
#include "app/platform/local_box.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/kitchen/self_service_kitchen_duty.h"
#include "app/state/orders/order_backend.h"
#include "app/state/orders/order_session.h"
#include "app/state/store/store_task_owner.h"
#include "app/services/print_jobs/test/loopback_printer.h"
#include "tests/chaos/journal.h"
#include "tests/chaos/kiosk_screen_station.h"

namespace kestrio::chaos {
namespace {

std::string kioskTextOf(const Json& v) { return v.is_string() ? v.get<std::string>() : v.dump(); }

QString kioskTickets(const QString& journal) { return journal + QStringLiteral(".tickets"); }

// The store's open station: its order session on the box, the payment recorder and the
// self-service kitchen duty wired as the store wires them. The kitchen is a journal of
// tickets, written after the order is marked sent, as the kitchen send prints after it.
struct KioskStore {
  explicit KioskStore(const StationArgs& a)
      : client(stationClient(a.url, a.anonKey, a.authDir)),
        backend(makeSupabaseOrderBackend(*client)),
        session(LocalBox::openFile(a.box, QString::fromStdString(a.station)), a.storeId,
                OrderSession::Deps{*backend, [](const std::string&) { return Json(nullptr); },
                                   [name = a.station] { return name; }, nullptr, nullptr, {}, {}}),
        tickets(kioskTickets(a.journal).toStdString()),
        recorder({session, tasks, {}}),
        duty({session, tasks, [this](Json ticket, std::string id, OrderSession& orders) -> QCoro::Task<bool> {
                const std::optional<std::int64_t> number = co_await orders.ensureDailySeq(id);
                co_await orders.markKitchened(id, -1);
                (void)tickets.append(Json{{"order", id}, {"seq", number ? Json(*number) : Json(nullptr)},
                                          {"lines", ticket["data"]["details"].size()}});
                co_return true;
              }}) {
    recorder.setAfterKeptPaid([this](const std::string& id, int) { duty.sendInBackground(id); });
  }
  // What the store does as it opens.
  void open() {
    (void)awaitTask(session.load());
    (void)awaitTask(recorder.flush());
    duty.sweep();
    idle();
  }
  void idle() {
    for (int i = 0; i < 500 && tasks.running() > 0; ++i) QCoro::waitFor(QCoro::sleepFor(std::chrono::milliseconds(10)));
  }

  std::unique_ptr<supabase::SupabaseClient> client;
  std::unique_ptr<OrderBackend> backend;
  OrderSession session;
  Journal tickets;
  StoreTaskOwner tasks;
  PaymentRecorder recorder;
  SelfServiceKitchenDuty duty;
};

// Another device of the store while the kiosk lies stopped at its terminal: its copy of
// the order from the backend holds the sale as unknown, the order's hold is unsettled,
// and neither its cash nor its card sale of the order goes ahead.
void checkStoppedSaleKnown(const KioskSendRoundArgs& args, const StationArgs& stopped, KioskSendRoundResult& out) {
  std::string orderId;
  for (const Json& r : Journal(stopped.journal.toStdString()).read())
    if (r.value("op", "") == "kiosk" && r.value("t", "") == "sale") orderId = r.value("order", "");
  if (orderId.empty()) return;
  StationArgs other = stopped;
  other.box = args.dir + QStringLiteral("/second-device.sqlite");
  other.journal = args.dir + QStringLiteral("/second-device.journal");
  other.station = "t2";
  KioskStore second(other);
  BackendCardSaleLease lease(QString::fromStdString(args.storeId), *second.client);
  second.recorder.setCardSaleLease(&lease);
  (void)awaitTask(second.session.load());
  const std::string where = " of kiosk order " + orderId + " (stopped at its terminal, before the restart)";
  const std::optional<Json> order = second.session.snapshot(orderId);
  bool known = false;
  if (order)
    for (const Json& p : order->value("data", Json::object()).value("pay", Json::array()))
      known = known || (p.value("method", "") == "CREDIT" && p.value("status", "") == "UNKNOWN");
  if (!known) out.lost.push_back("the card sale on the backend row" + where);
  const std::optional<CardSaleLease::State> held = awaitTask(lease.state(orderId));
  if (!held || !held->held || !held->unsettled) out.lost.push_back("the order's unsettled hold" + where);
  if (!awaitTask(second.recorder.tenderRefusal(orderId)))
    out.wrong.push_back("a second device's tender is not refused" + where);
  CardSale sale(CardSale::Deps{&second.recorder, &second.tasks, nullptr, "t2", 90});
  CardSale::Sale request;
  request.orderId = orderId;
  request.cents = 400;
  request.record = Json{{"id", "t2-sale"}, {"order_id", orderId}, {"station", "t2"}};
  request.providerLabel = "PAX";
  bool asked = false;
  CardSale::Request terminal = [&asked](std::int64_t, std::string) -> QCoro::Task<std::optional<EcrTransactionResult>> {
    asked = true;
    co_return std::nullopt;
  };
  const CardSale::Answer answer = awaitTask(sale.run(std::move(request), std::move(terminal)));
  if (asked || answer.outcome != CardSale::Outcome::refused)
    out.duplicated.push_back("a second device's card sale reached its terminal" + where);
  second.idle();
}

void kioskStopHere(const StationArgs& a, const char* point) {
  if (a.stopMode == point) ::raise(SIGSTOP);
}

// "kept": the second box write after the approval is the payment's ticket edit (the
// first keeps it in the box); the station stops inside it.
struct KioskCommits {
  bool armed = false;
  int after = 0;
} g_kioskCommits;

int kioskOnCommit(void*) {
  if (g_kioskCommits.armed && ++g_kioskCommits.after == 2) ::raise(SIGSTOP);
  return 0;
}

int kioskInstallCommitHook(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_commit_hook(db, kioskOnCommit, nullptr);
  return SQLITE_OK;
}

}  // namespace

int runKioskStation(const StationArgs& a) {
  if (a.stopMode == "kept") sqlite3_auto_extension(reinterpret_cast<void (*)()>(kioskInstallCommitHook));
  KioskStore store(a);
  store.open();
  if (a.ops <= 0) return 0;
  Journal journal(a.journal.toStdString());
  const std::string payId = a.station + "-" + std::to_string(a.seed) + "-KP";
  Json overrides{{"source", "kiosk"}};
  const std::string orderId = kioskTextOf(awaitTask(store.session.createOrder(a.storeId, overrides, "togo"))["uuid"]);
  const Json line{{"id", "kiosk-line"}, {"kind", "ITEM"}, {"status", "PENDING"}, {"name", "Kiosk Bowl"},
                  {"unit_price", "4.00"}, {"count", "1"}, {"tax", "0.00"}, {"subs", Json::array()}};
  const BaseOrderSession::EditFn addLine = [&line](Json& t) { t["data"]["details"].push_back(line); };
  QCoro::waitFor(store.session.editOrder(orderId, addLine, -1));
  (void)journal.append(Json{{"t", "begin"}, {"op", "kiosk"}, {"order", orderId}, {"pay", payId}});
  // The kiosk's card sale, as every screen runs it: the terminal here approves at once.
  CardSale sale(CardSale::Deps{&store.recorder, &store.tasks, nullptr, a.station, 90});
  CardSale::Sale request;
  request.orderId = orderId;
  request.cents = 400;
  request.record = Json{{"id", payId},  {"type", "DEBIT"}, {"status", "PENDING"}, {"kind", "kiosk"},
                        {"cd", "0.00"}, {"order_id", orderId}, {"station", a.station}, {"subs", Json::array()}};
  request.providerLabel = "PAX";
  Journal* acks = &journal;
  CardSale::Request terminal = [acks, orderId, payId](std::int64_t cents,
                                                      std::string) -> QCoro::Task<std::optional<EcrTransactionResult>> {
    // The terminal approves: from here the card is charged and the order owed its ticket.
    (void)acks->append(Json{{"t", "ack"}, {"op", "kiosk"}, {"order", orderId}, {"pay", payId}, {"approved", true}});
    g_kioskCommits.armed = true;
    EcrTransactionResult r;
    r.success = true;
    r.message = "Approved";
    r.referenceNumber = "PX-" + payId;
    r.approvedAmount = std::to_string(cents);
    co_return r;
  };
  const CardSale::Answer answer = awaitTask(sale.run(std::move(request), std::move(terminal)));
  const RecordedPayment outcome = answer.recorded;
  // The guest signs now: the approval is on its ticket (or in the box) already.
  kioskStopHere(a, "signing");
  (void)awaitTask(sale.finish(std::string("c2ln"), 0));
  kioskStopHere(a, "recorded");
  // The kiosk screen's part once the payment is on the order: number, then the kitchen.
  if (outcome.recorded) {
    try {
      (void)awaitTask(store.session.ensureDailySeq(orderId));
    } catch (const std::exception&) {
      // The duty numbers it when it sends.
    }
    (void)awaitTask(store.duty.send(orderId));
  }
  store.idle();
  kioskStopHere(a, "sent");
  return 0;
}

KioskSendRoundResult runKioskSendRound(const KioskSendRoundArgs& args) {
  KioskSendRoundResult out;
  std::mt19937 rng(args.seed);
  const char* points[] = {"kept", "signing", "recorded", "sent", ""};
  // The screen's points in turn, so a few rounds stop at each.
  const char* screenPoints[] = {"screen-printed", "screen-signing", "screen-sent", "screen-terminal",
                                "screen-completion", ""};
  const std::string stop =
      args.screen ? screenPoints[args.seed % 6] : points[std::uniform_int_distribution<int>(0, 4)(rng)];
  QDir().mkpath(args.dir);
  StationArgs a;
  a.box = args.dir + QStringLiteral("/kiosk.sqlite");
  a.journal = args.dir + QStringLiteral("/kiosk.journal");
  a.authDir = args.authDir;
  a.url = args.url;
  a.anonKey = args.anonKey;
  a.storeId = args.storeId;
  a.station = "k";
  a.seed = args.seed;
  a.ops = 1;
  a.stopMode = stop;
  a.kiosk = true;
  a.kioskScreen = args.screen;
  // The screen's kitchen printer, here so that it outlives the station.
  testing::LoopbackPrinter printer;
  int screenTickets = 0;
  const std::string lineName = kioskScreenLineName(args.seed);
  printer.onPrint = [&screenTickets, &lineName](const QByteArray& bytes) {
    if (bytes.contains(QByteArray::fromStdString(lineName))) ++screenTickets;
  };
  a.printerPort = printer.port();
  const QString log = args.dir + QStringLiteral("/kiosk.log");

  // The sale, stopped where the seed says and killed there.
  auto runOnce = [&](const StationArgs& s) -> bool {
    const pid_t pid = args.spawn(s, log);
    if (pid <= 0) return false;
    const qint64 deadline = QDateTime::currentMSecsSinceEpoch() + 30000;
    while (true) {
      int status = 0;
      const pid_t got = ::waitpid(pid, &status, WNOHANG | WUNTRACED);
      if (got == pid && WIFSTOPPED(status)) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        out.killed = true;
        return true;
      }
      if (got == pid) return WIFEXITED(status) && WEXITSTATUS(status) == 0;
      if (QDateTime::currentMSecsSinceEpoch() > deadline) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        return false;
      }
      // The kitchen printer takes what the station prints.
      QCoreApplication::processEvents(QEventLoop::AllEvents, 2);
      ::usleep(2000);
    }
  };
  if (!runOnce(a)) {
    out.wrong.push_back("the kiosk station did not run to its stop (" + stop + ")");
    return out;
  }
  // Stopped while the terminal held the sale: before the station is back, the backend
  // knows the sale and another device of the store takes no tender of the order.
  if (args.screen && stop == "screen-terminal") checkStoppedSaleKnown(args, a, out);
  // Started again: the store opens.
  StationArgs again = a;
  again.ops = 0;
  again.stopMode.clear();
  if (!runOnce(again)) {
    out.wrong.push_back("the kiosk station did not open again after its stop at " + stop);
    return out;
  }

  std::string orderId, payId;
  bool approved = false;
  int sales = 0;       // sales the terminal got
  std::string saleRef;  // the reference the terminal got for the sale
  for (const Json& r : Journal(a.journal.toStdString()).read()) {
    if (r.value("op", "") != "kiosk") continue;
    orderId = r.value("order", "");
    payId = r.value("pay", "");
    approved = approved || r.value("approved", false);
    if (r.value("t", "") == "sale") {
      ++sales;
      saleRef = r.value("ref", "");
    }
  }
  if (orderId.empty()) return out;  // killed before the order was made: nothing owed
  KioskStore store(a);
  (void)awaitTask(store.session.load());
  const std::optional<Json> order = store.session.snapshot(orderId);
  int pays = 0;
  int unknown = 0;                // card sales of unknown result, under the terminal's reference
  bool signedOnScreen = false;  // the guest's signature from the screen's dialog is on the payment
  if (order)
    for (const Json& p : order->value("data", Json::object()).value("pay", Json::array())) {
      if (p.value("method", "") == "CREDIT" && p.value("status", "") == "UNKNOWN")
        unknown += kioskTextOf(p.value("trans_id", Json(nullptr))) == saleRef ? 1 : 0;
      // The screen's sale names its own payment: every approved card sale counts.
      if (args.screen) {
        const bool sale = p.value("method", "") == "CREDIT" && p.value("status", "") == "APPROVED" &&
                          p.value("action", "") == "SALE";
        pays += sale ? 1 : 0;
        const Json ext = p.value("ext_info", Json::object());
        signedOnScreen = signedOnScreen || (sale && ext.is_object() && !ext.value("signature", "").empty());
      }
      else
        pays += kioskTextOf(p.value("id", Json(nullptr))) == payId ? 1 : 0;
    }
  for (int i = 0; i < 50; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  int tickets = 0;
  for (const Json& t : store.tickets.read()) tickets += t.value("order", "") == orderId ? 1 : 0;
  if (args.screen) tickets = screenTickets;
  const std::string where = " of kiosk order " + orderId + " (stopped at " + (stop.empty() ? "none" : stop) + ")";
  const int owed = approved ? 1 : 0;
  // Printed before it is marked, a ticket whose mark a stop lost prints again at the
  // restart: at least once, never none.
  const int printedAgain = stop == "screen-printed" ? 1 : 0;
  if (!order && approved) out.lost.push_back("the order" + where);
  if (pays < owed) out.lost.push_back("payment " + payId + where);
  if (pays > owed) out.duplicated.push_back("payment " + payId + where);
  if (sales > 1) out.duplicated.push_back("the card sale (charged " + std::to_string(sales) + " times)" + where);
  // Stopped inside the completion of the paid order, during the first sold card's load
  // (loaded, its answer not back) and before the second was kept: after the restart each
  // card is loaded once and both lines are fulfilled.
  if (args.screen && stop == "screen-completion" && approved && order) {
    const std::vector<Json> journal = Journal(a.box.toStdString() + ".giftcards").read();
    for (int card = 0; card < 2; ++card) {
      const std::string number = kioskScreenCardNumber(args.seed, card);
      int loads = 0;
      for (const Json& r : journal) loads += r.value("t", "") == "load" && r.value("card", "") == number ? 1 : 0;
      bool fulfilled = false;
      for (const Json& l : order->value("data", Json::object()).value("details", Json::array()))
        fulfilled = fulfilled || (l.value("gc_card_number", "") == number && l.value("gc_fulfilled", Json(false)) == Json(true));
      const std::string which = "sold gift card " + number;
      if (loads < 1) out.lost.push_back("the " + which + "'s load" + where);
      if (loads > 1) out.duplicated.push_back("the " + which + "'s load (" + std::to_string(loads) + " times)" + where);
      if (!fulfilled) out.wrong.push_back("the " + which + "'s line is not marked loaded" + where);
    }
  }
  // Stopped while the terminal held the sale: after the restart the order holds it as
  // unknown, under the reference the terminal got, so staff can void it there.
  if (args.screen && stop == "screen-terminal" && sales == 1 && unknown != 1)
    out.lost.push_back("the card sale of unknown result (" + std::to_string(unknown) + " records under " + saleRef +
                       ")" + where);
  if (tickets < owed) out.lost.push_back("the kitchen ticket" + where);
  if (tickets > owed + printedAgain) out.duplicated.push_back("the kitchen ticket" + where);
  if (args.screen && !stop.empty() && !out.killed)
    out.wrong.push_back("the station did not stop where it was sent to" + where);
  // Past the signature the screen's dialog wrote it on the payment.
  // Stopped inside the completion, the guest never reached the signature.
  if (args.screen && approved && stop != "screen-signing" && stop != "screen-completion" && !signedOnScreen)
    out.wrong.push_back("the payment lacks the signature drawn on the screen" + where);
  // Stopped between the print and the mark, the restart prints the ticket again: had the
  // mark come first (or the stop before the print), it would be printed once.
  if (args.screen && stop == "screen-printed" && approved && tickets != 2)
    out.wrong.push_back("the kitchen ticket printed " + std::to_string(tickets) +
                        " times, not once before the stop and once after" + where);
  if (approved && order && store.session.needsKitchenPrint(orderId))
    out.wrong.push_back("the order is still owed to the kitchen" + where);
  // A failing round shows the end of what its station logged.
  if (!out.lost.empty() || !out.duplicated.empty() || !out.wrong.empty()) {
    QFile file(log);
    if (file.open(QIODevice::ReadOnly)) {
      const QList<QByteArray> lines = file.readAll().split('\n');
      for (qsizetype i = std::max<qsizetype>(0, lines.size() - 80); i < lines.size(); ++i)
        std::fprintf(stderr, "  | %s\n", lines[i].constData());
    }
  }
  return out;
}

}  // namespace kestrio::chaos
