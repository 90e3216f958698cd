#pragma once
// The received calls, newest first: a row starts a delivery order, "Clear" empties the
// list, and a stopped service can be reconnected.
#include <qcoro/qcorotask.h>
#include <QDialog>
#include <functional>
#include <optional>

class QLabel;
class QListWidget;
class QPushButton;
class QStackedWidget;
class QWidget;

namespace kestrio {

class CallerIdService;

class CallerIdHistoryDialog : public QDialog {
  Q_OBJECT
 public:
  CallerIdHistoryDialog(CallerIdService& service, QString storeId, std::optional<QString> savedPort,
                        std::function<void(const QString&)> navigate, QWidget* parent = nullptr);
  // Takes a fresh copy of the history.
  void rebuild();
  QCoro::Task<> reconnect();
  void tapCall(int row);
  QListWidget* list() const { return list_; }
  QPushButton* connectButton() const { return connect_; }
  QPushButton* clearButton() const { return clear_; }

 private:
  CallerIdService& service_;
  QString storeId_;
  std::optional<QString> savedPort_;
  std::function<void(const QString&)> navigate_;
  bool reconnecting_ = false;
  QPushButton* clear_;
  QStackedWidget* content_;
  QListWidget* list_;
  QPushButton* connect_;
  QWidget* connecting_;
};

// Row texts: the time "HH:mm:ss" and, for a call not from today, the date "MM/dd".
QString callTimeText(const QDateTime& when, const QDateTime& now);

QCoro::Task<> showCallerIdHistoryDialog(QWidget* host, CallerIdService& service, QString storeId,
                                        std::optional<QString> savedPort, std::function<void(const QString&)> navigate);

}  // namespace kestrio
