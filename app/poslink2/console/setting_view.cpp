#include "app/poslink2/console/setting_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <array>

#include "app/poslink2/channels/comm_setting_view_model.h"
#include "app/poslink2/channels/poslink_small_apis.h"
#include "app/poslink2/console/bluetooth_dialog.h"
#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/l10n.h"
#include "app/poslink2/console/toast_util.h"
#include "app/router/detached_task.h"
#include "app/utils/log.h"

namespace kestrio::poslink {
namespace {

constexpr std::array kMenuTypes = {CommSettingType::TCP, CommSettingType::SSL, CommSettingType::HTTP,
                                   CommSettingType::HTTPS, CommSettingType::UART};

QString typeName(CommSettingType type) {
  static const char* const names[] = {"AIDL", "TCP", "HTTP", "HTTPS", "SSL", "USB", "UART", "BT"};
  return QString::fromLatin1(names[static_cast<int>(type)]);
}

QString text(const std::optional<std::string>& value) { return QString::fromStdString(value.value_or(std::string())); }

std::optional<std::string> optionalText(const QString& text) { return text.toStdString(); }

QString timeoutText(std::int64_t timeout) { return timeout == 0 ? QString() : QString::number(timeout); }

// An empty field, and a text that does not read as a whole number ("-", "1-2"), are 0:
// the hosts refuse a zero timeout before anything is stored or sent.
std::int64_t timeoutOf(const QString& text) {
  bool ok = false;
  const qlonglong value = text.toLongLong(&ok);
  return ok ? value : 0;
}

}  // namespace

const QStringList& SettingView::typeLabels() {
  static const QStringList labels = [] {
    QStringList out;
    for (CommSettingType type : kMenuTypes) out << typeName(type);
    return out;
  }();
  return labels;
}

const QStringList& SettingView::baudRates() {
  static const QStringList rates = {QStringLiteral("9600"), QStringLiteral("115200")};
  return rates;
}

const QStringList& SettingView::aidlHosts() {
  static const QStringList hosts = {QStringLiteral("UNKNOWN"),  QStringLiteral("FullIntegration"),
                                    QStringLiteral("FullIntegration_P2PE"), QStringLiteral("TransIT"),
                                    QStringLiteral("Vantiv"),   QStringLiteral("RapidConnect"),
                                    QStringLiteral("BridgeComm"), QStringLiteral("Tsys")};
  return hosts;
}

SettingView::SettingView(CommSettingViewModel* model, QWidget* parent) : QWidget(parent), model_(model) {
  setObjectName(QStringLiteral("settingView"));
  QVBoxLayout* col = scrollingColumn(this);
  QWidget* body = col->parentWidget();

  type_ = new DropDownRow(QStringLiteral("commTypeRow"), body);
  type_->setLabel(QStringLiteral("Communication Type"));
  type_->setChoices(typeLabels());
  timeout_ = new LabelledField(QStringLiteral("commTimeout"), body);
  timeout_->edit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9-]*")), timeout_->edit()));
  timeout_->edit()->setMaxLength(9);
  timeout_->edit()->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  aidlHost_ = new DropDownRow(QStringLiteral("commAidlHostRow"), body);
  aidlHost_->setLabel(QStringLiteral("Host"));
  aidlHost_->setChoices(aidlHosts());
  ip_ = new LabelledField(QStringLiteral("commIp"), body);
  port_ = new LabelledField(QStringLiteral("commPort"), body);
  port_->edit()->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), port_->edit()));
  port_->edit()->setInputMethodHints(Qt::ImhDigitsOnly);
  serialChooser_ = new DropDownRow(QStringLiteral("commSerialPortRow"), body);
  serialField_ = new LabelledField(QStringLiteral("commSerialPort"), body);
  baudRate_ = new DropDownRow(QStringLiteral("commBaudRateRow"), body);
  baudRate_->setLabel(QStringLiteral("Baudrate"));
  baudRate_->setChoices(baudRates());
  macRow_ = new QWidget(body);
  auto* macLine = new QHBoxLayout(macRow_);
  macLine->setContentsMargins(0, 0, 0, 0);
  mac_ = new LabelledField(QStringLiteral("commMacAddress"), macRow_);
  search_ = blueButton(QString(), QStringLiteral("commSearch"), macRow_, 80, 40);
  // Tapping Search must not take the focus the search depends on.
  search_->setFocusPolicy(Qt::NoFocus);
  macLine->addWidget(mac_, 1);
  macLine->addWidget(search_, 0, Qt::AlignBottom);
  for (QWidget* row : std::initializer_list<QWidget*>{type_, timeout_, aidlHost_, ip_, port_, serialChooser_,
                                                      serialField_, baudRate_, macRow_})
    col->addWidget(row);
  col->addStretch(1);

  if (!model_) {
    setEnabled(false);
    redraw();
    return;
  }
  ip_->edit()->setText(text(model_->ip));
  timeout_->edit()->setText(timeoutText(model_->timeout));
  port_->edit()->setText(QString::fromStdString(model_->port));
  serialField_->edit()->setText(text(model_->serialPort));
  mac_->edit()->installEventFilter(this);

  connect(type_, &DropDownRow::chosen, this, &SettingView::chooseType);
  connect(aidlHost_, &DropDownRow::chosen, this, [this](int i) {
    model_->aidlHost = aidlHosts()[i].toStdString();
    redraw();
  });
  connect(baudRate_, &DropDownRow::chosen, this, [this](int i) {
    model_->baudRate = baudRates()[i].toStdString();
    redraw();
  });
  connect(serialChooser_, &DropDownRow::chosen, this, [this](int i) {
    model_->serialPort = serialChooser_->choices()[i].toStdString();
    redraw();
  });
  onEdit(timeout_->edit(), this, [this](const QString& t) { model_->timeout = timeoutOf(t); });
  onEdit(ip_->edit(), this, [this](const QString& t) { model_->ip = optionalText(t); });
  onEdit(port_->edit(), this, [this](const QString& t) { model_->port = t.toStdString(); });
  onEdit(serialField_->edit(), this, [this](const QString& t) { model_->serialPort = optionalText(t); });
  onEdit(mac_->edit(), this, [this](const QString& t) { model_->macAddress = optionalText(t); });
  connect(search_, &QPushButton::clicked, this, &SettingView::_search);
  connect(model_, &CommSettingViewModel::changed, this, &SettingView::_onViewModelChanged);
  redraw();
}

SettingView::~SettingView() = default;

BluetoothDialog* SettingView::bluetoothDialog() const {
  return findChild<BluetoothDialog*>(QString(), Qt::FindDirectChildrenOnly);
}

void SettingView::_onViewModelChanged() {
  if (!model_) return;
  setIfDifferent(ip_->edit(), text(model_->ip));
  setIfDifferent(port_->edit(), QString::fromStdString(model_->port));
  setIfDifferent(timeout_->edit(), timeoutText(model_->timeout));
  setIfDifferent(serialField_->edit(), text(model_->serialPort));
  redraw();
}

void SettingView::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  // The scope's language is known once the tab sits in its host.
  redraw();
}

void SettingView::redraw() {
  const S texts = S::of(this);
  timeout_->setLabel(texts.timeout());
  ip_->setLabel(texts.ip());
  port_->setLabel(texts.port());
  port_->edit()->setPlaceholderText(texts.hint_port());
  serialChooser_->setLabel(texts.serialPort());
  serialField_->setLabel(texts.serialPort());
  mac_->setLabel(texts.macAddr());
  search_->setText(texts.search());
  if (!model_) return;
  const CommSettingType type = model_->type();
  const bool network = type == CommSettingType::TCP || type == CommSettingType::HTTP ||
                       type == CommSettingType::HTTPS || type == CommSettingType::SSL;
  QStringList devices;
  for (const auto& device : model_->uartDevices)
    if (device) devices << QString::fromStdString(*device);
  const bool uart = type == CommSettingType::UART;
  type_->setValue(typeName(type));
  timeout_->setVisible(type != CommSettingType::AIDL);
  aidlHost_->setVisible(type == CommSettingType::AIDL && model_->showAidlHost.value_or(false));
  aidlHost_->setValue(text(model_->aidlHost));
  ip_->setVisible(network);
  port_->setVisible(network);
  serialChooser_->setVisible(uart && !model_->uartDevices.empty());
  serialChooser_->setChoices(devices);
  serialChooser_->setValue(text(model_->serialPort));
  serialField_->setVisible(uart && model_->uartDevices.empty());
  baudRate_->setVisible(uart);
  baudRate_->setValue(QString::fromStdString(model_->baudRate));
  macRow_->setVisible(type == CommSettingType::BT);
  setIfDifferent(mac_->edit(), text(model_->macAddress));
}

void SettingView::chooseType(int index) {
  if (index < 0 || index >= static_cast<int>(kMenuTypes.size())) return;
  // The model announces the change, and the rows follow.
  model_->setType(kMenuTypes[static_cast<size_t>(index)]);
}

bool SettingView::eventFilter(QObject* watched, QEvent* event) {
  if (watched == mac_->edit()) {
    if (event->type() == QEvent::FocusIn) macFocused_ = true;
    if (event->type() == QEvent::FocusOut) macFocused_ = false;
  }
  return QWidget::eventFilter(watched, event);
}

void SettingView::_search() {
  if (!model_) return;
  if (!macFocused_) {
    mac_->edit()->setFocus(Qt::OtherFocusReason);
    return;
  }
  searchBluetooth();
}

void SettingView::searchBluetooth() {
  runDetached([](QPointer<SettingView> self, BinaryMessenger& messenger) -> QCoro::Task<> {
    POSLinkAndroidApi api(messenger);
    const auto enabled = co_await api.checkBluetoothEnable();
    if (!self) co_return;
    if (!enabled.ok()) {
      loge(QStringLiteral("SettingView"), QStringLiteral("Bluetooth check failed"),
           QString::fromStdString(enabled.error().code + ": " + enabled.error().message.value_or(std::string())));
      co_return;
    }
    if (!enabled.value()) {
      ToastUtil::showToast(S::of(self).bluetoothDisabled());
      co_return;
    }
    auto* dialog = new BluetoothDialog(messenger, self);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    QObject::connect(dialog, &QDialog::finished, self, [self, dialog] {
      if (!self || !dialog->address()) return;
      self->model_->macAddress = dialog->address()->toStdString();
      self->redraw();
    });
    dialog->open();
  }(this, model_->messenger()));
}

}  // namespace kestrio::poslink
