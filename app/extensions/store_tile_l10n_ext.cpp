#include "app/extensions/store_tile_l10n_ext.h"

#include <QHash>

#include "app/extensions/tile_label_keys.h"
#include "app/l10n/app_localizations.h"

namespace kestrio {
namespace {

// Keys whose label is another entry's text, or a fixed English text in every language.
struct Special {
  const char* key;
  const char* entry;  // null for a fixed text
  const char* fixedText;
};
constexpr Special kSpecials[] = {
    {"guest_count", "workflow_guest_count", nullptr},
    {"hide", "label_hide", nullptr},
    {"change_server", nullptr, "Change Server"},
    {"change_table", nullptr, "Change Table"},
};

struct Label {
  QString entry;      // catalogue entry to show
  QString fixedText;  // or this text
};

const QHash<QString, Label>& labels() {
  static const QHash<QString, Label> table = [] {
    QHash<QString, Label> t;
    for (std::string_view key : tile_labels::kKeys) {
      const QString k = QString::fromLatin1(key.data(), static_cast<qsizetype>(key.size()));
      t.insert(k, Label{k, {}});
    }
    for (const Special& s : kSpecials) {
      t.insert(QString::fromLatin1(s.key),
               s.entry ? Label{QString::fromLatin1(s.entry), {}} : Label{{}, QString::fromLatin1(s.fixedText)});
    }
    return t;
  }();
  return table;
}

}  // namespace

QString tileLabel(const l10n::AppLocalizations& l10n, const QString& key) {
  const auto it = labels().constFind(key);
  if (it == labels().constEnd()) return key;
  if (!it->fixedText.isEmpty()) return it->fixedText;
  return l10n.text(it->entry);
}

}  // namespace kestrio
