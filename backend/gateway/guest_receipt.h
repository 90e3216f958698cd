#pragma once
// A guest's receipt as the store sends it: a PDF the backend lays out itself from the
// order the store took, with the receipt lines the stations use (so it reads as the
// station's receipt of that order), stored in the "receipts" bucket under the order's id
// and backend number. A guest's message may link only such a file.
#include <QByteArray>
#include <QDateTime>
#include <string>
#include <vector>

#include "backend/gateway/gateway.h"

namespace kestrio::gateway {

// One text run of the receipt, top to bottom: what the PDF draws.
struct GuestReceiptText {
  std::string text;
  bool bold = false;
  double size = 8;
};

// The receipt's texts for an order record (the stations' copy), the store's name and the
// store's clock.
std::vector<GuestReceiptText> guestReceiptTexts(const Json& order, const std::string& storeName, const QDateTime& now);
// The receipt as a one-page PDF of receipt-roll width.
QByteArray guestReceiptPdf(const Json& order, const std::string& storeName, const QDateTime& now);

// The receipt's object name in the bucket: "<store>/<ms>[_<order uuid>][_<ticket>].pdf",
// the ticket being the order's `daily_seq` as text.
std::string guestReceiptObjectName(const std::string& storeId, qint64 ms, const Json& order);

// "guest-receipt": {store_id, order_id, order_secret | table_token}. Lays out and stores
// the receipt of an order the caller placed and the store has taken; answers
// {"link", "ticket"}, the ticket being the order's backend number ("" without one).
HttpResponse guestReceipt(Gateway& gw, const Caller& caller, const Json& body);

}  // namespace kestrio::gateway
