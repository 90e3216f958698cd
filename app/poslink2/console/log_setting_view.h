#pragma once
// The console's Log Setting tab: how the terminal library keeps its log, edited in the
// shared log model (the console's confirm stores and applies it), and the terminal's
// log upload.
#include <QDialog>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "poslink/log_set_messages.h"

class QCheckBox;

class QPushButton;

namespace kestrio::poslink {

class CommSettingViewModel;
class LogSettingViewModel;
class DropDownRow;
class LabelledField;

class LogSettingView : public QWidget {
  Q_OBJECT
 public:
  // The system's folder chooser; an empty answer is a cancel. Tests put their own here.
  using FolderChooser = std::function<QString(QWidget* parent, const QString& start)>;
  static void setFolderChooser(FolderChooser chooser);

  static const QStringList& levelLabels();  // "ERROR", "DEBUG", by index
  // "isSuccessful:true, sn:..., terminalUploadErrorCode:..., posLinkUploadErrorCode:...".
  static QString uploadResultText(const POSLinkLogSet::UploadResult& result);

  LogSettingView(LogSettingViewModel* model, CommSettingViewModel* commSettings, QWidget* parent = nullptr);

  void selectFolder();
  void upload();

  QCheckBox* enableSwitch() const { return enable_; }
  DropDownRow* levelRow() const { return level_; }
  LabelledField* daysField() const { return days_; }
  LabelledField* fileNameField() const { return fileName_; }
  LabelledField* filePathField() const { return filePath_; }
  QPushButton* selectButton() const { return select_; }
  QPushButton* uploadButton() const { return upload_; }
  // The undismissable dialog while an upload runs.
  QDialog* progressDialog() const { return progress_; }

 private:
  void redraw();
  LogSettingViewModel* model_;
  CommSettingViewModel* _commSettingViewModel;
  QCheckBox* enable_;
  DropDownRow* level_;
  LabelledField* days_;
  LabelledField* fileName_;
  LabelledField* filePath_;
  QPushButton* select_;
  QPushButton* upload_;
  QPointer<QDialog> progress_;
};

}  // namespace kestrio::poslink
