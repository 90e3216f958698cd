/*
 * Builds the working parts of one open store (order day, events, settings sync, kitchen display,
 * messages, print jobs, live and delivery intake) and then publishes them to the screens through
 * StoreProviders. The part methods run first, taking one another as arguments; provide() comes
 * last and reads the finished parts back from the StoreSession. Settings are mostly read late:
 * lambdas capture the StoreContext and look into its documents when an order, print or notice
 * happens, so the context and the backend client must outlive what is built here. Parts that need
 * a sibling's concrete type reach it by dynamic_cast, which ties them to this factory's own
 * classes. The helpers in the unnamed namespace wire failures and notices to the screen and turn
 * settings documents into the inputs of the print and delivery services.
 */
#include "app/store/store_parts_factory.h"

#include <QMessageBox>
#include <QNetworkAccessManager>
#include <QPointer>
#include <map>

#include "app/domain/orders/ticket_marks.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/preferences.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/services/customers/customer_lookup.h"
#include "app/services/delivery/kh_manager.h"
#include "app/services/delivery/zelmora_admin_api.h"
#include "app/services/delivery/zelmora_manager.h"
#include "app/services/delivery/zelmora_service.h"
#include "app/services/delivery/zelmora_web_socket_session.h"
#include "app/services/events/store_events_service.h"
#include "app/services/kds/kds_session_manager.h"
#include "app/services/kitchen/auto_kitchen_service.h"
#include "app/services/kitchen/kitchen_job_printer.h"
#include "app/services/kitchen/kitchen_print_service.h"
#include "app/services/kitchen/self_service_kitchen_duty.h"
#include "app/services/live/auto_station.h"
#include "app/services/live/live_order_coordinator.h"
#include "app/services/live/online_order_handler.h"
#include "app/services/logging/file_logger_service.h"
#include "app/services/logging/supabase_log_storage.h"
#include "app/services/messages/guest_charge_notices.h"
#include "app/services/messages/msg_session.h"
#include "app/services/messages/staff_notices.h"
#include "app/services/notices/notice_sender.h"
#include "app/services/notices/operation_notification_service.h"
#include "app/services/notices/order_state_notification_service.h"
#include "app/services/orders/order_ui_services.h"
#include "app/services/otp/supabase_one_time_code_client.h"
#include "app/services/payments/coupon_service.h"
#include "app/services/payments/customer_service.h"
#include "app/services/payments/gift_card_service.h"
#include "app/services/print_jobs/print_job_follower.h"
#include "app/services/print_jobs/print_job_service.h"
#include "app/services/print_jobs/print_job_session.h"
#include "app/services/print_jobs/tcp_print_job_printer.h"
#include "app/services/receipts/receipt_pay_panel_printing.h"
#include "app/services/receipts/receipt_print_job_printer.h"
#include "app/services/receipts/store_receipt_printing.h"
#include "app/services/reports/report_reads.h"
#include "app/services/reports/timecard_range_store.h"
#include "app/services/terminal/ecr_register_backend.h"
#include "app/services/terminal/poslink_providers.h"
#include "app/services/terminal/store_terminal_link.h"
#include "app/state/day/timecard_session.h"
#include "app/state/day/waitlist_session.h"
#include "app/state/debug_settings_session.h"
#include "app/state/menu_session.h"
#include "app/state/orders/order_facts_reader.h"
#include "app/state/orders/order_session.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/settings_values.h"
#include "app/state/station_settings_sessions.h"
#include "app/state/store/public_web_base.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/store/store_task_owner.h"
#include "app/store/order_session_part.h"
#include "app/store/store_session.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("StoreParts");

// The settings events of the store's channel, as the sync service takes them.
class StoreSettingsEvents final : public SettingsEventSource {
 public:
  explicit StoreSettingsEvents(StoreEventsService* events) : events_(events) {}
  ~StoreSettingsEvents() override {
    for (const auto& [id, handlerId] : ids_) removeFromService(handlerId);
  }

  int addSettingsHandler(Handler handler) override {
    // With the events service already gone nothing is registered and -1 is returned. Real ids
    // start at 1, so passing -1 to removeSettingsHandler finds no entry and does nothing.
    if (!events_) return -1;
    const auto handlerId =
        events_->registerHandler(StoreEntityType::settings, [handler = std::move(handler)](const StoreEvent& event) {
          // Only the document's id and its cloud revision are passed on; the sync service sees
          // nothing else of the event.
          handler(SettingsStoreEvent{event.entityId.toStdString(), event.cloudRev});
        });
    // Ids count up and are not reused: after adding 1 and removing it, the next handler is 2, so a
    // late second removal of 1 cannot take off a newer handler.
    ids_[++next_] = handlerId;
    return next_;
  }
  void removeSettingsHandler(int id) override {
    auto it = ids_.find(id);
    if (it == ids_.end()) return;
    removeFromService(it->second);
    ids_.erase(it);
  }

 private:
  void removeFromService(StoreEventsService::HandlerId handlerId) {
    if (events_) events_->unregisterHandler(StoreEntityType::settings, handlerId);
  }
  // Becomes null by itself when the service is deleted, so the adapter may outlive it: adding then
  // answers -1 and removing only clears the local map.
  QPointer<StoreEventsService> events_;
  std::map<int, StoreEventsService::HandlerId> ids_;
  int next_ = 0;
};

// Every events part this factory hands out is its own events service.
StoreEventsService& eventsOf(StoreEventsPart& events) { return dynamic_cast<StoreEventsService&>(events); }

// Owns the settings sync service together with the event source it listens to. The store's
// documents only borrow the service through a raw pointer, set in attachTo and cleared in dispose,
// so the documents must still exist when dispose first runs.
class SettingsSyncPartImpl final : public SettingsSyncPart {
 public:
  SettingsSyncPartImpl(StoreEventsService& events, StoreContext& context, supabase::SupabaseClient& client,
                       int pullDelayMs)
      : source_(&events),
        documents_(context.documents()),
        sync_(SettingsSyncService::create(&source_, context.storeId(), context.documents(), &client)) {
    sync_->setPullDelayMs(pullDelayMs);
  }
  ~SettingsSyncPartImpl() override { dispose(); }

  SettingsSyncService& service() { return *sync_; }
  // Pass the same context the part was built with: dispose clears the pointer in that context's
  // documents only, and another context would keep a pointer to a destroyed service.
  void attachTo(StoreContext& context) override { context.documents().setSyncService(sync_.get()); }
  QCoro::Task<> checkAndPullStale() override {
    const auto statuses = co_await sync_->checkAndPullStale();
    logd(kTag, QStringLiteral("Settings stale check done for %1 documents").arg(statuses.size()));
  }
  void enableRealtimeSync() override { sync_->enableRealtimeSync(); }
  // The documents outlive the service: they forget it here.
  void dispose() override {
    // The destructor calls dispose again. After an explicit dispose it returns here and does not
    // touch documents_ a second time, so the documents may go away between the two.
    if (disposed_) return;
    disposed_ = true;
    sync_->dispose();
    documents_.setSyncService(nullptr);
  }

 private:
  // Declared before sync_ on purpose of order: the service is created with a pointer to this
  // source, and members are destroyed in reverse, so the service goes first and its source is
  // still there while it does.
  StoreSettingsEvents source_;
  SettingsDocuments& documents_;
  std::unique_ptr<SettingsSyncService> sync_;
  bool disposed_ = false;
};

// A platform document's data.settings and this station, read afresh each time.
// What the Zelmora transformer reads of the open store, read when an order comes in.
ZelmoraTransformInput zelmoraTransformInputOf(StoreContext& context) {
  SettingsDocuments& docs = context.documents();
  ZelmoraTransformInput in;
  in.order.storeId = context.storeId().toStdString();
  // No station or no server becomes an empty string, because the transformer input has no separate
  // state for "not set".
  in.order.station = context.station().value_or(QString()).toStdString();
  // Fees, workflow and users are taken over only when they are objects; otherwise the input keeps
  // its default for that field. Routing and tax rate further down are handed on exactly as found,
  // even when null, so the transformer has to cope with a missing value there.
  const Json& fees = docs.fees().curr({"data"});
  if (fees.is_object()) in.order.fees = fees;
  const Json& workflow = docs.workflow().curr({"data"});
  if (workflow.is_object()) in.order.workflow = workflow;
  const Json& users = docs.users().curr();
  if (users.is_object()) in.order.users = users;
  in.routing = docs.zelmora().curr({"data", "menu_printer_routing"});
  in.taxRate = docs.fees().curr({"data", "tax"});
  in.currentServer = context.server().value_or(QString()).toStdString();
  return in;
}

// What the KitchenHub transformer reads of the open store, read when an order comes in.
KhTransformInput khTransformInputOf(StoreContext& context) {
  SettingsDocuments& docs = context.documents();
  KhTransformInput in;
  in.order.storeId = context.storeId().toStdString();
  in.order.station = context.station().value_or(QString()).toStdString();
  const Json& fees = docs.fees().curr({"data"});
  if (fees.is_object()) in.order.fees = fees;
  const Json& workflow = docs.workflow().curr({"data"});
  // The workflow settings go to two places, the shared order input and the transformer's own
  // field. Both are set from the same read, so one order cannot be built from two different
  // versions of them.
  if (workflow.is_object()) {
    in.order.workflow = workflow;
    in.workflow = workflow;
  }
  const Json& users = docs.users().curr();
  if (users.is_object()) in.order.users = users;
  in.kitchen = docs.thirdparty().curr({"data", "settings", "kitchen"});
  return in;
}

// Gives a delivery manager its view of one settings document and the current station. Both readers
// hold references, so the context and the document must outlive the manager that receives them.
// Data that is missing or not an object reads as nullopt, which lets the manager tell "no
// settings" from an empty settings object.
DeliveryReaders deliveryReaders(StoreContext& context, const SettingSession& document) {
  DeliveryReaders readers;
  readers.settings = [&document]() -> std::optional<Json> {
    const Json& settings = document.curr({"data", "settings"});
    if (!settings.is_object()) return std::nullopt;
    return settings;
  };
  readers.station = [&context] { return context.station(); };
  return readers;
}

// Every job this store queues is remembered by its follower, which hears whether it printed.
PrintJobService::OnQueued followedBy(StoreContext& context) {
  // Held weakly because the returned callback travels into print services whose lifetime is not
  // tied to the follower; a job queued after the follower has gone is still queued, just not
  // followed. The print job session and the failure notices obtain their follower through the same
  // PrintJobFollower::of call.
  QPointer<PrintJobFollower> follower(&PrintJobFollower::of(context));
  return [follower](const QueuedPrintJob& job) {
    if (follower) follower->follow(job);
  };
}

// Both the receipts and the queued receipt jobs get their context here, so every receipt queued
// through it is reported to the follower. It is a snapshot to be built per print, not kept.
ReceiptPrintContext receiptContextOf(StoreContext& context, supabase::SupabaseClient& client, QString publicWebBase) {
  return ReceiptPrintContext::forStore(context, client, std::move(publicWebBase), followedBy(context));
}

// This station as the kitchen prints see it, read when they run.
KitchenStation kitchenStationOf(StoreContext& context, supabase::SupabaseClient& client) {
  KitchenStation station;
  station.stationId = context.station().value_or(QString());
  station.storeData = context.documents().store().curr({"data"});
  // Store data that is missing or of another type becomes an empty object, so readers can look up
  // keys without checking the type first.
  if (!station.storeData.is_object()) station.storeData = Json::object();
  station.lan2Code = context.selectedLan2();
  // The one writer of remote print jobs, as the receipts queue theirs.
  const StoreContext* store = &context;
  // The writer is shared because the queue callback below is stored in the station and copied with
  // it. It lives as long as the last copy, even when the print runs on after this function has
  // returned. Its workflow settings are read through the callback and not fixed here.
  auto writer = std::make_shared<PrintJobService>(
      client, context.storeId(), [store] { return store->documents().workflow().curr({"data"}); },
      followedBy(context));
  station.queue = [writer](Json order, QString type, QString target) {
    return writer->queue(std::move(order), std::move(type), std::move(target));
  };
  return station;
}

// A coroutine whose ticket and station are taken by value, so they live in its own frame while it
// waits on printers. The printers document is only pointed to and must outlive the print.
QCoro::Task<> printKitchenTickets(Json ticket, const PrintersSettingsSession* printers, KitchenStation station) {
  co_await KitchenPrintService::printGrouped(std::move(ticket), printers, std::move(station));
}

// Reduces the print result to whether it succeeded. As a free function with value parameters it
// keeps what it needs in its own frame, where a coroutine lambda would lose its captures once the
// lambda object was destroyed.
QCoro::Task<bool> printedReceipt(ReceiptPrintContext context, Json ticket) {
  PrintResult printed = co_await ReceiptPrintService::printReceipt(std::move(context), std::move(ticket));
  co_return printed.ok();
}

QCoro::Task<bool> printedMerchantCopy(ReceiptPrintContext context, Json order) {
  PrintResult printed = co_await ReceiptPrintService::printMerchantCopy(std::move(context), std::move(order));
  co_return printed.ok();
}

// The kitchen sends read the store's settings at the moment they run.
std::unique_ptr<KitchenWork> makeKitchenWork(StoreContext& context, supabase::SupabaseClient& client,
                                             QString publicWebBase, std::shared_ptr<LocalBox> box) {
  KitchenWork::Deps deps;
  deps.printers = [&context]() -> const PrintersSettingsSession* { return &context.documents().printers(); };
  deps.station = [&context, &client] { return kitchenStationOf(context, client); };
  // Looks the document up by name and falls back to an empty object when the store has no such
  // session, so sends go on with no workflow options set.
  deps.workflow = [&context] {
    const SettingSession* workflow = context.session("workflow");
    return workflow ? workflow->curr({"data"}) : Json::object();
  };
  // Display rows that could not be inserted wait in the store's box.
  auto backlog = std::make_shared<KdsJobBacklog>(std::move(box));
  // The workflow reader is copied into this lambda because deps itself is moved away at the end.
  // The backlog is shared by all display jobs of this KitchenWork, so rows left waiting by one
  // send are visible to the next. Without a kds document the answer is nullopt, meaning there is
  // no display context for the send.
  deps.kds = [&context, &client, workflow = deps.workflow, backlog]() -> std::optional<KdsJobService::Context> {
    if (!context.session("kds")) return std::nullopt;
    return KdsJobService::Context{context.storeId(), workflow(), KdsJobService::backendInserter(client), backlog};
  };
  // Anything but an object, including a missing document, comes back as an empty object, so the
  // caller can walk the stations without a type check.
  deps.kdsStations = [&context]() -> Json {
    const SettingSession* kds = context.session("kds");
    const Json stations = kds ? kds->curr({"data", "stations"}) : Json(nullptr);
    return stations.is_object() ? stations : Json::object();
  };
  // The context is read when the print starts, so the coroutine holds no reference here.
  deps.printReceipt = [&context, &client, publicWebBase](Json ticket) {
    return printedReceipt(receiptContextOf(context, client, publicWebBase), std::move(ticket));
  };
  deps.printMerchantCopy = [&context, &client, publicWebBase](Json order) {
    return printedMerchantCopy(receiptContextOf(context, client, publicWebBase), std::move(order));
  };
  return std::make_unique<KitchenWork>(std::move(deps));
}

// A send whose kitchen tickets did not print says so in red on whatever screen is open,
// for the order screens' sends, the hold timer and the incoming orders alike.
void showKitchenFailures(KitchenWork& work, SnackSink& snacks, QObject* snackHost, StoreContext& context) {
  QPointer<QObject> alive(snackHost);
  QObject::connect(&work, &KitchenWork::kitchenPrintFailed, &work,
                   [alive, tracked = snackHost != nullptr, &snacks, &context](const QString&, const QString& ticket,
                                                                              const QStringList& kitchens) {
                     // Two cases have to be told apart: a watched sink that has been destroyed,
                     // where the message is dropped, and a sink that was never a QObject, where
                     // the null pointer means nothing and the message is shown.
                     if (tracked && !alive) return;
                     // The language is looked up when the failure happens, so a changed locale
                     // counts at once. For kitchens Grill and Bar and ticket 42 the placeholder
                     // becomes "Grill, Bar" and the text ends in " (#42)"; with an empty ticket
                     // the suffix is left off.
                     QString text = l10n::localizationsForCode(context.locale())
                                        .text(QStringLiteral("kitchen_print_failed"))
                                        .replace(QStringLiteral("{}"), kitchens.join(QStringLiteral(", ")));
                     if (!ticket.isEmpty()) text += QStringLiteral(" (#") + ticket + QLatin1Char(')');
                     SnackOptions options;
                     options.background = QColor(0xd3, 0x2f, 0x2f);
                     showSnack(snacks, &context.documents().store(), text, options);
                   });
  // The same pattern for items that no printer is routed to; here the placeholder takes the item
  // names, and no ticket number is added.
  QObject::connect(&work, &KitchenWork::itemsUnrouted, &work,
                   [alive, tracked = snackHost != nullptr, &snacks, &context](const QString&, const QStringList& items) {
                     if (tracked && !alive) return;
                     SnackOptions options;
                     options.background = QColor(0xd3, 0x2f, 0x2f);
                     showSnack(snacks, &context.documents().store(),
                               l10n::localizationsForCode(context.locale())
                                   .text(QStringLiteral("kitchen_no_printer"))
                                   .replace(QStringLiteral("{}"), items.join(QStringLiteral(", "))),
                               options);
                   });
}

// The ticket a queued receipt was printed from: the order itself, or the split ticket
// it names or whose uuid it carries; none when the order is gone from this station.
std::optional<std::pair<std::string, int>> receiptTicketOf(const OrderSession& orders, const Json& queued) {
  const std::string uuid = settings::textOr(settings::member(queued, "uuid"));
  if (uuid.empty()) return std::nullopt;
  const Json& split = settings::member(queued, "split_idx");
  // The order's own uuid is tried first, as it is a direct look-up; only when that fails are the
  // splits of the orders gone through one by one.
  if (orders.getById(uuid)) return std::pair{uuid, split.is_number_integer() ? split.get<int>() : -1};
  for (const Json* order : orders.all()) {
    const Json& splits = settings::member(*order, "splits");
    if (!splits.is_array()) continue;
    for (std::size_t i = 0; i < splits.size(); ++i)
      if (settings::textOr(settings::member(splits[i], "uuid")) == uuid)
        return std::pair{settings::textOr(settings::member(*order, "uuid")), static_cast<int>(i)};
  }
  return std::nullopt;
}

// Undoes the printed mark locally and then saves the order remotely. Both parameters are values,
// so the queued job and the weak pointer stay in the coroutine's frame after the signal that
// started it has returned.
QCoro::Task<> takeBackReceiptMark(QPointer<OrderSession> orders, Json queued) {
  if (!orders) co_return;
  const auto ticket = receiptTicketOf(*orders, queued);
  if (!ticket) co_return;
  try {
    // The edit goes through editOrder with the split index, so only the ticket that failed loses
    // its mark. An OrderStateError means the order could not be edited; the mark then stays, and
    // nothing is sent to the backend.
    co_await orders->editOrder(ticket->first, [](Json& t) { unmarkTicketReceipted(t); }, ticket->second);
  } catch (const OrderStateError& e) {
    logw(kTag, QStringLiteral("The receipt mark of %1 stays: %2").arg(QString::fromStdString(ticket->first), e.what()));
    co_return;
  }
  // The store may have been closed while the edit was waited for, so the session has to be checked
  // again before it is used.
  if (!orders) co_return;
  // A failed remote save is only logged: the local edit is not rolled back, so this station shows
  // the receipt as not printed either way.
  const SaveResult saved = co_await orders->upsertOrderRemote(ticket->first);
  if (!saved.ok())
    logw(kTag, QStringLiteral("Receipt mark of %1 taken back locally").arg(QString::fromStdString(ticket->first)),
         QString::fromStdString(saved.message()));
}

// A job queued for another station's printer that finally failed there says so in red on
// whatever screen is open; a receipt that never printed is no longer marked as printed.
void showPrintJobFailures(PrintJobFollower& follower, SnackSink* snacks, StoreContext& context, OrderSession* orders,
                          StoreTaskOwner& tasks) {
  QObject* snackHost = dynamic_cast<QObject*>(snacks);
  QPointer<QObject> alive(snackHost);
  QPointer<OrderSession> heldOrders(orders);
  QObject::connect(&follower, &PrintJobFollower::jobFailed, &follower,
                   [alive, tracked = snackHost != nullptr, snacks, &context, heldOrders,
                    &tasks](const FailedPrintJob& failure) {
                     // This comes before the check of the sink, so the mark is taken back even
                     // when there is no screen to show the message on. The store's task owner runs
                     // it, since the signal handler cannot wait for a coroutine.
                     if (failure.job.printType == QLatin1String("receipt") && heldOrders)
                       tasks.start(QStringLiteral("take back the receipt mark"),
                                   takeBackReceiptMark(heldOrders, failure.job.order));
                     if (!snacks || (tracked && !alive)) return;
                     QString text = l10n::localizationsForCode(context.locale())
                                        .text(QStringLiteral("kitchen_print_failed_on"))
                                        .replace(QStringLiteral("{}"), failure.station);
                     // The printer's error is appended only when there is one, giving for example
                     // the station text followed by ": timeout".
                     if (!failure.error.isEmpty()) text += QStringLiteral(": ") + failure.error;
                     SnackOptions options;
                     options.background = QColor(0xd3, 0x2f, 0x2f);
                     showSnack(*snacks, &context.documents().store(), text, options);
                   });
}

// A guest's card charge that met a closed check stays over whatever page is open until
// staff close it: the card has to be refunded at the counter. Closing it closes it for
// every station; the station that takes guest orders in also shows, when it opens, the
// notices told while it was closed. The notices live as long as the store's other objects.
void showGuestChargeNotices(StoreProviders& providers, MsgSession& messages, OrderSession* orders, SnackSink* snacks,
                            StoreContext& context, StoreTaskOwner& tasks, supabase::SupabaseClient& client) {
  QPointer<QWidget> over(dynamic_cast<QWidget*>(snacks));
  QPointer<OrderSession> heldOrders(orders);
  providers.provideLazy<GuestChargeNotices>([&messages, over, heldOrders, &tasks, &client] {
    // Shows one notice. The label is looked up at this moment from the local orders: a daily_seq
    // of 17 gives "#17", while an order that is not on this station, or one without a whole number
    // there, leaves it empty.
    auto show = [over, heldOrders](const GuestChargeNotice& notice, std::function<void()> closed) {
      QString label;
      if (heldOrders)
        if (const Json* order = heldOrders->getById(notice.orderUuid.toStdString()))
          if (const Json& seq = settings::member(*order, "daily_seq"); seq.is_number_integer())
            label = QStringLiteral("#") + QString::number(seq.get<std::int64_t>());
      // The box is parented to the window of the sink if that widget still exists, and stands
      // alone otherwise. With no parent nothing else would free it, hence delete-on-close just
      // below.
      auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Guest card charge to refund"),
                                  guestChargeNoticeText(notice, label), QMessageBox::Ok,
                                  over ? over->window() : nullptr);
      box->setObjectName(QStringLiteral("guestChargeNotice"));
      box->setAttribute(Qt::WA_DeleteOnClose);
      // Non-modal with show() lets staff keep working on the page beneath, and the call returns
      // without waiting for an answer.
      box->setWindowModality(Qt::NonModal);
      // finished is emitted whether the box is left by its button or by closing the window, so
      // either way the notice counts as closed.
      QObject::connect(box, &QMessageBox::finished, box, [closed = std::move(closed)] { closed(); });
      box->show();
    };
    auto run = [&tasks](QString name, QCoro::Task<> task) { tasks.start(std::move(name), std::move(task)); };
    return std::make_unique<GuestChargeNotices>(messages, std::move(show),
                                                makeSupabaseGuestChargeNoticeStore(client), std::move(run));
  });
  // Reading creates the lazy object now. Left to the first screen that asks, charges reported
  // before then would have no listener.
  GuestChargeNotices* notices = providers.read<GuestChargeNotices>();
  if (!notices) return;
  // May be null when the store has no such document; the station test below then receives a null
  // pointer, and no change watch is set up.
  SettingSession* scanAndOrder = context.session("scan_and_order_admin");
  notices->catchUpWhen(
      [scanAndOrder, &messages] {
        // A copy is held for the length of the test, because its address is passed on; the pointer
        // is valid only during that call.
        const Json doc = scanAndOrder ? scanAndOrder->curr() : Json();
        return isScanOrderAutoStation(doc.is_null() ? nullptr : &doc, messages.station());
      },
      context.storeId());
  // A later change of the document can make this station the one that takes guest orders in, so
  // the condition is tested again on every change. The context object of the connection is the
  // document, not the notices, so the connection handle is given to the notices to hold.
  if (scanAndOrder)
    notices->keepWatch(QObject::connect(scanAndOrder, &SettingSession::changed, scanAndOrder,
                                        [notices] { notices->recheck(); }));
}

// What needs staff (a card not loaded, a guest's card sale to settle) stays over whatever
// page is open until closed; it lives as long as the store's other objects.
void showStaffNotices(StoreProviders& providers, MsgSession& messages, SnackSink* snacks) {
  QPointer<QWidget> over(dynamic_cast<QWidget*>(snacks));
  providers.provideLazy<StaffNotices>([&messages, over] {
    return std::make_unique<StaffNotices>(messages, [over](const QString& text, const Json&) {
      auto* box = new QMessageBox(QMessageBox::Warning, QStringLiteral("Staff needed"), text, QMessageBox::Ok,
                                  over ? over->window() : nullptr);
      box->setObjectName(QStringLiteral("staffNotice"));
      box->setAttribute(Qt::WA_DeleteOnClose);
      box->setWindowModality(Qt::NonModal);
      box->show();
    });
  });
  (void)providers.read<StaffNotices>();
}

// The order actions' look-ups through the store's services, made when first asked;
// each task holds only the service, which lives as long as the store.
QCoro::Task<Json> lookedUpRedemption(CouponService* coupons, std::string code) {
  if (!coupons) co_return Json(nullptr);
  co_return co_await coupons->lookupRedemption(std::move(code));
}

// Searches this store or the whole organisation, as wholeOrg says. Without a gift card service the
// result is a JSON null. The number is a value parameter, so it lives on in the coroutine's frame
// after the caller's string is gone.
QCoro::Task<Json> foundGiftCard(GiftCardService* cards, bool wholeOrg, std::string number) {
  if (!cards) co_return Json(nullptr);
  if (wholeOrg) co_return co_await cards->findByCardNumberInOrg(std::move(number));
  co_return co_await cards->findByCardNumber(std::move(number));
}

// The services are read from the providers at each call and not here, so binding does not create
// them. The providers object must outlive the bound functions.
void bindOrderLookups(OrderUiServices& services, StoreProviders* all) {
  services.lookupRedemption = [all](std::string code) {
    return lookedUpRedemption(all->read<CouponService>(), std::move(code));
  };
  services.findGiftCard = [all](std::string number) {
    return foundGiftCard(all->read<GiftCardService>(), false, std::move(number));
  };
  services.findGiftCardInOrg = [all](std::string number) {
    return foundGiftCard(all->read<GiftCardService>(), true, std::move(number));
  };
}

// The managers hear of the operation as the messaging settings ask, signed by the
// station's current user; the store owns the send, so it outlives the screen.
void bindManagerNotices(OrderUiServices& services, StoreTaskOwner* tasks, StoreContext* context,
                        supabase::SupabaseClient* client) {
  services.notifyManagers = [tasks, context, client](QString op, Json values) {
    // Settings, user and store name are all taken before the task starts, so the notice describes
    // the moment of the operation even if someone else signs in while it is being sent.
    const Json settings = context->documents().messaging().getOperation(op.toStdString());
    QString cashier;
    if (const SettingSession* users = context->session("users")) {
      const Json who = users->curr().value("current_user", Json());
      // A text is used as it is, null gives an empty name, and any other value is written as JSON,
      // so a numeric user 7 becomes "7".
      cashier = who.is_string() ? QString::fromStdString(who.get<std::string>())
                                : who.is_null() ? QString() : QString::fromStdString(who.dump());
    }
    NoticeStore store{context->storeId(), context->storeName(), backendFunctionCaller(*client)};
    tasks->start(QStringLiteral("notify managers: ") + op,
                 OperationNotificationService::notify(op, settings, std::move(values), cashier, std::move(store)));
  };
}

}  // namespace

// Without the host's messenger (tests, tools) every terminal call answers "no reply".
void SupabaseStoreParts::NoHostMessenger::send(const QString&, const QByteArray&,
                                               std::function<void(const QByteArray&)> onReply) {
  // The answer is given before send returns, so callers must be ready for their callback to run
  // inside the call. An empty callback is skipped, since calling it would throw.
  if (onReply) onReply(QByteArray());
}

SupabaseStoreParts::SupabaseStoreParts(supabase::SupabaseClient& client, Clock& clock, TimerFactory& timers)
    : client_(client), clock_(clock), timers_(timers) {}

SupabaseStoreParts::~SupabaseStoreParts() = default;

QCoro::Task<> SupabaseStoreParts::startFileLogger(StoreContext& context) {
  FileLoggerService& logger = FileLoggerService::instance();
  // The storage is set before initialize is awaited at the end, so the logger has somewhere to
  // upload to from its first moment. The logger is a single instance for the whole process and is
  // set up anew with each store's id and station.
  logger.setStorage(std::make_shared<SupabaseLogStorage>(&client_));
  DebugSettingsSession& debug = context.debug_session();
  // The debug document's log setters apply to the logger from now on.
  debug.setFileLogger(&logger);
  // Logging needs a station name for its switches, so a device without one uses "unknown" both for
  // looking up the switches and as the station id in the settings.
  const QString station = context.station().value_or(QStringLiteral("unknown"));
  FileLoggerSettings settings;
  settings.enabled = debug.isLoggingEnabledForStation(station.toStdString());
  settings.autoUpload = debug.isAutoUploadEnabledForStation(station.toStdString());
  settings.minLevel = debug.logLevel();
  settings.retentionDays = debug.logRetentionDays();
  settings.stationId = station;
  settings.storeId = context.storeId();
  co_await logger.initialize(std::move(settings));
}

std::unique_ptr<DaySessionPart> SupabaseStoreParts::orderSession(std::shared_ptr<LocalBox> box, StoreContext& context) {
  OrderPartInputs in;
  in.box = std::move(box);
  in.storeId = context.storeId().toStdString();
  // An unknown document key reads as JSON null, so the order session needs no access to the
  // settings sessions themselves.
  in.document = [&context](const std::string& key) -> Json {
    const SettingSession* session = context.session(key);
    return session ? session->curr() : Json(nullptr);
  };
  in.station = [&context] { return context.station().value_or(QString()).toStdString(); };
  in.menuNode = [&context](const std::string& section, const std::string& id) {
    return context.menu_session().node(section, id);
  };
  // Called later, when the kitchen work is wanted. The box is copied from in.box because the
  // parameter was moved from above and is empty by now. The guest site's address is copied too, so
  // changing it on the factory afterwards has no effect on this store's kitchen work.
  in.kitchenWork = [&context, client = &client_, base = publicWebBase_, box = in.box] {
    return makeKitchenWork(context, *client, base, box);
  };
  return makeOrderSessionPart(std::move(in), client_, clock_, timers_);
}

std::unique_ptr<DaySessionPart> SupabaseStoreParts::timecardSession(StoreContext& context) {
  return std::make_unique<TimecardSession>(context, context.storeId(), client_, clock_);
}

std::unique_ptr<DaySessionPart> SupabaseStoreParts::waitlistSession(StoreContext& context) {
  return std::make_unique<WaitlistSession>(context, context.storeId(), client_, clock_);
}

std::unique_ptr<StoreEventsPart> SupabaseStoreParts::eventsService(const QString& storeId) {
  return std::make_unique<StoreEventsService>(storeId, client_);
}

std::unique_ptr<SettingsSyncPart> SupabaseStoreParts::syncService(StoreEventsPart& events, StoreContext& context) {
  // The pull delay is passed as it stands now; changing it on the factory affects only sync parts
  // made later.
  return std::make_unique<SettingsSyncPartImpl>(eventsOf(events), context, client_, pullDelayMs_);
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::kdsManager(std::shared_ptr<LocalBox> box, StoreContext& context,
                                                                 StoreEventsPart& events) {
  // The station is fixed when the manager is made, with an empty string for none, while the
  // documents are passed on live.
  return std::make_unique<KdsSessionManager>(
      context.station().value_or(QString()), context.storeId(),
      KdsSession::Deps{eventsOf(events), client_, std::move(box), context.documents(), {}});
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::msgSession(StoreEventsPart& events, const QString& station,
                                                                 const QString& storeId) {
  return std::make_unique<MsgSession>(eventsOf(events), station, storeId, client_);
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::printJobSession(const QString& station, StoreContext& context,
                                                                      StoreEventsPart& events) {
  // Receipts print as real receipts on this station's own settings (a receipt whose
  // printer is on another station is queued on to it); kitchen and pack jobs print on
  // the kitchen or package printer they name; anything else as a plain ticket.
  auto plain = std::make_unique<TcpPrintJobPrinter>(stationReceiptPrinter(context.documents().printers(), station));
  auto kitchen = std::make_unique<KitchenJobPrinter>(
      [&context]() -> const PrintersSettingsSession* { return &context.documents().printers(); },
      [&context, client = &client_] { return kitchenStationOf(context, *client); }, std::move(plain));
  auto printer = std::make_unique<ReceiptPrintJobPrinter>(
      [&context, &client = client_, base = publicWebBase_] { return receiptContextOf(context, client, base); },
      std::move(kitchen));
  auto session =
      std::make_unique<PrintJobSession>(eventsOf(events), client_, station, context.storeId(), std::move(printer));
  // The follower has to be set before the session is handed out, so that jobs finished elsewhere
  // are reported to the one that remembers what this store queued.
  session->setFollower(&PrintJobFollower::of(context));
  return session;
}

// Returns a maker of order handlers, shared in form by live orders and both delivery intakes, so
// that they all treat an incoming order alike. The maker holds the context by reference and the
// kitchen work by pointer; both must outlive every handler it makes.
SupabaseStoreParts::IncomingHandlers SupabaseStoreParts::incomingHandlers(StoreContext& context,
                                                                          OrderDayPart& orderPart) {
  KitchenWork* kitchen = orderPart.kitchenWork();
  supabase::SupabaseClient* client = &client_;
  return [&context, kitchen, client](OrderSession& orders, const std::optional<QString>& station) {
    // The handler is bound to the station given here, while currentStation reads the station at
    // the time of asking, so the two can differ after a station change.
    OnlineOrderHandler::Deps deps{orders, station};
    deps.currentStation = [&context] { return context.station(); };
    deps.scanAndOrder = [&context] {
      const SettingSession* doc = context.session("scan_and_order_admin");
      return doc ? doc->curr() : Json();
    };
    deps.tableName = [&context](const std::string& tableId) { return context.documents().house().getTableName(tableId); };
    deps.messagingTemplates = [&context]() -> std::optional<Json> {
      // No messaging document gives nullopt, which is distinct from a document whose templates are
      // empty.
      const SettingSession* doc = context.session("messaging");
      if (!doc) return std::nullopt;
      return doc->curr({"data", "templates"});
    };
    deps.notices = NoticeStore{context.storeId(), context.storeName(), backendFunctionCaller(*client)};
    deps.kitchen = kitchen;
    return std::make_unique<OnlineOrderHandler>(std::move(deps));
  };
}

std::unique_ptr<LiveOrderPart> SupabaseStoreParts::liveOrderCoordinator(StoreContext& context, DaySessionPart& orders,
                                                                        StoreEventsPart& events) {
  // The order part is this factory's own too.
  auto& orderPart = dynamic_cast<OrderDayPart&>(orders);
  auto incoming = incomingHandlers(context, orderPart);
  return std::make_unique<LiveOrderCoordinator>(context.storeId(), orderPart.session(), eventsOf(events), client_,
                                                context.station(), std::move(incoming));
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::zelmoraSocket() {
  return std::make_unique<ZelmoraWebSocketSession>(zelmora_.feedBase);
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::zelmoraManager(StoreContext& context, DaySessionPart& orders,
                                                                     StoreServicePart& socket) {
  auto& orderPart = dynamic_cast<OrderDayPart&>(orders);
  // One network manager serves both this intake and the admin page's requests in provide(). Each
  // place makes it if it is missing, so either may run first. The factory owns it and the lambdas
  // hold a raw pointer, so the factory must outlive them.
  if (!zelmoraNetwork_) zelmoraNetwork_ = std::make_unique<QNetworkAccessManager>();
  ZelmoraIntakeDeps deps;
  deps.service = [endpoints = zelmora_, network = zelmoraNetwork_.get()](const QString& key) {
    return std::make_unique<ZelmoraService>(key, endpoints, *network);
  };
  auto incoming = incomingHandlers(context, orderPart);
  // The maker is captured by value because the local one ends with this function. The order part
  // is held by reference and must outlive the manager.
  deps.handler = [&orderPart, incoming](const QString& station) -> std::unique_ptr<IncomingOrderHandler> {
    return incoming(orderPart.session(), station);
  };
  deps.removeFromSynced = [&orderPart](const std::string& id) {
    // Starts the removal without making the caller wait. The order session is the context object
    // of the empty callback, and nothing here depends on the outcome.
    QCoro::connect(orderPart.session().removeFromSynced(id), &orderPart.session(), [] {});
  };
  deps.transformInput = [&context] { return zelmoraTransformInputOf(context); };
  deps.box = context.box();
  return std::make_unique<ZelmoraManager>(deliveryReaders(context, context.documents().zelmora()),
                                          dynamic_cast<ZelmoraWebSocketSession&>(socket), std::move(deps));
}

std::unique_ptr<StoreServicePart> SupabaseStoreParts::khManager(StoreContext& context, DaySessionPart& orders,
                                                                std::shared_ptr<LocalBox> box) {
  auto& orderPart = dynamic_cast<OrderDayPart&>(orders);
  KhIntakeDeps deps;
  // The store id is fixed here, while the key arrives with each call, so a changed key gets a new
  // service without rebuilding the manager.
  deps.service = [client = &client_, storeId = context.storeId()](const QString& key) {
    return std::make_unique<KhService>(key, storeId, *client);
  };
  auto incoming = incomingHandlers(context, orderPart);
  // As in the Zelmora intake, the maker is copied and the order part must outlive the manager.
  deps.handler = [&orderPart, incoming](const QString& station) -> std::unique_ptr<IncomingOrderHandler> {
    return incoming(orderPart.session(), station);
  };
  deps.transformInput = [&context] { return khTransformInputOf(context); };
  return std::make_unique<KhManager>(deliveryReaders(context, context.documents().thirdparty()), std::move(box),
                                     std::move(deps));
}

void SupabaseStoreParts::setTerminalSdk(BinaryMessenger* messenger, Preferences* preferences) {
  // Both pointers are borrowed and may be null. Set them before provide() runs, because it picks
  // the messenger and preferences once and passes them on.
  messenger_ = messenger;
  preferences_ = preferences;
}

// Publishes the session's parts and registers what is made on demand. The order counts: the order
// session comes first, since the failure and notice wiring reads KitchenWork and OrderSession from
// the providers. A part that is absent or of another class gives a null cast and is simply not
// published, so readers must accept a null. The lazy makers capture plain pointers to the context,
// the client and the providers, so the providers must be emptied before those go.
void SupabaseStoreParts::provide(StoreProviders& providers, StoreSession& session) {
  if (auto* events = dynamic_cast<StoreEventsService*>(session.events())) providers.provide(*events);
  // By its own type too: the order screens and the customer display ask for a MsgSession.
  if (auto* messages = dynamic_cast<MsgSession*>(session.msg())) providers.provide(*messages);
  if (auto* sync = dynamic_cast<SettingsSyncPartImpl*>(session.sync())) providers.provide(sync->service());
  provideOrderSession(providers, session);
  // Both a kitchen and a screen sink are needed here; with either missing, failed kitchen tickets
  // get no message on the screen.
  if (KitchenWork* work = providers.read<KitchenWork>())
    if (SnackSink* snacks = providers.read<SnackSink>())
      showKitchenFailures(*work, *snacks, dynamic_cast<QObject*>(snacks), *session.context());
  showPrintJobFailures(PrintJobFollower::of(*session.context()), providers.read<SnackSink>(), *session.context(),
                       providers.read<OrderSession>(), session.tasks());
  if (auto* messages = dynamic_cast<MsgSession*>(session.msg()))
    showGuestChargeNotices(providers, *messages, providers.read<OrderSession>(), providers.read<SnackSink>(),
                           *session.context(), session.tasks(), client_);
  if (auto* messages = dynamic_cast<MsgSession*>(session.msg()))
    showStaffNotices(providers, *messages, providers.read<SnackSink>());
  if (auto* timecard = dynamic_cast<TimecardSession*>(session.timecard())) providers.provide(*timecard);
  if (auto* waitlist = dynamic_cast<WaitlistSession*>(session.waitlist())) providers.provide(*waitlist);
  // Made when a screen first asks, for the store's organisation; gone with the store.
  const QString orgId = session.context()->orgId();
  const QString storeId = session.storeId();
  supabase::SupabaseClient* client = &client_;
  // For screens that call the backend themselves (the PDF receipt's test delivery, the
  // messaging page's e-mail log, prices and test sends).
  providers.provide(client_);
  providers.provideLazy<GiftCardService>(
      [orgId, storeId, client] { return std::make_unique<GiftCardService>(orgId, storeId, *client); });
  providers.provideLazy<CouponService>(
      [orgId, storeId, client] { return std::make_unique<CouponService>(orgId, storeId, *client); });
  StoreContext* context = session.context();
  providers.provideLazy<CustomerLookup>([client, storeId] { return makeSupabaseCustomerLookup(*client, storeId); });
  // The backend client for pages that keep their own calls (store share), and the
  // signed-in account's one-time codes for their re-verification.
  providers.provide(*client);
  providers.provideLazy<OneTimeCodeClient>([client] { return std::make_unique<SupabaseOneTimeCodeClient>(*client); });
  providers.provideLazy<OrderFactsReader>([client] { return makeSupabaseOrderFactsReader(*client); });
  providers.provideLazy<reports::ReportReader>([client] { return reports::makeSupabaseReportReader(*client); });
  providers.provideLazy<reports::TimecardRangeStore>(
      [client] { return reports::makeSupabaseTimecardRangeStore(*client); });
  providers.provideLazy<CustomerService>(
      [storeId, context, client] { return std::make_unique<CustomerService>(storeId, *context, *client); });
  // The guest site's address, for the table order links of the online channels page.
  providers.provideLazy<PublicWebBase>(
      [base = publicWebBase_] { return std::make_unique<PublicWebBase>(PublicWebBase{base}); });
  // The printing object receives a maker of contexts and not a context, so each receipt is printed
  // with the settings in force at that time.
  providers.provideLazy<StoreReceiptPrinting>([context, client, base = publicWebBase_] {
    return std::make_unique<StoreReceiptPrinting>(
        [context, client, base] { return receiptContextOf(*context, *client, base); });
  });
  // A reference to the host's messenger or to the factory's own silent one. The terminal link
  // further down captures its address, which stays valid after this function returns because
  // neither object is local to it.
  BinaryMessenger& messenger = messenger_ ? *messenger_ : noHost_;
  Preferences& prefs = preferences_ ? *preferences_ : kestrio::preferences();
  for (const poslink::PoslinkProvider& entry : poslink::getPoslinkProviders(messenger, prefs)) entry.provide(providers);
  // The station's preferences, for the scopes that make terminal SDK objects of their own.
  providers.provide(prefs);
  // The pay panel's printing and card terminal, made when a pay screen first asks.
  StoreProviders* all = &providers;
  providers.provideLazy<PayPanelPrinting>([all]() -> std::unique_ptr<PayPanelPrinting> {
    // Relies on StoreReceiptPrinting having been registered above: the read result is dereferenced
    // without a check.
    return std::make_unique<ReceiptPayPanelPrinting>(*all->read<StoreReceiptPrinting>());
  });
  providers.provideLazy<StoreTerminalLink>(
      [all, link = &messenger] { return std::make_unique<StoreTerminalLink>(*all, *link); });
  providers.provideLazy<EcrRegisterBackend>([client, storeId, context] {
    return std::make_unique<EcrRegisterBackend>(EcrRegisterBackend::over(*client, storeId, context->storeName()));
  });
  // What the order actions print and send through, owned by the store so that work a
  // screen started goes on after the screen has gone.
  StoreTaskOwner* tasks = &session.tasks();
  // A paid kiosk order's kitchen send, the store's until it has gone out.
  providers.provideLazy<SelfServiceKitchenDuty>([all, tasks, context]() -> std::unique_ptr<SelfServiceKitchenDuty> {
    OrderSession* orders = all->read<OrderSession>();
    KitchenWork* work = all->read<KitchenWork>();
    // Without both an order session and kitchen work there is nothing to send, and the maker
    // yields null; the kitchenDuty field of the order services is then filled from that read.
    if (!orders || !work) return nullptr;
    SelfServiceKitchenDuty::Deps deps{*orders, *tasks, SelfServiceKitchenDuty::storeSend(*work)};
    deps.station = [context] { return context->station().value_or(QString()).toStdString(); };
    return std::make_unique<SelfServiceKitchenDuty>(std::move(deps));
  });
  // Gathers what the order screens call into one object, made on first request. Reading the other
  // services inside creates those that are still waiting to be made.
  providers.provideLazy<OrderUiServices>([all, tasks, context, client] {
    auto services = std::make_unique<OrderUiServices>();
    services->tasks = tasks;
    services->receipts = all->read<StoreReceiptPrinting>();
    // Without kitchen work sendToKitchen stays unset, so a caller has to test it before calling.
    if (KitchenWork* work = all->read<KitchenWork>()) {
      services->sendToKitchen = [work](Json ticket, std::string orderId, OrderSession& orders, KitchenSendRequest r) {
        KitchenSendOptions options;
        options.autoPack = r.autoPack;
        options.autoReceiptAfterKitchen = r.autoReceiptAfterKitchen;
        options.forceUpsert = r.forceUpsert;
        options.idx = r.idx;
        return AutoKitchenService::sendToKitchen(std::move(ticket), std::move(orderId), orders, *work, options);
      };
    }
    services->printKitchenGrouped = [context, client](Json ticket) -> QCoro::Task<> {
      // The lambda is no coroutine itself: it evaluates the printers and the station now and
      // returns the task of printKitchenTickets, so the running print does not depend on the
      // lambda's captures.
      return printKitchenTickets(std::move(ticket), &context->documents().printers(), kitchenStationOf(*context, *client));
    };
    services->kitchenDuty = all->read<SelfServiceKitchenDuty>();
    bindOrderLookups(*services, all);
    services->giftCards = all->read<GiftCardService>();
    services->customers = all->read<CustomerService>();
    bindManagerNotices(*services, tasks, context, client);
    services->notifyOrderState = [context, client, tasks](Json order, QString state) {
      const SettingSession* doc = context->session("messaging");
      // With no messaging document there are no templates, and the state change goes by without a
      // notice.
      if (!doc) return;
      Json templates = doc->curr({"data", "templates"});
      NoticeStore store{context->storeId(), context->storeName(), backendFunctionCaller(*client)};
      auto map = std::make_shared<Json>(std::move(order));
      // The coroutine lambda captures nothing and takes everything as parameters, because the
      // lambda object is gone as soon as this statement ends while its frame lives on. The shared
      // pointer in the frame keeps the order alive until the send is done.
      tasks->start(QStringLiteral("order state notice"),
                 [](std::shared_ptr<Json> map, Json templates, QString state, NoticeStore store) -> QCoro::Task<> {
                   co_await OrderStateNotificationService::send(std::move(templates), *map, state, store);
                 }(map, std::move(templates), std::move(state), std::move(store)));
    };
    return services;
  });
  if (auto* zelmora = dynamic_cast<ZelmoraManager*>(session.zelmora())) providers.provide(*zelmora);
  providers.provideLazy<KhAdminApi>([storeId, client] { return std::make_unique<KhAdminClient>(storeId, *client); });
  // The Zelmora admin page's requests, over the typed key and the store's backend client.
  if (!zelmoraNetwork_) zelmoraNetwork_ = std::make_unique<QNetworkAccessManager>();
  providers.provideLazy<ZelmoraAdminApi>([endpoints = zelmora_, network = zelmoraNetwork_.get(), client] {
    return std::make_unique<ZelmoraAdminClient>(endpoints, *network, *client);
  });
  if (auto* kh = dynamic_cast<KhManager*>(session.kitchenHub())) providers.provide(*kh);
  if (auto* kds = dynamic_cast<KdsSessionManager*>(session.kds())) providers.provide(*kds);
}

}  // namespace kestrio
