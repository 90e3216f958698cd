/*
 * Offers demo menus as cards, and loading one replaces the store's menu document. PresetsPanel
 * makes a card for each entry of menuPresets. A click runs _PresetCard::_load, which asks for
 * confirmation, gets the data from _resolveMenuData, wraps it in a settings document, and patches
 * and saves it through the menu session. Each step that waits may outlive the card, so _load works
 * on local copies and checks the card before touching it again.
 */
#include "app/apps/admin/customization/presets_panel.h"

#include <QDateTime>
#include <QFile>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <stdexcept>

#include "app/state/menu_session.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/widgets/ui_style.h"

// The demo menus live in the settings documents' resource bundle.
static void presetsPanelInitAssets() { Q_INIT_RESOURCE(settings_assets); }

namespace kestrio {

// An empty asset path is what makes _resolveMenuData build the blank menu instead of reading a
// file.
std::vector<_Preset> menuPresets(const l10n::AppLocalizations& texts) {
  const auto text = [&](const char* name) { return texts.text(QString::fromLatin1(name)); };
  return {
      {text("custom_preset_japanese"), text("custom_preset_japanese_desc"), QStringLiteral("🍽"),
       QStringLiteral(":/assets/demo/menu_japanese.json")},
      {text("custom_preset_blank"), text("custom_preset_blank_desc"), QStringLiteral("📝"), QString()},
  };
}

Json blankMenuData() {
  // Empty containers are spelled out because a bare {} would become null in this JSON type. The
  // result is a "menu" object whose single key "POS" holds the root with an empty "subs" array,
  // next to an empty "modifier" object.
  return Json{
      {"menu", {{"POS", {{"type", "POS"}, {"kind", "ROOT"}, {"name", "POS"}, {"lan2", ""}, {"subs", Json::array()}}}}},
      {"modifier", Json::object()}};
}

// The preset is taken by value, so the coroutine owns its copy. An exception thrown here reaches
// the caller at its co_await.
QCoro::Task<Json> _resolveMenuData(_Preset preset) {
  if (preset.assetPath.isEmpty()) co_return blankMenuData();
  // Registers the bundle before the ":/" path is opened; repeated calls do no harm. The helper
  // stands outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
  presetsPanelInitAssets();
  QFile file(preset.assetPath);
  if (!file.open(QIODevice::ReadOnly))
    throw std::runtime_error("cannot read " + preset.assetPath.toStdString() + ": " + file.errorString().toStdString());
  const QByteArray text = file.readAll();
  Json data = Json::parse(text.constData(), text.constData() + text.size(), nullptr, /*allow_exceptions=*/false);
  // With exceptions off, a parse error comes back as a discarded value. It is not an object
  // either, so this test has to come first for the message to name the broken asset.
  if (data.is_discarded()) throw std::runtime_error("invalid JSON in " + preset.assetPath.toStdString());
  if (!data.is_object()) throw std::runtime_error("menu data is not a JSON object");
  co_return data;
}

_PresetCard::_PresetCard(_Preset preset, CustomizationEnv env, QWidget* parent)
    : QFrame(parent), preset_(std::move(preset)), env_(std::move(env)) {
  setObjectName(QStringLiteral("presetCard"));
  ui::setRole(this, "card");
  setMaximumSize(320, 180);
  setMinimumSize(260, 160);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(16, 14, 16, 12);
  auto* head = new QHBoxLayout;
  auto* icon = new QLabel(preset_.icon, this);
  icon->setStyleSheet(QStringLiteral("font-size:24px;"));
  head->addWidget(icon);
  auto* name = new QLabel(preset_.name, this);
  ui::setRole(name, "strong");
  head->addWidget(name, 1);
  column->addLayout(head);
  auto* description = new QLabel(preset_.description, this);
  description->setWordWrap(true);
  // Caps the description at three lines of text so that a long one cannot stretch the card.
  description->setMaximumHeight(description->fontMetrics().lineSpacing() * 3);
  ui::setRole(description, "caption");
  column->addWidget(description);
  column->addStretch();
  auto* foot = new QHBoxLayout;
  foot->addStretch();
  ring_ = new QLabel(QStringLiteral("⏳"), this);
  foot->addWidget(ring_);
  load_ = new QPushButton(customization::texts(env_).text(QStringLiteral("dialog_load")), this);
  ui::setRole(load_, "tonal");
  // Dropping the task does not stop it; the coroutine carries on by itself and reports its outcome
  // in a snack.
  connect(load_, &QPushButton::clicked, this, [this] { (void)_load(); });
  foot->addWidget(load_);
  column->addLayout(foot);
  redraw();
}

void _PresetCard::redraw() {
  load_->setVisible(!busy_);
  ring_->setVisible(busy_);
}

QCoro::Task<> _PresetCard::_load() {
  if (busy_) co_return;
  // The card can be destroyed while the question or the save is pending. The copies of env and
  // preset stay valid in the coroutine's frame, and self tells whether the members may still be
  // used.
  QPointer<_PresetCard> self(this);
  const CustomizationEnv env = env_;
  const _Preset preset = preset_;
  ConfirmText question;
  question.title = customization::text(env, QStringLiteral("custom_load_title"), preset.name);
  question.body = customization::texts(env).text(QStringLiteral("custom_load_body"));
  question.accept = customization::texts(env).text(QStringLiteral("dialog_load"));
  const bool yes = co_await customization::confirm(env, this, std::move(question));
  // Loading needs a yes, a card that still exists and a store; otherwise it ends here without a
  // message and before busy_ is set.
  if (!yes || !self || !env.store) co_return;
  busy_ = true;
  redraw();
  MenuSession* menu = &env.store->documents().menu();
  QString failure;
  try {
    Json data = co_await _resolveMenuData(preset);
    Json document = Json::object();
    document["id"] = "menu";
    document["tb"] = "settings";
    document["version"] = -1;
    document["ts"] = QDateTime::currentDateTime().toString(Qt::ISODateWithMs).toStdString();
    document["data"] = std::move(data);
    // Patch first, then save: the session's current document has to hold the new menu before
    // save() is called.
    menu->patch_curr(document);
    const SettingSaveResult saved = co_await menu->save();
    if (!saved.ok()) failure = QString::fromStdString(saved.message());
  } catch (const std::exception& e) {
    // An unreadable asset, bad JSON and a refused save all end up in failure, so one path below
    // reports them and the button comes back after each.
    failure = QString::fromUtf8(e.what());
  }
  if (failure.isEmpty())
    customization::plainSnack(env, customization::text(env, QStringLiteral("custom_menu_loaded"), preset.name));
  else
    customization::plainSnack(env, customization::text(env, QStringLiteral("custom_load_failed"), failure));
  // The snack comes before this check because it needs nothing from the card, so the user learns
  // the outcome even if the card has gone.
  if (!self) co_return;
  busy_ = false;
  redraw();
}

PresetsPanel::PresetsPanel(CustomizationEnv env, QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("presetsPanel"));
  const l10n::AppLocalizations t = customization::texts(env);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(8);
  auto* heading = new QLabel(t.text(QStringLiteral("custom_demo_menus")), this);
  ui::setRole(heading, "title");
  column->addWidget(heading);
  auto* line = new QLabel(t.text(QStringLiteral("custom_presets_line")), this);
  ui::setRole(line, "caption");
  column->addWidget(line);
  auto* grid = new QGridLayout;
  grid->setSpacing(16);
  int i = 0;
  for (const _Preset& preset : menuPresets(t)) {
    auto* card = new _PresetCard(preset, env, this);
    cards_.push_back(card);
    // Three cards to a row: index 0 goes to row 0, column 0, index 1 to row 0, column 1, and a
    // fourth card would start row 1.
    grid->addWidget(card, i / 3, i % 3);
    ++i;
  }
  // Column 3 lies past the last card column and takes the spare width, which keeps the cards
  // together at the left.
  grid->setColumnStretch(3, 1);
  column->addLayout(grid);
  column->addStretch();
}

}  // namespace kestrio
