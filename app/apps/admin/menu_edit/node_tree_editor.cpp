#include "app/apps/admin/menu_edit/node_tree_editor.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/admin/menu_edit/widgets/tiles.h"
#include "app/shell/app_bar.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/utils/json_text.h"
#include "app/widgets/color_hex.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QToolButton* nodeTreeAddButton(const QString& tip, QWidget* parent) {
  auto* b = new QToolButton(parent);
  b->setText(QStringLiteral("+"));
  b->setToolTip(tip);
  b->setFixedSize(36, 36);
  return b;
}

QFrame* nodeTreeDivider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFixedHeight(16);
  return line;
}

}  // namespace

NodeIndex::NodeIndex(const Json& tree) {
  if (!tree.is_object()) return;
  nodes_.reserve(tree.size());
  for (auto it = tree.begin(); it != tree.end(); ++it) nodes_.emplace(it.key(), &it.value());
}

const Json& NodeIndex::node(const std::string& id) const {
  static const Json kNoNode;
  auto it = nodes_.find(id);
  return it == nodes_.end() ? kNoNode : *it->second;
}

std::vector<std::string> NodeIndex::list(const std::string& id, const char* key) const {
  std::vector<std::string> out;
  const Json& ids = jsonField(node(id), key);
  if (!ids.is_array()) return out;
  for (const Json& v : ids)
    if (v.is_string()) out.push_back(v.get<std::string>());
  return out;
}

NodeTreeEditor::NodeTreeEditor(AdminPageContext context, MenuSession& menu, NodeTreeEditorLayout layout,
                               QWidget* parent)
    : QWidget(parent), context_(std::move(context)), menu_(&menu) {
  setObjectName(layout.objectName);
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  const l10n::AppLocalizations texts =
      context_.shell ? context_.shell->localizations() : l10n::localizationsForCode(QStringLiteral("en"));

  inspectorDeps_.menu = &menu;
  inspectorDeps_.store = context_.context;
  if (context_.context) {
    inspectorDeps_.printers = &context_.context->documents().printers();
    inspectorDeps_.kds = &context_.context->documents().kds();
  }
  inspectorDeps_.texts = texts;

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  const bool centred = context_.shell && context_.shell->themeData().components &&
                       context_.shell->themeData().components->appBarCenteredTitle;
  bar_ = new AppBar(layout.title, centred, this);
  bar_->showBackButton();
  makeWindowDragArea(bar_);
  column->addWidget(bar_);
  snacks_ = new SnackBarHost(this);

  auto* body = new QHBoxLayout;
  body->setContentsMargins(0, 0, 0, 0);
  body->setSpacing(0);
  column->addLayout(body, 1);
  pane_ = new QWidget(this);
  pane_->setObjectName(QStringLiteral("inspectorPane"));
  pane_->setFixedWidth(kPaneWidth);
  pane_->setAttribute(Qt::WA_StyledBackground);
  auto* paneColumn = new QVBoxLayout(pane_);
  paneColumn->setContentsMargins(0, 0, 0, 0);
  noGroup_ = new QLabel(QStringLiteral("Add a group to start"), pane_);
  noGroup_->setObjectName(QStringLiteral("noGroupText"));
  noGroup_->setAlignment(Qt::AlignCenter);
  paneColumn->addWidget(noGroup_);
  body->addWidget(pane_);
  paneDivider_ = new QFrame(this);
  paneDivider_->setFixedWidth(1);
  body->addWidget(paneDivider_);

  auto* area = new QWidget(this);
  auto* areaColumn = new QVBoxLayout(area);
  areaColumn->setContentsMargins(12, 8, 12, 8);
  areaColumn->setSpacing(0);
  body->addWidget(area, 1);
  auto addLine = [areaColumn](QWidget* content, QToolButton* add, int stretch) {
    auto* line = new QHBoxLayout;
    line->setSpacing(8);
    line->addWidget(content, 1);
    line->addWidget(add, 0, Qt::AlignTop);
    areaColumn->addLayout(line, stretch);
  };
  groups_ = new TileGridView(TileKind::group, 0, area);
  groups_->setObjectName(QStringLiteral("groupRow"));
  groups_->setFixedHeight(layout.groupRowHeight);
  addGroup_ = nodeTreeAddButton(layout.addGroupTip, area);
  addLine(groups_, addGroup_, 0);
  dividers_.push_back(nodeTreeDivider(area));
  areaColumn->addWidget(dividers_.back());

  categories_ = new TileGridView(TileKind::category, 2.5, area);
  categories_->setObjectName(QStringLiteral("categoryGrid"));
  addMiddle_ = nodeTreeAddButton(layout.addMiddleTip, area);
  addLine(categories_, addMiddle_, 0);
  dividers_.push_back(nodeTreeDivider(area));
  areaColumn->addWidget(dividers_.back());

  auto* itemBox = new QWidget(area);
  auto* itemStack = new QVBoxLayout(itemBox);
  itemStack->setContentsMargins(0, 0, 0, 0);
  items_ = new TileGridView(TileKind::item, 2.8, itemBox);
  items_->setObjectName(QStringLiteral("itemGrid"));
  emptyItems_ = new QLabel(layout.emptyItemsText, itemBox);
  emptyItems_->setObjectName(layout.emptyItemsName);
  emptyItems_->setAlignment(Qt::AlignCenter);
  itemStack->addWidget(items_, 1);
  itemStack->addWidget(emptyItems_, 1);
  addItem_ = nodeTreeAddButton(layout.addItemTip, area);
  addLine(itemBox, addItem_, 1);

  connect(groups_, &TileGridView::tapped, this, &NodeTreeEditor::tapGroup);
  connect(categories_, &TileGridView::tapped, this, &NodeTreeEditor::tapMiddle);
  connect(items_, &TileGridView::tapped, this, &NodeTreeEditor::tapItem);
}

void NodeTreeEditor::start() {
  started_ = true;
  connect(menu_.data(), &SettingSession::changed, this, &NodeTreeEditor::refresh);
  if (context_.context) connect(context_.context, &StoreContext::changed, this, &NodeTreeEditor::refresh);
  restyle();
}

QColor NodeTreeEditor::barForeground() const {
  return context_.shell ? context_.shell->themeData().appBarForeground() : ui::paletteOf(this).onSurface;
}

void NodeTreeEditor::addLanguageAndThemeToggles() {
  const l10n::AppLocalizations& texts = inspectorDeps_.texts;
  // The toggles share these actions: they outlive this call.
  auto actions = adminAppBarActions(context_);
  QPointer<NodeTreeEditor> self(this);
  actions->snack = [self](const QString& text, int ms) {
    if (!self) return;
    SnackBar bar{text};
    bar.durationMs = ms;
    self->snacks_->showSnackBar(bar);
  };
  bar_->addAction(new LangToggleBtn(texts.text(QStringLiteral("btn_switch_language")), barForeground(), bar_, actions));
  bar_->addAction(new ThemeToggleBtn(texts.text(QStringLiteral("btn_toggle_theme")), barForeground(), bar_, actions));
}

void NodeTreeEditor::addPriceButton() {
  // A dollar sign, crossed out while prices are hidden: the money glyph reads poorly tinted.
  priceButton_ = new QToolButton(bar_);
  priceButton_->setObjectName(QStringLiteral("priceButton"));
  priceButton_->setText(QStringLiteral("$"));
  priceButton_->setAutoRaise(true);
  priceButton_->setStyleSheet(
      QStringLiteral("color: %1; font-size: 18px; font-weight: 600;").arg(ui::css(barForeground())));
  connect(priceButton_, &QToolButton::clicked, this, &NodeTreeEditor::togglePrices);
  bar_->addAction(priceButton_);
}

void NodeTreeEditor::addSettingsButton() {
  settingsButton_ = new QToolButton(bar_);
  settingsButton_->setObjectName(QStringLiteral("menuSettingsButton"));
  settingsButton_->setIcon(QIcon(tintedGlyph(iconGlyph(QStringLiteral("settings")), 18, barForeground())));
  settingsButton_->setToolTip(QStringLiteral("Menu Settings"));
  settingsButton_->setAutoRaise(true);
  connect(settingsButton_, &QToolButton::clicked, this, [this] {
    if (context_.push) context_.push(adminHomeLocation(context_.storeId) + QStringLiteral("/menu_settings"));
  });
  bar_->addAction(settingsButton_);
}

QToolButton* NodeTreeEditor::addButton(InspectorKind row) const {
  switch (row) {
    case InspectorKind::group:
      return addGroup_;
    case InspectorKind::category:
      return addMiddle_;
    case InspectorKind::item:
      return addItem_;
  }
  return nullptr;
}

std::string NodeTreeEditor::lang() const {
  return context_.context ? context_.context->locale().toStdString() : std::string("en");
}

TileLook NodeTreeEditor::tileLook(const Json& node, const std::string& lang, const char* prefix, const std::string& id,
                                  const char* bgDefault, const QColor& bgFallback, bool selected) const {
  const ui::Palette& pal = ui::paletteOf(this);
  TileLook t;
  t.key = QString::fromLatin1(prefix) + QString::fromStdString(id);
  t.id = QString::fromStdString(id);
  t.name = QString::fromStdString(MenuSession::localizedNameOf(node, id, lang));
  t.selected = selected;
  const Json& bg = jsonField(node, "bg_color");
  const Json& fg = jsonField(node, "text_color");
  t.background = _safeColor(bg.is_null() ? Json(bgDefault) : bg, bgFallback);
  t.text = _safeColor(fg.is_null() ? Json("#000000") : fg, pal.onSurface);
  return t;
}

void NodeTreeEditor::refresh() {
  applySelectionRules();
  refreshBar();
  QFont priceFont = priceButton_->font();
  priceFont.setStrikeOut(!showPrices_);
  priceButton_->setFont(priceFont);
  refreshTiles();
  showInspector();
}

void NodeTreeEditor::restyle() {
  if (restyling_ || !started_) return;
  restyling_ = true;
  const ui::Palette& pal = ui::paletteOf(this);
  pane_->setStyleSheet(QStringLiteral("#inspectorPane { background: %1; }").arg(ui::css(pal.surfaceContainerHighest)));
  paneDivider_->setStyleSheet(QStringLiteral("background: %1; border: none;").arg(ui::css(pal.outlineVariant)));
  for (QFrame* line : dividers_) {
    line->setStyleSheet(QStringLiteral("background: transparent; border: none; border-bottom: 1px solid %1;"
                                       " margin-bottom: 7px; margin-top: 8px;")
                            .arg(ui::css(ui::withAlpha(pal.outline, 0.35))));
  }
  for (QToolButton* b : {addGroup_, addMiddle_, addItem_}) {
    b->setStyleSheet(QStringLiteral("QToolButton { background: %1; color: %2; border: none; border-radius: 18px;"
                                    " font-size: 20px; font-weight: 600; }")
                         .arg(ui::css(pal.primaryContainer), ui::css(pal.onPrimaryContainer)));
  }
  for (TileGridView* grid : {groups_, categories_, items_}) grid->delegate()->setSelectionColor(pal.primary);
  refresh();
  restyling_ = false;
}

void NodeTreeEditor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange) restyle();
}

void NodeTreeEditor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  restyle();
}

void NodeTreeEditor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  layoutCategoryArea();
}

void NodeTreeEditor::showInspector() {
  if (buildingInspector_) return;
  if (_selectedGroupKey.isEmpty()) {
    // A tree without groups: nothing to inspect, nothing written under an empty id.
    delete inspector_;
    inspector_ = nullptr;
    noGroup_->show();
    return;
  }
  noGroup_->hide();
  const auto [parentId, nodeId] = inspectorIds(kind_);
  if (inspector_ && shownKind_ == kind_) {
    inspector_->setIds(parentId, nodeId);
    return;
  }
  delete inspector_;
  inspector_ = nullptr;
  // A new inspector's hydration may write defaults, which redraws this page meanwhile.
  buildingInspector_ = true;
  inspector_ = makeInspector(kind_, parentId, nodeId, pane_);
  buildingInspector_ = false;
  shownKind_ = kind_;
  pane_->layout()->addWidget(inspector_);
  inspector_->show();
}

void NodeTreeEditor::tapGroup(const QString& id) {
  _selectedGroupKey = id;
  middle_ = QString();
  item_ = QString();
  kind_ = InspectorKind::group;
  refresh();
}

void NodeTreeEditor::tapMiddle(const QString& id) {
  middle_ = id;
  item_.reset();
  kind_ = InspectorKind::category;
  refresh();
}

void NodeTreeEditor::tapItem(const QString& id) {
  item_ = id;
  kind_ = InspectorKind::item;
  refresh();
}

void NodeTreeEditor::togglePrices() {
  showPrices_ = !showPrices_;
  refresh();
}

QColor NodeTreeEditor::_safeColor(const Json& value, const QColor& fallback) {
  if (!value.is_string()) return fallback;
  const auto argb = color_hex::tryParseHex(QString::fromStdString(value.get<std::string>()));
  return argb ? QColor::fromRgba(*argb) : fallback;
}

}  // namespace kestrio
