/*
 * Builds the editing panel for one person and writes each edit to the users session as it is
 * typed, not on Save. The base panel lays out the fields for both employees and administrators;
 * codes and cards pass a uniqueness check first, and a duplicate shows an error and is not
 * written. The employee panel adds a tick box per group, whose membership is kept in the group's
 * own record, not the person's. Both listen for session changes to bring their boxes up to date,
 * with signals blocked so that a refresh is not taken for an edit.
 */
#include "app/apps/admin/user_edit/employee_inspector_panel.h"

#include <QCheckBox>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/domain/access/msr_utils.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/inspector/field_row.h"

namespace kestrio::user_edit {
namespace {

constexpr int kEmployeePanelLabelWidth = 110;
const QString kEmployeePanelSetHint = QStringLiteral("\u2022\u2022\u2022\u2022 (set)");

// One row of the form: the key is the record's member and also the edit's object name.
struct EmployeePanelField {
  const char* key;
  const char* label;  // its catalogue entry
};

// The text rows in their order; code and card go through their own checks.
constexpr EmployeePanelField kEmployeePanelFields[] = {
    {"first_name", "user_first_name"},
    {"last_name", "user_last_name"},
    {"email", "email_label"},
    {"phone", "customer_phone_label"},
    {"code", "label_code"},
    {"card", "user_card"},
    {"ssn", "user_ssn"},
    {"fingerprint", "user_fingerprint"},
    {"driver", "driver"},
    {"street", "customer_street"},
    {"city", "customer_city"},
    {"state", "customer_state"},
    {"zip", "customer_zip"},
};

// Starts hidden, and hidden means no error: codeError and cardError rely on it.
QLabel* employeePanelErrorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setStyleSheet(QStringLiteral("color: #d32f2f; font-size: 12px;"));
  label->hide();
  return label;
}

}  // namespace

RecordKindTexts employeeTexts(const l10n::AppLocalizations& texts) {
  return {texts.text(QStringLiteral("employee")),
          texts.text(QStringLiteral("user_employees")),
          texts.text(QStringLiteral("user_new_employee_id")),
          QStringLiteral("emp1"),
          texts.text(QStringLiteral("user_employee_id_exists")),
          texts.text(QStringLiteral("user_select_employee"))};
}

// The employee flag decides what differs: an employee gets a read-only ID row and the swipe hint,
// an administrator the delete button in the header and the listener that keeps the driver box
// current. Subclasses append their own parts to column_ after this has run.
PersonInspectorPanel::PersonInspectorPanel(UserEditEnv env, RecordKindTexts texts, QString id, bool employee,
                                           QWidget* parent)
    : RecordInspector(std::move(env), std::move(texts), std::move(id), parent), employee_(employee) {
  // Read once to fill the fields; later changes to the session do not refill the text edits.
  const Json record = users().getUser(id_.toStdString());
  column_ = new QVBoxLayout(this);
  column_->setContentsMargins(0, 0, 0, 0);
  column_->setSpacing(0);

  auto* headerRow = new QWidget(this);
  auto* headerLine = new QHBoxLayout(headerRow);
  headerLine->setContentsMargins(16, 12, 16, 8);
  const QString header =
      env_.texts.text(employee_ ? QStringLiteral("user_employee_header") : QStringLiteral("user_admin_header"));
  // The catalogue text holds {} where the id goes.
  headerLine->addWidget(buildHeader(QString(header).replace(QStringLiteral("{}"), id_)), 1);
  column_->addWidget(headerRow);
  if (!employee_) {
    deleteButton_ = new QToolButton(headerRow);
    deleteButton_->setObjectName(QStringLiteral("recordDelete"));
    deleteButton_->setText(QStringLiteral("\U0001F5D1 ") + env_.texts.text(QStringLiteral("dialog_delete")));
    deleteButton_->setToolButtonStyle(Qt::ToolButtonTextOnly);
    deleteButton_->setStyleSheet(
        QStringLiteral("QToolButton { color: white; background: #d32f2f; border-radius: 4px; "
                       "padding: 4px 10px; }"));
    headerLine->addWidget(deleteButton_);
    connect(deleteButton_, &QToolButton::clicked, this, &RecordInspector::_confirmDelete);
  }

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  // Made without a parent; setWidget below hands it to the scroll area.
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(16, 4, 16, 8);
  rows->setSpacing(6);
  if (employee_) {
    auto* idField = new QLineEdit(id_, body);
    idField->setReadOnly(true);
    idField->setEnabled(false);
    rows->addWidget(new FieldRow(QStringLiteral("ID"), idField, false, kEmployeePanelLabelWidth));
  }
  for (const EmployeePanelField& f : kEmployeePanelFields) {
    const std::string key = f.key;
    const QString label = env_.texts.text(QString::fromLatin1(f.label));
    if (key == "driver") {
      driver_ = new QCheckBox(body);
      // Set before the signal is connected, so filling the box does not write to the document.
      driver_->setChecked(settings::isTrue(settings::member(record, "driver")));
      rows->addWidget(new FieldRow(label, driver_, false, kEmployeePanelLabelWidth));
      connect(driver_, &QCheckBox::toggled, this, [this](bool on) { _patch("driver", on); });
      continue;
    }
    auto* edit = new QLineEdit(body);
    edit->setObjectName(QString::fromStdString(key));
    // Only text edits are registered, so field("driver") gives null.
    fields_[key] = edit;
    const bool secret = key == "code" || key == "card";
    if (secret) {
      // The stored value is a hash: never shown, only hinted at.
      if (secretSet(settings::member(record, key))) {
        edit->setPlaceholderText(kEmployeePanelSetHint);
      } else if (key == "card" && employee_) {
        edit->setPlaceholderText(env_.texts.text(QStringLiteral("user_swipe_card")));
      }
      if (key == "card" && employee_) edit->setFixedWidth(150);
    } else {
      edit->setText(QString::fromStdString(settings::textOr(settings::member(record, key))));
    }
    // These two are shown as stored, but masked; the event filter unmasks the one that has the
    // focus.
    if (key == "ssn" || key == "fingerprint") {
      edit->setEchoMode(QLineEdit::Password);
      edit->installEventFilter(this);
    }
    auto* cell = new QWidget(body);
    auto* cellColumn = new QVBoxLayout(cell);
    cellColumn->setContentsMargins(0, 0, 0, 0);
    cellColumn->setSpacing(2);
    cellColumn->addWidget(edit);
    if (key == "code") {
      codeError_ = employeePanelErrorLabel(cell);
      cellColumn->addWidget(codeError_);
      connect(edit, &QLineEdit::textEdited, this, &PersonInspectorPanel::codeEdited);
    } else if (key == "card") {
      cardError_ = employeePanelErrorLabel(cell);
      cellColumn->addWidget(cardError_);
      connect(edit, &QLineEdit::textEdited, this, &PersonInspectorPanel::cardEdited);
    } else {
      // textEdited fires for typing only, not for setText, so filling a field from code writes
      // nothing back.
      connect(edit, &QLineEdit::textEdited, this,
              [this, key](const QString& text) { _patch(key, text.toStdString()); });
    }
    rows->addWidget(new FieldRow(label, cell, false, kEmployeePanelLabelWidth));
  }
  rows->addStretch();
  scroll->setWidget(body);
  // Takes the spare height, which keeps what subclasses add below it at the bottom.
  column_->addWidget(scroll, 1);

  if (!employee_) {
    // The box follows the document, not the panel.
    connect(env_.users, &SettingSession::changed, this, [this] {
      // Without the blocker setChecked would emit toggled, and the handler would patch the
      // document again from within its own change signal.
      const QSignalBlocker quiet(driver_);
      driver_->setChecked(settings::isTrue(users().curr({"data", id_.toStdString(), "driver"})));
    });
  }
}

QLineEdit* PersonInspectorPanel::field(const std::string& key) const {
  const auto it = fields_.find(key);
  return it == fields_.end() ? nullptr : it->second;
}

// isHidden reports the label's own state, so this is right even while the panel itself is not on
// screen; isVisible would not be.
QString PersonInspectorPanel::codeError() const { return codeError_->isHidden() ? QString() : codeError_->text(); }
QString PersonInspectorPanel::cardError() const { return cardError_->isHidden() ? QString() : cardError_->text(); }

// Derives from the two labels alone, so whoever changes an error has to do it through them.
bool PersonInspectorPanel::fieldsValid() const { return codeError().isEmpty() && cardError().isEmpty(); }

bool PersonInspectorPanel::eventFilter(QObject* watched, QEvent* event) {
  if (auto* edit = qobject_cast<QLineEdit*>(watched)) {
    // Unmasks on focus and masks again on leaving. The filter is installed on the ssn and
    // fingerprint edits only; another edit given this filter would be masked as well.
    if (event->type() == QEvent::FocusIn) edit->setEchoMode(QLineEdit::Normal);
    if (event->type() == QEvent::FocusOut) edit->setEchoMode(QLineEdit::Password);
  }
  return RecordInspector::eventFilter(watched, event);
}

// An empty text clears the error and hides its label.
void PersonInspectorPanel::showError(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

// Checks at each keystroke. A code in use is shown as an error and not patched, so the document
// keeps the last accepted one while the field shows the rejected one. Employees are checked with
// the kind EMPLOYEE, administrators with an empty kind.
void PersonInspectorPanel::codeEdited(const QString& text) {
  const std::string kind = employee_ ? "EMPLOYEE" : "";
  const bool used = users().isCodeUsed(text.toStdString(), id_.toStdString(), kind);
  showError(codeError_, used ? env_.texts.text(employee_ ? QStringLiteral("user_code_exists")
                                                         : QStringLiteral("user_code_exists_admin"))
                             : QString());
  // The label is already set here, so fieldsValid answers for the new text when the Save state is
  // worked out.
  if (used) {
    updateSave();
    return;
  }
  _patch("code", text.toStdString());
}

// A card reader types its stripe a key at a time, a second track after the first: only a
// track that has come in whole, up to its closing "?", is reduced, and the last one begun
// is read, so the card number is not cut out of the stripe halfway and the rest appended.
namespace {
QString swipedCard(const QString& text) {
  // Typed numbers do not end in "?" and pass through unchanged.
  if (!text.endsWith(QLatin1Char('?'))) return text;
  // Finds the start of the last track, whichever kind it is; a missing mark gives -1 and loses to
  // the other. With "%B123^A?" already reduced to 123, the next track makes the text
  // "123;123=99?": the last ";" is at 3, so only ";123=99?" is parsed and the earlier digits are
  // dropped.
  const qsizetype start = std::max(text.lastIndexOf(QLatin1Char(';')), text.lastIndexOf(QLatin1String("%B")));
  if (start < 0) return text;
  const QString track = text.mid(start);
  const QString card = msr_utils::parseMsrCard(track);
  // A parser result equal to its input means no number was found, so the whole text is kept.
  return card == track ? text : card;
}
}  // namespace

void PersonInspectorPanel::cardEdited(const QString& text) {
  // Administrators too: the PIN pad looks a swiped card up by its number alone.
  const QString card = swipedCard(text);
  if (card != text) {
    // Replacing the text does not emit textEdited, so this handler is not entered again. The
    // cursor goes to the end because the reader may still be typing its next track.
    QLineEdit* edit = field("card");
    edit->setText(card);
    edit->setCursorPosition(static_cast<int>(card.size()));
  }
  const std::string kind = employee_ ? "EMPLOYEE" : "";
  // Checks the reduced number, not the raw stripe, since the number is what gets stored.
  const bool used = users().isCardUsed(card.toStdString(), id_.toStdString(), kind);
  showError(cardError_, used ? env_.texts.text(employee_ ? QStringLiteral("user_card_exists")
                                                         : QStringLiteral("user_card_exists_admin"))
                             : QString());
  if (used) {
    updateSave();
    return;
  }
  _patch("card", card.toStdString());
}

// The employee panel.

EmployeeInspectorPanel::EmployeeInspectorPanel(UserEditEnv env, QString id, QWidget* parent)
    : PersonInspectorPanel(std::move(env), employeeTexts(env.texts), std::move(id), true, parent) {
  auto* divider = new QFrame(this);
  divider->setFixedHeight(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 90);"));
  column_->addWidget(divider);
  auto* section = new QWidget(this);
  section->setObjectName(QStringLiteral("employeeGroups"));
  section->setAttribute(Qt::WA_StyledBackground);
  QColor tint = env_.primary;
  // A faint tint of the primary colour. The style sheet needs the HexArgb form, as the default
  // colour name drops the alpha.
  tint.setAlpha(24);
  section->setStyleSheet(QStringLiteral("#employeeGroups { background: %1; }").arg(tint.name(QColor::HexArgb)));
  auto* sectionColumn = new QVBoxLayout(section);
  sectionColumn->setContentsMargins(16, 8, 16, 8);
  auto* title = new QLabel(env_.texts.text(QStringLiteral("user_employee_groups")), section);
  title->setStyleSheet(QStringLiteral("font-weight: 600;"));
  sectionColumn->addWidget(title);
  auto* scroll = new QScrollArea(section);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setStyleSheet(QStringLiteral("background: transparent;"));
  auto* list = new QWidget;
  groupsColumn_ = new QVBoxLayout(list);
  groupsColumn_->setContentsMargins(0, 0, 0, 0);
  // The stretch is added first and stays last: refreshGroups inserts each box just before it.
  groupsColumn_->addStretch();
  scroll->setWidget(list);
  sectionColumn->addWidget(scroll, 1);
  column_->addWidget(section, 1);
  column_->addWidget(buildBottomRow());
  // Needs groupsColumn_, so it runs after the layout is built; from then on each session change
  // repeats it.
  refreshGroups();
  connect(env_.users, &SettingSession::changed, this, &EmployeeInspectorPanel::refreshGroups);
}

std::vector<EmployeeInspectorPanel::GroupLine> EmployeeInspectorPanel::_loadGroups() const {
  std::vector<GroupLine> groups;
  for (const RecordRow& row : rowsOfKind(users(), "GROUP")) {
    const auto name = settings::textOf(settings::member(row.record, "name"));
    // A group without a usable name is listed under its id.
    groups.push_back({row.id, name ? QString::fromStdString(*name) : row.id});
  }
  return groups;
}

bool EmployeeInspectorPanel::_isEmployeeInGroup(const QString& groupId) const {
  // A group whose subs are missing or not a list has no members.
  const auto subs = settings::textList(users().curr({"data", groupId.toStdString(), "subs"}));
  return subs && std::find(subs->begin(), subs->end(), id_.toStdString()) != subs->end();
}

// Rewrites the group's whole subs list, keeping its order. Adding a present member or removing an
// absent one leaves the membership as it was.
void EmployeeInspectorPanel::_toggleGroupMembership(const QString& groupId, bool member) {
  const std::string me = id_.toStdString();
  std::vector<std::string> subs;
  for (const std::string& sub :
       settings::textList(users().curr({"data", groupId.toStdString(), "subs"})).value_or(std::vector<std::string>())) {
    // Duplicates are dropped first because the erase below removes a single entry: with a, b, a
    // and a being removed, the list becomes a, b and then b; otherwise one a would remain.
    if (std::find(subs.begin(), subs.end(), sub) == subs.end()) subs.push_back(sub);
  }
  const auto at = std::find(subs.begin(), subs.end(), me);
  if (member && at == subs.end()) subs.push_back(me);
  if (!member && at != subs.end()) subs.erase(at);
  users().set_curr({"data", groupId.toStdString(), "subs"}, Json(subs));
  setChanged(true);
}

// Null for a group that has no box at present.
QCheckBox* EmployeeInspectorPanel::groupBox(const QString& groupId) const {
  for (const auto& [id, box] : groupBoxes_) {
    if (id == groupId) return box;
  }
  return nullptr;
}

void EmployeeInspectorPanel::cleanUpBeforeDelete() {
  // Takes the id out of each group that lists it, so no group keeps a member without a record. The
  // loop runs over a copied list, so the writes do not disturb it.
  for (const GroupLine& group : _loadGroups()) {
    if (_isEmployeeInGroup(group.id)) _toggleGroupMembership(group.id, false);
  }
}

void EmployeeInspectorPanel::refreshGroups() {
  std::vector<GroupLine> groups = _loadGroups();
  // Compares ids and names in order; a different length also counts as a change. When nothing
  // differs the boxes are kept, and only their ticks are renewed below.
  const bool same = std::equal(groups.begin(), groups.end(), shownGroups_.begin(), shownGroups_.end(),
                               [](const GroupLine& a, const GroupLine& b) { return a.id == b.id && a.name == b.name; });
  if (!same) {
    // A box may be the sender of the change being handled: it goes later.
    for (auto& [id, box] : groupBoxes_) {
      // Hidden at once, because the deletion waits for the event loop and the old box would show
      // beside the new ones until then.
      box->hide();
      box->deleteLater();
    }
    // Forgets the old boxes so the tick loop below does not touch them.
    groupBoxes_.clear();
    for (const GroupLine& group : groups) {
      auto* box = new QCheckBox(group.name, groupsColumn_->parentWidget());
      groupsColumn_->insertWidget(groupsColumn_->count() - 1, box);
      const QString groupId = group.id;
      connect(box, &QCheckBox::toggled, this, [this, groupId](bool on) { _toggleGroupMembership(groupId, on); });
      groupBoxes_.emplace_back(group.id, box);
    }
    shownGroups_ = std::move(groups);
  }
  for (auto& [id, box] : groupBoxes_) {
    // Setting a tick from the document must not count as a click: toggled would write the group
    // again and mark the record as changed.
    const QSignalBlocker quiet(box);
    box->setChecked(_isEmployeeInGroup(id));
  }
}

}  // namespace kestrio::user_edit
