/*
 * Gives a locale code its English name and joins that name to the label announcing a language
 * switch.
 */
#include "app/widgets/toggle_rules.h"

namespace kestrio {

QString languageName(const QString& code) {
  if (code == QLatin1String("zh")) return QStringLiteral("Chinese");
  if (code == QLatin1String("ko")) return QStringLiteral("Korean");
  if (code == QLatin1String("ja")) return QStringLiteral("Japanese");
  if (code == QLatin1String("vi")) return QStringLiteral("Vietnamese");
  if (code == QLatin1String("en")) return QStringLiteral("English");
  return code;
}

QString languageSwitchedText(const QString& switchedLabel, const QString& nowLocale) {
  // "Language switched" with "ko" gives "Language switched: Korean"; an empty code leaves nothing
  // after the colon.
  return switchedLabel + QStringLiteral(": ") + languageName(nowLocale);
}

}  // namespace kestrio
