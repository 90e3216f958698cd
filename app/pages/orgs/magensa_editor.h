#pragma once
// The Magensa credentials editor of the store settings page: the list of credential
// records with the active one chosen by a radio, and the dialog of one record.
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <optional>

#include "app/domain/console/console_settings.h"

class QButtonGroup;
class QVBoxLayout;

namespace kestrio {

class OrgStoreSettingsRepo;

// The credentials list; it edits a working copy and answers it on "Save".
class MagensaCredentialsDialog : public QDialog {
  Q_OBJECT
 public:
  MagensaCredentialsDialog(QWidget* parent, MagensaCredentials working);
  const MagensaCredentials& working() const { return working_; }
  // The actions of the list, reachable for tests as the buttons reach them.
  void chooseRecord(size_t index);
  void removeRecord(size_t index);
  QCoro::Task<void> addRecord();
  QCoro::Task<void> editRecord(size_t index);

 private:
  void rebuild();

  MagensaCredentials working_;
  QVBoxLayout* records_ = nullptr;
  QButtonGroup* radios_ = nullptr;
};

// The dialog of one record: none for "Cancel" or an empty user name.
QCoro::Task<std::optional<Json>> showMagensaRecordDialog(QWidget* parent, Json existing);

// What the editor did: nothing, a write, or a failed write with the page's message.
struct MagensaEditOutcome {
  bool wrote = false;
  bool ok = false;
  QString message;
};

// Opens the editor for the setting and writes the document on a changed "Save".
QCoro::Task<MagensaEditOutcome> editMagensaCredentials(QWidget* page, OrgStoreSettingsRepo& repo, QString storeId,
                                                       OrgStoreSetting setting);

}  // namespace kestrio
