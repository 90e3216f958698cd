#include "app/apps/orders/ticket/ticket_bar_content.h"

#include <QString>

#include "app/domain/orders/order_payment_utils.h"
#include "app/utils/map_path.h"
#include "app/utils/money.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const Json kNullJson;

const Json& orNull(const Json* v) { return v ? *v : kNullJson; }

std::optional<double> readRate(const Json* v) {
  if (!v) return std::nullopt;
  if (v->is_number()) return v->get<double>();
  if (v->is_string()) return parseDouble(v->get<std::string>());
  return std::nullopt;
}

// {percent: <percentKey>.value, dollar: <dollarKey>.amount, else .value} of the block.
RatePair readPair(const Json* order, const char* block, const char* percentKey, const char* dollarKey) {
  RatePair out;
  if (!order) return out;
  const Json* data = findIn(*order, {"data", "order", block, "data"});
  if (!data || !data->is_object()) return out;
  const Json* percent = findIn(*data, {percentKey});
  if (percent && percent->is_object()) out.percent = readRate(findIn(*percent, {"value"}));
  const Json* dollar = findIn(*data, {dollarKey});
  if (dollar && dollar->is_object()) {
    const Json* amount = findIn(*dollar, {"amount"});
    out.dollar = readRate(amount && !amount->is_null() ? amount : findIn(*dollar, {"value"}));
  }
  return out;
}

bool workflowOn(const Json* workflow, const char* key) {
  if (!workflow) return false;
  const Json* v = findIn(*workflow, {"data", key});
  return v && *v == Json(true);
}

struct TicketReadings {
  double subtotal = 0;
  double remaining = 0;
  std::int64_t payments = 0;
  bool paid = false;  // priced and nothing left to pay
  RatePair disc, grat;
  double toPay() const { return paid ? 0 : remaining > 0 ? remaining : subtotal; }
};

TicketReadings readTicket(const Json* snapshot) {
  TicketReadings r;
  const Json& t = orNull(snapshot);
  r.subtotal = readSubtotal(t);
  r.remaining = readRemaining(t);
  r.payments = countPayments(t);
  r.paid = isTicketPaid(t);
  r.disc = _readDiscounts(snapshot);
  r.grat = _readGratuities(snapshot);
  return r;
}

ActionButtonSpec plain(std::string op, std::optional<double> amount = std::nullopt) {
  ActionButtonSpec b;
  b.op = std::move(op);
  b.amount = amount;
  return b;
}

ActionButtonSpec withRates(ActionButtonSpec b, const TicketReadings& r) {
  if (b.op == "disc") {
    b.discPercent = r.disc.percent;
    b.discAmount = r.disc.dollar;
  } else if (b.op == "grat") {
    b.gratPercent = r.grat.percent;
    b.gratAmount = r.grat.dollar;
  }
  return b;
}

// The first seven buttons of a bar, each with the amount when one is given.
std::vector<ActionButtonSpec> buttonsOf(std::initializer_list<const char*> ops, const TicketReadings& r,
                                        std::optional<double> amount) {
  std::vector<ActionButtonSpec> out;
  for (const char* op : ops) out.push_back(withRates(plain(op, amount), r));
  return out;
}

ActionButtonSpec payButton(std::string op, const TicketReadings& r) {
  ActionButtonSpec b = plain(std::move(op), r.toPay());
  // A paid ticket has nothing due: the button says so by showing no amount.
  b.showAmount = !r.paid;
  b.primary = true;
  b.twoColumns = true;
  b.paymentCount = r.payments;
  return b;
}

}  // namespace

RatePair _readDiscounts(const Json* order) { return readPair(order, "disc", "percentage_disc", "dollar_disc"); }
RatePair _readGratuities(const Json* order) { return readPair(order, "grat", "service_fee", "tip"); }

bool _hasHoldItems(const Json* order) {
  if (!order) return false;
  const Json* details = findIn(*order, {"data", "details"});
  if (!details || !details->is_array()) return false;
  for (const auto& line : *details) {
    if (!line.is_object()) continue;
    const Json* status = findIn(line, {"status"});
    if (status && status->is_string() &&
        QString::fromStdString(status->get<std::string>()).toUpper() == QLatin1String("HOLD"))
      return true;
  }
  return false;
}

int ticketButtonHeight(int windowHeight) {
  if (windowHeight < 700) return 36;
  if (windowHeight < 800) return 40;
  return 44;
}

std::vector<ActionButtonSpec> ticketControlsButtons(const Json* snapshot, const Json* workflow) {
  const TicketReadings r = readTicket(snapshot);
  auto out = buttonsOf({"note", "disc", "grat", "save", "receipt", "send", "split"}, r, r.subtotal);
  const auto badge = [&](ActionButtonSpec& b, const char* key, const char* text) {
    if (workflowOn(workflow, key)) b.badges.emplace_back(text);
  };
  badge(out[3], "auto_receipt_after_save", "+R");
  badge(out[3], "auto_kitchen_after_save", "+K");
  badge(out[4], "auto_kitchen_after_receipt", "+K");
  badge(out[5], "auto_receipt_after_kitchen", "+R");
  if (_hasHoldItems(snapshot)) {
    ActionButtonSpec release;
    release.op = "order_release";
    release.release = true;
    out[5] = release;
  }
  ActionButtonSpec pay = payButton("pay", r);
  badge(pay, "auto_receipt_after_pay", "+R");
  badge(pay, "auto_kitchen_after_paid", "+K");
  out.push_back(std::move(pay));
  return out;
}

std::vector<ActionButtonSpec> payTicketControlsButtons(const Json* snapshot) {
  const TicketReadings r = readTicket(snapshot);
  auto out = buttonsOf({"order_void", "order_close", "", "", "disc", "grat", "split"}, r, r.subtotal);
  ActionButtonSpec menu = plain("menu", r.subtotal);
  menu.primary = true;
  menu.twoColumns = true;
  out.push_back(std::move(menu));
  return out;
}

std::vector<ActionButtonSpec> splitMasterControlsButtons(const Json* snapshot) {
  const TicketReadings r = readTicket(snapshot);
  auto out = buttonsOf({"split_combine", "item_split", "even_split", "split_revert", "disc", "grat", "split_menu"}, r,
                       std::nullopt);
  out.push_back(payButton("pay_rest", r));
  return out;
}

std::vector<ActionButtonSpec> splitSubControlsButtons(const Json* splitSnapshot) {
  const TicketReadings r = readTicket(splitSnapshot);
  const Json* factsVoided = splitSnapshot ? findIn(*splitSnapshot, {"facts", "order_voided"}) : nullptr;
  const Json* ownVoided = splitSnapshot ? findIn(*splitSnapshot, {"voided"}) : nullptr;
  const bool voided = (factsVoided && *factsVoided == Json(true)) || (ownVoided && *ownVoided == Json(true));
  std::vector<ActionButtonSpec> out;
  if (voided) {
    out.push_back(plain("receipt_slave"));
    ActionButtonSpec reopen = plain("split_reopen");
    reopen.primary = true;
    reopen.twoColumns = true;
    out.push_back(std::move(reopen));
    return out;
  }
  out = buttonsOf({"all_to_master", "", "split_void", "receipt_slave", "disc", "grat", "split_menu"}, r, std::nullopt);
  out.push_back(payButton("split_pay", r));
  return out;
}

std::string actionAmountSuffix(const ActionButtonSpec& b) {
  if (!b.showAmount || !b.amount) return {};
  return " $" + fixedText(*b.amount, 2);
}

std::optional<std::string> actionSummary(const ActionButtonSpec& b) {
  if (b.primary || b.release) return std::nullopt;
  std::vector<std::string> parts;
  const auto percent = [&](const std::optional<double>& p) {
    if (p && *p > 0) parts.push_back(fixedText(*p * 100, 0) + "%");
  };
  const auto dollars = [&](const std::optional<double>& d) {
    if (d && *d > 0) parts.push_back("$" + fixedText(*d, 2));
  };
  if (b.op == "disc") {
    percent(b.discPercent);
    dollars(b.discAmount);
  } else if (b.op == "grat") {
    dollars(b.gratAmount);
    percent(b.gratPercent);
  }
  if (parts.empty()) return std::nullopt;
  std::string out = parts[0];
  for (std::size_t i = 1; i < parts.size(); ++i) out += " + " + parts[i];
  return out;
}

int actionCaptionPointSize(double h) { return h < 38 ? 12 : h < 42 ? 13 : 14; }
int actionSummaryPointSize(double h) { return h < 38 ? 10 : 11; }

Json actionEvent(const ActionButtonSpec& b, const std::string& orderId) {
  Json event{{"op", b.op}, {"order_id", orderId}};
  if (b.amount) event["amount"] = *b.amount;
  return event;
}

VerticalSelection verticalSelectionOf(const Json* order, const std::optional<std::string>& selectedId) {
  VerticalSelection s;
  if (!order || !selectedId) return s;
  const Json* details = findIn(*order, {"data", "details"});
  if (!details || !details->is_array()) return s;
  for (const auto& line : *details) {
    const Json* id = line.is_object() ? findIn(line, {"id"}) : nullptr;
    if (!id || (id->is_string() ? id->get<std::string>() : id->dump()) != *selectedId) continue;
    const Json* kind = findIn(line, {"kind"});
    const std::string k = kind && kind->is_string() ? kind->get<std::string>() : std::string();
    const Json* status = findIn(line, {"status"});
    const QString st =
        status && status->is_string() ? QString::fromStdString(status->get<std::string>()).toUpper() : QString();
    const Json* togo = findIn(line, {"togo"});
    s.separatorSelected = k == "SEPARATOR";
    s.itemSelected = k != "SEPARATOR" && k != "NOTE";
    s.editable = s.itemSelected && st != QLatin1String("PLACED") && st != QLatin1String("VOID") &&
                 st != QLatin1String("TO_VOID");
    s.togo = s.itemSelected && togo && *togo == Json(true);
    break;
  }
  return s;
}

std::vector<VerticalControlSpec> verticalControls(const VerticalSelection& s) {
  using Shape = VerticalControlSpec::Shape;
  const auto c = [](const char* op, Shape shape, int group, bool enabled, const char* icon = "") {
    VerticalControlSpec spec;
    spec.op = op;
    spec.shape = shape;
    spec.group = group;
    spec.enabled = enabled;
    spec.tooltipKey = std::string(op) + "_desc";
    spec.icon = icon;
    return spec;
  };
  std::vector<VerticalControlSpec> out{
      c("move_up", Shape::triangleUp, 0, true),
      c("+", Shape::circle, 0, !s.separatorSelected, "add"),
      c("-", Shape::circle, 0, true, "remove"),
      c("move_down", Shape::triangleDown, 0, true),
      c("item_note", Shape::important, 1, s.itemSelected),
      c("mod", Shape::important, 1, s.itemSelected),
      c("item_edit", Shape::text, 1, s.editable),
      c("item_disc", Shape::text, 1, s.editable),
      c("item_sep", Shape::text, 1, true),
      c("togo", Shape::text, 1, s.editable),
      c("item_void", Shape::text, 2, s.itemSelected),
      c("hold", Shape::text, 2, true),
      c("giftcard", Shape::text, 2, true),
      c("coupon", Shape::text, 2, true),
  };
  out[9].toggled = s.togo;
  VerticalControlSpec more;
  more.shape = Shape::more;
  more.group = 3;
  more.tooltipKey = "more_desc";
  out.push_back(std::move(more));
  return out;
}

const std::vector<std::string>& moreMenuKeys() {
  static const std::vector<std::string> keys{"tax_free", "order_merge", "", "change_server", "change_table",
                                             "guest_count"};
  return keys;
}

}  // namespace kestrio
