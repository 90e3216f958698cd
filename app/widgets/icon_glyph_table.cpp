// Glyphs for icon names, data only. Names match the registry's icon column.
#include "app/widgets/icon_glyph_table.h"

namespace kestrio {
// The header's extern declaration must be seen before this definition, because a const array at
// namespace scope is otherwise private to its own file. Names should stay unique: iconGlyph
// inserts the rows in order, so a repeated name would take its last glyph.
const IconGlyph kIconGlyphs[] = {
    {"add", "+"},
    {"apps", "▦"},
    {"block", "⊘"},
    {"call_split", "⑂"},
    {"checklist", "☑"},
    {"delete", "🗑"},
    {"delete_sweep", "🗑"},
    {"language", "🌐"},
    {"more_horiz", "⋯"},
    {"payments", "💵"},
    {"percent", "%"},
    {"person_pin", "👤"},
    {"print", "🖶"},
    {"receipt", "🧾"},
    {"receipt_long", "🧾"},
    {"restaurant_outlined", "🍽"},
    {"restaurant", "🍽"},
    {"save", "💾"},
    {"send", "➤"},
    {"settings", "⚙"},
    {"sticky_note_2", "🗒"},
    {"task_alt", "✔"},
    {"timer", "⏱"},
    {"volunteer_activism", "♥"},
    {"phone", "☎"},
    {"history", "🕘"},
    {"palette", "🎨"},
    {"translate", "文"},
    {"schedule", "🕘"},
    {"store", "🏪"},
    {"people", "👥"},
    {"kitchen", "🍳"},
    {"inventory", "📦"},
    {"bar_chart", "📊"},
};
// Counted here because the header declares the array without a size.
const int kIconGlyphCount = sizeof(kIconGlyphs) / sizeof(kIconGlyphs[0]);
}  // namespace kestrio
