#include "app/apps/admin/user_edit/group_auth_page.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>

#include "app/data/app_utils.h"
#include "app/router/detached_task.h"
#include "app/state/settings_values.h"
#include "app/state/users_settings_session.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"

namespace kestrio::user_edit {
namespace {

QString groupAuthText(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString groupAuthDisplayName(const UsersSettingsSession& users, const QString& id) {
  const auto name = settings::textOf(users.curr({"data", id.toStdString(), "name"}));
  if (name && !settings::trimmed(*name).empty()) return QString::fromStdString(*name);
  return id;
}

// The group's apps as texts, in order, without repeats.
QStringList groupAuthApps(const UsersSettingsSession& users, const QString& groupId) {
  QStringList keys;
  const Json& apps = users.curr({"data", groupId.toStdString(), "apps"});
  if (!apps.is_array()) return keys;
  for (const Json& entry : apps) {
    const QString key =
        entry.is_string() ? QString::fromStdString(entry.get<std::string>()) : QString::fromStdString(entry.dump());
    if (!keys.contains(key)) keys << key;
  }
  return keys;
}

void groupAuthWrite(UsersSettingsSession& users, const QString& groupId, const QStringList& keys) {
  Json list = Json::array();
  for (const QString& key : keys) list.push_back(key.toStdString());
  users.set_curr({"data", groupId.toStdString(), "apps"}, std::move(list));
}

void groupAuthClear(QVBoxLayout* list) {
  while (list->count() > 0) {
    QLayoutItem* item = list->takeAt(0);
    if (QWidget* w = item->widget()) {
      // The sender of the change being handled may be among them.
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
}

// The icon square: the glyph in the colour over a light tint of it.
QLabel* groupAuthIcon(const QString& icon, const QColor& colour, int size, QWidget* parent) {
  auto* label = new QLabel(parent);
  label->setFixedSize(size, size);
  label->setAlignment(Qt::AlignCenter);
  const QString glyph = iconGlyph(icon.isEmpty() ? QStringLiteral("apps") : icon);
  label->setPixmap(tintedGlyph(glyph, size / 2, colour, parent ? parent->devicePixelRatioF() : 1.0));
  QColor tint = colour;
  tint.setAlpha(40);
  label->setStyleSheet(QStringLiteral("background: %1; border-radius: 6px;").arg(tint.name(QColor::HexArgb)));
  return label;
}

// The two lines of an app row.
QWidget* groupAuthLines(const QString& first, const QString& second, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* lines = new QVBoxLayout(box);
  lines->setContentsMargins(0, 0, 0, 0);
  lines->setSpacing(0);
  auto* top = new QLabel(first, box);
  top->setStyleSheet(QStringLiteral("font-weight: 500;"));
  auto* bottom = new QLabel(second, box);
  bottom->setStyleSheet(QStringLiteral("font-size: 11px; color: gray;"));
  lines->addWidget(top);
  lines->addWidget(bottom);
  return box;
}

QScrollArea* groupAuthScroll(QWidget* content, QWidget* parent) {
  auto* scroll = new QScrollArea(parent);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  scroll->setWidget(content);
  return scroll;
}

QLabel* groupAuthTitle(const QString& text, QWidget* parent) {
  auto* label = new QLabel(text, parent);
  label->setStyleSheet(QStringLiteral("font-weight: 600; font-size: 15px;"));
  return label;
}

}  // namespace

QString appLabelOf(const QString& key) {
  const AppRecord& record = getApp(key);
  const QString name = groupAuthText(record.name);
  if (!name.isEmpty() && hasApp(key)) return name;
  QStringList words =
      QString(key).replace(QLatin1Char('_'), QLatin1Char(' ')).split(QLatin1Char(' '), Qt::SkipEmptyParts);
  for (QString& word : words) word[0] = word[0].toUpper();
  return words.join(QLatin1Char(' '));
}

std::vector<_AppRow> offeredAppRows() {
  const QStringList keys = getAllApps();
  const std::vector<StoreTile> tiles = generateStoreTiles(keys);
  std::vector<_AppRow> rows;
  for (qsizetype i = 0; i < keys.size(); ++i) {
    const AppRecord& record = getApp(keys[i]);
    _AppRow row;
    row.key = keys[i];
    row.label = appLabelOf(keys[i]);
    row.description = groupAuthText(record.desc);
    row.icon = tiles[static_cast<std::size_t>(i)].icon;
    if (tiles[static_cast<std::size_t>(i)].color)
      row.color = QColor::fromRgba(*tiles[static_cast<std::size_t>(i)].color);
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<_AppRow> searchedAppRows(std::vector<_AppRow> rows, const QString& search) {
  const QString needle = search.trimmed().toLower();
  if (!needle.isEmpty()) {
    std::erase_if(rows, [&](const _AppRow& row) {
      return !row.label.toLower().contains(needle) && !row.key.toLower().contains(needle) &&
             !row.description.toLower().contains(needle);
    });
  }
  std::stable_sort(rows.begin(), rows.end(), [](const _AppRow& a, const _AppRow& b) {
    return a.firstLine().toLower() < b.firstLine().toLower();
  });
  return rows;
}

QStringList _groupIdsSortedByName(const UsersSettingsSession& users) {
  QStringList ids;
  for (const std::string& id : users.groupIds()) ids << QString::fromStdString(id);
  std::stable_sort(ids.begin(), ids.end(), [&](const QString& a, const QString& b) {
    return groupAuthDisplayName(users, a).toLower() < groupAuthDisplayName(users, b).toLower();
  });
  return ids;
}

void _toggleAppForGroup(const QString& groupId, const QString& key, bool granted, UsersSettingsSession& users) {
  if (groupId.isEmpty()) return;
  QStringList keys = groupAuthApps(users, groupId);
  if (granted && !keys.contains(key)) keys << key;
  if (!granted) keys.removeAll(key);
  groupAuthWrite(users, groupId, keys);
}

void _removeAppFromGroup(const QString& groupId, const QString& key, UsersSettingsSession& users) {
  _toggleAppForGroup(groupId, key, false, users);
}

// The group list.

_LeftGroupList::_LeftGroupList(GroupAuthorizationPage* page, const UserEditEnv& env) : page_(page), env_(env) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  auto* content = new QWidget;
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(2);
  list_->addStretch();
  column->addWidget(groupAuthScroll(content, this), 1);
}

void _LeftGroupList::refresh(const std::optional<QString>& selected) {
  auto* content = list_->parentWidget();
  // Rows sit before the stretch at the end.
  while (list_->count() > 1) {
    QLayoutItem* item = list_->takeAt(0);
    if (QWidget* w = item->widget()) {
      w->hide();
      w->deleteLater();
    }
    delete item;
  }
  ids_ = _groupIdsSortedByName(*env_.users);
  int at = 0;
  for (const QString& id : ids_) {
    const auto name = settings::textOf(env_.users->curr({"data", id.toStdString(), "name"}));
    const QString shown = name && !settings::trimmed(*name).empty() ? QString::fromStdString(*name) : id;
    auto* row = new QPushButton(QStringLiteral("\U0001F465  ") + shown, content);
    row->setObjectName(QStringLiteral("groupRow"));
    row->setFlat(true);
    row->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    row->setMinimumHeight(36);
    QColor tint = env_.primary;
    tint.setAlpha(selected == id ? 60 : 0);
    row->setStyleSheet(QStringLiteral("QPushButton { text-align: left; padding: 4px 8px; border: none; border-radius: "
                                      "6px; background: %1; }")
                           .arg(tint.name(QColor::HexArgb)));
    list_->insertWidget(at++, row);
    QPointer<GroupAuthorizationPage> page(page_);
    connect(row, &QPushButton::clicked, page_, [page, id] {
      if (page) page->selectGroup(id);
    });
  }
}

// The selected apps.

_SelectedAppsPane::_SelectedAppsPane(const UserEditEnv& env) : env_(env) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  title_ = groupAuthTitle(env_.texts.text(QStringLiteral("user_selected_apps")), this);
  column->addWidget(title_);
  auto* content = new QWidget;
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(4);
  list_->setAlignment(Qt::AlignTop);
  column->addWidget(groupAuthScroll(content, this), 1);
}

void _SelectedAppsPane::refresh(const std::optional<QString>& group) {
  groupAuthClear(list_);
  keys_.clear();
  title_->setVisible(group.has_value());
  if (!group) return;
  std::vector<_AppRow> rows;
  const std::vector<_AppRow> offered = offeredAppRows();
  for (const QString& key : groupAuthApps(*env_.users, *group)) {
    const auto it = std::find_if(offered.begin(), offered.end(), [&](const _AppRow& r) { return r.key == key; });
    if (it != offered.end()) {
      rows.push_back(*it);
    } else {
      rows.push_back({key, key, QString(), QString(), std::nullopt});  // no longer offered: shown by its key
    }
  }
  std::stable_sort(rows.begin(), rows.end(), [](const _AppRow& a, const _AppRow& b) {
    return a.firstLine().toLower() < b.firstLine().toLower();
  });
  auto* content = list_->parentWidget();
  for (const _AppRow& app : rows) {
    auto* row = new QWidget(content);
    row->setProperty("appKey", app.key);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(groupAuthIcon(app.icon, app.color.value_or(env_.primary), 32, row));
    line->addWidget(groupAuthLines(app.firstLine(), app.label, row), 1);
    auto* remove = new QToolButton(row);
    remove->setObjectName(QStringLiteral("removeApp"));
    remove->setText(QStringLiteral("\u2715"));
    remove->setToolTip(env_.texts.text(QStringLiteral("user_remove")));
    line->addWidget(remove);
    const QString groupId = *group;
    const QString key = app.key;
    UsersSettingsSession* users = env_.users;
    connect(remove, &QToolButton::clicked, this, [users, groupId, key] { _removeAppFromGroup(groupId, key, *users); });
    list_->addWidget(row);
    keys_ << app.key;
  }
}

QWidget* _SelectedAppsPane::removeButton(const QString& key) const {
  for (int i = 0; i < list_->count(); ++i) {
    QWidget* row = list_->itemAt(i)->widget();
    if (row && row->property("appKey").toString() == key)
      return row->findChild<QToolButton*>(QStringLiteral("removeApp"));
  }
  return nullptr;
}

// All apps.

_AllAppsPane::_AllAppsPane(const UserEditEnv& env) : env_(env), offered_(offeredAppRows()) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(8, 8, 8, 8);
  empty_ = new QLabel(env_.texts.text(QStringLiteral("user_select_group")), this);
  empty_->setAlignment(Qt::AlignCenter);
  column->addWidget(empty_, 1);
  header_ = new QWidget(this);
  auto* headerLine = new QHBoxLayout(header_);
  headerLine->setContentsMargins(0, 0, 0, 0);
  headerLine->addWidget(groupAuthTitle(env_.texts.text(QStringLiteral("user_apps_in_group")), header_));
  headerLine->addStretch();
  search_ = new QLineEdit(header_);
  search_->setObjectName(QStringLiteral("appSearch"));
  // The search icon stands beside the hint, so it stays when the hint gives way to text.
  search_->addAction(QIcon(tintedGlyph(iconGlyph(QStringLiteral("search")), 16, env_.onSurface)),
                     QLineEdit::LeadingPosition);
  search_->setPlaceholderText(env_.texts.text(QStringLiteral("user_search_apps")));
  search_->setFixedWidth(240);
  headerLine->addWidget(search_);
  column->addWidget(header_);
  auto* content = new QWidget;
  list_ = new QVBoxLayout(content);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(2);
  list_->setAlignment(Qt::AlignTop);
  listHost_ = groupAuthScroll(content, this);
  column->addWidget(listHost_, 1);
}

void _AllAppsPane::refresh(const std::optional<QString>& group) {
  groupAuthClear(list_);
  keys_.clear();
  empty_->setVisible(!group);
  header_->setVisible(group.has_value());
  listHost_->setVisible(group.has_value());
  if (!group) return;
  const QStringList granted = groupAuthApps(*env_.users, *group);
  auto* content = list_->parentWidget();
  for (const _AppRow& app : searchedAppRows(offered_, search_->text())) {
    auto* row = new QWidget(content);
    row->setProperty("appKey", app.key);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(4, 2, 4, 2);
    line->addWidget(groupAuthIcon(app.icon, app.color.value_or(env_.muted), 28, row));
    line->addWidget(groupAuthLines(app.firstLine(), app.label, row), 1);
    auto* box = new QCheckBox(row);
    box->setObjectName(QStringLiteral("grantApp"));
    box->setChecked(granted.contains(app.key));
    line->addWidget(box);
    const QString groupId = *group;
    const QString key = app.key;
    UsersSettingsSession* users = env_.users;
    connect(box, &QCheckBox::toggled, this,
            [users, groupId, key](bool on) { _toggleAppForGroup(groupId, key, on, *users); });
    list_->addWidget(row);
    keys_ << app.key;
  }
}

QWidget* _AllAppsPane::checkBox(const QString& key) const {
  for (int i = 0; i < list_->count(); ++i) {
    QWidget* row = list_->itemAt(i)->widget();
    if (row && row->property("appKey").toString() == key) return row->findChild<QCheckBox*>(QStringLiteral("grantApp"));
  }
  return nullptr;
}

// The page.

GroupAuthorizationPage::GroupAuthorizationPage(UserEditEnv env, QWidget* parent)
    : QWidget(parent), env_(std::move(env)) {
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  auto* halves = new QHBoxLayout;
  halves->setSpacing(0);
  auto* left = new QHBoxLayout;
  groups_ = new _LeftGroupList(this, env_);
  chosen_ = new _SelectedAppsPane(env_);
  // Each column keeps room for its names; a narrow window scrolls the page sideways instead.
  groups_->setMinimumWidth(160);
  chosen_->setMinimumWidth(200);
  left->addWidget(groups_, 44);
  left->addWidget(chosen_, 56);
  halves->addLayout(left, 1);
  auto* divider = new QFrame(this);
  divider->setFixedWidth(1);
  divider->setStyleSheet(QStringLiteral("background: rgba(128, 128, 128, 90);"));
  halves->addWidget(divider);
  all_ = new _AllAppsPane(env_);
  halves->addWidget(all_, 1);
  column->addLayout(halves, 1);
  auto* bottom = new QHBoxLayout;
  bottom->setContentsMargins(12, 6, 12, 10);
  bottom->addStretch();
  save_ = new QPushButton(QStringLiteral("\U0001F4BE Save"), this);
  save_->setObjectName(QStringLiteral("authSave"));
  bottom->addWidget(save_);
  column->addLayout(bottom);

  connect(save_, &QPushButton::clicked, this, [this] { runDetached(save()); });
  connect(all_->search(), &QLineEdit::textChanged, this, [this] { all_->refresh(selected_); });
  connect(env_.users, &SettingSession::changed, this, &GroupAuthorizationPage::refresh);
  connect(env_.users, &SettingSession::saveFailed, this, [this](const QString& error) {
    if (env_.snack)
      env_.snack(env_.texts.text(QStringLiteral("user_save_failed")).replace(QStringLiteral("{}"), error));
  });
  refresh();
}

void GroupAuthorizationPage::selectGroup(const QString& groupId) {
  selected_ = groupId;
  refresh();
}

void GroupAuthorizationPage::refresh() {
  // A group deleted elsewhere is no longer selectable.
  if (selected_ && !_groupIdsSortedByName(*env_.users).contains(*selected_)) selected_.reset();
  groups_->refresh(selected_);
  chosen_->refresh(selected_);
  all_->refresh(selected_);
  save_->setEnabled(selected_.has_value());
}

QLineEdit* GroupAuthorizationPage::searchField() const { return all_->search(); }
QStringList GroupAuthorizationPage::groupRows() const { return groups_->ids(); }
QStringList GroupAuthorizationPage::selectedKeys() const { return chosen_->keys(); }
QStringList GroupAuthorizationPage::offeredKeys() const { return all_->keys(); }

QCoro::Task<> GroupAuthorizationPage::save() {
  if (!selected_) co_return;
  QPointer<GroupAuthorizationPage> self(this);
  UsersSettingsSession* session = env_.users;
  const SettingSaveResult result = co_await session->save();
  if (!self || !result.ok()) co_return;
  if (self->env_.snack) self->env_.snack(self->env_.texts.text(QStringLiteral("user_auth_saved")));
}

}  // namespace kestrio::user_edit
