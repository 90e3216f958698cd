/*
 * Turns a call into JSON or a line of text; a missing name becomes a JSON null in one and the word
 * "null" in the other.
 */
#include "app/services/caller_id/caller_id_data.h"

namespace kestrio {

Json CallerIdData::toJson() const {
  Json j = Json::object();
  j["phoneNumber"] = phoneNumber.toStdString();
  j["name"] = name ? Json(name->toStdString()) : Json(nullptr);
  j["timestamp"] = timestamp.toString(Qt::ISODateWithMs).toStdString();
  return j;
}

QString CallerIdData::toText() const {
  return QStringLiteral("CallerIdData(phone: %1, name: %2)").arg(phoneNumber, name ? *name : QStringLiteral("null"));
}

}  // namespace kestrio
