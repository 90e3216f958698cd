/*
 * Finds a section by its key in one constant table and reads the loosely typed extra value that
 * navigation passes along. The pointers findSection returns lead into that table, so they stay
 * valid for the whole run and nobody frees them.
 */
#include "app/pages/store_app/store_app_sections.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <array>

namespace kestrio::store_app {
namespace {

// Near-identical keys name different pages: "table_side" is the cover and "tableside" the order
// screen.
constexpr std::array kSections = {
    Section{"recall", "RecallPage", false, true},
    Section{"report", "ReportsPage", true, true},
    Section{"time_card", "TimecardHome", true, true},
    Section{"all_time_card", "AllTimecardPage", false, false},
    Section{"wait_cust", "WaitCoverPage", true, true},
    Section{"waitinglist", "WaitlistManagePage", true, false},
    Section{"vip_info", "VipCoverPage", true, true},
    Section{"table_side", "TableSideCoverPage", true, true},
    Section{"tableside", "TableSideOrderPage", true, false},
    Section{"handheld_pay", "HandheldPayCoverPage", true, true},
    Section{"handheld_pay_order", "HandheldPayOrderPage", true, false},
    Section{"ecr", "EcrHome", false, true},
    Section{"kds", "KdsScreen", true, true},
    Section{"cust_disp", "CustDispScreen", true, true},
    Section{"kiosk", "KioskOrderPage", true, false},
    Section{"kiosk_cover", "KioskCoverPage", true, true},
    Section{"marketing", "MarketingApp", true, true},
    Section{"analytics", "AnalyticsHome", true, true},
};

}  // namespace

const Section* findSection(const QString& key) {
  const QByteArray utf8 = key.toUtf8();
  // The view borrows the bytes of utf8, which must therefore live until the search ends.
  const std::string_view wanted(utf8.constData(), static_cast<size_t>(utf8.size()));
  for (const Section& section : kSections) {
    if (section.key == wanted) return &section;
  }
  return nullptr;
}

std::size_t sectionCount() { return kSections.size(); }

QString handheldPayOrderId(const QVariant& extra) {
  // The type must match exactly: the plain text "42" gives an empty id, while a map with orderId
  // 42 gives "42".
  if (extra.typeId() != QMetaType::QVariantMap) return QString();
  const QVariantMap map = extra.toMap();
  const auto it = map.constFind(QStringLiteral("orderId"));
  if (it == map.constEnd() || !it->isValid() || it->isNull()) return QString();
  return it->toString();
}

QString extraAsText(const QVariant& extra) {
  // A map prints as compact JSON, such as {"a":1}. Other values use QVariant's text, which is
  // empty when there is no conversion.
  if (extra.typeId() == QMetaType::QVariantMap) {
    return QString::fromUtf8(QJsonDocument(QJsonObject::fromVariantMap(extra.toMap())).toJson(QJsonDocument::Compact));
  }
  return extra.toString();
}

}  // namespace kestrio::store_app
