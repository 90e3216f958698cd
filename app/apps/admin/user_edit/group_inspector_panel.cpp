/*
 * Builds the editing form for one permission group and puts each edit into the in-memory settings
 * session at once. The constructor reads the record one time to fill the widgets; after that, data
 * flows one way, from a widget's signal through _patchGroup to updateGroupField, and nothing here
 * reloads the fields when the session changes. Each patch also sets the base class's changed flag,
 * which the Save button depends on. Saving comes from RecordInspector, while deletion is replaced
 * by a coroutine that waits for the write before it calls onDeleted.
 */
#include "app/apps/admin/user_edit/group_inspector_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/router/detached_task.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/inspector/field_row.h"

namespace kestrio::user_edit {
namespace {

// One numeric field of the form. The key serves as the record's member, the widget's object name
// and the key in fields_.
struct GroupPanelNumber {
  const char* key;
  const char* label;  // its catalogue entry
};

// The form lists its numbers in this order. groupKindTable names the same keys again for its
// columns and defaults, so a new number has to be added there too.
constexpr GroupPanelNumber kGroupPanelNumbers[] = {
    {"rate", "user_rate"},
    {"disc_cap_amount", "user_disc_cap_amount"},
    {"disc_cap_percent", "user_disc_cap_percent"},
    {"grat_cap_percent", "user_grat_cap_percent"},
    {"grat_cap_amount", "user_grat_cap_amount"},
};

}  // namespace

// The values are given by position, so their order must follow the members of RecordKindTexts. The
// group table and this inspector both take their wording from here.
RecordKindTexts groupTexts(const l10n::AppLocalizations& texts) {
  return {texts.text(QStringLiteral("user_group")),           texts.text(QStringLiteral("user_groups")),
          texts.text(QStringLiteral("user_new_group_id")),    QStringLiteral("g1"),
          texts.text(QStringLiteral("user_group_id_exists")), texts.text(QStringLiteral("user_select_group"))};
}

GroupInspectorPanel::GroupInspectorPanel(UserEditEnv env, QString id, std::function<void()> onDeleted, QWidget* parent)
    : RecordInspector(std::move(env), groupTexts(env.texts), std::move(id), parent), onDeleted_(std::move(onDeleted)) {
  // A group without a stored record counts as an empty object: the form still opens, with an empty
  // name, zeros and an unticked ticket box.
  const Json* stored = users().getGroup(id_.toStdString());
  const Json record = stored ? *stored : Json::object();
  for (const std::string& sub :
       settings::textList(settings::member(record, "subs")).value_or(std::vector<std::string>())) {
    // A repeated id keeps its first place only, so subs of a, b, a become a, b. The stored list
    // stays as it was until a member box is toggled.
    if (std::find(members_.begin(), members_.end(), sub) == members_.end()) members_.push_back(sub);
  }
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* headerRow = new QWidget(this);
  auto* headerLine = new QHBoxLayout(headerRow);
  headerLine->setContentsMargins(16, 12, 16, 8);
  headerLine->addWidget(
      buildHeader(env_.texts.text(QStringLiteral("user_group_header")).replace(QStringLiteral("{}"), id_)), 1);
  column->addWidget(headerRow);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(16, 4, 16, 8);
  rows->setSpacing(6);
  auto* name = new QLineEdit(QString::fromStdString(settings::textOr(settings::member(record, "name"))), body);
  fields_["name"] = name;
  rows->addWidget(new FieldRow(env_.texts.text(QStringLiteral("name")), name, false, 110));
  // textEdited fires for the user's typing but not for setText, so filling a field from code does
  // not mark the group as changed.
  connect(name, &QLineEdit::textEdited, this, [this](const QString& text) { _patchGroup("name", text.toStdString()); });
  for (const GroupPanelNumber& n : kGroupPanelNumbers) {
    const std::string key = n.key;
    const Json& value = settings::member(record, key);
    // A missing number is shown as 0 without being written; it enters the record only once the
    // user types in the field.
    auto* edit = new QLineEdit(value.is_null() ? QStringLiteral("0") : printNumber(value), body);
    edit->setObjectName(QString::fromStdString(key));
    fields_[key] = edit;
    rows->addWidget(new FieldRow(env_.texts.text(QString::fromLatin1(n.label)), edit, false, 110));
    connect(edit, &QLineEdit::textEdited, this, [this, key](const QString& text) {
      // What is not a finite decimal counts as 0; the field keeps what was typed.
      _patchGroup(key, Json(parseDecimal(text).value_or(0.0)));
    });
  }
  ticket_ = new QCheckBox(body);
  // The state is set before the connection is made, because toggled also fires for setChecked and
  // would mark a group as changed on opening.
  ticket_->setChecked(settings::isTrue(settings::member(record, "can_ticket")));
  rows->addWidget(new FieldRow(env_.texts.text(QStringLiteral("user_can_ticket")), ticket_, false, 110));
  connect(ticket_, &QCheckBox::toggled, this, [this](bool on) { _patchGroup("can_ticket", on); });

  auto* members = new QWidget(body);
  members->setObjectName(QStringLiteral("groupMembers"));
  members->setAttribute(Qt::WA_StyledBackground);
  QColor tint = env_.primary;
  tint.setAlpha(24);
  // The selector names the object so that the tint stays on this box and off the labels and check
  // boxes inside. HexArgb keeps the alpha, which the plain colour name would drop.
  members->setStyleSheet(
      QStringLiteral("#groupMembers { background: %1; border-radius: 6px; }").arg(tint.name(QColor::HexArgb)));
  auto* membersColumn = new QVBoxLayout(members);
  auto* title = new QLabel(env_.texts.text(QStringLiteral("user_group_members")), members);
  title->setStyleSheet(QStringLiteral("font-weight: 600;"));
  membersColumn->addWidget(title);
  const Json employees = users().employees();
  for (const Json& employee : employees) {
    const QString employeeId = QString::fromStdString(settings::textOr(employee["id"]));
    const QString shown = QStringLiteral("%1 %2")
                              .arg(QString::fromStdString(settings::textOr(settings::member(employee, "first_name"))),
                                   QString::fromStdString(settings::textOr(settings::member(employee, "last_name"))))
                              .trimmed();
    // An employee with neither name is listed by id. A stored member that matches no employee gets
    // no box but stays in members_.
    auto* box = new QCheckBox(shown.isEmpty() ? employeeId : shown, members);
    box->setChecked(std::find(members_.begin(), members_.end(), employeeId.toStdString()) != members_.end());
    membersColumn->addWidget(box);
    connect(box, &QCheckBox::toggled, this, [this, employeeId](bool on) { _toggleEmployee(employeeId, on); });
    memberBoxes_.emplace_back(employeeId, box);
  }
  rows->addWidget(members);
  rows->addStretch();
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
  // This call creates deleteButton_ and connects it to _confirmDelete, so it has to come before
  // the disconnect below. With both connections in place one click would start two deletions.
  column->addWidget(buildBottomRow());
  // Groups delete their own way.
  disconnect(deleteButton_, nullptr, this, nullptr);
  connect(deleteButton_, &QToolButton::clicked, this, [this] { runDetached(_deleteGroup()); });
}

void GroupInspectorPanel::_patchGroup(const std::string& key, Json value) {
  users().updateGroupField(id_.toStdString(), key, std::move(value));
  setChanged(true);
}

// Writes the whole member list, so members without a box are kept. Adding appends: with a, b
// stored, unticking and ticking a again leaves b, a. The two checks keep duplicates out and let a
// repeated call leave the list as it is.
void GroupInspectorPanel::_toggleEmployee(const QString& employeeId, bool member) {
  const std::string who = employeeId.toStdString();
  const auto at = std::find(members_.begin(), members_.end(), who);
  if (member && at == members_.end()) members_.push_back(who);
  if (!member && at != members_.end()) members_.erase(at);
  _patchGroup("subs", Json(members_));
}

QCoro::Task<> GroupInspectorPanel::_deleteGroup() {
  if (!ask(env_.texts.text(QStringLiteral("user_delete_group_ask")),
           env_.texts.text(QStringLiteral("user_delete_group_body")), true)) {
    co_return;
  }
  // The panel may be destroyed while the write is awaited. The session pointer is therefore copied
  // into the coroutine, and members are reached only through self afterwards.
  QPointer<GroupInspectorPanel> self(this);
  UsersSettingsSession* session = env_.users;
  session->deleteGroup(id_.toStdString());
  const SettingSaveResult result = co_await session->save();
  // After a failed write the panel stays open and reports no success; the saveFailed handler of
  // the base class tells the error.
  if (!self || !result.ok()) co_return;
  self->snack(self->env_.texts.text(QStringLiteral("user_group_deleted")));
  // This comes last because the callback from GroupPage clears the selection, which retires this
  // panel.
  if (self->onDeleted_) self->onDeleted_();
}

// Null for a key without a text field, such as can_ticket or subs, which are edited through check
// boxes.
QLineEdit* GroupInspectorPanel::field(const std::string& key) const {
  const auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : it->second;
}

QCheckBox* GroupInspectorPanel::memberBox(const QString& employeeId) const {
  for (const auto& [id, box] : memberBoxes_) {
    if (id == employeeId) return box;
  }
  return nullptr;
}

}  // namespace kestrio::user_edit
