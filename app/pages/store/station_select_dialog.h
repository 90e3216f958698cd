#pragma once
// The dialog in which this PC's station is chosen and proven by the station's passcode.
// Required on entering a store without a station: then it has no Cancel and stays
// until a station is confirmed.
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <optional>

#include "kestrio/json.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

namespace kestrio {

struct StationChoice {
  QString station;
  QString passcode;  // trimmed
};

class StationSelectDialog : public QDialog {
  Q_OBJECT
 public:
  // usersDocument: the whole "users" document, read for each station's passcode.
  StationSelectDialog(QStringList stationIds, QString currentStation, Json usersDocument, bool required,
                      QWidget* parent = nullptr);

  const std::optional<QString>& selectedStation() const { return selected_; }
  const std::optional<StationChoice>& choice() const { return choice_; }
  QString errorText() const;
  QLineEdit* passcodeField() const { return passcode_; }
  QPushButton* confirmButton() const { return confirm_; }
  QPushButton* cancelButton() const { return cancel_; }
  QListWidget* stationList() const { return list_; }

  void selectStation(int row);
  // The confirm step: closes with the choice, or shows why not and stays open.
  void verifyAndSubmit();

 protected:
  void reject() override;

 private:
  void refresh();

  QStringList ids_;
  QString current_;
  Json users_;
  bool required_;
  std::optional<QString> selected_;
  std::optional<StationChoice> choice_;
  QListWidget* list_;
  QLineEdit* passcode_;
  QLabel* error_;
  QPushButton* confirm_;
  QPushButton* cancel_ = nullptr;
};

// Shows the dialog over host and resolves when it closes: the choice, or none.
QCoro::Task<std::optional<StationChoice>> showStationSelectDialog(QWidget* host, QStringList stationIds,
                                                                  QString currentStation, Json usersDocument,
                                                                  bool required);

}  // namespace kestrio
