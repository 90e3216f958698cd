#pragma once
// Which build runs on this station: name, version, build number, package name and the
// system, each copyable, with the way into the log administration page.
#include <QCoro/QCoroTask>
#include <QWidget>
#include <functional>
#include <optional>

#include "app/apps/admin/card_frame/admin_card_frame.h"
#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/version/package_info.h"
#include "app/l10n/app_localizations.h"

class QLabel;

namespace kestrio {

class VersionPage : public QWidget {
  Q_OBJECT
 public:
  using PackageInfoLoader = std::function<QCoro::Task<std::optional<PackageInfo>>()>;

  // loader: where the information comes from (the program's own by default).
  explicit VersionPage(AdminPageContext context, PackageInfoLoader loader = {}, QWidget* parent = nullptr);

  bool loading() const { return loading_; }
  const std::optional<PackageInfo>& info() const { return info_; }
  // The value shown in the row with this label; empty when there is no such row.
  QString rowValue(const QString& label) const;
  // Presses the copy button of the row with this label.
  void copyRow(const QString& label);
  QString lastSnack() const { return lastSnack_; }

  void _copyToClipboard(const QString& value);

 private:
  QCoro::Task<> _loadPackageInfo(PackageInfoLoader loader);
  void build();
  QWidget* _buildInfoRow(const QString& label, const QString& value, const QString& icon, QWidget* parent);

  l10n::AppLocalizations texts() const;
  AdminPageContext context_;
  AdminCardFrame frame_;
  QWidget* body_ = nullptr;
  bool loading_ = true;
  std::optional<PackageInfo> info_;
  QString lastSnack_;
};

// The page over the open store; null outside a store frame.
QWidget* buildVersionPage(const AdminPageContext& context);

}  // namespace kestrio
