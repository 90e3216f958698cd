/*
 * Asks the backend to price an order and keeps the answer next to the order's shape, so pages can
 * read it while they redraw. guestQuoteParams builds the arguments, and quoteFor compares their
 * shape with the held one and, on a miss, starts guestQuoteAsk. That coroutine awaits the reply,
 * parses it, stores it in the shared State and calls `answered`, after which quoteFor finds the
 * quote. It holds State weakly and checks the shape again after the wait, so a reply that comes
 * too late changes nothing.
 */
#include "app/apps/kestrio_online/utils/guest_quote.h"

#include <stdexcept>

#include "app/apps/kestrio_online/utils/guest_card_payments.h"
#include "app/router/detached_task.h"
#include "app/state/orders/online_order_session.h"
#include "app/utils/log.h"
#include "app/utils/string_utils.h"

namespace kestrio {

namespace {

// Takes a JSON number or a numeric string, so 20 and "20.00" both give 20.0. Null, booleans, lists
// and maps give none, which parseGuestQuote turns into no quote.
std::optional<double> quoteMoney(const Json& v) {
  if (v.is_number()) return v.get<double>();
  if (v.is_string()) return parseDouble(v.get<std::string>());
  return std::nullopt;
}

// What tells one shape of an order from another: the arguments without the local
// bookkeeping (edit time, revision, sync mark, the derived facts) and the guest's note,
// which change no figure.
std::string quoteShape(const Json& params) {
  // Works on a copy, because the arguments that are sent must keep the keys dropped here.
  Json shape = params;
  if (shape.is_object() && shape.contains("p_data") && shape["p_data"].is_object()) {
    Json& data = shape["p_data"];
    for (const char* key : {"updated_at", "local_rev", "synced", "facts"}) data.erase(key);
    // The contains checks come before the indexing because operator[] on a mutable object would
    // add a missing key and so alter the shape.
    if (data.contains("data") && data["data"].is_object() && data["data"].contains("customer") &&
        data["data"]["customer"].is_object())
      data["data"]["customer"].erase("cust_msg");
  }
  return shape.dump();
}

}  // namespace

std::optional<GuestQuote> parseGuestQuote(const Json& reply) {
  if (!reply.is_object()) return std::nullopt;
  GuestQuote q;
  const std::pair<const char*, double*> figures[] = {
      {"subtotal", &q.subtotal}, {"discount", &q.discount}, {"service_charge", &q.serviceCharge},
      {"tax", &q.tax},           {"tip", &q.tip},           {"grand_total", &q.grandTotal},
      {"paid", &q.paid},         {"amount_due", &q.amountDue}};
  for (const auto& [key, into] : figures) {
    // The amount due and the total are what a charge and the guest's eye rest on: without
    // them there is no quote. The others are 0 when the backend leaves them out.
    const bool needed = std::string_view(key) == "amount_due" || std::string_view(key) == "grand_total";
    // Absent and null are treated alike, but a value that is present and unreadable refuses the
    // whole reply, even for a minor figure: no tax reads as 0, while a tax of {} gives no quote.
    if (!reply.contains(key) || reply[key].is_null()) {
      if (needed) return std::nullopt;
      continue;
    }
    const std::optional<double> value = quoteMoney(reply[key]);
    if (!value) return std::nullopt;
    *into = *value;
  }
  // A reply without fees, or with fees that are not a list, still makes a quote with no fee rows.
  const Json fees = reply.value("fees", Json::array());
  if (fees.is_array()) {
    for (const Json& fee : fees) {
      if (!fee.is_object()) continue;
      const std::optional<double> amount = quoteMoney(fee.value("amount", Json()));
      // An object row without a readable amount refuses the whole reply, unlike a row that is no
      // object, which is skipped.
      if (!amount) return std::nullopt;
      const Json name = fee.value("name", Json());
      const Json key = fee.value("key", Json());
      QString label = name.is_string() ? QString::fromStdString(name.get<std::string>()) : QString();
      // The key stands in for a missing or empty name. With neither, the row keeps its amount
      // under an empty label.
      if (label.isEmpty() && key.is_string()) label = QString::fromStdString(key.get<std::string>());
      q.fees.emplace_back(label, *amount);
    }
  }
  return q;
}

Json guestQuoteParams(const OnlineOrderSession& session, const Json& order, const std::string& status) {
  // The status and the line flags are set on this copy, so the caller's order is left as it was.
  Json sent = order;
  sent["status"] = status;
  if (sent.contains("data") && sent["data"].is_object() && sent["data"].contains("details") &&
      sent["data"]["details"].is_array())
    for (Json& line : sent["data"]["details"])
      if (line.is_object()) line["submitted"] = true;
  const Json customer = sent.value("data", Json::object()).value("customer", Json::object());
  // Gives null for an absent key or a value that is no map, so each argument is present in the
  // call even when the order lacks it.
  const auto field = [](const Json& map, const char* key) {
    return map.is_object() ? map.value(key, Json(nullptr)) : Json(nullptr);
  };
  const Json table = field(order, "table_id");
  return Json{{"p_uuid", field(order, "uuid")},
              {"p_store_id", field(order, "store_id")},
              {"p_table_id", table},
              {"p_status", status},
              {"p_data", sent},
              {"p_customer_phone", field(customer, "phone")},
              {"p_customer_name", field(customer, "name")},
              {"p_table_token", session.linkTokenFor(order)}};
}

// Shared with the coroutines under way, which hold it weakly: it dies with GuestQuotes and not
// with the last reply.
struct GuestQuotes::State {
  GuestPaymentBackend* backend = nullptr;
  std::function<void()> answered;
  std::string asked;                 // the shape last asked
  std::string shape;                 // the shape `quote` belongs to
  std::optional<GuestQuote> quote;
  std::string toldShape;
  // The amount due from a refused charge, valid for toldShape; none until takeAmountDue and again
  // after forget.
  std::optional<double> told;
};

// The backend is held as a plain pointer and is not owned. With null, quoteFor never asks.
GuestQuotes::GuestQuotes(GuestPaymentBackend* backend, std::function<void()> answered)
    : state_(std::make_shared<State>()) {
  state_->backend = backend;
  state_->answered = std::move(answered);
}

GuestQuotes::~GuestQuotes() {
  // A reply still on its way finds nobody to tell.
  state_->answered = nullptr;
}

namespace {

QCoro::Task<> guestQuoteAsk(std::weak_ptr<GuestQuotes::State> weak, GuestPaymentBackend* backend, std::string shape,
                            Json params);

}  // namespace

// The pointer returned leads into state_, so it holds until the quote is replaced or forgotten and
// should not be kept across either.
const GuestQuote* GuestQuotes::quoteFor(const Json& params) {
  const std::string shape = quoteShape(params);
  if (state_->quote && state_->shape == shape) return &*state_->quote;
  const Json store = params.is_object() ? params.value("p_store_id", Json()) : Json();
  const bool demo = store.is_string() && guestDemoCopy(QString::fromStdString(store.get<std::string>()));
  if (state_->asked != shape && state_->backend && !demo) {
    // Set before the task starts: repeated calls during the wait then send nothing more, and
    // guestQuoteAsk compares its own shape with this one when it resumes.
    state_->asked = shape;
    runDetached(guestQuoteAsk(state_, state_->backend, shape, params));
  }
  return nullptr;
}

void GuestQuotes::forget() {
  state_->told.reset();
  // Clearing `asked` is what lets the same shape be sent again. A reply still under way no longer
  // matches and is dropped, unless that shape is asked again first.
  state_->asked.clear();
  state_->shape.clear();
  state_->quote.reset();
}

void GuestQuotes::takeAmountDue(double amountDue) {
  // The held quote is corrected only if it belongs to the shape last asked. The told amount is
  // kept either way, so it is there even when no quote has answered.
  if (state_->quote && state_->shape == state_->asked) state_->quote->amountDue = amountDue;
  state_->told = amountDue;
  state_->toldShape = state_->asked;
}

std::optional<double> GuestQuotes::toldAmountDue(const Json& params) const {
  if (!state_->told || state_->toldShape != quoteShape(params)) return std::nullopt;
  return state_->told;
}

namespace {

QCoro::Task<> guestQuoteAsk(std::weak_ptr<GuestQuotes::State> weak, GuestPaymentBackend* backend, std::string shape,
                            Json params) {
  Json reply;
  QString failure;
  try {
    const QString function("guest-order-quote");
    reply = (co_await backend->invoke(function, std::move(params))).body;
  } catch (const std::exception& e) {
    failure = QString::fromUtf8(e.what());
  }
  // Locked after the wait, since GuestQuotes may have been destroyed meanwhile.
  const std::shared_ptr<GuestQuotes::State> state = weak.lock();
  if (!state || state->asked != shape) co_return;
  // `asked` stays set on this path, which keeps a failing shape from being sent on each redraw. An
  // exception with an empty text passes this test, and the null reply then fails to parse below.
  if (!failure.isEmpty()) {
    // The estimate stays; placing the order tells the guest what the backend refuses.
    logw("GuestQuote", QStringLiteral("Could not quote the order: %1").arg(failure));
    co_return;
  }
  std::optional<GuestQuote> quote = parseGuestQuote(reply);
  if (!quote) {
    logw("GuestQuote", QStringLiteral("The quote could not be read: %1").arg(QString::fromStdString(reply.dump())));
    co_return;
  }
  // Quote and shape are stored before `answered` runs, so a callback that calls quoteFor at once
  // already gets the quote.
  state->quote = std::move(quote);
  state->shape = shape;
  if (state->answered) state->answered();
}

}  // namespace

}  // namespace kestrio
