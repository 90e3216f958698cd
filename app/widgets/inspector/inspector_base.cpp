/*
 * Runs the editing cycle around the draft. hydrate fills it from the subclass's loadHydrated,
 * applyPatch and revertPaths change it and pass the patch to onDraftChanged, and save makes it the
 * baseline once onPersist succeeds. Outcomes appear in a label that no layout manages, so it is
 * placed by hand.
 */
#include "app/widgets/inspector/inspector_base.h"

#include <QLabel>
#include <QPointer>
#include <QTimer>

#include "app/widgets/ui_style.h"

namespace kestrio {

InspectorBase::InspectorBase(QWidget* parent)
    : QWidget(parent), snack_(new QLabel(this)), snackTimer_(new QTimer(this)) {
  snack_->hide();
  snack_->setWordWrap(true);
  snackTimer_->setSingleShot(true);
  connect(snackTimer_, &QTimer::timeout, snack_, &QWidget::hide);
}

QCoro::Task<> InspectorBase::hydrate() {
  // The widget may be destroyed during the await; the pointer then turns null and no member is
  // touched.
  QPointer<InspectorBase> self(this);
  const Json loaded = co_await loadHydrated();
  if (!self) co_return;
  draft_.hydrate(loaded);
  emit rebuilt();
  onAfterHydrate();
}

void InspectorBase::applyPatch(const Json& patch) {
  if (!draft_.applyPatch(patch)) return;
  emit rebuilt();
  onDraftChanged(patch);
}

void InspectorBase::revertPaths(const std::vector<InspectorDraft::Path>& paths) {
  const Json patch = draft_.revertPaths(paths);
  emit rebuilt();
  // The owner holds the draft too: a revert reaches it like any other change.
  if (!patch.empty()) onDraftChanged(patch);
}

void InspectorBase::removeDraftEntry(const std::string& key) {
  draft_.eraseCurrentEntry(key);
  emit rebuilt();
}

QCoro::Task<> InspectorBase::save() {
  if (!draft_.dirty() || saving_) co_return;
  QPointer<InspectorBase> self(this);
  // Set before the await, so a second save started meanwhile returns at once.
  saving_ = true;
  emit rebuilt();
  const auto error = co_await onPersist();
  if (!self) co_return;
  if (!error) {
    draft_.commit();
    showSnack(QStringLiteral("Saved locally"));
  } else {
    showSnack(QStringLiteral("Save failed: ") + *error);
  }
  saving_ = false;
  emit rebuilt();
}

void InspectorBase::showSnack(const QString& message, int seconds) {
  const ui::Palette& p = ui::paletteOf(this);
  snack_->setStyleSheet(QStringLiteral("background: %1; color: %2; border-radius: 8px; padding: 10px 14px;")
                            .arg(ui::css(p.onSurface), ui::css(p.surface)));
  snack_->setText(message);
  placeSnack();
  snack_->show();
  snack_->raise();
  // Starting a running timer restarts it, so a new message gets its full time.
  snackTimer_->start(seconds * 1000);
}

QString InspectorBase::snackText() const { return snack_->isHidden() ? QString() : snack_->text(); }

void InspectorBase::placeSnack() {
  // Margins 15 at the sides and 80 at the bottom keep it clear of the footer.
  snack_->setFixedWidth(std::max(120, width() - 30));
  // The height depends on the width just fixed, and the move needs that height: 40 high in an 800
  // high editor gives y = 680.
  snack_->adjustSize();
  snack_->move(15, height() - snack_->height() - 80);
}

void InspectorBase::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!snack_->isHidden()) placeSnack();
}

}  // namespace kestrio
