#pragma once
// What a report view needs from its host (the reports page, or a staff app): the store,
// the backend reads and the present moment.
#include <QDateTime>
#include <QString>
#include <functional>

namespace kestrio::reports {

class ReportReader;
}  // namespace kestrio::reports

namespace kestrio {
class IoPrinterTransport;
class StoreContext;
}  // namespace kestrio

namespace kestrio::reports {

// A date picked in a report; the host keeps it and hands it back.
using DateChange = std::function<void(const QDateTime& date)>;

struct ReportContext {
  QString storeId;
  ReportReader* reader = nullptr;  // must outlive the views
  std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };
  StoreContext* store = nullptr;  // settings and printing; none: no print-outs
  // A short message at the bottom of the host's screen.
  std::function<void(const QString& text, int ms)> snack;
  IoPrinterTransport* printerTransport = nullptr;  // none: the shared one
  // A key's label in the store's catalogue; none, or the key itself back: no entry.
  std::function<QString(const QString& key)> label;
};

// The catalogue's label of `key`, or `fallback` where the catalogue has none.
inline QString reportLabel(const ReportContext& context, const char* key, const QString& fallback) {
  const QString k = QString::fromLatin1(key);
  const QString label = context.label ? context.label(k) : QString();
  return label.isEmpty() || label == k ? fallback : label;
}

}  // namespace kestrio::reports
