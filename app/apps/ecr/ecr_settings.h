#pragma once
// The register's SETTINGS mode: one panel by the station's provider. PAX gets the
// terminal link form with Save and Test, a CodePay network terminal its address and
// app id with Save and Test, CodePay on this device a notice, no provider a pointer to
// where one is enabled.
#include <QCoro/QCoroTask>
#include <QPointer>
#include <QWidget>
#include <chrono>
#include <functional>
#include <optional>

#include "app/apps/ecr/ecr_models.h"

class QLineEdit;
class QPushButton;

namespace kestrio {

class SnackSink;
class StoreContext;
namespace poslink {
class CommSettingViewModel;
}

struct EcrSettingsDeps {
  const StoreContext* store = nullptr;
  std::function<std::optional<PaymentProvider>()> provider;
  SnackSink* snacks = nullptr;
  std::chrono::milliseconds codePayTestLimit{5000};
  poslink::CommSettingViewModel* commSettings = nullptr;
};

// Green or red snack, only while `view` is open.
void ecrSnack(SnackSink* snacks, const QPointer<QWidget>& view, const QString& text, bool ok);

// The console's Comm Setting tab above "Save" and "Test".
class PaxSettings : public QWidget {
  Q_OBJECT
 public:
  PaxSettings(std::function<void()> save, std::function<void()> test, poslink::CommSettingViewModel* model,
              QWidget* parent = nullptr);

  // What the screen binds to its own view: reload and apply the saved link, then say so.
  struct Context {
    poslink::CommSettingViewModel* commSettings = nullptr;
    SnackSink* snacks = nullptr;
    QPointer<QWidget> view;
  };
  static QCoro::Task<> saveSettings(Context context);
  static QCoro::Task<> testConnection(Context context);
};

class CodePayWlanSettings : public QWidget {
  Q_OBJECT
 public:
  CodePayWlanSettings(EcrSettingsDeps deps, QWidget* parent = nullptr);

  QLineEdit* appId() const { return appId_; }
  QLineEdit* ipAddress() const { return ip_; }
  QLineEdit* port() const { return port_; }
  bool testing() const { return testing_; }

  void _loadSettings();
  QCoro::Task<> _saveSettings();
  QCoro::Task<> _testConnection();

 private:
  void showTesting();
  EcrSettingsDeps deps_;
  QLineEdit* appId_;
  QLineEdit* ip_;
  QLineEdit* port_;
  QPushButton* test_;
  QWidget* progress_;
  bool testing_ = false;
};

class EcrSettings : public QWidget {
  Q_OBJECT
 public:
  // `save` and `test` go to the PAX panel.
  EcrSettings(std::function<void()> save, std::function<void()> test, EcrSettingsDeps deps,
              QWidget* parent = nullptr);
};

}  // namespace kestrio
