// The field-table row editors and the console's small controls, offscreen: what each
// shows from its values, what it reports, and what it keeps to itself.
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTest>

#include "app/poslink2/console/editors/console_widgets.h"
#include "app/poslink2/console/editors/field_editors.h"
#include "app/poslink2/console/test/bound_toasts.h"
#include "app/poslink2/console/toast_util.h"
#include "app/poslink2/field_tables/table_edits.h"
#include "app/poslink2/field_tables/transaction_data.h"
#include "app/utils/log.h"

namespace kestrio::poslink {
namespace {

TEST(ShowMenuString, MemberOfTheTextForm) {
  const std::pair<const char*, const char*> cases[] = {
      {"TransactionTransactionType.Sale", "Sale"}, {"Sale", "Sale"}, {"a.b.c", "b"}, {"", ""}, {"x.", ""}};
  for (const auto& [in, out] : cases) EXPECT_EQ(_getShowMenuString(QString::fromLatin1(in)), QLatin1String(out)) << in;
}

TEST(InputItemEditor, DigitsOnlyUnitAndEveryEditReported) {
  QStringList reported;
  InputItem::Values v{"Transaction_Request_DoCreditRequest-amount", 2, "amount", "", true, std::nullopt, 1, ""};
  InputItem digits(v, [&](const QString& t) { reported << t; });
  for (const char* key : {"1", "2", "a", "3"}) QTest::keyClicks(digits.field(), key);
  EXPECT_EQ(digits.field()->text(), "123");
  EXPECT_EQ(reported, (QStringList{"1", "12", "123"}));
  EXPECT_EQ(digits.suffix(), nullptr);
  EXPECT_EQ(digits.layout()->contentsMargins().left(), 30);

  v.textAttribute = 2;
  v.unit = "cents";
  v.value = "ab";
  InputItem free(v, {});
  ASSERT_NE(free.suffix(), nullptr);
  EXPECT_EQ(free.suffix()->text(), "cents");
  EXPECT_EQ(free.field()->cursorPosition(), 2);
  QTest::keyClicks(free.field(), "c!");
  EXPECT_EQ(free.field()->text(), "abc!");

  v.kEnable = std::nullopt;
  InputItem readOnly(v, [&](const QString& t) { reported << t; });
  EXPECT_EQ(readOnly.label()->text(), "amount:");
  EXPECT_TRUE(readOnly.field()->isReadOnly());
}

TEST(InputItemEditor, FileButtonReportsTheChosenPathOnly) {
  QStringList reported;
  InputItem::Values v{"Manage_Request_UpdateResourceFileRequest-fileUrl", 1, "fileUrl", "old", true, "Select", 2, ""};
  InputItem item(v, [&](const QString& t) { reported << t; });
  ASSERT_NE(item.fileButton(), nullptr);
  EXPECT_EQ(item.fileButton()->text(), "Select");
  EXPECT_EQ(item.fileButton()->size(), QSize(80, 40));
  InputItem::setFileChooser([](QWidget*) { return QString(); });
  item.fileButton()->click();
  EXPECT_EQ(item.field()->text(), "old");
  EXPECT_TRUE(reported.isEmpty());
  InputItem::setFileChooser([](QWidget*) { return QStringLiteral("/srv/res/logo.png"); });
  item.fileButton()->click();
  EXPECT_EQ(item.field()->text(), "/srv/res/logo.png");
  EXPECT_EQ(reported, QStringList{"/srv/res/logo.png"});
}

TEST(InputItemEditor, SecretsStayOutOfTheLogAndAreNotEchoed) {
  QStringList logged;
  setLogSink([&](LogLevel, const QString&, const QString& message, const QString& detail) { logged << message + detail; });
  const QString id = QStringLiteral("Transaction_Request_DoCreditRequest-hostCredential_password");
  InputItem item({id, 2, "password", "", true, std::nullopt, 2, ""}, {});
  QTest::keyClicks(item.field(), "Zq7#");
  setLogSink({});
  ASSERT_EQ(logged.size(), 4);
  for (const QString& line : logged) {
    EXPECT_TRUE(line.contains(id));
    for (const QChar c : QStringLiteral("Zq7#")) EXPECT_FALSE(line.mid(line.indexOf(id) + id.size()).contains(c));
  }
  EXPECT_EQ(item.field()->echoMode(), QLineEdit::Password);
  EXPECT_EQ(item.field()->text(), "Zq7#");
  InputItem plain({"x-name", 1, "name", "", true, std::nullopt, 2, ""}, {});
  EXPECT_EQ(plain.field()->echoMode(), QLineEdit::Normal);
}

TEST(BoolenItemEditor, AbsentIsOffAndChoosingOnReportsTrue) {
  QWidget screen;
  screen.resize(480, 800);
  std::vector<bool> reported;
  auto* item = new BoolenItem({false, 1, 1, "signatureCapture"}, [&](bool on) { reported.push_back(on); }, &screen);
  EXPECT_EQ(item->valueText(), "OFF");
  ShowMenuWidget* menu = item->clickAction();
  ASSERT_NE(menu, nullptr);
  menu->choose(0);
  EXPECT_EQ(reported, std::vector<bool>{true});
  EXPECT_EQ(item->valueText(), "ON");
  BoolenItem readOnly({true, 2, 1, "signatureCapture"}, {});
  EXPECT_EQ(readOnly.clickAction(), nullptr);
}

TEST(GroupItemEditor, SwitchFlipsInsetsAndArrowAndOnlyItActsOnASwitchedRow) {
  std::vector<bool> switched;
  int taps = 0;
  GroupItem group({"Transaction_Request_DoCreditRequest-programPromptsFlag", false, "programPromptsFlag", 3, 1, false},
                  [&] { ++taps; }, [&](bool on) { switched.push_back(on); });
  group.resize(400, 50);
  EXPECT_FALSE(group.arrowShown());
  EXPECT_EQ(group.leftInset(), 45);
  ASSERT_NE(group.switchTapArea(), nullptr);
  EXPECT_EQ(group.switchTapArea()->text(), "swpro");
  EXPECT_EQ(group.switchTapArea()->size(), QSize(50, 30));

  group.switchTapArea()->click();
  group.setOpen(true);  // the pane opens the group it switched on
  EXPECT_EQ(switched, std::vector<bool>{true});
  EXPECT_TRUE(group.arrowShown());
  EXPECT_TRUE(group.arrowDown());
  EXPECT_EQ(group.leftInset(), 18);
  QTest::mouseClick(&group, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_EQ(taps, 0);

  group.switchTapArea()->click();
  EXPECT_EQ(switched, (std::vector<bool>{true, false}));
  EXPECT_FALSE(group.arrowShown());

  GroupItem lodging({"Transaction_Request_DoCreditRequest-lodging", std::nullopt, "lodging", 2, 1, std::nullopt},
                    [&] { ++taps; });
  lodging.resize(400, 50);
  EXPECT_FALSE(lodging.arrowDown());
  EXPECT_EQ(lodging.switchTapArea(), nullptr);
  EXPECT_EQ(lodging.leftInset(), 12);
  QTest::mouseClick(&lodging, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_EQ(taps, 1);
}

// The pane's part, over the credit request table: a switch report sets the group's
// switch and folds it to match, a row tap folds a group without a switch.
TEST(GroupItemEditor, OnTheCreditRequestTableTheSwitchAddsAndDropsTheRecord) {
  Table table = TransactionReqData::doCreditData();
  const std::string req = "Transaction_Request_DoCreditRequest-";
  auto entry = [&](const std::string& id) -> Entry& {
    for (const EntryPtr& e : table)
      if (e->kID() == id) return *e;
    throw std::runtime_error("no entry " + id);
  };
  auto flag = [](const FieldValue& v) -> std::optional<bool> {
    return v.get<bool>() ? std::optional<bool>(*v.get<bool>()) : std::nullopt;
  };
  auto shownUnder = [&](const std::string& id) {
    int n = 0;
    for (const EntryPtr& e : table)
      if (e->kID().rfind(id + "_", 0) == 0 && flag((*e)["kShow"]).value_or(false)) ++n;
    return n;
  };
  const std::string prompts = req + "transactionBehavior_programPromptsFlag";
  Entry& group = entry(prompts);
  GroupItem item({QString::fromStdString(prompts), flag(group["kGroupArrowOpen"]), "programPromptsFlag",
                  group.level(), 1, flag(group["kBitmapEnable"])},
                 [] {}, [&](bool on) {
                   switchBitmap(table, group, on);
                 });
  item.resize(400, 50);
  EXPECT_FALSE(item.arrowShown());
  EXPECT_EQ(item.leftInset(), group.level() * 15);
  EXPECT_EQ(shownUnder(prompts), 0);
  EXPECT_FALSE(TransactionReqData::formDoCreditRequest(table).transactionBehavior->programPromptsFlag.has_value());

  item.switchTapArea()->click();
  item.setOpen(flag(group["kGroupArrowOpen"]));
  EXPECT_TRUE(item.arrowShown());
  EXPECT_TRUE(item.arrowDown());
  EXPECT_EQ(item.leftInset(), group.level() * 6);
  EXPECT_EQ(shownUnder(prompts), 4);
  EXPECT_TRUE(TransactionReqData::formDoCreditRequest(table).transactionBehavior->programPromptsFlag.has_value());

  item.switchTapArea()->click();
  item.setOpen(flag(group["kGroupArrowOpen"]));
  EXPECT_EQ(shownUnder(prompts), 0);
  EXPECT_FALSE(TransactionReqData::formDoCreditRequest(table).transactionBehavior->programPromptsFlag.has_value());
  QTest::mouseClick(&item, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_EQ(shownUnder(prompts), 0);

  const std::string lodging = req + "lodging";
  Entry& lodgingGroup = entry(lodging);
  const int before = shownUnder(lodging);
  GroupItem lodgingItem({QString::fromStdString(lodging), flag(lodgingGroup["kGroupArrowOpen"]), "lodging",
                         lodgingGroup.level(), 1, std::nullopt},
                        [&] { toggleGroup(table, lodgingGroup.level(), lodging); });
  QTest::mouseClick(&lodgingItem, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_NE(shownUnder(lodging), before);
  QTest::mouseClick(&lodgingItem, Qt::LeftButton, {}, QPoint(5, 25));
  EXPECT_EQ(shownUnder(lodging), before);
}

TEST(ChoiceDialog, HeightsHiddenScrollAndCloseWithoutAChoice) {
  const std::tuple<int, int, int, int> heights[] = {{0, 800, 0, 50}, {20, 800, 500, 550}, {3, 800, 120, 170}};
  for (const auto& [count, screen, list, box] : heights) {
    const auto h = ShowMenuWidget::_getHeight(count, screen);
    EXPECT_EQ(h.list, list) << count;
    EXPECT_EQ(h.box, box) << count;
  }

  QWidget screen;
  screen.resize(480, 800);
  screen.show();
  std::vector<FieldValue> choices;
  for (int i = 0; i < 40; ++i) choices.emplace_back("TransactionTransactionType.T" + std::to_string(i));
  int chosen = 0;
  auto* menu = new ShowMenuWidget(choices, "transType", [&](const FieldValue&) { ++chosen; }, &screen);
  menu->open();
  EXPECT_EQ(menu->height(), 550);
  EXPECT_LE(menu->width(), ShowMenuWidget::kMaxWidth);
  auto* row = qobject_cast<QLabel*>(menu->_menuItem(1));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->text(), "T1");
  EXPECT_EQ(row->height(), 40);
  menu->tapHiddenScroll();
  EXPECT_NE(menu->scrollAnimation()->state(), QAbstractAnimation::Running);
  menu->tapHiddenScroll();
  ASSERT_EQ(menu->scrollAnimation()->state(), QAbstractAnimation::Running);
  EXPECT_EQ(menu->scrollAnimation()->endValue().toInt() - menu->scrollAnimation()->startValue().toInt(), 480);
  EXPECT_EQ(menu->scrollAnimation()->duration(), 1000);
  menu->tapHiddenScroll();
  EXPECT_EQ(menu->scrollAnimation()->endValue().toInt() - menu->scrollAnimation()->startValue().toInt(), 480);

  QPointer<ShowMenuWidget> closing(menu);
  menu->close();  // what a tap outside the popup does
  EXPECT_EQ(chosen, 0);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
}

TEST(MenuItemEditor, ChoosesOnTheRequestSideAndAlertsOnTheResponseSide) {
  QWidget screen;
  screen.resize(480, 800);
  screen.show();
  auto option = [](const char* text) { return FieldValue(std::make_shared<Entry>(Entry{{"data", FieldValue(text)}})); };
  std::vector<std::string> reported;
  MenuItemView::Values v{"Transaction_Request_DoCreditRequest-transactionType", "TransactionTransactionType.Sale",
                         "transactionType", {option("TransactionTransactionType.Sale"), option("TransactionTransactionType.Return")},
                         1, 1};
  auto* request = new MenuItemView(v, [&](const FieldValue& c) { reported.push_back(*c.get<std::string>()); }, &screen);
  EXPECT_EQ(request->shownText(), "Sale");
  auto* menu = qobject_cast<ShowMenuWidget*>(request->clickAction());
  ASSERT_NE(menu, nullptr);
  menu->choose(1);
  EXPECT_EQ(reported, std::vector<std::string>{"TransactionTransactionType.Return"});
  EXPECT_EQ(request->shownText(), "Return");

  v.side = 2;
  auto* response = new MenuItemView(v, {}, &screen);
  auto* alert = qobject_cast<QDialog*>(response->clickAction());
  ASSERT_NE(alert, nullptr);
  EXPECT_NE(alert->windowType(), Qt::Popup);  // a tap outside does not close it
  EXPECT_TRUE(alert->isModal());
  EXPECT_EQ(alert->findChild<QLabel*>("menuAlertTitle")->text(), "Sale");
  QPointer<QDialog> closing(alert);
  alert->findChild<QPushButton*>("menuAlertOk")->click();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(closing.isNull());
}

TEST(ConsoleControls, StackButtonAndDisplayTextField) {
  int taps = 0;
  StackButton back("admback", [&] { ++taps; }, QStringLiteral("←"), Qt::black);
  EXPECT_EQ(back.text(), "admback");
  EXPECT_EQ(back.size(), QSize(50, 50));
  EXPECT_TRUE(back.styleSheet().contains("color:transparent"));
  back.click();
  EXPECT_EQ(taps, 1);

  QWidget screen;
  screen.resize(400, 300);
  screen.show();
  testing::BoundToasts toasts(&screen);
  auto* text = new DisplayTextField("[02]OK[03]", &screen);
  EXPECT_TRUE(text->isReadOnly());
  text->copyText();
  EXPECT_EQ(QApplication::clipboard()->text(), "[02]OK[03]");
  ASSERT_NE(ToastUtil::shownToast(), nullptr);
  EXPECT_EQ(ToastUtil::shownToast()->text(), "Copy to clipboard successful");
}

}  // namespace
}  // namespace kestrio::poslink
