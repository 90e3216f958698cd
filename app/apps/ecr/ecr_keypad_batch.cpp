// The BATCH mode's panels: the stations' PAX terminals with their selection, or the
// station's CodePay terminal; the start and print buttons and the running log.
#include <QCheckBox>
#include <QHBoxLayout>
#include <QScrollArea>
#include <QVBoxLayout>

#include "app/apps/ecr/ecr_keypad.h"
#include "app/apps/ecr/ecr_keypad_parts.h"
#include "app/apps/ecr/ecr_payment_helper.h"
#include "app/apps/ecr/ecr_register_dialogs.h"
#include "app/router/detached_task.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

using namespace ecr_parts;

QWidget* EcrKeypad::_buildBatchContent() {
  const std::optional<PaymentProvider> provider = model_->provider();
  if (provider == PaymentProvider::codepay) return _buildCodePayBatchContent(false);
  if (provider == PaymentProvider::codepayWlan) return _buildCodePayBatchContent(true);
  return _buildPaxBatchContent();
}

QWidget* EcrKeypad::batchLogArea() {
  auto* wrap = new QWidget(body_);
  auto* col = new QVBoxLayout(wrap);
  col->setContentsMargins(0, 0, 0, 0);
  auto* results = new QLabel(QStringLiteral("Results"), wrap);
  results->setStyleSheet(QStringLiteral("font-weight:600;"));
  col->addWidget(results);
  if (batch_->log().isEmpty()) {
    auto* hint = caption(QStringLiteral("Batch results will appear here..."), wrap);
    hint->setAlignment(Qt::AlignCenter);
    col->addWidget(hint, 1);
    return wrap;
  }
  batchLog_ = new QScrollArea(wrap);
  batchLog_->setObjectName(QStringLiteral("ecrBatchLog"));
  batchLog_->setWidgetResizable(true);
  auto* text = new QLabel(batch_->log(), batchLog_);
  text->setObjectName(QStringLiteral("ecrBatchLogText"));
  text->setTextFormat(Qt::PlainText);
  text->setTextInteractionFlags(Qt::TextSelectableByMouse);
  text->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  text->setStyleSheet(QStringLiteral("font-family:monospace;font-size:12px;padding:6px;"));
  batchLog_->setWidget(text);
  col->addWidget(batchLog_, 1);
  return wrap;
}

QWidget* EcrKeypad::_buildPaxBatchContent() {
  const bool running = batch_->isBatching();
  const ui::Palette& pal = ui::paletteOf(this);
  auto* panel = new QWidget(body_);
  panel->setObjectName(QStringLiteral("ecrPaxBatch"));
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  auto* title = new QLabel(QStringLiteral("PAX Terminals"), panel);
  title->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
  head->addWidget(title);
  head->addStretch(1);
  auto* all = new QPushButton(QStringLiteral("All"), panel);
  auto* none = new QPushButton(QStringLiteral("None"), panel);
  for (QPushButton* b : {all, none}) {
    ui::setRole(b, "text");
    b->setEnabled(!running);
    head->addWidget(b);
  }
  EcrBatch* batch = batch_.get();
  connect(all, &QPushButton::clicked, this, [batch] { batch->_selectAllBatchStations(); });
  connect(none, &QPushButton::clicked, this, [batch] { batch->_deselectAllBatchStations(); });
  col->addLayout(head);

  auto* box = new QFrame(panel);
  box->setObjectName(QStringLiteral("ecrStationBox"));
  box->setFixedHeight(140);
  box->setStyleSheet(QStringLiteral("#ecrStationBox{border:1px solid %1;border-radius:8px;}").arg(ui::css(pal.outlineVariant)));
  auto* boxCol = new QVBoxLayout(box);
  boxCol->setContentsMargins(0, 0, 0, 0);
  boxCol->setSpacing(0);
  auto cells = [](QHBoxLayout* line, QWidget* a, QWidget* b, QWidget* c, QWidget* d) {
    a->setFixedWidth(40);
    line->addWidget(a);
    line->addWidget(b, 2);
    line->addWidget(c, 3);
    line->addWidget(d, 2);
  };
  auto* header = new QWidget(box);
  auto* headerLine = new QHBoxLayout(header);
  headerLine->setContentsMargins(4, 4, 8, 4);
  cells(headerLine, new QWidget(header), caption(QStringLiteral("Station"), header), caption(QStringLiteral("IP"), header),
        caption(QStringLiteral("Status"), header));
  boxCol->addWidget(header);
  const std::vector<std::string> stations = batch_->stationIds();
  const Json settings = batch_->stationSettings();
  if (stations.empty()) {
    auto* empty = new QLabel(QStringLiteral("No stations configured"), box);
    empty->setAlignment(Qt::AlignCenter);
    boxCol->addWidget(empty, 1);
  } else {
    auto* scroll = new QScrollArea(box);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* inner = new QWidget(scroll);
    auto* list = new QVBoxLayout(inner);
    list->setContentsMargins(0, 0, 0, 0);
    list->setSpacing(0);
    for (std::size_t i = 0; i < stations.size(); ++i) {
      const std::string& id = stations[i];
      const std::string ip = EcrBatch::stationIp(settings, id);
      const bool current = batch_->currentStation() == id;
      const bool selected = batch_->selectedStations().contains(id);
      auto* row = rowTile(inner, "ecrStationRow");
      row->setMinimumHeight(36);
      row->setProperty("station", QString::fromStdString(id));
      row->setEnabled(!running);
      QColor bg;
      if (current) bg = ui::withAlpha(pal.primaryContainer, 0.5);
      else if (selected) bg = ui::withAlpha(pal.primaryContainer, 0.2);
      else if (i % 2 == 1) bg = pal.surfaceContainerLow;
      if (bg.isValid()) row->setStyleSheet(row->styleSheet() + QStringLiteral("QPushButton{background:%1;}").arg(ui::css(bg)));
      auto* line = new QHBoxLayout(row);
      line->setContentsMargins(4, 2, 8, 2);
      auto* check = new QCheckBox(row);
      check->setChecked(selected);
      check->setEnabled(!running);
      connect(check, &QCheckBox::clicked, this, [batch, id] { batch->_toggleBatchStation(id); });
      auto* ipLabel = new QLabel(ip.empty() ? QStringLiteral("-") : QString::fromStdString(ip), row);
      if (ip.empty()) ui::setRole(ipLabel, "caption");
      QWidget* status;
      if (current) {
        status = new QWidget(row);
        auto* s = new QHBoxLayout(status);
        s->setContentsMargins(0, 0, 0, 0);
        s->addWidget(ecrSpinner(status, 14));
        s->addWidget(new QLabel(QStringLiteral("..."), status));
        s->addStretch(1);
      } else if (!ip.empty()) {
        status = new QLabel(QStringLiteral("Ready"), row);
      } else {
        auto* noIp = new QLabel(QStringLiteral("No IP"), row);
        noIp->setStyleSheet(QStringLiteral("color:%1;").arg(ui::css(pal.error)));
        status = noIp;
      }
      cells(line, check, new QLabel(QString::fromStdString(id), row), ipLabel, status);
      connect(row, &QPushButton::clicked, this, [batch, id] { batch->_toggleBatchStation(id); });
      list->addWidget(row);
    }
    list->addStretch(1);
    scroll->setWidget(inner);
    boxCol->addWidget(scroll, 1);
  }
  col->addWidget(box);

  auto* actions = new QHBoxLayout;
  auto* start = new QPushButton(running ? QStringLiteral("Batching...") : QStringLiteral("▶  Start Batch"), panel);
  start->setObjectName(QStringLiteral("ecrStartBatch"));
  ui::setRole(start, "filled");
  start->setMinimumHeight(44);
  start->setEnabled(!running);
  connect(start, &QPushButton::clicked, this, [batch] { runDetached(batch->_startBatch()); });
  if (running) {
    auto* spin = ecrSpinner(start, 16);
    spin->move(12, 14);
  }
  actions->addWidget(start, 1);
  auto* print = new QPushButton(QStringLiteral("🖶"), panel);
  print->setObjectName(QStringLiteral("ecrPrintBatchLog"));
  print->setToolTip(QStringLiteral("Print Log"));
  print->setFixedSize(44, 44);
  ui::setRole(print, "tonal");
  print->setEnabled(!batch_->log().isEmpty());
  connect(print, &QPushButton::clicked, this, [batch] { batch->_printBatchLog(); });
  actions->addWidget(print);
  col->addLayout(actions);
  col->addWidget(batchLogArea(), 1);
  return panel;
}

QWidget* EcrKeypad::_buildCodePayBatchContent(bool wlan) {
  const bool running = batch_->isBatching();
  auto* panel = new QWidget(body_);
  panel->setObjectName(wlan ? QStringLiteral("ecrCodePayWlanBatch") : QStringLiteral("ecrCodePayBatch"));
  auto* col = new QVBoxLayout(panel);
  col->setContentsMargins(0, 0, 0, 0);
  auto* head = new QHBoxLayout;
  head->addWidget(glyphLabel(wlan ? QStringLiteral("📶") : QStringLiteral("💰"), 20, ui::paletteOf(this).primary, panel));
  auto* title = new QLabel(wlan ? QStringLiteral("CodePay WLAN Batch") : QStringLiteral("CodePay Batch"), panel);
  title->setStyleSheet(QStringLiteral("font-weight:700;font-size:16px;"));
  head->addWidget(title);
  head->addStretch(1);
  col->addLayout(head);
  auto* info = new QFrame(panel);
  ui::setRole(info, "card");
  auto* infoCol = new QVBoxLayout(info);
  infoCol->addWidget(new QLabel(wlan ? QStringLiteral("Close batch on the connected CodePay terminal via WLAN.")
                                     : QStringLiteral("Close batch on the connected CodePay terminal."),
                                info));
  infoCol->addWidget(
      caption(QStringLiteral("This will settle all pending transactions with the payment processor."), info));
  col->addWidget(info);
  auto* close = new QPushButton(running ? QStringLiteral("Closing Batch...") : QStringLiteral("▶  Close Batch"), panel);
  close->setObjectName(QStringLiteral("ecrCloseBatch"));
  ui::setRole(close, "filled");
  close->setMinimumHeight(44);
  close->setEnabled(!running);
  EcrBatch* batch = batch_.get();
  connect(close, &QPushButton::clicked, this, [batch, wlan] {
    runDetached(wlan ? batch->_startCodePayWlanBatch() : batch->_startCodePayBatch());
  });
  col->addWidget(close);
  if (!batch_->log().isEmpty()) {
    auto* line = new QHBoxLayout;
    line->addStretch(1);
    auto* print = new QPushButton(QStringLiteral("🖶  Print Log"), panel);
    print->setObjectName(QStringLiteral("ecrPrintBatchLog"));
    ui::setRole(print, "text");
    connect(print, &QPushButton::clicked, this, [batch] { batch->_printBatchLog(); });
    line->addWidget(print);
    col->addLayout(line);
  }
  col->addWidget(batchLogArea(), 1);
  return panel;
}

}  // namespace kestrio
