#pragma once
// Path builders for the locations other screens link to. The id is used as given,
// without encoding.
#include <QString>

namespace kestrio::R {

inline QString store(const QString& storeId) { return QStringLiteral("/s/") + storeId; }
inline QString scanOrder(const QString& storeId) { return QStringLiteral("/scanorder/") + storeId; }

}  // namespace kestrio::R
