/*
 * Builds the form for one action of a modifier group. The constructor hands the delete texts to
 * the shared base and lays the rows out through finish; once the node is loaded, onAfterHydrate
 * fills the fields and gives missing colours a default. The base is then told whether a default
 * was written.
 */
#include "app/apps/admin/mod_edit/inspectors/category_inspector.h"

#include "app/widgets/inspector/field_row.h"
#include "app/widgets/pickers/color_row.h"

namespace kestrio::mod_edit {

// The base gets a copy of deps, because the same initialiser still reads its texts. In the body
// the parameter hides the method of that name, hence this->deps().
CategoryInspector::CategoryInspector(InspectorDeps deps, std::string groupId, std::string actionId, QWidget* parent)
    : ModNodeInspector(deps, std::move(groupId), std::move(actionId),
                       {deps.texts.text(QStringLiteral("dialog_delete_category_title")),
                        deps.texts.text(QStringLiteral("dialog_delete_category_body")),
                        QStringLiteral("Category Deleted"), QString(), "actions"},
                       parent) {
  setObjectName(QStringLiteral("modCategoryInspector"));
  const auto& t = this->deps().texts;
  finish({
      section(this->deps().texts.text(QStringLiteral("section_basic_info")),
              {textRow("name", t.text(QStringLiteral("name"))),
               textRow("lan2", this->deps().texts.text(QStringLiteral("lan2"))),
               colorRow("bg_color", this->deps().texts.text(QStringLiteral("bg_color"))),
               colorRow("text_color", this->deps().texts.text(QStringLiteral("label_text_color"))),
               textRow("icon", this->deps().texts.text(QStringLiteral("label_icon")))}),
      section(t.text(QStringLiteral("section_flags")), {flagRow("no_price", QStringLiteral("No Price")),
                                                        flagRow("as_mod", t.text(QStringLiteral("label_as_mod")))}),
  });
}

void CategoryInspector::onAfterHydrate() {
  for (const char* key : {"name", "lan2", "icon"}) showText(key);
  bool wrote = setStr("bg_color", QStringLiteral("#ffe5cc"));
  // setStr stands left of the || so that it runs even when the background was just filled in. The
  // other way round, an action with neither colour would get #ffe5cc but no text colour.
  wrote = setStr("text_color", QStringLiteral("#000000")) || wrote;
  passDefaults(wrote);
}

}  // namespace kestrio::mod_edit
