#pragma once
// The controls the recall screens share: coloured outlined and filled buttons, the
// page bar with its window of nine page buttons, the source and kind quick filters,
// the filter toggle button and the bottom sheet that can be dragged between sizes.
#include <QCoro/QCoroTask>
#include <QColor>
#include <QPushButton>
#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace kestrio {

class DialogOutcome;
class RecallOrderTile;

namespace l10n {
class AppLocalizations;
}

// Takes a widget off the screen now and deletes it once the event loop comes back, so a
// redraw never shows the old copy beside the new one.
void discardWidget(QWidget* widget);

// Discards every tile of the list and empties it.
void discardTiles(std::vector<RecallOrderTile*>& tiles);
// Four rows of tiles in `cols` columns, 12 px around and between them, filling the
// area's height above the 56 px of the page bar (at least 40 px a row).
void placeTileGrid(const std::vector<RecallOrderTile*>& tiles, QWidget* pageBar, int cols, QSize area);

// An outlined (or filled) button in one colour.
QPushButton* recallButton(const QString& text, QColor color, bool filled, QWidget* parent);

class _PageBar : public QWidget {
  Q_OBJECT
 public:
  _PageBar(int page, int pageCount, std::function<void(int)> onPage, QWidget* parent = nullptr);
  std::vector<int> _visiblePages() const;
  QPushButton* previous() const { return prev_; }
  QPushButton* next() const { return next_; }
  const std::vector<QPushButton*>& pageButtons() const { return buttons_; }

 private:
  int page_, count_;
  QPushButton* prev_;
  QPushButton* next_;
  std::vector<QPushButton*> buttons_;
};

// One toggle of a filter block: filled in its colour when selected.
class _FilterButton : public QPushButton {
  Q_OBJECT
 public:
  _FilterButton(const QString& label, QColor color, bool selected, std::function<void()> onTap,
                QWidget* parent = nullptr);
  bool selected() const { return selected_; }

 private:
  bool selected_;
};

struct QuickFilterInputs {
  std::optional<std::string> selectedKind, selectedSource;
  std::function<void(const std::string&)> onToggleKind, onToggleSource;
  // Lower-case key -> orders; empty: no counts and every button.
  std::map<std::string, int> sourceCounts, kindCounts;
};

class RecallQuickFilters : public QWidget {
  Q_OBJECT
 public:
  RecallQuickFilters(QuickFilterInputs inputs, const l10n::AppLocalizations& l10n, QWidget* parent = nullptr);
  // The buttons by key ("pos", "dinein", ...), for the page and its tests.
  QPushButton* button(const std::string& key) const;
  std::vector<std::string> keys() const;

 private:
  struct Item {
    std::string key;
    QString label;
    QColor color;
    QString shortLabel = {};  // shown when the whole label does not fit ("Scan" for "Scan Order")
  };
  QWidget* _buildFilterRow(const std::map<std::string, int>& counts, const std::vector<Item>& items,
                           const std::function<void(const std::string&)>& onTap,
                           const std::optional<std::string>& selected, int cols);
  std::map<std::string, QPushButton*> buttons_;
};

}  // namespace kestrio
