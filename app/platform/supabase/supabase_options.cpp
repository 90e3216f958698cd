/*
 * Builds the options from an environment map, stopping at the first required key that is missing
 * or empty; with both absent, the error names SUPABASE_URL.
 */
#include "app/platform/supabase/supabase_options.h"

namespace kestrio::supabase {

ApiResult<SupabaseOptions> SupabaseOptions::fromEnv(const QHash<QString, QString>& env) {
  SupabaseOptions options;
  for (const char* key : {"SUPABASE_URL", "SUPABASE_ANON_KEY"}) {
    QString value = env.value(QString::fromLatin1(key));
    if (value.isEmpty()) {
      return SupabaseError::make(SupabaseError::Kind::invalidRequest,
                                 QStringLiteral("Missing env `%1` in dotenv.").arg(QLatin1String(key)));
    }
    (qstrcmp(key, "SUPABASE_URL") == 0 ? options.url : options.anonKey) = value;
  }
  // Optional: an absent key leaves this empty and is not an error.
  options.functionsUrl = env.value(QStringLiteral("SUPABASE_FUNCTIONS_URL")).trimmed();
  return options;
}

}  // namespace kestrio::supabase
