#pragma once
#include <QString>
#include <QVariant>
#include <optional>
#include <string_view>

namespace kestrio::store_app {

// One application of an open store, reached at "/s/<storeId>/app/<section>".
struct Section {
  std::string_view key;
  std::string_view page;  // the page that serves it
  bool takesStoreId;
  bool takesExit;  // the page has its own way back to the store home
};

// The section of that exact key (case-sensitive), or none for the fallback page.
const Section* findSection(const QString& key);
std::size_t sectionCount();

// The order id "handheld_pay_order" takes from the navigation's extra value: the text
// of its "orderId" entry when it is a map, else empty.
QString handheldPayOrderId(const QVariant& extra);

// The extra value as the fallback page prints it.
QString extraAsText(const QVariant& extra);

}  // namespace kestrio::store_app
