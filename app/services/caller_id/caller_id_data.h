#pragma once
// One received call. Calls read from the modem carry no name; only the sample call does.
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <optional>

#include "kestrio/json.h"

namespace kestrio {

struct CallerIdData {
  QString phoneNumber;          // digits exactly as announced
  std::optional<QString> name;  // absent for modem calls
  QDateTime timestamp;          // local time the line was parsed

  // {"phoneNumber", "name" (null when absent), "timestamp" (local ISO-8601)}
  Json toJson() const;
  // "CallerIdData(phone: <number>, name: <name or null>)", for the debug log.
  QString toText() const;
};

}  // namespace kestrio

Q_DECLARE_METATYPE(kestrio::CallerIdData)
