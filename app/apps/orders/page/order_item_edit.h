#pragma once
// The pane on which one line gets its modifiers: its size or price option, the modifier
// groups of the item (or the general groups), each group's actions and the count of
// every modifier. Every tap changes the line at once through the order session.
#include <QPointer>
#include <QWidget>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/apps/orders/page/mod_rules.h"
#include "app/apps/orders/page/order_page_env.h"

class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace kestrio {

enum class ModResult;
class _ModItemGrid;

class OrderItemEditPane : public QWidget {
  Q_OBJECT
 public:
  OrderItemEditPane(OrderPageEnv env, std::string orderId, int idx, std::string detailId, std::function<void()> onDone,
                    std::function<void()> onCancel, bool modButtonPressed, QWidget* parent = nullptr);
  ~OrderItemEditPane() override;

  void rebuild();

  // What a finger would do.
  QCoro::Task<> tapTile(std::string groupId, std::string modId);
  QCoro::Task<> tapAction(std::string groupId, std::string actionId);
  QCoro::Task<> _setModQty(std::string modId, std::int64_t qty, std::string groupId);
  void _applySubPrice(const Json& subPrice);
  void ok();
  void cancel();
  // The message of the first modifier group whose rule the line does not meet yet, as
  // OK shows it; none when the line may go.
  std::optional<QString> unmetRequirement() const;
  // Shows that message as OK does; false when there was none.
  bool refuseIfUnmet() const;

  const mod_rules::SelectedMods& selectedMods() const { return _selectedMods; }
  const std::vector<mod_rules::ModGroup>& groups() const { return groups_; }
  const std::optional<std::string>& activeModId() const { return _activeModId; }
  std::optional<std::string> chosenAction(const std::string& groupId) const;
  bool showAll() const { return _showAll; }
  QPushButton* cancelButton() const { return cancel_; }
  QPushButton* okButton() const { return ok_; }
  QLabel* titleLabel() const { return title_; }
  int gridColumns(const std::string& groupId) const;
  bool gridLocked(const std::string& groupId) const;
  const std::vector<QPushButton*>& subPriceChips() const { return subChips_; }
  void setTabIndex(int index);

 protected:
  void paintEvent(QPaintEvent*) override;

 private:
  const mod_rules::ModGroup* groupById(const std::string& id) const;
  QCoro::Task<ModResult> _applyModifier(std::string modId, Json node, const mod_rules::ModGroup& group,
                                                   const mod_rules::ModItem* item, const mod_rules::ModAction* action);
  void _syncSelectedMods(const Json& subs);
  QWidget* _buildSectionModLayout();
  QWidget* _buildTabbedModLayout();
  QWidget* _buildGroupBody(const mod_rules::ModGroup& group);
  QWidget* _buildActionRow(const mod_rules::ModGroup& group);
  void chooseSoleActions();

  OrderPageEnv env_;
  std::string orderId_;
  int idx_;
  std::string detailId_;
  std::function<void()> onDone_, onCancel_;
  bool modButtonPressed_;

  std::string _selectedSubPriceId;
  mod_rules::SelectedMods _selectedMods;
  std::optional<int> _modItemCols;
  std::optional<double> _modItemHeight;
  std::optional<std::string> _activeModId;
  std::optional<mod_rules::ModItem> _activeModItem;
  bool _showAll = false;
  std::map<std::string, std::optional<std::string>> _chosenActions;
  int _tabIndex = 0;

  std::vector<mod_rules::ModGroup> groups_;
  Json settings_ = Json::object();
  QLabel* title_;
  QPushButton *cancel_, *ok_;
  QVBoxLayout* body_;
  QPointer<QWidget> content_;
  std::vector<QPushButton*> subChips_;
  std::map<std::string, QPointer<_ModItemGrid>> grids_;
  std::string structure_;  // the groups and layout the content was built for
};

}  // namespace kestrio
