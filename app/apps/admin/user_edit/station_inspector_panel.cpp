/*
 * Builds the form that edits one station record: a read-only id, a code field and a checkbox for
 * each entry of the flag table, above the base class's bottom row. Edits go through _patch into
 * the record in memory and mark the form changed. load() fills the widgets from the store and
 * resets that mark, both at the end of construction and when setStationId points the same widgets
 * at another station.
 */
#include "app/apps/admin/user_edit/station_inspector_panel.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QVBoxLayout>

#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/inspector/field_row.h"

namespace kestrio::user_edit {
namespace {

struct StationPanelFlag {
  const char* key;
  const char* label;  // its catalogue entry
};

// Each key names the record's field and is also the key in flags_, so flagBox("batch") finds the
// box labelled by the cash_drawer entry. A row added here gets its checkbox, patching and loading
// without further code.
constexpr StationPanelFlag kStationPanelFlags[] = {
    {"caller_id", "user_caller_id"},
    {"online", "online"},
    {"batch", "cash_drawer"},
    {"release_order", "user_release_order"},
};

}  // namespace

// The values fill RecordKindTexts by position, so their order must follow its fields. The example
// id is not translated.
RecordKindTexts stationTexts(const l10n::AppLocalizations& texts) {
  return {texts.text(QStringLiteral("user_station")),           texts.text(QStringLiteral("user_stations")),
          texts.text(QStringLiteral("user_new_station_id")),    QStringLiteral("station1"),
          texts.text(QStringLiteral("user_station_id_exists")), texts.text(QStringLiteral("user_select_station"))};
}

StationInspectorPanel::StationInspectorPanel(UserEditEnv env, QString id, QWidget* parent)
    : RecordInspector(std::move(env), stationTexts(env.texts), std::move(id), parent) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  auto* headerRow = new QWidget(this);
  auto* headerLine = new QHBoxLayout(headerRow);
  headerLine->setContentsMargins(16, 12, 16, 8);
  header_ = buildHeader(QString());
  headerLine->addWidget(header_, 1);
  column->addWidget(headerRow);

  auto* scroll = new QScrollArea(this);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* body = new QWidget;
  auto* rows = new QVBoxLayout(body);
  rows->setContentsMargins(16, 4, 16, 8);
  rows->setSpacing(6);
  idField_ = new QLineEdit(body);
  idField_->setReadOnly(true);
  idField_->setEnabled(false);
  rows->addWidget(new FieldRow(QStringLiteral("ID"), idField_, false, 110));
  code_ = new QLineEdit(body);
  code_->setObjectName(QStringLiteral("code"));
  rows->addWidget(new FieldRow(env_.texts.text(QStringLiteral("label_code")), code_, false, 110));
  // textEdited fires for typing but not for clear() or setText(), so load() can empty the field
  // without patching the code. Typing 12 patches "1" and then "12".
  connect(code_, &QLineEdit::textEdited, this, [this](const QString& text) { _patch("code", text.toStdString()); });
  for (const StationPanelFlag& f : kStationPanelFlags) {
    const std::string key = f.key;
    auto* box = new QCheckBox(body);
    flags_[key] = box;
    rows->addWidget(new FieldRow(env_.texts.text(QString::fromLatin1(f.label)), box, false, 110));
    connect(box, &QCheckBox::toggled, this, [this, key](bool on) { _patch(key, on); });
  }
  rows->addStretch();
  scroll->setWidget(body);
  column->addWidget(scroll, 1);
  column->addWidget(buildBottomRow());
  load();
}

void StationInspectorPanel::setStationId(const QString& id) {
  if (id == id_) return;
  id_ = id;
  load();
}

void StationInspectorPanel::load() {
  const Json record = users().getUser(id_.toStdString());
  const QString title = env_.texts.text(QStringLiteral("user_station_header")).replace(QStringLiteral("{}"), id_);
  header_->setToolTip(title);
  header_->setText(header_->fontMetrics().elidedText(title, Qt::ElideRight, 420));
  idField_->setText(id_);
  // The stored code is a hash: the field starts empty and only hints that one is set.
  code_->clear();
  code_->setPlaceholderText(
      secretSet(settings::member(record, "code")) ? QStringLiteral("\u2022\u2022\u2022\u2022 (set)") : QString());
  for (auto& [key, box] : flags_) {
    // toggled also fires for setChecked, so without the blocker a box that changes state during
    // loading would patch the record it was just read from.
    const QSignalBlocker quiet(box);
    box->setChecked(settings::isTrue(settings::member(record, key)));
  }
  setChanged(false);
}

QCheckBox* StationInspectorPanel::flagBox(const std::string& key) const {
  const auto it = flags_.find(key);
  return it == flags_.end() ? nullptr : it->second;
}

}  // namespace kestrio::user_edit
