/*
 * Adds to the menu editor's node inspector what modifier nodes need: whole-number rows and a
 * single unit price. The row builders connect typing, reverting and the changed mark to the draft,
 * while setInt and showUnitPrice put loaded values into those rows' fields. Both builders must
 * therefore have run before a loaded value can be shown.
 */
#include "app/apps/admin/mod_edit/inspectors/mod_node_inspector.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

#include "app/utils/map_path.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/utils.h"

namespace kestrio::mod_edit {
namespace {

const JsonPath kModUnitPricePath{"prices", "unit_price", "price"};

// Gives null for a missing key and for a map that is no object, so callers treat absent and stored
// null alike.
Json modNodeValueAt(const Json& map, const std::string& key) {
  if (map.is_object()) {
    auto it = map.find(key);
    if (it != map.end()) return *it;
  }
  return Json();
}

// A string is shown as stored, so "0.50" keeps its last zero. Anything but a string or number
// gives an empty text.
QString modNodePriceText(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return menu_edit::numberText(value);
  return {};
}

QString modNodeIntegerText(const Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return QString::fromStdString(value.dump());
  return menu_edit::numberText(value);
}

}  // namespace

// The section is set inside the initialiser because the base is constructed before this
// constructor's body runs.
ModNodeInspector::ModNodeInspector(InspectorDeps deps, std::string parentId, std::string nodeId, Names names,
                                   QWidget* parent)
    : MenuNodeInspector([&deps] {
                          deps.section = "modifier";
                          return std::move(deps);
                        }(),
                        std::move(parentId), std::move(nodeId), std::move(names), parent) {}

// The whole trimmed text must be a number: "", "3a", "2.5" and values too large for a long long
// all give no result, and nothing is clipped.
std::optional<long long> ModNodeInspector::parseInteger(const QString& text) {
  bool ok = false;
  const long long v = text.trimmed().toLongLong(&ok);
  if (!ok) return std::nullopt;
  return v;
}

FieldRow* ModNodeInspector::integerRow(const std::string& key, const QString& label, long long fallback,
                                       bool keepOnBad) {
  fallbacks_[key] = fallback;
  auto* edit = new QLineEdit;
  edit->setObjectName(QString::fromStdString("field_" + key));
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  addField(key, edit);
  auto* row = new FieldRow(label, edit, false, 110, [this, key, fallback, edit] {
    const Json saved = modNodeValueAt(original(), key);
    // With nothing saved, reverting stores the fallback instead of removing the key.
    const Json value = saved.is_null() ? Json(fallback) : saved;
    replaceEntry(key, value);
    ControllerBinder::setTextKeepCaret(edit, modNodeIntegerText(value));
  });
  // textEdited fires for user input only, so text set while loading or reverting does not write
  // back to the draft.
  connect(edit, &QLineEdit::textEdited, this, [this, key, fallback, keepOnBad](const QString& text) {
    if (const auto v = parseInteger(text)) {
      applyPatch(Json{{key, *v}});
      return;
    }
    if (!keepOnBad) {
      applyPatch(Json{{key, fallback}});
      return;
    }
    // A group's bounds keep their value while the text is no number.
    if (modNodeValueAt(current(), key).is_null()) applyPatch(Json{{key, fallback}});
  });
  // A fallback in the draft differs from a missing saved value, so such a row is marked as
  // changed.
  onRefresh([this, row, key] { row->setDirty(modNodeValueAt(current(), key) != modNodeValueAt(original(), key)); });
  addRow(key, row);
  return row;
}

// Shows the value, or the fallback where it is missing or null, and returns true only if the
// fallback had to be written to the draft.
bool ModNodeInspector::setInt(const std::string& key, long long fallback) {
  const Json value = modNodeValueAt(current(), key);
  const bool missing = value.is_null();
  if (QLineEdit* f = field(key)) ControllerBinder::setTextKeepCaret(f, modNodeIntegerText(missing ? Json(fallback) : value));
  if (!missing) return false;
  setDraftEntryQuietly(key, fallback);
  return true;
}

FieldRow* ModNodeInspector::unitPriceRow(const QString& label) {
  auto* edit = new QLineEdit;
  edit->setObjectName(QStringLiteral("field_unit_price"));
  edit->setPlaceholderText(QStringLiteral("0.00"));
  edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  // The price is added to every order line that takes the modifier: no sign, no letters,
  // and no more than 9,999,999.99.
  edit->setValidator(new QRegularExpressionValidator(
      QRegularExpression(QStringLiteral("^[0-9]{0,7}(\\.[0-9]{0,2})?$")), edit));
  addField("prices.unit_price.price", edit);
  // Returns a copy of the whole prices object, so that writing the unit price keeps its other
  // entries. Anything that is no object is replaced by an empty one.
  auto prices = [this] {
    const Json p = modNodeValueAt(current(), "prices");
    return p.is_object() ? p : Json::object();
  };
  auto* row = new FieldRow(label, edit, false, 110, [this, edit, prices] {
    const Json saved = getIn(original(), kModUnitPricePath);
    const Json value = saved.is_null() ? Json("0.00") : saved;
    replaceEntry("prices", setIn(prices(), {"unit_price", "price"}, value));
    ControllerBinder::setTextKeepCaret(edit, modNodePriceText(value));
  });
  connect(edit, &QLineEdit::textEdited, this, [this, prices](const QString& text) {
    // The price is stored as the typed string, including unfinished ones such as "1." or an empty
    // one.
    replaceEntry("prices", setIn(prices(), {"unit_price", "price"}, text.toStdString()));
  });
  onRefresh([this, row] { row->setDirty(getIn(current(), kModUnitPricePath) != getIn(original(), kModUnitPricePath)); });
  addRow("prices.unit_price.price", row);
  return row;
}

void ModNodeInspector::showUnitPrice() {
  QLineEdit* f = field("prices.unit_price.price");
  if (!f) return;
  Json value = getIn(current(), kModUnitPricePath);
  // The nested price wins, and the top-level unit_price is read only when it is absent. Nothing is
  // written here.
  if (value.is_null()) value = modNodeValueAt(current(), "unit_price");
  const QString text = modNodePriceText(value);
  // An empty string is shown empty, since the user may have cleared the field; only a value that
  // is no string and has no text shows 0.00.
  ControllerBinder::setTextKeepCaret(f, text.isEmpty() && !value.is_string() ? QStringLiteral("0.00") : text);
}

}  // namespace kestrio::mod_edit
