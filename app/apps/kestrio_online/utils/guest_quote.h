#pragma once
// The backend's quote of a guest order: the order as the backend would build and price it
// if it were sent now. The guest pages show its figures and charge its amount due; their
// own estimate stands only until the quote for the order as it is now answers.
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

class GuestPaymentBackend;
class OnlineOrderSession;

struct GuestQuote {
  double subtotal = 0, discount = 0, serviceCharge = 0, tax = 0, tip = 0, grandTotal = 0, paid = 0, amountDue = 0;
  std::vector<std::pair<QString, double>> fees;  // name and amount, as the backend lists them
};

// The reply's figures; none when a money figure is missing or not a number.
std::optional<GuestQuote> parseGuestQuote(const Json& reply);

// The quote's arguments for an order held by the session: those of its submission, the
// new lines flagged as a submission flags them. `status` is what placing would ask for.
Json guestQuoteParams(const OnlineOrderSession& session, const Json& order, const std::string& status);

// Asks for the quote of each new shape of an order, once, and keeps the answer for that
// shape only. An answer for a shape the order has left is dropped.
class GuestQuotes {
 public:
  // `answered` runs when a quote for the shape last asked arrives.
  GuestQuotes(GuestPaymentBackend* backend, std::function<void()> answered);
  ~GuestQuotes();
  GuestQuotes(const GuestQuotes&) = delete;
  GuestQuotes& operator=(const GuestQuotes&) = delete;

  // The quote of exactly these arguments when it has answered; otherwise none, and it is
  // asked (once per shape; a refusal or failure is not asked again until the shape changes).
  const GuestQuote* quoteFor(const Json& params);
  // The next quoteFor asks again (a charge found the total changed).
  void forget();
  // Takes the amount due a charge was refused with, for the shape last asked.
  void takeAmountDue(double amountDue);
  // That amount while the order keeps that shape.
  std::optional<double> toldAmountDue(const Json& params) const;

  struct State;

 private:
  std::shared_ptr<State> state_;
};

}  // namespace kestrio
