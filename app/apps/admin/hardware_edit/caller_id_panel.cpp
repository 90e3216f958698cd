/*
 * Lets the user pick a serial port, start and stop the caller ID reader on it, send a test command
 * and watch a log of what arrives. State lives in a few members: the known ports, the chosen one,
 * a connecting flag and the log lines. Handlers change these and then call rebuild(), which
 * derives the widgets' state from them and from the reader. The reader's signals feed the same
 * path, so a start or stop made elsewhere shows here too. The chosen port is kept in the
 * preferences.
 */
#include "app/apps/admin/hardware_edit/caller_id_panel.h"

#include <QComboBox>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QTime>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/platform/preferences.h"
#include "app/services/caller_id/caller_id_service.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

namespace {

const QString kCallerIdPortKey = QStringLiteral("caller_id_port");

// Without a role the label keeps the default look.
QLabel* callerIdText(const QString& text, QWidget* parent, const char* role = nullptr) {
  auto* label = new QLabel(text, parent);
  label->setWordWrap(true);
  if (role) ui::setRole(label, role);
  return label;
}

QFrame* callerIdCard(QWidget* parent) {
  auto* card = new QFrame(parent);
  ui::setRole(card, "card");
  return card;
}

}  // namespace

CallerIdPanel::CallerIdPanel(DevicePanelDeps deps, PortScan scan, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)), scan_(std::move(scan)) {
  setObjectName(QStringLiteral("callerIdPanel"));
  // A caller may pass its own scan; without one the reader's own port search is used.
  if (!scan_) scan_ = [] { return CallerIdService::getAvailablePortsAsync(); };
  auto* outer = new QVBoxLayout(this);
  outer->setContentsMargins(16, 16, 16, 16);
  outer->setSpacing(12);

  QFrame* setup = callerIdCard(this);
  auto* col = new QVBoxLayout(setup);
  auto* header = new QHBoxLayout;
  auto* title =
      callerIdText(QStringLiteral("☎  ") + deps_.texts.text(QStringLiteral("callerid_title")), setup, "title");
  header->addWidget(title, 1);
  pill_ = new QLabel(setup);
  pill_->setObjectName(QStringLiteral("callerIdPill"));
  header->addWidget(pill_);
  col->addLayout(header);
  col->addWidget(callerIdText(deps_.texts.text(QStringLiteral("callerid_intro")), setup));
  col->addWidget(callerIdText(deps_.texts.text(QStringLiteral("callerid_serial_port")), setup, "fieldlabel"));
  auto* portRow = new QHBoxLayout;
  portBox_ = new QComboBox(setup);
  portBox_->setObjectName(QStringLiteral("callerIdPort"));
  portBox_->setPlaceholderText(deps_.texts.text(QStringLiteral("callerid_select_port")));
  // activated is sent only for a choice the user makes, so refilling the box in rebuild() never
  // saves a port. The index fits ports_ because rebuild() fills the box in that order.
  connect(portBox_, &QComboBox::activated, this, [this](int index) {
    if (index >= 0 && index < ports_.size()) {
      select(ports_[index]);
      _savePort(ports_[index]);
    }
  });
  portRow->addWidget(portBox_, 1);
  refresh_ = new QToolButton(setup);
  refresh_->setObjectName(QStringLiteral("callerIdRefresh"));
  refresh_->setText(QStringLiteral("⟳"));
  refresh_->setToolTip(deps_.texts.text(QStringLiteral("callerid_refresh_ports")));
  connect(refresh_, &QToolButton::clicked, this, [this] { _refreshPorts(); });
  portRow->addWidget(refresh_);
  col->addLayout(portRow);
  auto* buttons = new QHBoxLayout;
  connect_ = new QPushButton(setup);
  connect_->setObjectName(QStringLiteral("callerIdConnect"));
  ui::setRole(connect_, "filled");
  QObject::connect(connect_, &QPushButton::clicked, this, [this] { _connect(); });
  buttons->addWidget(connect_);
  disconnect_ =
      new QPushButton(QStringLiteral("⏻ ") + deps_.texts.text(QStringLiteral("callerid_disconnect")), setup);
  disconnect_->setObjectName(QStringLiteral("callerIdDisconnect"));
  ui::setRole(disconnect_, "dangerfilled");
  QObject::connect(disconnect_, &QPushButton::clicked, this, [this] { _disconnect(); });
  buttons->addWidget(disconnect_);
  test_ = new QPushButton(QStringLiteral("➤ ") + deps_.texts.text(QStringLiteral("callerid_test")), setup);
  test_->setObjectName(QStringLiteral("callerIdTest"));
  ui::setRole(test_, "tonal");
  QObject::connect(test_, &QPushButton::clicked, this, [this] { _sendTest(); });
  buttons->addWidget(test_);
  buttons->addStretch(1);
  col->addLayout(buttons);
  outer->addWidget(setup);

  QFrame* logCard = callerIdCard(this);
  auto* logCol = new QVBoxLayout(logCard);
  auto* logHeader = new QHBoxLayout;
  logHeader->addWidget(callerIdText(deps_.texts.text(QStringLiteral("callerid_log_output")), logCard, "heading"), 1);
  auto* clear = new QPushButton(deps_.texts.text(QStringLiteral("callerid_clear")), logCard);
  clear->setObjectName(QStringLiteral("callerIdClear"));
  clear->setFlat(true);
  QObject::connect(clear, &QPushButton::clicked, this, [this] { clearLog(); });
  logHeader->addWidget(clear);
  logCol->addLayout(logHeader);
  auto* line = new QFrame(logCard);
  ui::setRole(line, "divider");
  logCol->addWidget(line);
  logView_ = new QListWidget(logCard);
  logView_->setObjectName(QStringLiteral("callerIdLog"));
  QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  mono.setPointSize(12);
  logView_->setFont(mono);
  logView_->setStyleSheet(QStringLiteral("QListWidget{background:#121212;border:none;border-radius:6px;}"));
  logView_->setSelectionMode(QAbstractItemView::NoSelection);
  logCol->addWidget(logView_, 1);
  outer->addWidget(logCard, 1);

  QFrame* help = callerIdCard(this);
  auto* helpCol = new QVBoxLayout(help);
  helpCol->addWidget(callerIdText(deps_.texts.text(QStringLiteral("callerid_troubleshooting")), help, "heading"));
  for (const char* tip : {"callerid_tip_plugged_in", "callerid_tip_com_port", "callerid_tip_baud_rate",
                          "callerid_tip_phone_line", "callerid_tip_at_command"})
    helpCol->addWidget(callerIdText(QStringLiteral("• ") + deps_.texts.text(QString::fromLatin1(tip)), help));
  outer->addWidget(help);

  // The reader outlives the panel: closing the panel drops these connections only.
  if (CallerIdService* service = deps_.callerId) {
    // Raw chunks are logged as they arrive, apart from recognised calls, so the user can see that
    // the line delivers something even when no call is made out.
    QObject::connect(service, &CallerIdService::rawDataReceived, this, [this](const QString& chunk) {
      _addLog(deps_.texts.text(QStringLiteral("callerid_log_raw")).replace(QStringLiteral("{}"), chunk));
    });
    QObject::connect(service, &CallerIdService::callReceived, this, [this](const CallerIdData& call) { onCall(call); });
    QObject::connect(service, &CallerIdService::statusChanged, this, [this, service](bool running) {
      const std::optional<QString> port = service->currentPort();
      // The reader may have been started on another port than the one chosen here. The panel then
      // takes over that port and stores it, so that box and reader agree.
      if (running && port && port != selected_) {
        select(*port);
        _savePort(*port);
      }
      rebuild();
    });
  }
  // The port is loaded before the first rebuild(), which would otherwise show an empty box and a
  // disabled connect button.
  _loadPort();
  rebuild();
}

// A running reader's port wins over the stored one and replaces it in the preferences. An empty
// stored text counts as no port.
void CallerIdPanel::_loadPort() {
  std::optional<QString> port;
  if (deps_.callerId && deps_.callerId->isRunning()) port = deps_.callerId->currentPort();
  if (port) {
    _savePort(*port);
  } else if (deps_.preferences) {
    port = deps_.preferences->getString(kCallerIdPortKey);
    if (port && port->isEmpty()) port.reset();
  }
  if (port) {
    // No scan runs on opening, so the box offers just this port until the user refreshes; it may
    // not be plugged in at the moment.
    ports_ = QStringList{*port};
    selected_ = port;
  }
}

void CallerIdPanel::_savePort(const std::optional<QString>& port) {
  // A store that can't write is passed over: the panel works on without it.
  if (!deps_.preferences) return;
  if (port)
    (void)deps_.preferences->setString(kCallerIdPortKey, *port);
  else
    (void)deps_.preferences->remove(kCallerIdPortKey);
}

void CallerIdPanel::select(const QString& port) {
  // A port the last scan did not find is added, so that the box has an entry to show for the
  // selection.
  if (!ports_.contains(port)) ports_ << port;
  selected_ = port;
  rebuild();
}

QCoro::Task<> CallerIdPanel::_refreshPorts() {
  // The panel can be closed while the scan runs. The guarded pointer turns null then, and the
  // coroutine must end before it touches a member.
  QPointer<CallerIdPanel> self(this);
  const QStringList found = co_await scan_();
  if (!self) co_return;
  ports_ = found;
  // A chosen port that is gone is deselected, which disables connecting. The stored preference
  // stays, so the next opening offers it again.
  if (selected_ && !ports_.contains(*selected_)) selected_.reset();
  rebuild();
}

QCoro::Task<> CallerIdPanel::_connect() {
  // Does nothing without a port or a reader, or while an earlier attempt is still waiting.
  if (!selected_ || connecting_ || !deps_.callerId) co_return;
  QPointer<CallerIdPanel> self(this);
  // A copy, because the selection can change during the wait; the messages and the stored port
  // must name the one that was tried.
  const QString port = *selected_;
  // Set before _addLog(), whose rebuild() then already shows the button as connecting and
  // disabled.
  connecting_ = true;
  _addLog(deps_.texts.text(QStringLiteral("callerid_log_connecting")).replace(QStringLiteral("{}"), port));
  const bool started = co_await deps_.callerId->start(port);
  // As in _refreshPorts(), nothing of the panel may be used before this check.
  if (!self) co_return;
  // Cleared ahead of the branches, so the rebuild() inside _addLog() no longer shows an attempt
  // under way.
  connecting_ = false;
  if (started) {
    _addLog(deps_.texts.text(QStringLiteral("callerid_log_connected")));
    _savePort(port);
  } else {
    _addLog(deps_.texts.text(QStringLiteral("callerid_log_connection_failed")));
    deps_.show(deps_.texts.text(QStringLiteral("callerid_connect_failed")).replace(QStringLiteral("{}"), port),
               DeviceMessageKind::failure);
  }
  rebuild();
}

// The selection is left alone, so the same port can be connected again at once.
void CallerIdPanel::_disconnect() {
  if (!deps_.callerId) return;
  _addLog(deps_.texts.text(QStringLiteral("callerid_log_disconnecting")));
  deps_.callerId->stop();
  _addLog(deps_.texts.text(QStringLiteral("callerid_log_disconnected")));
  rebuild();
}

// Only sends the command; a reply, if one comes, reaches the log through the reader's signals.
void CallerIdPanel::_sendTest() {
  if (!deps_.callerId) return;
  _addLog(deps_.texts.text(QStringLiteral("callerid_log_sending_test")));
  deps_.callerId->sendTestCommand();
}

void CallerIdPanel::onCall(const CallerIdData& call) {
  QString text = deps_.texts.text(QStringLiteral("callerid_log_call")).replace(QStringLiteral("{}"), call.phoneNumber);
  // The name is optional: with one the line ends in the number and then the name in brackets,
  // without it in the number.
  if (call.name) text += QStringLiteral(" (%1)").arg(*call.name);
  _addLog(text);
}

void CallerIdPanel::_addLog(const QString& message) {
  // Both values go into one arg() call, so a "%1" inside raw data from the line is not taken for a
  // placeholder.
  log_ << QStringLiteral("[%1] %2").arg(QTime::currentTime().toString(QStringLiteral("HH:mm:ss")), message);
  // Each call adds one line, so dropping one is enough to stay within the limit; the oldest goes
  // first.
  if (log_.size() > kLogLimit) log_.removeFirst();
  rebuild();
}

void CallerIdPanel::clearLog() {
  log_.clear();
  rebuild();
}

// Redraws everything from the members and the reader's state, so it can be called after any change
// and as often as needed. Whatever is set on these widgets elsewhere is overwritten here.
void CallerIdPanel::rebuild() {
  const bool running = deps_.callerId && deps_.callerId->isRunning();
  pill_->setText(
      deps_.texts.text(running ? QStringLiteral("callerid_connected") : QStringLiteral("callerid_disconnected")));
  pill_->setStyleSheet(QStringLiteral("background:%1;color:white;border-radius:10px;padding:2px 10px;font-weight:600;")
                           .arg(running ? QStringLiteral("#2e7d32") : QStringLiteral("#9e9e9e")));
  {
    // Clearing and refilling moves the current index several times; the blocker keeps those steps
    // from going out as signals.
    const QSignalBlocker quiet(portBox_);
    portBox_->clear();
    for (const QString& port : ports_) portBox_->addItem(QStringLiteral("%1 - %1").arg(port), port);
    // An index of -1 selects nothing and lets the placeholder text show.
    portBox_->setCurrentIndex(selected_ ? static_cast<int>(ports_.indexOf(*selected_)) : -1);
  }
  // Port and scan are locked while the reader runs; the user disconnects first to change them.
  portBox_->setEnabled(!running);
  refresh_->setEnabled(!running);
  connect_->setVisible(!running);
  connect_->setText(connecting_ ? deps_.texts.text(QStringLiteral("callerid_connecting"))
                                : QStringLiteral("⏻ ") + deps_.texts.text(QStringLiteral("callerid_connect")));
  // Needs a port, a reader and no attempt in progress, the same conditions _connect() checks for
  // itself.
  connect_->setEnabled(selected_.has_value() && !connecting_ && deps_.callerId != nullptr);
  disconnect_->setVisible(running);
  test_->setVisible(running);

  // Keeps the reader's place: new lines do not scroll the list.
  const int scroll = logView_->verticalScrollBar() ? logView_->verticalScrollBar()->value() : 0;
  logView_->clear();
  // A call's line is told by the words its entry puts before the number.
  const QString callMark = deps_.texts.text(QStringLiteral("callerid_log_call")).section(QStringLiteral("{}"), 0, 0);
  for (const QString& text : log_) {
    // Giving the list as parent also appends the item and hands it over; clear() deletes it at the
    // next rebuild.
    auto* item = new QListWidgetItem(text, logView_);
    // Searched for anywhere in the line, as each one begins with its time. With an entry "Call:
    // {}" the mark is "Call: ", and "[10:15:00] Call: 555" is drawn green and bold.
    const bool call = text.contains(callMark);
    item->setForeground(call ? QColor(0x69, 0xF0, 0xAE) : QColor(0xBD, 0xBD, 0xBD));
    if (call) {
      QFont bold = logView_->font();
      bold.setBold(true);
      item->setFont(bold);
    }
  }
  if (logView_->verticalScrollBar()) logView_->verticalScrollBar()->setValue(scroll);
}

}  // namespace kestrio
