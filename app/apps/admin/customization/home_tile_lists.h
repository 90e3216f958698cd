#pragma once
// The two lists the home-tile panels share: the selected keys in home order, which can
// be reordered by dragging (or shown read-only with locks), and the keys still to add.
#include <QFrame>
#include <QStringList>
#include <functional>

class QLabel;
class QListWidget;
class QVBoxLayout;

namespace kestrio {

namespace l10n {
class AppLocalizations;
}

namespace home_tiles {

// The index the entry at `from` lands on when dropped into the gap `gap` (0 to the
// list's length, counted before the move).
int targetIndex(int from, int gap);
// Moves the entry at `from` into the gap; out-of-range indices change nothing.
void moveKey(QStringList& keys, int from, int gap);
// The pool's keys, in pool order, that are not selected, each at most once.
QStringList availableKeys(const QStringList& pool, const QStringList& selected);

}  // namespace home_tiles

// The selected keys: a reorderable list identified by key, or read-only with locks.
class SelectedAppsList : public QFrame {
  Q_OBJECT
 public:
  explicit SelectedAppsList(QWidget* parent = nullptr);
  void present(const QStringList& keys, bool editable, const l10n::AppLocalizations& texts);
  QListWidget* list() const { return list_; }
  QLabel* emptyNote() const { return empty_; }

 signals:
  void removeRequested(const QString& key);
  // The drag's old index and the gap it was dropped into.
  void moveRequested(int from, int gap);

 private:
  QLabel* heading_;
  QLabel* hint_;
  QListWidget* list_;
  QLabel* empty_;
  bool editable_ = false;
};

class AvailableAppsList : public QFrame {
  Q_OBJECT
 public:
  explicit AvailableAppsList(QWidget* parent = nullptr);
  void present(const QStringList& keys, const l10n::AppLocalizations& texts);
  QListWidget* list() const { return list_; }
  QLabel* emptyNote() const { return empty_; }

 signals:
  void addRequested(const QString& key);

 private:
  QLabel* heading_;
  QListWidget* list_;
  QLabel* empty_;
};

}  // namespace kestrio
