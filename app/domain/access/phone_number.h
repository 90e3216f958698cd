#pragma once
// The international form a phone number is texted and signed in by, whatever way it was
// typed: "+" and its digits; ten digits are a North American number.
#include <QString>

namespace kestrio {

// "(555) 010-4567" and "1 555 010 4567" give "+15550104567", "0044 20 …" gives "+4420…";
// a text that fits none of the forms is given back trimmed.
QString internationalPhoneNumber(const QString& typed);

}  // namespace kestrio
