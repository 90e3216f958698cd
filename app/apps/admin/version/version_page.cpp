#include "app/apps/admin/version/version_page.h"

#include <QClipboard>
#include <QDate>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QProgressBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/router/app_paths.h"
#include "app/router/detached_task.h"
#include "app/shell/store_shell.h"
#include "app/widgets/glyph_icon.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

QString versionOr(const std::optional<PackageInfo>& info, QString PackageInfo::*field, const QString& unknown) {
  if (!info) return unknown;
  const QString& value = (*info).*field;
  return value.isEmpty() ? unknown : value;
}

// A list entry that leads somewhere: title, subtitle and a chevron; the whole line taps.
class VersionLinkEntry : public QFrame {
 public:
  VersionLinkEntry(const QString& title, const QString& subtitle, std::function<void()> tap, QWidget* parent)
      : QFrame(parent), tap_(std::move(tap)) {
    setCursor(Qt::PointingHandCursor);
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(4, 6, 4, 6);
    line->addWidget(new GlyphIcon(
        iconGlyph(QStringLiteral("article")), 20, [](const ui::Palette& p) { return p.primary; }, this));
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(adminLabel(title, "strong", this));
    texts->addWidget(adminLabel(subtitle, "caption", this));
    line->addLayout(texts, 1);
    line->addWidget(adminLabel(QStringLiteral("\u203A"), "heading", this));
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && tap_) tap_();
  }

 private:
  std::function<void()> tap_;
};

}  // namespace

l10n::AppLocalizations VersionPage::texts() const {
  return context_.shell ? context_.shell->localizations() : l10n::AppLocalizations();
}

VersionPage::VersionPage(AdminPageContext context, PackageInfoLoader loader, QWidget* parent)
    : QWidget(parent), context_(std::move(context)) {
  setObjectName(QStringLiteral("versionPage"));
  auto go = context_.go;
  const QString home = adminHomeLocation(context_.storeId);
  frame_ = buildAdminCardFrame(
      this, context_, texts().text(QStringLiteral("version_info")), 800,
      [go, home] {
        if (go) go(home);
      },
      /*toggles=*/false);
  if (!loader) {
    loader = []() -> QCoro::Task<std::optional<PackageInfo>> { co_return readPackageInfo(); };
  }
  frame_.column->addStretch(1);
  build();
  runDetached(_loadPackageInfo(std::move(loader)));
}

QCoro::Task<> VersionPage::_loadPackageInfo(PackageInfoLoader loader) {
  QPointer<VersionPage> self(this);
  std::optional<PackageInfo> read = co_await loader();
  if (!self) co_return;
  info_ = std::move(read);
  loading_ = false;
  build();
}

void VersionPage::build() {
  delete body_;
  const l10n::AppLocalizations t = texts();
  const QString unknown = t.text(QStringLiteral("version_unknown"));
  body_ = new QWidget;
  auto* column = new QVBoxLayout(body_);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(16);
  frame_.column->insertWidget(0, body_);
  if (loading_) {
    auto* busy = new QProgressBar(body_);
    busy->setObjectName(QStringLiteral("versionLoading"));
    busy->setRange(0, 0);
    busy->setTextVisible(false);
    busy->setFixedWidth(160);
    column->addStretch(1);
    column->addWidget(busy, 0, Qt::AlignCenter);
    column->addStretch(1);
    return;
  }

  auto* header = new QWidget(body_);
  auto* headerColumn = new QVBoxLayout(header);
  headerColumn->setSpacing(6);
  headerColumn->addWidget(
      new GlyphIcon(
          iconGlyph(QStringLiteral("restaurant")), 80, [](const ui::Palette& p) { return p.primary; }, header),
      0, Qt::AlignHCenter);
  const QString name = info_ && !info_->appName.isEmpty() ? info_->appName : QStringLiteral("Kestrio");
  QLabel* title = adminLabel(name, "bignumber", header);
  title->setObjectName(QStringLiteral("versionAppName"));
  headerColumn->addWidget(title, 0, Qt::AlignHCenter);
  headerColumn->addWidget(adminLabel(t.text(QStringLiteral("version_pos_system")), "caption", header), 0,
                          Qt::AlignHCenter);
  column->addWidget(header);

  AdminCard versions = adminCard(t.text(QStringLiteral("version_info")), body_);
  versions.column->addWidget(_buildInfoRow(t.text(QStringLiteral("version_version")),
                                           versionOr(info_, &PackageInfo::version, unknown), QStringLiteral("\u24D8"),
                                           versions.frame));
  versions.column->addWidget(adminDivider(versions.frame));
  versions.column->addWidget(_buildInfoRow(t.text(QStringLiteral("version_build_number")),
                                           versionOr(info_, &PackageInfo::buildNumber, unknown), QStringLiteral("#"),
                                           versions.frame));
  versions.column->addWidget(adminDivider(versions.frame));
  versions.column->addWidget(_buildInfoRow(t.text(QStringLiteral("version_package_name")),
                                           versionOr(info_, &PackageInfo::packageName, unknown),
                                           iconGlyph(QStringLiteral("inventory")), versions.frame));
  column->addWidget(versions.frame);

  AdminCard system = adminCard(t.text(QStringLiteral("version_system_info")), body_);
  QString software = unknown;
  if (info_) {
    // A build number without its "+<build>" part is all version.
    software = info_->buildNumber.isEmpty() ? info_->version : info_->version + QLatin1Char('+') + info_->buildNumber;
  }
  system.column->addWidget(
      _buildInfoRow(t.text(QStringLiteral("version_software")), software, QStringLiteral("</>"), system.frame));
  system.column->addWidget(adminDivider(system.frame));
  system.column->addWidget(_buildInfoRow(t.text(QStringLiteral("version_platform")), runningPlatformName(),
                                         QStringLiteral("\U0001F5A5"), system.frame));
  column->addWidget(system.frame);

  AdminCard tools = adminCard(t.text(QStringLiteral("version_developer_tools")), body_);
  auto go = context_.go;
  const QString logs = R::store(context_.storeId) + QStringLiteral("/admin/logs");
  auto* entry = new VersionLinkEntry(
      t.text(QStringLiteral("version_app_logs")), t.text(QStringLiteral("version_app_logs_desc")),
      [go, logs] {
        if (go) go(logs);
      },
      tools.frame);
  entry->setObjectName(QStringLiteral("applicationLogsEntry"));
  tools.column->addWidget(entry);
  column->addWidget(tools.frame);

  AdminCard about = adminCard(t.text(QStringLiteral("version_about")), body_);
  QLabel* text = adminLabel(t.text(QStringLiteral("version_about_text")), nullptr, about.frame);
  text->setWordWrap(true);
  about.column->addWidget(text);
  QLabel* notice = adminLabel(
      QStringLiteral("\u00A9 ") + t.text(QStringLiteral("version_rights"))
                                      .replace(QStringLiteral("{}"), QString::number(QDate::currentDate().year())),
      "caption", about.frame);
  notice->setObjectName(QStringLiteral("versionNotice"));
  about.column->addWidget(notice);
  column->addWidget(about.frame);
}

QWidget* VersionPage::_buildInfoRow(const QString& label, const QString& value, const QString& icon, QWidget* parent) {
  auto* row = new QWidget(parent);
  row->setObjectName(QStringLiteral("infoRow:") + label);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 2, 0, 2);
  line->setSpacing(12);
  QLabel* mark = adminLabel(icon, "accent", row);
  mark->setFixedWidth(28);
  mark->setAlignment(Qt::AlignCenter);
  line->addWidget(mark);
  auto* texts = new QVBoxLayout;
  texts->setSpacing(2);
  texts->addWidget(adminLabel(label, "caption", row));
  QLabel* shown = adminLabel(value, "strong", row);
  shown->setObjectName(QStringLiteral("infoValue"));
  shown->setStyleSheet(QStringLiteral("font-size: 16px;"));
  texts->addWidget(shown);
  line->addLayout(texts, 1);
  auto* copy = new QToolButton(row);
  copy->setObjectName(QStringLiteral("infoCopy"));
  copy->setText(QStringLiteral("\u2398"));
  copy->setToolTip(this->texts().text(QStringLiteral("version_copy")));
  ui::setRole(copy, "icon");
  connect(copy, &QToolButton::clicked, this, [this, value] { _copyToClipboard(value); });
  line->addWidget(copy);
  return row;
}

void VersionPage::_copyToClipboard(const QString& value) {
  QGuiApplication::clipboard()->setText(value);
  lastSnack_ = texts().text(QStringLiteral("version_copied"));
  showAdminSnack(*frame_.snacks, lastSnack_, std::nullopt, 2000);
}

QString VersionPage::rowValue(const QString& label) const {
  auto* row = findChild<QWidget*>(QStringLiteral("infoRow:") + label);
  if (!row) return {};
  auto* value = row->findChild<QLabel*>(QStringLiteral("infoValue"));
  return value ? value->text() : QString();
}

void VersionPage::copyRow(const QString& label) {
  auto* row = findChild<QWidget*>(QStringLiteral("infoRow:") + label);
  if (!row) return;
  if (auto* copy = row->findChild<QToolButton*>(QStringLiteral("infoCopy"))) copy->click();
}

QWidget* buildVersionPage(const AdminPageContext& context) {
  if (!context.shell) return nullptr;
  return new VersionPage(context);
}

}  // namespace kestrio
