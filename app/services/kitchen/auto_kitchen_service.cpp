#include "app/services/kitchen/auto_kitchen_service.h"

#include <QPointer>
#include <QTimer>
#include <chrono>
#include <set>

#include "app/domain/orders/menu_insert.h"
#include "app/domain/orders/order_pricing.h"
#include "app/domain/orders/ticket_number.h"
#include "app/services/kitchen/kitchen_print_service.h"
#include "app/services/kitchen/kitchen_routing.h"
#include "app/services/kitchen/pack_print_service.h"
#include "app/state/orders/order_session.h"
#include "app/state/printers_settings_session.h"
#include "app/state/settings_values.h"
#include "app/utils/log.h"

namespace kestrio {
namespace {

const QString kTag = QStringLiteral("AutoKitchenService");
constexpr std::chrono::seconds kKdsRetryInterval{30};
using settings::member;
using settings::textOr;

QString q(const std::string& s) { return QString::fromStdString(s); }
QString what(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The number the kitchen knows the order by: the daily number, or the local one while
// the backend has not numbered it.
QString ticketNumberOf(const Json& order) {
  if (std::optional<std::string> local = localNumberShown(order)) return q(*local);
  return q(textOr(member(order, "daily_seq")));
}

const Json& detailsOf(const Json& order) {
  const Json& data = member(order, "data");
  return data.is_object() ? member(data, "details") : member(order, "details");
}

// The send takes a line or a modifier back from the kitchen, or the whole order.
bool takesSomethingBack(const Json& order) {
  if (!order.is_object()) return false;
  const QString status = q(textOr(member(order, "status"))).toUpper();
  if (status == "VOID" || status == "TO_VOID" || status == "VOIDED" || member(order, "voided") == true) return true;
  auto back = [](const Json& node) {
    const QString s = q(textOr(member(node, "status"))).toUpper();
    return s == "TO_VOID" || s == "TO_DELETE";
  };
  const Json& details = detailsOf(order);
  if (!details.is_array()) return false;
  for (const Json& line : details) {
    if (back(line)) return true;
    const Json& subs = member(line, "subs");
    if (subs.is_array())
      for (const Json& mod : subs)
        if (back(mod)) return true;
  }
  return false;
}

// Runs one KDS creation on its own, so packing and the receipt do not wait for it. The
// send's notice waits for it: it names the kitchens that did not print and the display
// stations not reached yet.
QCoro::Task<> createKdsJobs(Json order, KdsJobService::Context context, QPointer<KitchenWork> work, QString orderId,
                            QString ticket, QStringList failed) {
  try {
    const KdsJobReport report = co_await KdsJobService::createJobs(std::move(order), std::move(context));
    for (const QString& station : report.unreached) failed << QStringLiteral("KDS ") + station;
  } catch (const std::exception& e) {
    logw(kTag, QStringLiteral("AutoKitchenService: KDS job creation failed (non-fatal): %1").arg(what(e)));
  }
  if (work && !failed.isEmpty()) emit work->kitchenPrintFailed(orderId, ticket, failed);
}

bool enabledKitchen(const Json& entry) { return member(entry, "enable") == Json(true); }

bool stationOn(const Json& station) { return !station.is_object() || member(station, "enabled") != Json(false); }

// The lines of this send that no kitchen would take. A store with no kitchen printer and
// no display station at all has nowhere to route to, and its sends mark everything sent.
std::vector<kitchen::UnroutedLine> unroutedOf(const Json& order, const KitchenWork& work) {
  const PrintersSettingsSession* printers = work.deps().printers ? work.deps().printers() : nullptr;
  const bool listed = bool(work.deps().kdsStations);
  const Json stations = listed ? work.deps().kdsStations() : Json::object();
  // The kitchens that print: an entry of that name that is enabled, as the print resolves them.
  std::set<std::string> kitchens;
  if (printers)
    for (const Json& entry : printers->kitchen_printers())
      if (enabledKitchen(entry)) kitchens.insert(textOr(member(entry, "name")));
  bool anywhere = !kitchens.empty();
  if (stations.is_object())
    for (const auto& [name, station] : stations.items()) anywhere = anywhere || stationOn(station);
  if (!anywhere) return {};
  const kitchen::Destination kitchen = [&kitchens](const std::string& name) { return kitchens.count(name) != 0; };
  kitchen::Destination station;  // unlisted: any station a line names
  if (listed)
    station = [&stations](const std::string& name) {
      return stations.is_object() && stations.contains(name) && stationOn(stations.at(name));
    };
  return kitchen::unroutedLines(detailsOf(order), kitchen, station);
}

// The lines of this send that only kitchens which refused their ticket would take, and
// no display station: nothing of them reached the kitchen.
std::vector<kitchen::UnroutedLine> refusedOf(const Json& order, const KitchenWork& work,
                                             const std::vector<QString>& refused) {
  if (refused.empty()) return {};
  std::set<std::string> down;
  for (const QString& name : refused) down.insert(name.toStdString());
  const kitchen::Destination kitchen = [&down](const std::string& name) { return down.count(name) == 0; };
  // Display jobs go out (or are kept and retried) only where the store has a "kds" document.
  const bool kds = work.deps().kds && work.deps().kds().has_value();
  const Json stations = work.deps().kdsStations ? work.deps().kdsStations() : Json::object();
  const bool listed = bool(work.deps().kdsStations);
  const kitchen::Destination station = [&](const std::string& name) {
    if (!kds) return false;
    if (!listed) return true;
    return stations.is_object() && stations.contains(name) && stationOn(stations.at(name));
  };
  return kitchen::unroutedLines(detailsOf(order), kitchen, station);
}

}  // namespace

KitchenWork::KitchenWork(Deps deps) : deps_(std::move(deps)) {
  // Display rows a send could not insert are tried again until the backend takes them.
  auto* retry = new QTimer(this);
  retry->setInterval(kKdsRetryInterval);
  connect(retry, &QTimer::timeout, this, [this] {
    if (disposed_ || retrying_ || !deps_.kds) return;
    std::optional<KdsJobService::Context> kds = deps_.kds();
    if (!kds || !kds->backlog || kds->backlog->rows().empty()) return;
    retrying_ = true;
    QPointer<KitchenWork> self(this);
    QCoro::connect(KdsJobService::retryKept(std::move(*kds)), this, [self](int) {
      if (self) self->retrying_ = false;
    });
  });
  retry->start();
}

bool AutoKitchenService::_hasTogoItems(const Json& order) {
  const Json& details = detailsOf(order);
  if (!details.is_array()) return false;
  for (const Json& line : details)
    if (member(line, "togo") == true) return true;
  return false;
}

QCoro::Task<bool> AutoKitchenService::sendToKitchen(Json order, std::string orderId, OrderSession& session,
                                                    KitchenWork& work, KitchenSendOptions options) {
  // A pending line goes where the menu sends it now, not where it went when it was added.
  if (refreshPendingRouting(order, session.menuNodes)) {
    const MenuNodeFn menu = session.menuNodes;
    co_await session.editOrder(orderId, [&menu](Json& ticket) { refreshPendingRouting(ticket, menu); }, options.idx);
  }
  // An item nothing would print or show is not marked sent: it stays pending, and the
  // store says which, so nobody takes it for on its way.
  std::vector<std::string> unsent;
  QStringList unrouted;
  for (const kitchen::UnroutedLine& line : unroutedOf(order, work)) {
    unsent.push_back(line.uuid);
    unrouted << q(line.name);
  }
  QPointer<KitchenWork> owner(&work);
  // The tickets and jobs are made from the snapshot taken before the send (its lines
  // still unsent), but they carry the number this step gives the order.
  std::optional<std::int64_t> number;
  bool unreachable = false;
  try {
    number = co_await session.ensureDailySeq(orderId);
  } catch (const DailySeqUnreachable& e) {
    if (!options.localNumberWhenUnreachable) throw;
    logw(kTag, QStringLiteral("AutoKitchenService: no daily number for %1, sent under the local one: %2")
                   .arg(q(orderId), what(e)));
    unreachable = true;
  }
  if (unreachable) {
    const std::string local = co_await session.ensureLocalSeq(orderId);
    if (order.is_object()) order["local_seq"] = local;
  }
  if (number && order.is_object()) order["daily_seq"] = *number;
  if (takesSomethingBack(order)) order[kKitchenVoidTimeKey] = session.now();
  std::optional<KitchenPrintReport> printed;
  bool complete = true;
  if (options.awaitKitchen) {
    KitchenPrintReport report;
    try {
      report = co_await KitchenPrintService::printGrouped(order, work.deps().printers(), work.deps().station());
    } catch (const std::exception& e) {
      // Nothing is known to have printed: every line routed to a kitchen stays owed.
      logw(kTag, QStringLiteral("AutoKitchenService: Kitchen print failed: %1").arg(what(e)));
      if (const PrintersSettingsSession* printers = work.deps().printers ? work.deps().printers() : nullptr)
        for (const Json& entry : printers->kitchen_printers())
          if (enabledKitchen(entry)) report.failed.push_back(q(textOr(member(entry, "name"))));
    }
    if (!owner) co_return false;
    const std::vector<kitchen::UnroutedLine> refused = refusedOf(order, work, report.failed);
    complete = refused.empty();
    // Every pending line either refused or routed nowhere: nothing reached any kitchen.
    const kitchen::Destination none = [](const std::string&) { return false; };
    std::set<std::string> owed(unsent.begin(), unsent.end());
    for (const kitchen::UnroutedLine& line : refused) owed.insert(line.uuid);
    bool nothingSent = !complete;
    for (const kitchen::UnroutedLine& line : kitchen::unroutedLines(detailsOf(order), none, none))
      nothingSent = nothingSent && owed.count(line.uuid) != 0;
    if (nothingSent) {
      // Nothing reached any kitchen: the order stays as it was, unsent, for the next try.
      QStringList names;
      for (const QString& n : report.failed) names << n;
      logw(kTag, QStringLiteral("AutoKitchenService: Kitchen print failed for %1: %2; left unsent")
                     .arg(q(orderId), names.join(", ")));
      emit owner->kitchenPrintFailed(q(orderId), ticketNumberOf(order), names);
      co_return false;
    }
    for (const kitchen::UnroutedLine& line : refused) unsent.push_back(line.uuid);
    printed = std::move(report);
  }
  logd(kTag, QStringLiteral("AutoKitchenService: about to markKitchened %1 idx=%2").arg(q(orderId)).arg(options.idx));
  co_await session.markKitchened(orderId, options.idx, unsent);
  if (!unrouted.isEmpty()) {
    logw(kTag, QStringLiteral("AutoKitchenService: no kitchen for %1 in %2; left unsent").arg(unrouted.join(", "), q(orderId)));
    if (owner) emit owner->itemsUnrouted(q(orderId), unrouted);
  }
  if (std::optional<Json> after = session.snapshot(orderId)) {
    logd(kTag, QStringLiteral("AutoKitchenService[%1] after markKitchened: kitchened=%2, unkitchened=%3")
                   .arg(q(orderId), q(member(*after, "kitchened").dump()),
                        q(member(member(*after, "facts"), "unkitchened").dump())));
  }
  // The receipted mark waits for the receipt itself (background), so a receipt that
  // does not print leaves the ticket unreceipted.
  if (options.forceUpsert) {
    std::optional<QString> failure;
    try {
      const SaveResult saved = co_await session.forceUpsertOrderRemote(orderId);
      if (!saved.ok()) failure = q(saved.message());
    } catch (const std::exception& e) {
      failure = what(e);
    }
    if (failure) {
      logw(kTag, QStringLiteral("AutoKitchenService: Upsert failed (non-fatal): %1").arg(*failure));
    } else {
      logd(kTag, QStringLiteral("AutoKitchenService: Upserted order %1 to database").arg(q(orderId)));
    }
  }
  background(std::move(order), orderId, session, work, options, std::move(printed), complete);
  co_return complete;
}

QCoro::Task<> AutoKitchenService::background(Json order, std::string orderId, OrderSession& sessionRef,
                                             KitchenWork& workRef, KitchenSendOptions options,
                                             std::optional<KitchenPrintReport> printed, bool complete) {
  QPointer<KitchenWork> work(&workRef);
  QPointer<OrderSession> session(&sessionRef);
  auto gone = [&] { return !work || work->disposed() || !session; };
  const QString id = q(orderId);
  if (gone()) co_return;

  // 1. Kitchen tickets: success is logged only for the kitchens that printed or queued.
  const QString ticket = ticketNumberOf(order);
  QStringList failedKitchens;
  try {
    KitchenPrintReport report;
    if (printed) {
      report = std::move(*printed);
    } else {
      report = co_await KitchenPrintService::printGrouped(order, work->deps().printers(), work->deps().station());
      if (gone()) co_return;
    }
    if (report.any()) {
      QStringList names;
      for (const QString& n : report.printed) names << n;
      logi(kTag, QStringLiteral("AutoKitchenService: Kitchen print succeeded for %1 (%2)").arg(id, names.join(", ")));
    }
    if (!report.failed.empty()) {
      QStringList names;
      for (const QString& n : report.failed) names << n;
      logw(kTag, QStringLiteral("AutoKitchenService: Kitchen print failed for %1: %2").arg(id, names.join(", ")));
      failedKitchens = names;
    }
  } catch (const std::exception& e) {
    logw(kTag, QStringLiteral("AutoKitchenService: Kitchen print failed (non-fatal): %1").arg(what(e)));
    if (gone()) co_return;
  }

  // 2. Kitchen-display jobs, alongside what follows.
  std::optional<KdsJobService::Context> kds = work->deps().kds ? work->deps().kds() : std::nullopt;
  if (kds) {
    createKdsJobs(order, std::move(*kds), work, id, ticket, failedKitchens);
  } else if (!failedKitchens.isEmpty()) {
    emit work->kitchenPrintFailed(id, ticket, failedKitchens);
  }

  if (!complete) {
    if (work) emit work->sendFinished(id);
    co_return;
  }

  // 3. Packing slips.
  if (options.autoPack) {
    try {
      // A packing slip is a side step of the send: its failure is logged and skipped.
      (void)co_await _maybeAutoPack(options.idx, order, orderId, *session, *work);
    } catch (const std::exception& e) {
      logw(kTag, QStringLiteral("AutoKitchenService: auto-pack failed (non-fatal): %1").arg(what(e)));
    }
  } else if (_hasTogoItems(order)) {
    try {
      // Packing slips are side steps of the send, as above.
      if (settings::lower(textOr(member(order, "kind"))) == "dinein") {
        (void)co_await _packTogoItemsOnly(order, orderId, *work);
      } else {
        (void)co_await _maybeAutoPack(options.idx, order, orderId, *session, *work);
      }
    } catch (const std::exception& e) {
      logw(kTag, QStringLiteral("AutoKitchenService: togo/pack failed (non-fatal): %1").arg(what(e)));
    }
  }
  if (gone()) co_return;

  // 4. Receipt; the ticket is marked receipted once it printed.
  if (options.autoReceiptAfterKitchen) {
    std::optional<Json> snap = session->snapshot(orderId, options.idx);
    if (!snap) {
      logw(kTag, QStringLiteral("AutoKitchenService: auto-receipt skipped — no snapshot for %1 idx=%2").arg(id).arg(options.idx));
    } else if (!work->deps().printReceipt) {
      logw(kTag, QStringLiteral("AutoKitchenService: auto-receipt print returned false for %1 (no receipt printer resolved?)").arg(id));
    } else {
      logi(kTag, QStringLiteral("AutoKitchenService: firing auto-receipt print for %1").arg(id));
      try {
        const bool printed = co_await work->deps().printReceipt(std::move(*snap));
        if (gone()) co_return;
        if (printed) {
          logi(kTag, QStringLiteral("AutoKitchenService: auto-receipt print succeeded for %1").arg(id));
          if (!session->isReceipted(orderId, options.idx)) {
            co_await session->markReceipted(orderId, options.idx);
            logi(kTag, QStringLiteral("AutoKitchenService: Marked receipted %1").arg(id));
          }
        } else {
          logw(kTag, QStringLiteral("AutoKitchenService: auto-receipt print returned false for %1 (no receipt printer resolved?)").arg(id));
        }
      } catch (const std::exception& e) {
        logw(kTag, QStringLiteral("AutoKitchenService: auto-receipt print failed (non-fatal): %1").arg(what(e)));
      }
    }
  }
  if (work) emit work->sendFinished(id);
}

QCoro::Task<bool> AutoKitchenService::_maybeAutoPack(int idx, Json order, std::string orderId, OrderSession& session,
                                                     KitchenWork& work) {
  QPointer<OrderSession> alive(&session);
  QPointer<KitchenWork> owner(&work);
  try {
    const std::string kind = settings::lower(textOr(member(order, "kind")));
    const bool printed = co_await PackPrintService::print(order, work.deps().printers(), work.deps().station());
    if (!printed || !alive || !owner) co_return false;
    co_await session.markPacked(orderId, idx);
    logi(kTag, QStringLiteral("AutoKitchenService: Pack printed for %1").arg(q(orderId)));
    if (kind == "delivery" && owner) co_await _maybePayslipDeliveryPacker(std::move(order), work);
    co_return true;
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("AutoKitchenService: pack-after-kitchen failed: %1").arg(what(e)));
    co_return false;
  }
}

QCoro::Task<bool> AutoKitchenService::_packTogoItemsOnly(Json order, std::string orderId, KitchenWork& work) {
  Json togo = Json::array();
  const Json& details = detailsOf(order);
  if (details.is_array())
    for (const Json& line : details)
      if (member(line, "togo") == true) togo.push_back(line);
  if (togo.empty()) co_return false;
  Json copy = order;
  if (!copy["data"].is_object()) copy["data"] = Json::object();
  const size_t count = togo.size();
  copy["data"]["details"] = std::move(togo);
  copy["kind"] = "togo";
  calcPrices(copy);
  try {
    const bool packed = co_await PackPrintService::print(std::move(copy), work.deps().printers(), work.deps().station());
    if (packed) {
      logi(kTag, QStringLiteral("AutoKitchenService: Togo-only pack printed for %1 (%2 items)").arg(q(orderId)).arg(count));
      co_return true;
    }
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("AutoKitchenService: togo pack failed: %1").arg(what(e)));
  }
  co_return false;
}

QCoro::Task<> AutoKitchenService::_maybePayslipDeliveryPacker(Json order, KitchenWork& work) {
  if (!work.deps().workflow || !settings::isTrue(member(work.deps().workflow(), "auto_payslip_delivery_packer")))
    co_return;
  const Json& pays = member(member(order, "data"), "pay");
  if (!pays.is_array()) co_return;
  bool found = false;
  for (const Json& pay : pays) {
    found = settings::upper(textOr(member(pay, "method"))) == "CREDIT" &&
            settings::upper(textOr(member(pay, "status"))) == "APPROVED" && member(pay, "voided") != true;
    if (found) break;
  }
  if (!found || !work.deps().printMerchantCopy) co_return;
  try {
    const bool slipPrinted = co_await work.deps().printMerchantCopy(std::move(order));
    if (slipPrinted)
      logi(kTag, QStringLiteral("AutoKitchenService: Delivery pay slip printed"));
  } catch (const std::exception& e) {
    loge(kTag, QStringLiteral("AutoKitchenService: delivery pay slip failed: %1").arg(what(e)));
  }
}

std::function<QCoro::Task<>(OrderSession&, std::string, Json, bool)> AutoKitchenService::holdTimerSender(
    KitchenWork& work) {
  QPointer<KitchenWork> owner(&work);
  return [owner](OrderSession& session, std::string id, Json snapshot, bool receiptAfter) -> QCoro::Task<> {
    if (!owner) co_return;
    KitchenSendOptions options;
    options.autoReceiptAfterKitchen = receiptAfter;
    // A send started for a later retry: its outcome is logged and kept by sendToKitchen.
    (void)co_await sendToKitchen(std::move(snapshot), std::move(id), session, *owner, options);
  };
}

}  // namespace kestrio
