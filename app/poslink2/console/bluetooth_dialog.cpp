#include "app/poslink2/console/bluetooth_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/poslink2/channels/poslink_small_apis.h"
#include "app/poslink2/console/console_controls.h"
#include "app/poslink2/console/l10n.h"
#include "app/router/detached_task.h"
#include "app/utils/log.h"

namespace kestrio::poslink {
namespace {

// A tappable row: the name in blue above the address.
class DeviceRow : public QWidget {
 public:
  DeviceRow(const FoundDevice& device, std::function<void()> tapped, QWidget* parent)
      : QWidget(parent), tapped_(std::move(tapped)) {
    setObjectName(QStringLiteral("bluetoothDeviceRow"));
    setCursor(Qt::PointingHandCursor);
    auto* col = new QVBoxLayout(this);
    col->setContentsMargins(8, 6, 8, 6);
    auto* name = new QLabel(device.name ? QString::fromStdString(*device.name) : QStringLiteral("Unknown name"), this);
    name->setStyleSheet(QStringLiteral("color:#2196F3;font-size:14px;"));
    auto* address = new QLabel(QString::fromStdString(device.address.value_or(std::string())), this);
    address->setStyleSheet(QStringLiteral("color:black;font-size:12px;"));
    col->addWidget(name);
    col->addWidget(address);
  }

 protected:
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && tapped_) tapped_();
  }

 private:
  std::function<void()> tapped_;
};

QCoro::Task<> sendFlag(BinaryMessenger& messenger, bool start) {
  POSLinkAndroidApi api(messenger);
  const auto answered = start ? co_await api.startSearchBluetooth() : co_await api.stopSearchBluetooth();
  if (!answered.ok())
    logw(QStringLiteral("BluetoothDialog"), start ? QStringLiteral("search not started") : QStringLiteral("search not stopped"),
         QString::fromStdString(answered.error().code));
}

}  // namespace

BluetoothDialog::BluetoothDialog(BinaryMessenger& messenger, QWidget* parent)
    // A popup closes, without a result, when tapped outside.
    : QDialog(parent, Qt::Popup), messenger_(messenger), _timer(new QTimer(this)) {
  setObjectName(QStringLiteral("bluetoothDialog"));
  const S texts = S::of(parent);
  auto* col = new QVBoxLayout(this);
  auto* title = new QLabel(texts.selectADeviceToConnect(), this);
  title->setObjectName(QStringLiteral("bluetoothDialogTitle"));
  title->setStyleSheet(QStringLiteral("font-size:18px;"));
  col->addWidget(title);
  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  auto* body = new QWidget(scroll);
  list_ = new QVBoxLayout(body);
  list_->setContentsMargins(0, 0, 0, 0);
  list_->setSpacing(0);
  list_->addStretch(1);
  scroll->setWidget(body);
  col->addWidget(scroll, 1);
  auto* actions = new QHBoxLayout;
  actions->addStretch(1);
  auto* close = new QPushButton(texts.close(), this);
  close->setObjectName(QStringLiteral("bluetoothDialogClose"));
  close->setFlat(true);
  connect(close, &QPushButton::clicked, this, &QDialog::reject);
  actions->addWidget(close);
  col->addLayout(actions);
  if (parent) {
    const QWidget* window = parent->window();
    resize(window->size() - QSize(48, 48));
  }
  _timer->setInterval(1000);
  connect(_timer, &QTimer::timeout, this, &BluetoothDialog::refreshDevices);
}

void BluetoothDialog::showEvent(QShowEvent* event) {
  QDialog::showEvent(event);
  centreOnWindow(this, parentWidget());
  if (searching_) return;
  searching_ = true;
  runDetached(sendFlag(messenger_, true));
  _timer->start();
}

void BluetoothDialog::refreshDevices() {
  // Ticks do not wait for each other: each reply replaces the list as it arrives.
  runDetached([](QPointer<BluetoothDialog> self, BinaryMessenger& messenger) -> QCoro::Task<> {
    POSLinkAndroidApi api(messenger);
    const auto reply = co_await api.getBluetoothDeviceList();
    if (!self || !reply.ok()) co_return;
    self->devices_.clear();
    for (const auto& device : reply.value())
      if (device) self->devices_.push_back(FoundDevice{device->name, device->address});
    self->showDevices();
  }(this, messenger_));
}

void BluetoothDialog::showDevices() {
  while (list_->count() > 1) {
    QLayoutItem* item = list_->takeAt(0);
    delete item->widget();
    delete item;
  }
  for (int i = 0; i < static_cast<int>(devices_.size()); ++i) {
    if (i > 0) {
      auto* divider = new QFrame(list_->parentWidget());
      divider->setFixedHeight(1);
      divider->setStyleSheet(QStringLiteral("background:#E0E0E0;"));
      list_->insertWidget(list_->count() - 1, divider);
    }
    list_->insertWidget(list_->count() - 1,
                        new DeviceRow(devices_[static_cast<size_t>(i)], [this, i] { chooseRow(i); }, list_->parentWidget()));
  }
}

void BluetoothDialog::chooseRow(int index) {
  if (index < 0 || index >= static_cast<int>(devices_.size())) return;
  const auto& address = devices_[static_cast<size_t>(index)].address;
  if (address) address_ = QString::fromStdString(*address);
  accept();
}

void BluetoothDialog::done(int result) {
  _timer->stop();
  if (searching_) {
    searching_ = false;
    runDetached(sendFlag(messenger_, false));
  }
  QDialog::done(result);
}

}  // namespace kestrio::poslink
