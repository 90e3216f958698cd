/*
 * Looks up an icon name's glyph in a hash filled from the constant table on first use.
 */
#include "app/widgets/icon_glyphs.h"

#include <QHash>

#include "app/widgets/icon_glyph_table.h"

namespace kestrio {

QString iconGlyph(const QString& name) {
  // Built once, even when first calls come from several threads.
  static const QHash<QString, QString> table = [] {
    QHash<QString, QString> t;
    for (int i = 0; i < kIconGlyphCount; ++i)
      t.insert(QString::fromUtf8(kIconGlyphs[i].name.data(), kIconGlyphs[i].name.size()),
               QString::fromUtf8(kIconGlyphs[i].glyph.data(), kIconGlyphs[i].glyph.size()));
    return t;
  }();
  return table.value(name, QStringLiteral("▣"));
}

}  // namespace kestrio
