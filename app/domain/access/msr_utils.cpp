/*
 * Picks the card number out of a raw swipe by trying track 2, track 1 and then the bare sentinels,
 * first match winning.
 */
#include "app/domain/access/msr_utils.h"

#include <QRegularExpression>

namespace kestrio::msr_utils {

QString parseMsrCard(const QString& raw) {
  if (raw.isEmpty()) return raw;
  if (raw.startsWith(u';') && raw.contains(u'=')) {
    static const QRegularExpression track2(QStringLiteral(";(\\d+)="));
    const auto m = track2.match(raw);
    if (m.hasMatch()) return m.captured(1);
  }
  if (raw.startsWith(QLatin1String("%B")) && raw.contains(u'^')) {
    static const QRegularExpression track1(QStringLiteral("%B(\\d+)\\^"));
    const auto m = track1.match(raw);
    if (m.hasMatch()) return m.captured(1);
  }
  // Also reached when track 2 had no digits before "=": ";=abc?" gives "=abc".
  if (raw.startsWith(u';') && raw.endsWith(u'?') && raw.size() >= 2) return raw.mid(1, raw.size() - 2);
  return raw;
}

}  // namespace kestrio::msr_utils
