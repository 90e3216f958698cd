#pragma once
// The buttons of the four control bars under a ticket and of the vertical line
// controls: which operation, what amount, summary, badges and look, read from the
// ticket snapshot and the workflow settings. The widgets only lay these out.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kestrio/json.h"

namespace kestrio {

// One order action button, fixed when its bar builds it.
struct ActionButtonSpec {
  std::string op;
  std::optional<double> amount;
  bool showAmount = false;
  bool primary = false;
  bool twoColumns = false;
  bool release = false;  // the amber "Release" button in place of "send"
  std::optional<double> discPercent, discAmount;
  std::optional<double> gratPercent, gratAmount;
  std::optional<std::int64_t> paymentCount;
  std::vector<std::string> badges;
  bool operator==(const ActionButtonSpec&) const = default;
};

struct RatePair {
  std::optional<double> percent;
  std::optional<double> dollar;
};
// The order's percentage and dollar discount, and its service-fee rate and tip.
RatePair _readDiscounts(const Json* order);
RatePair _readGratuities(const Json* order);
// A line (not a modifier) whose status, upper-cased, is "HOLD".
bool _hasHoldItems(const Json* order);

// 36, 40 or 44 by the window's logical height.
int ticketButtonHeight(int windowHeight);

// `workflowDocument` is the whole "workflow" document or null.
std::vector<ActionButtonSpec> ticketControlsButtons(const Json* snapshot, const Json* workflowDocument);
std::vector<ActionButtonSpec> payTicketControlsButtons(const Json* snapshot);
std::vector<ActionButtonSpec> splitMasterControlsButtons(const Json* snapshot);
// `splitSnapshot` is the split ticket.
std::vector<ActionButtonSpec> splitSubControlsButtons(const Json* splitSnapshot);

// The caption without the label: " $12.50" when the amount is shown, else "".
std::string actionAmountSuffix(const ActionButtonSpec& button);
// "10% + $5.00" for "disc", "$5.00 + 18%" for "grat"; none otherwise or with no part.
std::optional<std::string> actionSummary(const ActionButtonSpec& button);
int actionCaptionPointSize(double height);
int actionSummaryPointSize(double height);
// {"op", "order_id"} plus "amount" when the button has one; the release button sends
// "order_release" without an amount.
Json actionEvent(const ActionButtonSpec& button, const std::string& orderId);

// The vertical line controls.
struct VerticalSelection {
  bool separatorSelected = false;
  bool itemSelected = false;
  bool editable = false;
  bool togo = false;
};
// Always from the whole order's selection.
VerticalSelection verticalSelectionOf(const Json* orderSnapshot, const std::optional<std::string>& selectedId);

struct VerticalControlSpec {
  enum class Shape { triangleUp, triangleDown, circle, important, text, more };
  std::string op;  // "" for the more button
  Shape shape = Shape::text;
  int group = 0;
  bool enabled = true;
  bool toggled = false;
  std::string tooltipKey;  // "<op>_desc", "more_desc"
  std::string icon;        // "add", "remove" for the circles
  bool operator==(const VerticalControlSpec&) const = default;
};
std::vector<VerticalControlSpec> verticalControls(const VerticalSelection& selection);
// The more menu's keys in order; "" is the divider.
const std::vector<std::string>& moreMenuKeys();

}  // namespace kestrio
