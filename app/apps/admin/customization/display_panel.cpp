/*
 * Shows the stored snack duration on a slider and writes back what the user picks. The constructor
 * places the slider from the store and then connects it, so loading never counts as an edit. Every
 * change goes through _onChanged, which updates value_ and the texts; the end of a change goes
 * through _onChangeEnd, which also starts the save. That save runs as a detached coroutine and may
 * finish after the panel is gone.
 */
#include "app/apps/admin/customization/display_panel.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QSignalBlocker>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>

#include "app/router/detached_task.h"
#include "app/state/settings_documents.h"
#include "app/state/store/snack.h"
#include "app/state/store/store_context.h"
#include "app/state/store_settings_session.h"
#include "app/widgets/ui_style.h"

namespace kestrio {

QString snackDurationText(int seconds, const l10n::AppLocalizations& texts) {
  return seconds == 0
             ? texts.text(QStringLiteral("custom_hidden"))
             : texts.text(QStringLiteral("custom_seconds")).replace(QStringLiteral("{}"), QString::number(seconds));
}

DisplayPanel::DisplayPanel(CustomizationEnv env, QWidget* parent) : QWidget(parent), env_(std::move(env)) {
  setObjectName(QStringLiteral("displayPanel"));
  // Without a store the panel still works on its default of 2 seconds, but _onChangeEnd then
  // writes nothing.
  if (env_.store) store_ = &env_.store->documents().store();
  const l10n::AppLocalizations t = customization::texts(env_);
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(24, 20, 24, 20);
  column->setSpacing(10);
  auto* headline = new QLabel(t.text(QStringLiteral("custom_display")), this);
  ui::setRole(headline, "title");
  column->addWidget(headline);
  auto* name = new QLabel(t.text(QStringLiteral("custom_snackbar_duration")), this);
  ui::setRole(name, "strong");
  column->addWidget(name);
  auto* help = new QLabel(t.text(QStringLiteral("custom_snackbar_help")), this);
  ui::setRole(help, "caption");
  help->setWordWrap(true);
  column->addWidget(help);
  auto* row = new QHBoxLayout;
  row->addWidget(new QLabel(QStringLiteral("0"), this));
  slider_ = new QSlider(Qt::Horizontal, this);
  slider_->setObjectName(QStringLiteral("snackSlider"));
  slider_->setRange(0, 10);
  slider_->setSingleStep(1);
  slider_->setPageStep(1);
  slider_->setTickPosition(QSlider::TicksBelow);
  slider_->setTickInterval(1);
  row->addWidget(slider_, 1);
  row->addWidget(new QLabel(QStringLiteral("10"), this));
  label_ = new QLabel(this);
  label_->setObjectName(QStringLiteral("snackValue"));
  label_->setFixedWidth(64);
  label_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  row->addWidget(label_);
  column->addLayout(row);
  column->addStretch();

  // A stored value outside the range keeps the slider at the nearer end; the label
  // shows what is stored until the slider moves.
  value_ = store_ ? store_->get_snackbar_duration() : 2;
  {
    // The signals are blocked and the handlers below are not yet connected, so placing the slider
    // neither overwrites value_ nor triggers a save. A stored 15 puts the slider at 10 and leaves
    // value_ at 15.
    const QSignalBlocker quiet(slider_);
    slider_->setValue(std::clamp(value_, 0, 10));
  }
  connect(slider_, &QSlider::valueChanged, this, [this](int v) {
    _onChanged(v);
    // A key press or a click on the groove ends its change at once.
    if (!slider_->isSliderDown()) _onChangeEnd(v);
  });
  // While the handle is held, valueChanged only redraws; the release does the single write, so
  // dragging from 2 to 7 saves 7 and not each step between.
  connect(slider_, &QSlider::sliderReleased, this, [this] { _onChangeEnd(slider_->value()); });
  redraw();
}

void DisplayPanel::redraw() {
  const l10n::AppLocalizations t = customization::texts(env_);
  label_->setText(snackDurationText(value_, t));
  // The tooltip follows the slider while the label follows value_, so the two differ as long as a
  // stored value lies outside 0 to 10.
  slider_->setToolTip(snackDurationText(slider_->value(), t));
}

void DisplayPanel::_onChanged(int value) {
  value_ = value;
  redraw();
}

void DisplayPanel::_onChangeEnd(int value) {
  value_ = value;
  redraw();
  if (!store_) return;
  // The lambda captures nothing and takes all it needs as parameters. Parameters are copied into
  // the coroutine's frame, whereas captures would stay in the temporary lambda object, which is
  // gone once this statement ends.
  runDetached([](QPointer<DisplayPanel> self, StoreSettingsSession* store, CustomizationEnv env,
                 int seconds) -> QCoro::Task<> {
    const SettingSaveResult saved = co_await store->set_snackbar_duration(seconds);
    // The panel may be closed during the write; the write has been made by then, and just the
    // message is dropped.
    if (!self) co_return;
    // A refused write must not read as a new duration.
    if (!saved.ok()) {
      customization::plainSnack(
          env, customization::text(env, QStringLiteral("user_save_failed"), QString::fromStdString(saved.message())));
      co_return;
    }
    // A duration of 0 hides snacks, so it gets no confirmation. Otherwise the message is shown for
    // the time just chosen: 3 seconds is passed as 3000.
    if (seconds > 0 && env.snacks)
      showSnack(*env.snacks, store,
                customization::text(env, QStringLiteral("custom_snackbar_set"), QString::number(seconds)),
                SnackOptions{std::nullopt, seconds * 1000});
  }(QPointer<DisplayPanel>(this), store_, env_, value));
}

}  // namespace kestrio
