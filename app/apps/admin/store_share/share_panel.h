#pragma once
// Publishing a snapshot of chosen settings documents under a share name and passcode,
// for another store to fetch with this store's id; updating and withdrawing it.
#include <qcoro/qcorotask.h>
#include <QStringList>
#include <QWidget>
#include <map>

#include "app/apps/admin/customization/customization_env.h"
#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;

namespace kestrio {

namespace store_share {
// The keys a store may share, in the order offered, and the selection of a first share.
const QStringList& shareableKeys();
const QStringList& defaultSelection();
}  // namespace store_share

class SharePanel : public QWidget {
  Q_OBJECT
 public:
  explicit SharePanel(CustomizationEnv env, QWidget* parent = nullptr);

  bool loading() const { return loading_; }
  bool published() const { return published_; }
  bool publishing() const { return publishing_; }
  bool withdrawing() const { return withdrawing_; }
  const QStringList& selection() const { return selection_; }
  QLineEdit* nameField() const { return name_; }
  QLineEdit* passcodeField() const { return passcode_; }
  QPushButton* chip(const QString& key) const;
  QPushButton* publishButton() const { return publish_; }
  QPushButton* withdrawButton() const { return withdraw_; }
  QLabel* storeIdLine() const { return storeIdLine_; }

  QCoro::Task<> _loadExisting();
  QCoro::Task<> _publish();
  Json _buildPayload() const;
  QCoro::Task<> _withdraw();
  void toggleKey(const QString& key, bool on);

 private:
  void redraw();

  CustomizationEnv env_;
  bool loading_ = true;
  bool published_ = false;
  bool publishing_ = false;
  bool withdrawing_ = false;
  bool passcodeHidden_ = true;
  QStringList selection_;

  QWidget* spinner_;
  QWidget* body_;
  QLineEdit* name_;
  QLineEdit* passcode_;
  QToolButton* eye_;
  std::map<QString, QPushButton*> chips_;
  QPushButton* withdraw_;
  QPushButton* publish_;
  QWidget* info_;
  QLabel* storeIdLine_;
};

}  // namespace kestrio
