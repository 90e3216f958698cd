#pragma once
// The frame of an admin editor: a baseline and a draft record, patches to the draft,
// and a save through the concrete editor's hook. Subclasses supply the four hooks.
#include <qcoro/qcorotask.h>
#include <QWidget>
#include <optional>

#include "app/widgets/inspector/inspector_draft.h"

class QLabel;
class QTimer;

namespace kestrio {

class InspectorBase : public QWidget {
  Q_OBJECT
 public:
  explicit InspectorBase(QWidget* parent = nullptr);

  const Json& original() const { return draft_.original(); }
  const Json& current() const { return draft_.current(); }
  bool saving() const { return saving_; }
  bool dirty() const { return draft_.dirty(); }
  bool isPathDirty(const InspectorDraft::Path& path) const { return draft_.isPathDirty(path); }

  // Loads "original" and "current" through loadHydrated and rebuilds.
  QCoro::Task<> hydrate();
  void applyPatch(const Json& patch);
  void revertPaths(const std::vector<InspectorDraft::Path>& paths);
  // Only when dirty and not already saving: "Saved locally" or "Save failed: <error>".
  QCoro::Task<> save();
  // A floating message above the footer for `seconds`.
  void showSnack(const QString& message, int seconds = 4);
  QString snackText() const;

 signals:
  void rebuilt();  // draft, baseline or saving changed: the screen redraws

 protected:
  virtual QCoro::Task<Json> loadHydrated() = 0;
  virtual void onAfterHydrate() {}
  virtual void onDraftChanged(const Json& patch) = 0;
  // None on success, else the error text.
  virtual QCoro::Task<std::optional<QString>> onPersist() = 0;
  void resizeEvent(QResizeEvent* event) override;
  // Hydration defaults go straight into the draft; the owner passes them on itself.
  void setDraftEntryQuietly(const std::string& key, Json value) { draft_.setCurrentEntry(key, std::move(value)); }
  // Drops a top-level entry from the draft and redraws; the owner updates its copy.
  void removeDraftEntry(const std::string& key);

 private:
  void placeSnack();
  InspectorDraft draft_;
  bool saving_ = false;
  QLabel* snack_;
  QTimer* snackTimer_;
};

}  // namespace kestrio
