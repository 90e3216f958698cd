// The request and response panes of a command tab over real stores: the rows they
// draw, the error view, a command change, the scroll steps and the signature button.
#include <gtest/gtest.h>

#include <QAbstractAnimation>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPropertyAnimation>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QTest>

#include "app/poslink2/console/command_panes.h"
#include "app/poslink2/console/editors/console_widgets.h"
#include "app/poslink2/console/editors/field_editors.h"
#include "app/poslink2/console/receipt_view.h"
#include "app/poslink2/console/tt_size_fit.h"
#include "app/poslink2/field_tables/base_view_model.h"
#include "app/poslink2/field_tables/request_data_base.h"
#include "app/poslink2/field_tables/response_data_base.h"

namespace kestrio::poslink {
namespace {

EntryPtr cell(const char* name, FieldValue value, DataItemType type = DataItemType::CellInput) {
  auto e = std::make_shared<Entry>();
  e->set("type", type);
  e->set("kID", std::string("T-") + name);
  e->set("name", std::string(name));
  e->set("level", 1);
  e->set("kEnable", false);
  e->set("kShow", true);
  if (!value.isNull()) e->set("kValue", std::move(value));
  return e;
}

class CommandPanes : public ::testing::Test {
 protected:
  void SetUp() override {
    TTSizeFit::setPortrait(false);
    responses.setPortrait(false);
  }
  void TearDown() override { TTSizeFit::setPortrait(false); }
  std::unique_ptr<CommonHomeView> view(Command group = Command::TRANSACTION) {
    auto v = std::make_unique<CommonHomeView>(group, PaneStores{&requests, &responses, &page});
    v->resize(900, 500);
    v->show();
    QApplication::processEvents();
    return v;
  }
  RequestDataBase requests;
  ResponseDataBase responses;
  MainPageViewModel page;
};

TEST_F(CommandPanes, EmptyTablesStillDrawTheClosingRow) {
  requests.setData(Command::MANAGE, {});
  responses.setData(Command::MANAGE, {});
  auto v = view(Command::MANAGE);
  for (BaseView* pane : {v->requestPane(), v->responsePane()}) {
    const QList<QWidget*> rows = pane->list()->rows();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows[0]->objectName(), QStringLiteral("closingRow"));
    EXPECT_EQ(rows[0]->height(), BaseRequestWidget::kClosingRowHeight);
  }
}

TEST_F(CommandPanes, ErrorViewOnlyOnTheResponseSide) {
  struct Case {
    const char* name;
    Table table;
    QString code, message;
  };
  const Case cases[] = {
      {"CodeAndMessage", {cell("responseCode", "ERROR"), cell("responseMessage", "no terminal")}, "ERROR",
       "no terminal"},
      {"NoMessage", {cell("responseCode", "ERROR")}, "ERROR", ""},
      {"MessageWithoutValueSkipped",
       {cell("responseCode", "ERROR"), cell("responseMessage", nullptr), cell("responseMessage", "second")}, "ERROR",
       "second"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    requests.setData(Command::TRANSACTION, deepCopy(c.table));
    responses.setData(Command::TRANSACTION, c.table);
    auto v = view();
    BaseRequestWidget* response = v->responsePane()->list();
    ASSERT_TRUE(response->showsError());
    EXPECT_EQ(response->errorView()->findChild<QLineEdit*>(QStringLiteral("errorCode"))->text(), c.code);
    EXPECT_EQ(response->errorView()->findChild<QLineEdit*>(QStringLiteral("errorMessage"))->text(), c.message);
    BaseRequestWidget* request = v->requestPane()->list();
    EXPECT_FALSE(request->showsError()) << "a request table is drawn as a list";
    EXPECT_EQ(request->rows().size(), static_cast<qsizetype>(c.table.size()) + 1);
  }
}

TEST_F(CommandPanes, ACommandChangeReplacesBothTablesAndTheResponsePaneShowsItAtOnce) {
  auto v = view();
  page.changeSuccessfulTransaction(true);
  BaseView* request = v->requestPane();
  BaseView* response = v->responsePane();
  ASSERT_EQ(response->model()->dataSource()->front(), responses.transactionData().front());
  auto* menu = qobject_cast<MenuItemView*>(request->list()->rows().front());
  ASSERT_NE(menu, nullptr) << "the command menu leads the request table";
  auto* choices = qobject_cast<ShowMenuWidget*>(menu->clickAction());
  ASSERT_NE(choices, nullptr);
  const std::vector<FieldValue> options = menu->choices();
  int debit = -1;
  for (std::size_t i = 0; i < options.size(); ++i)
    if (QString::fromStdString(options[i].get<EnumValue>()->name()) == u"DoDebitRequest") debit = static_cast<int>(i);
  ASSERT_GE(debit, 0);
  choices->choose(debit);
  QApplication::processEvents();

  const Table& newRequest = requests.transactionData();
  EXPECT_EQ(QString::fromStdString((*newRequest.front())["kValue"].get<EnumValue>()->name()),
            QStringLiteral("DoDebitRequest"));
  EXPECT_EQ(request->model()->dataSource()->front(), newRequest.front());
  const Table& newResponse = responses.transactionData();
  ASSERT_FALSE(newResponse.empty());
  EXPECT_NE(newResponse.front()->kID().find("DoDebitResponse"), std::string::npos);
  EXPECT_EQ(response->model()->dataSource()->front(), newResponse.front()) << "the landscape pane has it at once";
  EXPECT_FALSE(page.successfulTransaction) << "a new transaction command clears the receipt mark";
}

TEST_F(CommandPanes, AnEditReachesTheEntryAndKeepsItsEditor) {
  auto v = view();
  BaseView* request = v->requestPane();
  InputItem* input = nullptr;
  EntryPtr entry;
  for (const EntryPtr& shown : request->model()->showList()) {
    const DataItemType* type = shown->type();
    const auto* enabled = (*shown)["kEnable"].get<bool>();
    if (type && *type == DataItemType::CellInput && enabled && *enabled) {
      input = qobject_cast<InputItem*>(request->list()->rowFor(QString::fromStdString(shown->kID())));
      entry = shown;
      break;
    }
  }
  ASSERT_NE(input, nullptr);
  input->field()->selectAll();
  QTest::keyClicks(input->field(), QStringLiteral("987"));
  QApplication::processEvents();
  EXPECT_EQ(*(*entry)["kValue"].get<std::string>(), "987");
  EXPECT_EQ(findEntry(requests.transactionData(), entry->kID()), entry);
  EXPECT_EQ(request->list()->rowFor(QString::fromStdString(entry->kID())), input) << "the editor stays while typing";
}

TEST_F(CommandPanes, ScrollStepsByTheScreenLessThreeHundredAndStopsAtTheEnd) {
  Table many;
  for (int i = 0; i < 80; ++i) many.push_back(cell(("row" + std::to_string(i)).c_str(), "v"));
  requests.setData(Command::TRANSACTION, many);
  auto v = view();
  BaseRequestWidget* list = v->requestPane()->list();
  QScrollBar* bar = list->list()->verticalScrollBar();
  const int step = v->screen()->size().height() - 300;
  ASSERT_GT(bar->maximum(), 2 * step) << "the fixture is taller than two steps";
  const auto finish = [list] {
    list->scrollAnimation()->setCurrentTime(list->scrollAnimation()->duration());
    QApplication::processEvents();
  };
  EXPECT_EQ(list->scrollAnimation()->duration(), 1000);
  v->scrollUpRequest();
  finish();
  v->scrollUpRequest();
  finish();
  EXPECT_EQ(bar->value(), 2 * step);
  for (int i = 0; i < 40; ++i) {
    v->scrollUpRequest();
    finish();
  }
  EXPECT_EQ(bar->value(), bar->maximum());
  v->scrollToTopRequest();
  finish();
  EXPECT_EQ(bar->value(), 0);
}

TEST_F(CommandPanes, SignatureButtonOpensThePageWithTheFirstShownSignature) {
  struct Case {
    const char* name;
    Table table;
    std::size_t strokes;
  };
  const Case cases[] = {
      {"WithSignature",
       {cell("signatureData", "1,1^5,5^0,65535^9,9^9,20"), cell("View Signature", "View Signature",
                                                              DataItemType::ExpandButton)},
       2},
      {"WithoutSignature", {cell("View Signature", "View Signature", DataItemType::ExpandButton)}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    responses.setData(Command::MANAGE, c.table);
    requests.setData(Command::MANAGE, {});
    auto v = view(Command::MANAGE);
    auto* button = v->responsePane()->findChild<QPushButton*>(QStringLiteral("expandButton"));
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), QStringLiteral("View Signature"));
    button->click();
    QApplication::processEvents();
    auto* page = v->responsePane()->findChild<CommonViewPage*>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->painter()->paths().size(), c.strokes);
    page->close();
  }
}

TEST_F(CommandPanes, SelectorSetsTheRequestSideFlagAndUpdateTabTurnsToResponse) {
  auto v = view();
  v->updateTab();
  EXPECT_EQ(v->selector()->currentIndex(), 1);
  EXPECT_FALSE(page.status);
  v->selector()->setCurrentIndex(0);
  EXPECT_TRUE(page.status);
}

TEST_F(CommandPanes, PortraitMakesEachPaneWhenItIsFirstShown) {
  TTSizeFit::setPortrait(true);
  responses.setPortrait(true);
  auto v = view();
  EXPECT_NE(v->requestPane(), nullptr);
  EXPECT_EQ(v->responsePane(), nullptr);
  Table marked = deepCopy(responses.transactionData());
  marked.front()->set("kValue", std::string("changed"));
  responses.setData(Command::TRANSACTION, marked);
  v->updateTab();
  ASSERT_NE(v->responsePane(), nullptr);
  EXPECT_EQ(v->responsePane()->model()->dataSource()->front(), marked.front()) << "the store's table as it is now";
}

}  // namespace
}  // namespace kestrio::poslink
