/*
 * Shows and edits the properties of what is selected on the floor plan. The panel turns the
 * selection into a key, builds the matching inspector and keeps that widget while the key stays
 * the same. An edit is parsed and written to the state at once, and the refresh that follows comes
 * back to the same fields. To protect half-typed text, a field remembers an identity and is
 * refilled only under the rules of showValue() and followValue(). Setting text in code emits no
 * textEdited, so a refresh of the fields writes nothing back.
 */
#include "app/apps/admin/layout/house_layout_inspector.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <string_view>

#include "app/apps/admin/layout/house_layout_state.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace house_layout {

std::optional<double> readNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
  const QString trimmed = text.trimmed();
  if (!pattern.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const double value = trimmed.toDouble(&ok);
  // "1e999" reads as infinity, which JSON would store as null.
  if (!std::isfinite(value)) return std::nullopt;
  return value;
}

// A sign is allowed, so "-2" gives -2; "4.5" and blank text give no value.
std::optional<long long> readWholeNumber(const QString& text) {
  static const QRegularExpression pattern(QStringLiteral(R"(^[+-]?\d+$)"));
  const QString trimmed = text.trimmed();
  if (!pattern.match(trimmed).hasMatch()) return std::nullopt;
  bool ok = false;
  const long long value = trimmed.toLongLong(&ok);
  // The pattern sets no limit on the number of digits, so a value too large for long long is
  // caught here.
  if (!ok) return std::nullopt;
  return value;
}

std::vector<std::string> splitRoomNames(const QString& text) {
  std::vector<std::string> names;
  // Blank parts are dropped and repeats are kept: "Patio, , Bar" gives two names and "Bar,Bar"
  // also gives two.
  for (const QString& part : text.split(u',')) {
    const QString name = part.trimmed();
    if (!name.isEmpty()) names.push_back(name.toStdString());
  }
  return names;
}

// Only the slider's view of the angle is limited: 400 shows as 360 and -30 as 0, while the stored
// value is left alone. Infinity and NaN become 0, since the caller converts the result to an int.
double sliderRotation(double stored) { return std::isfinite(stored) ? std::clamp(stored, 0.0, 360.0) : 0.0; }

}  // namespace house_layout

namespace {

// Looked up again for each refresh instead of being kept, because a node pointer lives only until
// the document's next edit.
const Json* inspectorNode(HouseLayoutState& state, const std::string& id) { return state._node(id); }

QString inspectorText(const Json* node, const char* key) {
  // A missing node, a missing key and a stored null all read as empty text. Other values that are
  // not text appear as their JSON form, so a code stored as 12 shows "12".
  if (!node) return {};
  auto it = node->find(key);
  if (it == node->end() || it->is_null()) return {};
  return it->is_string() ? QString::fromStdString(it->get<std::string>()) : QString::fromStdString(it->dump());
}

double inspectorNumber(const Json* node, const char* key, double fallback) {
  if (!node) return fallback;
  auto it = node->find(key);
  return it != node->end() && it->is_number() ? it->get<double>() : fallback;
}

QString inspectorIdentity(const char* prefix, const std::string& id, const char* key) {
  // For example "elem-t1-x". The same string is the field's object name, by which field() finds
  // it, and the identity that decides whether its text is replaced.
  return QStringLiteral("%1-%2-%3").arg(QLatin1String(prefix), QString::fromStdString(id), QLatin1String(key));
}

// A caption above its field, as the panel's fields are laid out.
QWidget* inspectorLabelled(const QString& label, QWidget* control) {
  // The box has no parent until the caller puts it into a layout; the control moves into the box
  // here. It stays a descendant of the inspector once the box is added, so a lookup by name still
  // reaches it.
  auto* box = new QWidget;
  auto* column = new QVBoxLayout(box);
  column->setContentsMargins(0, 4, 0, 4);
  column->setSpacing(2);
  auto* caption = new QLabel(label);
  ui::setRole(caption, "caption");
  column->addWidget(caption);
  column->addWidget(control);
  return box;
}

QWidget* inspectorPair(QWidget* left, QWidget* right) {
  auto* row = new QWidget;
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  line->setSpacing(8);
  line->addWidget(left, 1);
  line->addWidget(right, 1);
  return row;
}

LayoutField* inspectorField(QWidget* owner, const QString& identity) {
  auto* field = new LayoutField(owner);
  // The name is what findChild() matches. The hints set next suit numbers; the makers of text and
  // whole-number fields replace them afterwards.
  field->setObjectName(identity);
  // A number keyboard with a decimal point where the platform offers one.
  field->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  return field;
}

QLabel* inspectorTitle(const QString& text) {
  auto* title = new QLabel(text);
  ui::setRole(title, "heading");
  return title;
}

QPushButton* inspectorDeleteButton(const QString& text) {
  auto* button = new QPushButton(text);
  // The error-container colour.
  ui::setRole(button, "danger");
  return button;
}

void inspectorShapes(QComboBox* box, const l10n::AppLocalizations& texts) {
  // The visible word is translated, but the item's data is the fixed key that gets stored, so a
  // layout does not depend on the language it was edited in.
  box->addItem(texts.text(QStringLiteral("layout_shape_rect")), QStringLiteral("rect"));
  box->addItem(texts.text(QStringLiteral("layout_shape_round")), QStringLiteral("round"));
  box->addItem(texts.text(QStringLiteral("layout_shape_circle")), QStringLiteral("circle"));
}

// A table's or wall's kind as its heading shows it; a kind the catalogue has no word for
// shows as it is stored.
QString inspectorKind(const l10n::AppLocalizations& texts, const QString& kind) {
  // "TABLE" is looked up as "layout_kind_table".
  const QString key = QStringLiteral("layout_kind_") + kind.toLower();
  return texts.contains(key) ? texts.text(key) : kind;
}

// One preset colour. The name becomes the tooltip and part of the button's object name; the number
// is alpha first, then red, green and blue.
struct InspectorSwatch {
  const char* name;
  std::uint32_t argb;
};
constexpr InspectorSwatch kInspectorSwatches[] = {
    {"blue", 0xFF2196F3}, {"green", 0xFF4CAF50}, {"orange", 0xFFFF9800}, {"purple", 0xFF9C27B0},
    {"red", 0xFFF44336},  {"brown", 0xFF795548}, {"teal", 0xFF009688},   {"grey", 0xFF9E9E9E},
};

// A colour circle of 22 px with a thin translucent black border.
class InspectorSwatchButton : public QAbstractButton {
 public:
  InspectorSwatchButton(QColor colour, QWidget* parent) : QAbstractButton(parent), colour_(colour) {
    setFixedSize(22, 22);
    setCursor(Qt::PointingHandCursor);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0, 0, 0, 60), 1));
    p.setBrush(colour_);
    // The 1 px pen is centred on the outline, so the circle is drawn half a pixel inside the
    // widget to keep its edge from being cut off.
    p.drawEllipse(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
  }

 private:
  QColor colour_;
};

// The keys as they are stored. The order matters: the first entry is the one displayed when a node
// has no style or an unknown one.
const char* const kInspectorStyles[] = {"default", "bar", "window", "patio", "vip"};

QLayout* inspectorColumn(QWidget* w) {
  auto* column = new QVBoxLayout(w);
  column->setContentsMargins(0, 8, 0, 8);
  column->setSpacing(4);
  return column;
}

}  // namespace

void LayoutField::showValue(const QString& identity, const QString& text) {
  // The same identity means the same field of the same node, and its text is then left alone.
  // Without this, the refresh after each keystroke would turn a typed "0.4" into "0.40" under the
  // cursor.
  if (identity == identity_) return;
  identity_ = identity;
  setText(text);
}

void LayoutField::followValue(const QString& identity, const QString& text) {
  // For values that also change outside the field, such as a position dragged on the canvas. A new
  // identity is treated as in showValue(); for the same one the text is replaced only if the
  // checks below find a real difference.
  if (identity != identity_) return showValue(identity, text);
  if (this->text() == text) return;
  const std::optional<double> shown = house_layout::readNumber(this->text());
  const std::optional<double> stored = house_layout::readNumber(text);
  // Compares numbers instead of spelling: "0.4" against a stored "0.400" differs by nothing and
  // stays as typed, while "0.4" against "0.450" differs by 0.05 and is replaced.
  if (shown && stored && std::abs(*shown - *stored) < 5e-4) return;
  // Text that is no number, such as an emptied field or a lone "-", is left to the user while the
  // field has the focus. Without the focus the stored value comes back.
  if (!shown && hasFocus()) return;
  setText(text);
}

// ---- RoomInspector

RoomInspector::RoomInspector(HouseLayoutState& state, std::string id, const l10n::AppLocalizations& texts,
                             QWidget* parent)
    : QWidget(parent), state_(state), id_(std::move(id)) {
  const auto t = [&texts](const char* key) { return texts.text(QString::fromLatin1(key)); };
  setObjectName(QStringLiteral("RoomInspector"));
  QLayout* column = inspectorColumn(this);
  column->addWidget(inspectorTitle(t("layout_room")));
  // Builds one field, records it with its key for refresh() and connects it to the state. The edit
  // handler uses id_, so an inspector stays tied to the room it was made for, even if the
  // selection moves on.
  auto make = [this](const char* key) {
    LayoutField* field = inspectorField(this, inspectorIdentity("room", id_, key));
    if (std::string_view(key) == "name") field->setInputMethodHints(Qt::ImhNone);
    fields_.emplace_back(key, field);
    const std::string k = key;
    connect(field, &QLineEdit::textEdited, this, [this, k](const QString& text) {
      // The name is stored exactly as typed, blanks and empty text included. The other keys are
      // written only when the text reads as a number, so clearing a width leaves the stored width
      // in place.
      if (k == "name") {
        state_._set_field(id_, k, text.toStdString());
      } else if (auto v = house_layout::readNumber(text)) {
        state_._set_field(id_, k, *v);
      }
    });
    return field;
  };
  column->addWidget(inspectorLabelled(t("layout_name"), make("name")));
  column->addWidget(
      inspectorPair(inspectorLabelled(t("layout_x"), make("x")), inspectorLabelled(t("layout_y"), make("y"))));
  column->addWidget(
      inspectorPair(inspectorLabelled(t("layout_width"), make("w")), inspectorLabelled(t("layout_height"), make("h"))));
  auto* remove = inspectorDeleteButton(t("layout_delete_room"));
  remove->setObjectName(QStringLiteral("deleteRoom"));
  connect(remove, &QPushButton::clicked, this, [this] {
    // The argument is a copy that does not depend on this inspector, which the panel may drop
    // while the deletion is being handled.
    const std::string id = id_;
    state_._delete_room(id);
  });
  column->addWidget(remove);
  refresh();
}

void RoomInspector::refresh() {
  const Json* node = inspectorNode(state_, id_);
  // Runs on every state change. If the node is gone, the name is empty and the numbers show their
  // defaults.
  for (auto& [key, field] : fields_) {
    QString text;
    if (key == "name")
      text = inspectorText(node, "name");
    else
      // The room's size shows 1 when it has none, though the canvas draws 0.1.
      text = QString::number(inspectorNumber(node, key.c_str(), key == "x" || key == "y" ? 0 : 1), 'f', 3);
    const QString identity = inspectorIdentity("room", id_, key.c_str());
    // A drag on the canvas moves the room, so x and y follow the stored value. Name and size are
    // filled once for this room and then belong to the user's typing.
    if (key == "x" || key == "y")
      field->followValue(identity, text);
    else
      field->showValue(identity, text);
  }
}

LayoutField* RoomInspector::field(const QString& identity) const { return findChild<LayoutField*>(identity); }

// ---- MultiRoomInspector

MultiRoomInspector::MultiRoomInspector(HouseLayoutState& state, const l10n::AppLocalizations& texts, QWidget* parent)
    : QWidget(parent), state_(state), texts_(texts) {
  const auto t = [&texts](const char* key) { return texts.text(QString::fromLatin1(key)); };
  setObjectName(QStringLiteral("MultiRoomInspector"));
  QLayout* column = inspectorColumn(this);
  title_ = inspectorTitle({});
  column->addWidget(title_);
  auto* note = new QLabel(t("layout_rooms_note"));
  note->setWordWrap(true);
  column->addWidget(note);
  // The fields start empty and refresh() leaves them so, since the selected rooms may have
  // different values. Typing in one of them applies only that one key to the rooms.
  auto make = [this](const char* key) {
    LayoutField* field = inspectorField(this, QStringLiteral("multi-room-%1").arg(QLatin1String(key)));
    const std::string k = key;
    connect(field, &QLineEdit::textEdited, this, [this, k](const QString& text) {
      // The ids are read at the moment of the edit, so the same inspector stays right as rooms are
      // added to or taken out of the selection.
      if (auto v = house_layout::readNumber(text)) state_._set_field_for_rooms_batch(state_.selectedRoomIds(), k, *v);
    });
    return field;
  };
  column->addWidget(inspectorPair(inspectorLabelled(t("layout_width_all"), make("w")),
                                  inspectorLabelled(t("layout_height_all"), make("h"))));
  column->addWidget(
      inspectorPair(inspectorLabelled(t("layout_x_all"), make("x")), inspectorLabelled(t("layout_y_all"), make("y"))));
  refresh();
}

void MultiRoomInspector::refresh() {
  // The translated text carries "{}" where the count belongs.
  title_->setText(texts_.text(QStringLiteral("layout_rooms_selected"))
                      .replace(QStringLiteral("{}"), QString::number(state_.selectedRoomIds().size())));
}

LayoutField* MultiRoomInspector::field(const QString& identity) const { return findChild<LayoutField*>(identity); }

// ---- ElementInspector

ElementInspector::ElementInspector(HouseLayoutState& state, std::string id, const l10n::AppLocalizations& texts,
                                   QWidget* parent)
    : QWidget(parent), state_(state), id_(std::move(id)), texts_(texts) {
  const auto t = [&texts](const char* key) { return texts.text(QString::fromLatin1(key)); };
  setObjectName(QStringLiteral("ElementInspector"));
  QLayout* column = inspectorColumn(this);
  const Json* node = inspectorNode(state_, id_);
  title_ = inspectorTitle(inspectorKind(texts_, inspectorText(node, "kind")));
  column->addWidget(title_);

  // With trimmed set, " T1 " is stored as "T1" while the field goes on showing what was typed. The
  // name is passed with false, so a blank typed between two words is stored as it comes.
  auto text = [this](const char* key, bool trimmed) {
    LayoutField* field = inspectorField(this, inspectorIdentity("elem", id_, key));
    field->setInputMethodHints(Qt::ImhNone);
    const std::string k = key;
    connect(field, &QLineEdit::textEdited, this, [this, k, trimmed](const QString& typed) {
      state_._set_field(id_, k, (trimmed ? typed.trimmed() : typed).toStdString());
    });
    return field;
  };
  // Text that is no number yet is ignored, and the element keeps its last valid value until the
  // next keystroke makes one.
  auto number = [this](const char* key) {
    LayoutField* field = inspectorField(this, inspectorIdentity("elem", id_, key));
    const std::string k = key;
    connect(field, &QLineEdit::textEdited, this, [this, k](const QString& typed) {
      if (auto v = house_layout::readNumber(typed)) state_._set_field(id_, k, *v);
    });
    return field;
  };
  column->addWidget(inspectorLabelled(t("layout_code"), text("code", true)));
  column->addWidget(inspectorLabelled(t("layout_name"), text("name", false)));
  {
    LayoutField* capacity = inspectorField(this, inspectorIdentity("elem", id_, "capacity"));
    capacity->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(capacity, &QLineEdit::textEdited, this, [this](const QString& typed) {
      // Three outcomes: blank text stores null and so clears the capacity, a whole number is
      // stored as an integer, and anything else, such as "4x", changes nothing.
      if (typed.trimmed().isEmpty())
        state_._set_field(id_, "capacity", nullptr);
      else if (auto v = house_layout::readWholeNumber(typed))
        state_._set_field(id_, "capacity", *v);
    });
    column->addWidget(inspectorLabelled(t("layout_capacity"), capacity));
  }
  column->addWidget(inspectorLabelled(t("layout_section"), text("section", true)));

  style_ = new QComboBox(this);
  style_->setObjectName(inspectorIdentity("elem", id_, "style-key"));
  // The stored key is the item's data; the store reads the key in its own words.
  for (const char* entry : kInspectorStyles)
    style_->addItem(texts.text(QStringLiteral("layout_style_") + QLatin1String(entry)), QString::fromLatin1(entry));
  {
    const QString stored = inspectorText(node, "style_key");
    // findData() gives -1 for a missing or unknown key, and the first entry is then displayed.
    // Nothing is written to the node by that.
    const int at = style_->findData(stored);
    style_->setCurrentIndex(at < 0 ? 0 : at);
  }
  // activated comes only from a choice by the user, so the setCurrentIndex() above does not store
  // anything. A choice stores the item's key, not its translated word.
  connect(style_, &QComboBox::activated, this,
          [this](int index) { state_._set_field(id_, "style_key", style_->itemData(index).toString().toStdString()); });
  column->addWidget(inspectorLabelled(t("layout_style"), style_));

  auto* swatchRow = new QWidget(this);
  auto* swatchLine = new QHBoxLayout(swatchRow);
  swatchLine->setContentsMargins(0, 0, 0, 0);
  swatchLine->setSpacing(6);
  for (const InspectorSwatch& swatch : kInspectorSwatches) {
    auto* button = new InspectorSwatchButton(QColor::fromRgba(swatch.argb), swatchRow);
    button->setObjectName(QStringLiteral("swatch-%1").arg(QLatin1String(swatch.name)));
    button->setToolTip(QString::fromLatin1(swatch.name));
    // Pads to eight hexadecimal digits with alpha first, the form elementFill() reads: 0xFF2196F3
    // becomes "#FF2196F3".
    const QString stored = QStringLiteral("#%1").arg(swatch.argb, 8, 16, QLatin1Char('0')).toUpper();
    connect(button, &QAbstractButton::clicked, this,
            [this, stored] { state_._set_field(id_, "color", stored.toStdString()); });
    swatches_ << button;
    swatchLine->addWidget(button);
  }
  swatchLine->addStretch(1);
  column->addWidget(inspectorLabelled(t("layout_color"), swatchRow));
  {
    // The text is stored after each keystroke, finished or not. On the way to "#FFCC00" the node
    // holds "#FFCC0", for which elementFill() gives no colour, so the kind's own colour applies
    // until the last digit.
    LayoutField* colour = text("color", true);
    colour->setPlaceholderText(t("layout_color_hint"));
    column->addWidget(inspectorLabelled(t("layout_color_field"), colour));
  }

  shape_ = new QComboBox(this);
  shape_->setObjectName(inspectorIdentity("elem", id_, "shape"));
  inspectorShapes(shape_, texts);
  {
    const QString stored = inspectorText(node, "shape");
    // A node without a shape is displayed as a rectangle. An unknown shape gives -1, which leaves
    // the box without a choice instead of claiming a wrong one.
    const int at = shape_->findData(stored.isEmpty() ? QStringLiteral("rect") : stored);
    shape_->setCurrentIndex(at);
  }
  connect(shape_, &QComboBox::activated, this,
          [this](int index) { state_._set_field(id_, "shape", shape_->itemData(index).toString().toStdString()); });
  column->addWidget(inspectorLabelled(t("layout_shape"), shape_));

  {
    LayoutField* radius = inspectorField(this, inspectorIdentity("elem", id_, "radius"));
    connect(radius, &QLineEdit::textEdited, this, [this](const QString& typed) {
      // Blank text stores null, which brings back the default corner of 4 px for a wall or 8 px
      // otherwise in elementGeometry().
      if (typed.trimmed().isEmpty())
        state_._set_field(id_, "radius", nullptr);
      else if (auto v = house_layout::readNumber(typed))
        state_._set_field(id_, "radius", *v);
    });
    // The whole row is kept, not only the field, so that refresh() can hide the caption along with
    // it.
    radiusRow_ = inspectorLabelled(t("layout_radius"), radius);
    column->addWidget(radiusRow_);
  }
  column->addWidget(
      inspectorPair(inspectorLabelled(t("layout_x"), number("x")), inspectorLabelled(t("layout_y"), number("y"))));
  column->addWidget(inspectorPair(inspectorLabelled(t("layout_width"), number("w")),
                                  inspectorLabelled(t("layout_height"), number("h"))));

  auto* rotationRow = new QWidget(this);
  auto* rotationLine = new QHBoxLayout(rotationRow);
  rotationLine->setContentsMargins(0, 4, 0, 0);
  rotationLabel_ = new QLabel(rotationRow);
  rotationLine->addWidget(rotationLabel_, 1);
  rotationField_ = new LayoutField(rotationRow);
  rotationField_->setFixedWidth(56);
  rotationLine->addWidget(rotationField_);
  auto* degree = new QLabel(QStringLiteral("°"), rotationRow);
  degree->setFixedWidth(16);
  rotationLine->addWidget(degree);
  // The angle is taken on Enter and not per keystroke; otherwise typing 45 would first turn the
  // element to 4 degrees.
  connect(rotationField_, &QLineEdit::returnPressed, this, &ElementInspector::submitRotation);
  column->addWidget(rotationRow);

  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("rotationSlider"));
  // Hundredths of a degree, so a drag stores the angle without rounding it to degrees.
  slider_->setRange(0, 36000);
  connect(slider_, &QSlider::valueChanged, this, [this](int value) {
    // valueChanged is also emitted when refresh() moves the slider. Without this test, merely
    // displaying a stored 400 degrees, which the slider limits to 360, would overwrite it with
    // 360.
    if (settingSlider_) return;
    state_._set_field(id_, "rotation", value / 100.0);
  });
  column->addWidget(slider_);

  auto* remove = inspectorDeleteButton(t("layout_delete_element"));
  remove->setObjectName(QStringLiteral("deleteElement"));
  connect(remove, &QPushButton::clicked, this, [this] {
    // Copied for the same reason as in the room inspector: the panel may drop this widget while
    // the element is being deleted.
    const std::string id = id_;
    state_._delete_element(id);
  });
  column->addWidget(remove);
  refresh();
}

// Brings the typed angle into the range from 0 up to, but not including, 360 before storing it:
// 725 becomes 5, -90 becomes 270 and 360 becomes 0. Text that is no number is ignored.
void ElementInspector::submitRotation() {
  auto v = house_layout::readNumber(rotationField_->text());
  if (!v) return;
  // fmod() keeps the sign of its first argument, so -90 stays -90 and needs the full turn added
  // below.
  double r = std::fmod(*v, 360.0);
  if (r < 0) r += 360.0;
  // A tiny negative remainder plus 360 can round to exactly 360, which would leave the range.
  if (r >= 360.0) r = 0;
  state_._set_field(id_, "rotation", r);
}

// Called once by the constructor and then by the panel whenever the state changes while this
// element stays selected. It brings the heading, fields, label and slider up to date; the style
// and shape boxes got their values in the constructor and are not touched here.
void ElementInspector::refresh() {
  const Json* node = inspectorNode(state_, id_);
  title_->setText(inspectorKind(texts_, inspectorText(node, "kind")));
  // The identity is the field's own name, which does not change while the inspector lives. The
  // first refresh therefore fills these fields, and later ones leave the typing alone.
  auto show = [&](const char* key, const QString& text) {
    if (LayoutField* f = field(inspectorIdentity("elem", id_, key))) f->showValue(f->objectName(), text);
  };
  show("code", inspectorText(node, "code"));
  show("name", inspectorText(node, "name"));
  {
    QString capacity;
    // Anything but a number shows as blank. The fraction is cut off, so a stored 4.7 is displayed
    // as 4 while the node keeps its value.
    if (node && node->contains("capacity") && (*node)["capacity"].is_number())
      capacity = QString::number(static_cast<long long>((*node)["capacity"].get<double>()));
    show("capacity", capacity);
  }
  show("section", inspectorText(node, "section"));
  show("color", inspectorText(node, "color"));
  {
    QString radius;
    if (node && node->contains("radius") && (*node)["radius"].is_number())
      radius = QString::number((*node)["radius"].get<double>(), 'f', 2);
    show("radius", radius);
  }
  // A drag on the canvas moves the node: its position follows.
  for (const char* key : {"x", "y"})
    if (LayoutField* f = field(inspectorIdentity("elem", id_, key)))
      f->followValue(f->objectName(), QString::number(inspectorNumber(node, key, 0), 'f', 2));
  // The fallback of 0.1 is the one elementGeometry() draws with, so an element without a size
  // shows the size it has on the canvas.
  show("w", QString::number(inspectorNumber(node, "w", 0.1), 'f', 2));
  show("h", QString::number(inspectorNumber(node, "h", 0.1), 'f', 2));
  // Only hides the row; a radius already stored stays in the node, and elementGeometry() still
  // uses it for a rectangle.
  radiusRow_->setVisible(inspectorText(node, "shape") == QStringLiteral("round"));

  const double rotation = inspectorNumber(node, "rotation", 0);
  // Label and field show whole degrees, 44.6 as 45, while the node keeps the exact angle. An
  // infinite or NaN angle is shown as 0, because llround() has no defined result for it.
  const long long degrees = std::isfinite(rotation) ? std::llround(rotation) : 0;
  rotationLabel_->setText(
      texts_.text(QStringLiteral("layout_rotation")).replace(QStringLiteral("{}"), QString::number(degrees)));
  // The rounded angle is part of the identity, so showValue() replaces the text when the angle
  // reaches another whole degree and leaves it alone within the same one. The object name changes
  // along with it, so a lookup by name needs the current angle.
  const QString rotId = QStringLiteral("rot-%1-%2").arg(QString::fromStdString(id_)).arg(degrees);
  rotationField_->setObjectName(rotId);
  rotationField_->showValue(rotId, QString::number(degrees));
  const int sliderValue = static_cast<int>(std::lround(house_layout::sliderRotation(rotation) * 100));
  // While the user holds the handle, the slider is the source of the angle and is not moved from
  // here.
  if (slider_->value() != sliderValue && !slider_->isSliderDown()) {
    settingSlider_ = true;
    slider_->setValue(sliderValue);
    // setValue() emits valueChanged before it returns, so the flag covers just this one change.
    settingSlider_ = false;
  }
}

LayoutField* ElementInspector::field(const QString& identity) const { return findChild<LayoutField*>(identity); }

// ---- MultiElementInspector

MultiElementInspector::MultiElementInspector(HouseLayoutState& state, const l10n::AppLocalizations& texts,
                                             QWidget* parent)
    : QWidget(parent), state_(state), texts_(texts) {
  const auto t = [&texts](const char* key) { return texts.text(QString::fromLatin1(key)); };
  setObjectName(QStringLiteral("MultiElementInspector"));
  QLayout* column = inspectorColumn(this);
  title_ = inspectorTitle({});
  column->addWidget(title_);
  auto* note = new QLabel(t("layout_items_note"));
  note->setWordWrap(true);
  column->addWidget(note);

  // How a field's text is read. Blank text is ignored for whole, number and text; only
  // numberOrNull takes it as a request to clear the value on the selected elements.
  enum class Reads { whole, number, numberOrNull, text };
  // The identity only names the widget, while the key is what gets stored. They differ for
  // "style-key" with "style_key" and for "rot" with "rotation".
  auto make = [this](const char* identity, const char* key, Reads reads) {
    LayoutField* field = inspectorField(this, QStringLiteral("multi-elem-%1").arg(QLatin1String(identity)));
    const std::string k = key;
    if (reads == Reads::text) field->setInputMethodHints(Qt::ImhNone);
    if (reads == Reads::whole) field->setInputMethodHints(Qt::ImhDigitsOnly);
    connect(field, &QLineEdit::textEdited, this, [this, k, reads](const QString& typed) {
      // Read at each edit, so the batch goes to the elements selected now. It is a copy of its
      // own, which stays as it is even if the write changes the selection.
      const std::vector<std::string> ids = state_.selectedElementIds();
      switch (reads) {
        case Reads::whole:
          if (auto v = house_layout::readWholeNumber(typed)) state_._set_field_for_elements_batch(ids, k, *v);
          break;
        case Reads::number:
          if (auto v = house_layout::readNumber(typed)) state_._set_field_for_elements_batch(ids, k, *v);
          break;
        case Reads::numberOrNull:
          if (typed.trimmed().isEmpty())
            state_._set_field_for_elements_batch(ids, k, nullptr);
          else if (auto v = house_layout::readNumber(typed))
            state_._set_field_for_elements_batch(ids, k, *v);
          break;
        case Reads::text:
          // Emptying the field after a typo must not wipe the text of the selected elements, so
          // blank input is skipped.
          if (!typed.trimmed().isEmpty()) state_._set_field_for_elements_batch(ids, k, typed.trimmed().toStdString());
          break;
      }
    });
    return field;
  };
  column->addWidget(inspectorLabelled(t("layout_capacity_all"), make("capacity", "capacity", Reads::whole)));
  column->addWidget(inspectorLabelled(t("layout_section_all"), make("section", "section", Reads::text)));
  column->addWidget(inspectorLabelled(t("layout_style_all"), make("style-key", "style_key", Reads::text)));
  column->addWidget(inspectorLabelled(t("layout_color_all"), make("color", "color", Reads::text)));
  shape_ = new QComboBox(this);
  shape_->setObjectName(QStringLiteral("multi-elem-shape"));
  inspectorShapes(shape_, texts);
  // Starts without a value: nothing is applied until a shape is chosen.
  shape_->setCurrentIndex(-1);
  connect(shape_, &QComboBox::activated, this, [this](int index) {
    // The chosen key goes to the elements selected at this moment; as in the single inspector,
    // only a choice by the user gets here.
    state_._set_field_for_elements_batch(state_.selectedElementIds(), "shape",
                                         shape_->itemData(index).toString().toStdString());
  });
  column->addWidget(inspectorLabelled(t("layout_shape_all"), shape_));
  column->addWidget(inspectorLabelled(t("layout_radius_all"), make("radius", "radius", Reads::numberOrNull)));
  column->addWidget(inspectorPair(inspectorLabelled(t("layout_width_all"), make("w", "w", Reads::number)),
                                  inspectorLabelled(t("layout_height_all"), make("h", "h", Reads::number))));
  column->addWidget(inspectorPair(inspectorLabelled(t("layout_x_all"), make("x", "x", Reads::number)),
                                  inspectorLabelled(t("layout_y_all"), make("y", "y", Reads::number))));
  // Stored as typed, not reduced: the batch field turns every element to the same number.
  column->addWidget(inspectorLabelled(t("layout_rotation_all"), make("rot", "rotation", Reads::number)));
  refresh();
}

void MultiElementInspector::refresh() {
  title_->setText(texts_.text(QStringLiteral("layout_items_selected"))
                      .replace(QStringLiteral("{}"), QString::number(state_.selectedElementIds().size())));
}

LayoutField* MultiElementInspector::field(const QString& identity) const { return findChild<LayoutField*>(identity); }

// ---- HouseInspectorPanel

HouseInspectorPanel::HouseInspectorPanel(HouseLayoutState& state, l10n::AppLocalizations texts, QWidget* parent)
    : QWidget(parent), state_(state), texts_(texts) {
  setObjectName(QStringLiteral("houseInspectorPanel"));
  setFixedWidth(320);
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(0, 0, 0, 0);
  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  // The content takes the width of the panel, and with the horizontal bar switched off a long
  // inspector scrolls only up and down.
  scroll->setWidgetResizable(true);
  scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  outer->addWidget(scroll);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(12, 12, 12, 12);
  column->setSpacing(8);
  scroll->setWidget(content);

  title_ = new QLabel(content);
  ui::setRole(title_, "title");
  column->addWidget(title_);

  // The controls for the house and those for a room are both built once; refresh() shows the group
  // that fits the view mode.
  houseControls_ = new QWidget(content);
  {
    auto* c = new QVBoxLayout(houseControls_);
    c->setContentsMargins(0, 0, 0, 0);
    addRooms_ =
        new QPushButton(QStringLiteral("🚪  ") + texts_.text(QStringLiteral("layout_add_rooms")), houseControls_);
    addRooms_->setObjectName(QStringLiteral("addRooms"));
    ui::setRole(addRooms_, "tonal");
    connect(addRooms_, &QPushButton::clicked, this, [this] { openAddRoomsDialog(); });
    c->addWidget(addRooms_);
    roomBatch_ = new QCheckBox(texts_.text(QStringLiteral("layout_batch_rooms")), houseControls_);
    roomBatch_->setObjectName(QStringLiteral("batchRooms"));
    // clicked is used and not toggled: refresh() calls setChecked(), which emits toggled but not
    // clicked, so displaying the mode does not set it again.
    connect(roomBatch_, &QCheckBox::clicked, this, [this](bool on) { state_._set_room_batch_mode(on); });
    c->addWidget(roomBatch_);
    auto* sub = new QLabel(texts_.text(QStringLiteral("layout_batch_rooms_hint")), houseControls_);
    ui::setRole(sub, "caption");
    c->addWidget(sub);
  }
  column->addWidget(houseControls_);

  roomControls_ = new QWidget(content);
  {
    auto* c = new QVBoxLayout(roomControls_);
    c->setContentsMargins(0, 0, 0, 0);
    auto* buttons = new QHBoxLayout;
    auto* addTable = new QPushButton(texts_.text(QStringLiteral("layout_add_table")), roomControls_);
    addTable->setObjectName(QStringLiteral("addTable"));
    ui::setRole(addTable, "tonal");
    auto* addWall = new QPushButton(texts_.text(QStringLiteral("layout_add_wall")), roomControls_);
    addWall->setObjectName(QStringLiteral("addWall"));
    ui::setRole(addWall, "tonal");
    connect(addTable, &QPushButton::clicked, this, [this] { state_._add_element_to_room("TABLE"); });
    connect(addWall, &QPushButton::clicked, this, [this] { state_._add_element_to_room("WALL"); });
    buttons->addWidget(addTable);
    buttons->addWidget(addWall);
    c->addLayout(buttons);
    tableBatch_ = new QCheckBox(texts_.text(QStringLiteral("layout_batch_tables")), roomControls_);
    tableBatch_->setObjectName(QStringLiteral("batchTables"));
    connect(tableBatch_, &QCheckBox::clicked, this, [this](bool on) { state_._set_table_batch_mode(on); });
    c->addWidget(tableBatch_);
    auto* sub = new QLabel(texts_.text(QStringLiteral("layout_batch_tables_hint")), roomControls_);
    ui::setRole(sub, "caption");
    c->addWidget(sub);
  }
  column->addWidget(roomControls_);

  auto* divider = new QFrame(content);
  ui::setRole(divider, "divider");
  divider->setFixedHeight(1);
  column->addWidget(divider);

  // Holds the hint and, when there is one, the inspector below it; showSelection() makes sure that
  // only one of the two is visible.
  selectionColumn_ = new QVBoxLayout;
  selectionColumn_->setContentsMargins(0, 0, 0, 0);
  hint_ = new QLabel(content);
  hint_->setObjectName(QStringLiteral("inspectorHint"));
  hint_->setWordWrap(true);
  selectionColumn_->addWidget(hint_);
  column->addLayout(selectionColumn_);
  // Takes up the spare height, so a short inspector stays at the top.
  column->addStretch(1);
  refresh();
}

QString HouseInspectorPanel::hint() const { return inspector_ ? QString() : hint_->text(); }

void HouseInspectorPanel::refresh() {
  // Without a root, or with a root that has no name, the title is the general word for the house.
  // A name that is present but not text leaves the title blank.
  const Json* root = state_._pos_root();
  const QString name = root && root->contains("name") && (*root)["name"].is_string()
                           ? QString::fromStdString((*root)["name"].get<std::string>())
                           : QString();
  title_->setText(root && root->contains("name") ? name : texts_.text(QStringLiteral("layout_house")));
  const bool house = state_.viewMode() == HouseViewMode::house;
  houseControls_->setVisible(house);
  roomControls_->setVisible(!house);
  // The state owns the batch modes; the check boxes only mirror them, also when something else
  // switched the mode.
  roomBatch_->setChecked(state_.roomBatchMode());
  tableBatch_->setChecked(state_.tableBatchMode());
  showSelection();
}

void HouseInspectorPanel::showSelection() {
  // Which inspector the state asks for, and over what; the hint text otherwise.
  QString key, hint;
  // The key has one of the forms "multi-room", "multi-elem", "room:r1" or "elem:t1". It stays
  // empty when there is nothing to edit, and the hint then says why.
  const std::optional<std::string>& selected = state_.selectedId();
  const Json* selectedNode = state_._selected_node();
  if (state_.viewMode() == HouseViewMode::house) {
    const std::vector<std::string>& rooms = state_.selectedRoomIds();
    // Only batch mode with two or more rooms gets the shared inspector. A single room gets its own
    // one in either mode, provided its node exists and it is also the selected id; otherwise the
    // hint says that it is missing.
    if (rooms.empty()) {
      hint = state_.roomBatchMode() ? texts_.text(QStringLiteral("layout_hint_batch_rooms"))
                                    : texts_.text(QStringLiteral("layout_hint_room"));
    } else if (state_.roomBatchMode() && rooms.size() != 1) {
      key = QStringLiteral("multi-room");
    } else if (selectedNode && selected == rooms.front()) {
      key = QStringLiteral("room:") + QString::fromStdString(rooms.front());
    } else {
      hint = texts_.text(QStringLiteral("layout_hint_room_missing"));
    }
  } else {
    const std::vector<std::string>& elements = state_.selectedElementIds();
    // In batch mode the number of elements decides: none gives a hint, one gets its own inspector
    // if its node is there, and two or more share one.
    if (state_.tableBatchMode()) {
      if (elements.empty())
        hint = texts_.text(QStringLiteral("layout_hint_batch_tables"));
      else if (elements.size() == 1 && selectedNode && selected == elements.front())
        key = QStringLiteral("elem:") + QString::fromStdString(elements.front());
      else if (elements.size() == 1)
        hint = texts_.text(QStringLiteral("layout_hint_element_missing"));
      else
        key = QStringLiteral("multi-elem");
    } else {
      // Outside batch mode the node's kind decides, not the element list. The selected id can be
      // the open room itself, which is neither table nor wall and so gets the hint. A missing node
      // has an empty kind and ends there too.
      const QString kind = selectedNode ? inspectorText(selectedNode, "kind") : QString();
      if (selected && (kind == QStringLiteral("TABLE") || kind == QStringLiteral("WALL")))
        key = QStringLiteral("elem:") + QString::fromStdString(*selected);
      else
        hint = texts_.text(QStringLiteral("layout_hint_element"));
    }
  }

  // An unchanged key keeps the widget and only refreshes it. Each keystroke leads here, and
  // building a new inspector every time would take the focus and the cursor away from the field
  // being typed in.
  if (key != shownKey_ || (key.isEmpty() && inspector_)) {
    if (inspector_) {
      // Its own button may have asked for this change: it goes once the click is over.
      inspector_->hide();
      // Takes it out of the panel at once, so that until its deletion a lookup by name cannot find
      // its fields next to those of its successor.
      inspector_->setParent(nullptr);
      inspector_->deleteLater();
      inspector_ = nullptr;
    }
    shownKey_ = key;
    if (key == QStringLiteral("multi-room")) {
      inspector_ = new MultiRoomInspector(state_, texts_);
    } else if (key == QStringLiteral("multi-elem")) {
      inspector_ = new MultiElementInspector(state_, texts_);
    } else if (key.startsWith(QStringLiteral("room:"))) {
      // Both prefixes are five characters long, so mid(5) leaves the id: "room:r1" gives "r1".
      inspector_ = new RoomInspector(state_, key.mid(5).toStdString(), texts_);
    } else if (key.startsWith(QStringLiteral("elem:"))) {
      inspector_ = new ElementInspector(state_, key.mid(5).toStdString(), texts_);
    }
    // The layout gives the new inspector its parent. No refresh is needed here, since its
    // constructor ended with one.
    if (inspector_) selectionColumn_->addWidget(inspector_);
  } else if (auto* room = qobject_cast<RoomInspector*>(inspector_)) {
    room->refresh();
  } else if (auto* rooms = qobject_cast<MultiRoomInspector*>(inspector_)) {
    rooms->refresh();
  } else if (auto* element = qobject_cast<ElementInspector*>(inspector_)) {
    element->refresh();
  } else if (auto* elements = qobject_cast<MultiElementInspector*>(inspector_)) {
    elements->refresh();
  }
  hint_->setText(hint);
  // Goes by the widget and not by the text, in line with hint(), which returns an empty string
  // while an inspector is shown.
  hint_->setVisible(!inspector_);
}

QDialog* HouseInspectorPanel::openAddRoomsDialog() {
  // open() at the end shows the dialog without waiting for it, so the caller gets the pointer
  // while the dialog is still up. It deletes itself on closing, and the pointer must not be used
  // after that.
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("addRoomsDialog"));
  dialog->setWindowTitle(texts_.text(QStringLiteral("layout_add_rooms_title")));
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  auto* column = new QVBoxLayout(dialog);
  auto* heading = new QLabel(texts_.text(QStringLiteral("layout_add_rooms_title")), dialog);
  ui::setRole(heading, "heading");
  column->addWidget(heading);
  column->addWidget(new QLabel(texts_.text(QStringLiteral("layout_add_rooms_hint")), dialog));
  auto* names = new QPlainTextEdit(dialog);
  names->setObjectName(QStringLiteral("roomNames"));
  names->setPlaceholderText(texts_.text(QStringLiteral("layout_room_names_hint")));
  // Grows from one line to three as the text wraps.
  const int line = names->fontMetrics().lineSpacing();
  auto fit = [names, line] {
    // The document of a plain text edit measures its height in lines, not pixels. Five lines are
    // limited to 3, which at a line spacing of 16 px gives 3 * 16 + 14 = 62 px; longer text
    // scrolls.
    const int lines = std::clamp(static_cast<int>(names->document()->size().height()), 1, 3);
    names->setFixedHeight(lines * line + 14);
  };
  connect(names, &QPlainTextEdit::textChanged, dialog, fit);
  fit();
  column->addWidget(inspectorLabelled(texts_.text(QStringLiteral("layout_room_names")), names));
  auto* buttons = new QDialogButtonBox(dialog);
  auto* cancel = buttons->addButton(texts_.text(QStringLiteral("dialog_cancel")), QDialogButtonBox::RejectRole);
  auto* add = buttons->addButton(texts_.text(QStringLiteral("layout_add")), QDialogButtonBox::AcceptRole);
  cancel->setObjectName(QStringLiteral("cancelAddRooms"));
  add->setObjectName(QStringLiteral("confirmAddRooms"));
  connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
  connect(buttons, &QDialogButtonBox::accepted, dialog, [this, dialog, names] {
    // The text is read before accept(), which closes the dialog and so starts its deletion.
    const std::vector<std::string> list = house_layout::splitRoomNames(names->toPlainText());
    dialog->accept();
    // Input of only blanks and commas gives an empty list; the dialog then closes and the layout
    // stays as it was.
    if (!list.empty()) state_._add_rooms_from_names(list);
  });
  column->addWidget(buttons);
  dialog->resize(420, dialog->sizeHint().height());
  dialog->open();
  names->setFocus();
  return dialog;
}

}  // namespace kestrio
