#include "app/apps/orders/dispatcher/hold_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/apps/orders/dispatcher/order_dialog_frame.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace hold_rules {

std::vector<int> defaultPresets() { return {5, 10, 30, 60, 90, 120, 240}; }

std::vector<int> parsePresets(const std::string& text) {
  std::vector<int> out;
  for (const QString& part : QString::fromStdString(text).split(QLatin1Char(','))) {
    bool ok = false;
    const int minutes = part.trimmed().toInt(&ok);
    if (ok && minutes >= 1) out.push_back(minutes);
  }
  return out.empty() ? defaultPresets() : out;
}

QString durationLabel(int minutes, const l10n::AppLocalizations& texts) {
  const auto unit = [&texts](const char* name, int n) {
    return texts.text(QString::fromLatin1(name)).replace(QStringLiteral("{}"), QString::number(n));
  };
  if (minutes < 60) return unit("order_dialog_hold_minutes", minutes);
  if (minutes % 60 == 0) return unit("order_dialog_hold_hours", minutes / 60);
  return unit("order_dialog_hold_hours", minutes / 60) + u' ' + unit("order_dialog_hold_minutes", minutes % 60);
}

QDateTime moveToFuture(const QDateTime& time, const QDateTime& now) { return time > now ? time : time.addSecs(86400); }

QString chipText(const QDateTime& time, const QLocale& locale) {
  return locale.toString(time, QStringLiteral("MMM d, h:mm AP"));
}

namespace {
QString textOf(const Json& value) {
  if (value.is_string()) return QString::fromStdString(value.get<std::string>());
  if (value.is_number()) return QString::fromStdString(value.dump());
  return {};
}
}  // namespace

QString lineLabel(const Json& line) {
  QString name = textOf(line.value("name", Json()));
  if (name.isEmpty()) name = textOf(line.value("label", Json()));
  bool ok = false;
  double count = textOf(line.value("count", Json())).toDouble(&ok);
  if (!ok) count = 1;
  if (count > 1) return QLocale::c().toString(count, 'g', 12) + QStringLiteral(" x ") + name;
  return name;
}

bool selectable(const Json& line) {
  const QString status = textOf(line.value("status", Json())).toUpper();
  return status == QLatin1String("PENDING") || status == QLatin1String("HOLD");
}

}  // namespace hold_rules

namespace {

using namespace hold_rules;

constexpr int kDialogWidth = 560;

std::string idText(const Json& line) {
  const Json id = line.value("id", Json());
  if (id.is_string()) return id.get<std::string>();
  return id.is_null() ? std::string() : id.dump();
}

QComboBox* timeBox(int count, int step, int current) {
  auto* box = new QComboBox;
  for (int i = 0; i < count; ++i) box->addItem(QStringLiteral("%1").arg(i * step, 2, 10, QLatin1Char('0')), i * step);
  box->setCurrentIndex(std::max(0, box->findData(current)));
  return box;
}

// Today at the chosen hour and minute, moved to the future.
QDateTime chosenTime(const QDateTime& now, int hour, int minute) {
  return moveToFuture(QDateTime(now.date(), QTime(hour, minute)), now);
}

// The line's own time: a preset from now, or a chosen hour and minute.
QCoro::Task<std::optional<QDateTime>> showLineTimeDialog(QWidget* over, QString title, QDateTime start,
                                                         std::vector<int> presets, std::function<QDateTime()> clock,
                                                         l10n::AppLocalizations texts) {
  auto* frame = new OrderDialogFrame(over, 360);
  frame->setTexts(texts);
  auto* layout = new QVBoxLayout(frame->card());
  auto* heading = new QLabel(title);
  QFont f = heading->font();
  f.setBold(true);
  heading->setFont(f);
  layout->addWidget(heading);
  const QDateTime now = clock();
  for (int minutes : presets) {
    const QDateTime at = now.addSecs(minutes * 60);
    auto* option = new QPushButton(durationLabel(minutes, texts) + QStringLiteral("  (") +
                                   chipText(at, QLocale(texts.languageCode())) + QLatin1Char(')'));
    QObject::connect(option, &QPushButton::clicked, frame, [frame, at] { frame->finish(at); });
    layout->addWidget(option);
  }
  auto* rule = new QFrame;
  rule->setFrameShape(QFrame::HLine);
  layout->addWidget(rule);
  auto* row = new QHBoxLayout;
  QComboBox* hour = timeBox(24, 1, start.time().hour());
  QComboBox* minute = timeBox(12, 5, start.time().minute() / 5 * 5);
  auto* set = new QPushButton(texts.text(QStringLiteral("order_dialog_hold_set")));
  row->addWidget(hour);
  row->addWidget(new QLabel(QStringLiteral(":")));
  row->addWidget(minute);
  row->addWidget(set);
  layout->addLayout(row);
  QObject::connect(set, &QPushButton::clicked, frame, [frame, hour, minute, clock] {
    frame->finish(chosenTime(clock(), hour->currentData().toInt(), minute->currentData().toInt()));
  });
  const std::any answer = co_await OrderDialogFrame::run(frame);
  if (const auto* at = std::any_cast<QDateTime>(&answer)) co_return *at;
  co_return std::nullopt;
}

// A line that cannot be held shows at 45 % of its colours.
void dim(QWidget* row) {
  QPalette faded = row->palette();
  for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
    QColor c = faded.color(role);
    c.setAlphaF(0.45);
    faded.setColor(role, c);
  }
  row->setPalette(faded);
  for (QWidget* child : row->findChildren<QWidget*>()) child->setPalette(faded);
}

class HoldPanel : public QObject {
 public:
  HoldPanel(OrderDialogFrame* frame, Json lines, std::vector<int> presets, std::function<QDateTime()> clock,
            l10n::AppLocalizations texts)
      : QObject(frame),
        frame_(frame),
        lines_(std::move(lines)),
        presets_(std::move(presets)),
        clock_(std::move(clock)),
        texts_(texts) {
    if (presets_.empty()) presets_ = defaultPresets();
    const QDateTime now = clock_();
    holdUntil_ = now.addSecs(5 * 60);
    for (const Json& line : lines_) {
      if (!selectable(line) || textOf(line.value("status", Json())).toUpper() != QLatin1String("HOLD")) continue;
      QDateTime stored = QDateTime::fromString(textOf(line.value("hold_till", Json())), QString::fromLatin1(kStoredFormat));
      holds_[idText(line)] = stored.isValid() ? stored : holdUntil_;
    }
    build();
  }

 private:
  static QString textOf(const Json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
  }
  QDateTime future(const QDateTime& t) const { return moveToFuture(t, clock_()); }
  // The statuses a line that cannot be held has in the store's words; another as it is.
  QString statusText(const QString& status) const {
    static const std::map<QString, const char*> kKeys = {
        {QStringLiteral("PLACED"), "order_dialog_hold_status_placed"},
        {QStringLiteral("VOID"), "order_dialog_hold_status_void"},
        {QStringLiteral("TO_VOID"), "order_dialog_hold_status_to_void"}};
    const auto it = kKeys.find(status);
    return it == kKeys.end() ? status : texts_.text(QString::fromLatin1(it->second));
  }

  void build() {
    auto* layout = new QVBoxLayout(frame_->card());
    auto* title = new QLabel(texts_.text(QStringLiteral("order_dialog_hold_order")));
    QFont f = title->font();
    f.setPixelSize(20);
    f.setBold(true);
    title->setFont(f);
    layout->addWidget(title);

    auto* picker = new QWidget;
    auto* rowsOfPicker = new QVBoxLayout(picker);
    rowsOfPicker->setContentsMargins(0, 0, 0, 0);
    // The chips wrap onto another row once they fill the card's width (longer labels
    // than "5m" in other languages).
    const int room = kDialogWidth - 48;
    int used = 0;
    QHBoxLayout* flow = nullptr;
    for (int minutes : presets_) {
      auto* chip = new QPushButton(durationLabel(minutes, texts_));
      chip->setCheckable(true);
      chip->setObjectName(QStringLiteral("preset"));
      connect(chip, &QPushButton::clicked, this, [this, minutes] {
        holdUntil_ = clock_().addSecs(minutes * 60);
        refresh();
      });
      chips_.push_back({chip, minutes});
      chip->ensurePolished();
      const int width = chip->sizeHint().width() + 8;
      if (!flow || (used > 0 && used + width > room)) {
        if (flow) flow->addStretch();
        flow = new QHBoxLayout;
        rowsOfPicker->addLayout(flow);
        used = 0;
      }
      flow->addWidget(chip);
      used += width;
    }
    if (!flow) {
      flow = new QHBoxLayout;
      rowsOfPicker->addLayout(flow);
    }
    auto* controls = new QHBoxLayout;
    rowsOfPicker->addLayout(controls);
    hour_ = timeBox(24, 1, 0);
    minute_ = timeBox(12, 5, 0);
    hour_->setObjectName(QStringLiteral("hour"));
    minute_->setObjectName(QStringLiteral("minute"));
    flow->addStretch();
    controls->addWidget(hour_);
    controls->addWidget(new QLabel(QStringLiteral(":")));
    controls->addWidget(minute_);
    for (QComboBox* box : {hour_, minute_})
      connect(box, &QComboBox::activated, this, [this] {
        holdUntil_ = chosenTime(clock_(), hour_->currentData().toInt(), minute_->currentData().toInt());
        refresh();
      });
    auto* applyAll = new QPushButton(texts_.text(QStringLiteral("order_dialog_hold_apply_all")));
    auto* clearAll = new QPushButton(texts_.text(QStringLiteral("kh_clear_all")));
    connect(applyAll, &QPushButton::clicked, this, [this] {
      for (const Json& line : lines_)
        if (selectable(line)) holds_[idText(line)] = future(holdUntil_);
      refresh();
    });
    connect(clearAll, &QPushButton::clicked, this, [this] {
      holds_.clear();
      refresh();
    });
    controls->addWidget(applyAll);
    controls->addWidget(clearAll);
    controls->addStretch();
    layout->addWidget(picker);
    auto* rule = new QFrame;
    rule->setFrameShape(QFrame::HLine);
    layout->addWidget(rule);
    rows_ = new QWidget;
    new QVBoxLayout(rows_);
    layout->addWidget(rows_);
    QPushButton* ok = frame_->addActions(layout, texts_.text(QStringLiteral("dialog_ok")));
    connect(ok, &QPushButton::clicked, this, [this] {
      _HoldDialogResult result;
      for (const auto& [id, at] : holds_) result.holds[id] = future(at);
      frame_->finish(result);
    });
    refresh();
  }

  void toggle(const std::string& id) {
    if (holds_.erase(id) == 0) holds_[id] = future(holdUntil_);
    refresh();
  }

  void refresh() {
    hour_->setCurrentIndex(hour_->findData(holdUntil_.time().hour()));
    minute_->setCurrentIndex(minute_->findData(holdUntil_.time().minute() / 5 * 5));
    const QDateTime now = clock_();
    for (const auto& [chip, minutes] : chips_)
      chip->setChecked(std::abs(holdUntil_.secsTo(now.addSecs(minutes * 60))) < 60);
    QLayout* rows = rows_->layout();
    while (QLayoutItem* item = rows->takeAt(0)) {
      if (QWidget* w = item->widget()) w->deleteLater();
      delete item;
    }
    for (const Json& line : lines_) rows->addWidget(rowFor(line));
  }

  QWidget* rowFor(const Json& line) {
    auto* row = new QWidget;
    auto* h = new QHBoxLayout(row);
    h->setContentsMargins(0, 2, 0, 2);
    const std::string id = idText(line);
    auto* check = new QCheckBox(lineLabel(line));
    h->addWidget(check, 1);
    if (!selectable(line)) {
      check->setEnabled(false);
      QFont struck = check->font();
      struck.setStrikeOut(true);
      check->setFont(struck);
      h->addWidget(new QLabel(statusText(textOf(line.value("status", Json())).toUpper())));
      dim(row);
      return row;
    }
    const auto held = holds_.find(id);
    check->setChecked(held != holds_.end());
    connect(check, &QCheckBox::clicked, this, [this, id] { toggle(id); });
    if (held != holds_.end()) {
      auto* chip = new QPushButton(chipText(held->second, QLocale(texts_.languageCode())));
      chip->setObjectName(QStringLiteral("holdTime"));
      auto* clear = new QPushButton(QStringLiteral("x"));
      ui::setRole(clear, "dangertext");
      h->addWidget(chip);
      h->addWidget(clear);
      connect(clear, &QPushButton::clicked, this, [this, id] {
        holds_.erase(id);
        refresh();
      });
      const QString label = lineLabel(line);
      connect(chip, &QPushButton::clicked, this, [this, id, label] { pickLineTime(id, label); });
    }
    return row;
  }

  QCoro::Task<> pickLineTime(std::string id, QString label) {
    const auto it = holds_.find(id);
    const QDateTime start = it != holds_.end() ? it->second : holdUntil_;
    QPointer<HoldPanel> self(this);
    const auto at = co_await showLineTimeDialog(frame_, label, start, presets_, clock_, texts_);
    if (!self || !at) co_return;
    holds_[id] = future(*at);
    refresh();
  }

  OrderDialogFrame* frame_;
  Json lines_;
  std::vector<int> presets_;
  std::function<QDateTime()> clock_;
  l10n::AppLocalizations texts_;
  QDateTime holdUntil_;
  std::map<std::string, QDateTime> holds_;
  std::vector<std::pair<QPushButton*, int>> chips_;
  QComboBox* hour_ = nullptr;
  QComboBox* minute_ = nullptr;
  QWidget* rows_ = nullptr;
};

}  // namespace

QCoro::Task<std::optional<_HoldDialogResult>> _showHoldDialog(QWidget* over, Json lines, std::vector<int> presets,
                                                              std::function<QDateTime()> clock,
                                                              l10n::AppLocalizations texts) {
  if (!clock) clock = [] { return QDateTime::currentDateTime(); };
  auto* frame = new OrderDialogFrame(over, kDialogWidth);
  frame->setTexts(texts);
  new HoldPanel(frame, std::move(lines), std::move(presets), std::move(clock), texts);
  const std::any answer = co_await OrderDialogFrame::run(frame);
  if (const auto* result = std::any_cast<_HoldDialogResult>(&answer)) co_return *result;
  co_return std::nullopt;
}

}  // namespace kestrio
