#pragma once
// A ticket's payments as a horizontal strip of cards: method and action badges, the
// amount, tip and card details, the void stamp, and the host's action row on the
// selected card.
#include <QColor>
#include <QScrollArea>
#include <functional>
#include <optional>
#include <string>

#include "kestrio/json.h"

namespace kestrio {

struct PaymentRecordsOptions {
  Json payments = Json::array();
  std::optional<std::string> selectedId;
  std::function<void(const std::string& id)> onSelect;  // absent: cards cannot be tapped
  int cardWidth = 180;
  bool compact = false;
  bool showActions = false;
  std::function<QWidget*(const Json& record, QWidget* parent)> actionsBuilder;
  bool approvedOnly = false;
  // With approvedOnly: card sales whose answer never came are shown too, for staff to settle.
  bool withUnknown = false;
  // A card's row labels and fixed words in the host's language, given their English;
  // absent: English.
  std::function<QString(const QString& english)> wording;
};

class PaymentRecordsView : public QScrollArea {
  Q_OBJECT
 public:
  explicit PaymentRecordsView(PaymentRecordsOptions options, QWidget* parent = nullptr);
  // The records shown, in order.
  const std::vector<Json>& shown() const { return shown_; }

 private:
  std::vector<Json> shown_;
};

namespace payment_records_view {
// "yyyy-MM-dd HH:mm:ss" in the zone the text states; the text itself when it does not parse.
QString formatDateTime(const QString& text);
QColor getMethodColor(const QString& method);
// The rows a card shows, label and value, top to bottom (badges and actions aside).
std::vector<std::pair<QString, QString>> cardRows(const Json& record, bool compact);
}  // namespace payment_records_view

}  // namespace kestrio
