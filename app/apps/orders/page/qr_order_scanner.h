#pragma once
// Receipts carry the order's daily number as a QR code ("<daily_seq>" or
// "<daily_seq>|<split index>"); a keyboard-wedge scanner types it into a hidden field
// and the station opens that order at payment.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <functional>
#include <optional>
#include <string>

#include "kestrio/json.h"

class QLineEdit;

namespace kestrio {

class OrderSession;
class OrderBackend;

// What a screen gives the scan handling. `screen` going away (the screen was left)
// stops a scan that completes late.
struct QrScanContext {
  OrderSession* session = nullptr;  // none: nothing is found
  OrderBackend* backend = nullptr;
  std::string storeId;
  QPointer<QObject> screen;
  // Replaces the current location with the route and its extra value.
  std::function<void(const QString& route, const Json& extra)> go;
  std::function<void(const QString& message)> snack;
};

std::optional<std::int64_t> parseOrderQr(const QString& text);
QCoro::Task<std::optional<std::string>> findOrderByDailySeq(QrScanContext context, std::int64_t dailySeq);
// A station's local ticket number in the code ("L3-Kiosk 1", with or without "|<split>"),
// and the order of the session that carries it.
std::optional<QString> parseLocalOrderQr(const QString& text);
std::optional<std::string> findOrderByLocalSeq(const QrScanContext& context, const QString& localSeq);
QCoro::Task<> handleOrderQrScan(QrScanContext context, QString text);

// Wraps a screen and catches the scanner's keystrokes in a field placed outside the
// visible area, so the code is read whatever else has the screen's attention.
class QrScannerListener : public QWidget {
  Q_OBJECT
 public:
  QrScannerListener(std::function<void(const QString& code)> onScan, QWidget* child, QWidget* parent = nullptr);
  ~QrScannerListener() override;

  QLineEdit* field() const { return field_; }

 protected:
  void showEvent(QShowEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void _onTextChanged(const QString& text);
  void _onSubmitted();
  void _requestFocus();
  void placeField();

  std::function<void(const QString&)> onScan_;
  QWidget* child_;
  QLineEdit* field_;
};

}  // namespace kestrio
