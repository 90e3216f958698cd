/*
 * Drives editor widgets, a dialog and page scaffolds through typed keys, clicks and direct calls,
 * then checks what they show and which signals they send. The field tests play the owner: they
 * pass values in, watch a signal spy, and hand a reported list back where a later step depends on
 * it. Coroutines are run to their end with QCoro::waitFor. A scripted save, time picker and OTP
 * client let a test choose success, failure or cancellation.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include <QCoreApplication>

#include <QVBoxLayout>

#include <QAbstractItemView>
#include <qcoro/qcorotimer.h>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QToolButton>

#include "app/widgets/combo_list_field.h"
#include "app/widgets/exit_store_auth_dialog.h"
#include "app/widgets/inspector/inspector_base.h"
#include "app/widgets/inspector/inspector_page_scaffold.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/orientation_scope.h"
#include "app/widgets/prices_field.h"
#include "app/widgets/schedule_editor.h"
#include "app/widgets/widget_test_support.h"

namespace kestrio {
namespace {

// One typing case: the keys sent one after another and the text that must remain. A refused key is
// dropped and typing goes on, so "1.2.3" ends as "1.23": the second point is lost and the 3
// becomes the second decimal.
struct PriceEntryCase {
  const char* name;
  const char* typed;
  const char* shown;
};
const PriceEntryCase kPriceEntries[] = {
    {"TwoDecimals", "12.34", "12.34"}, {"ThirdDecimalRefused", "12.345", "12.34"}, {"TrailingPoint", "12.", "12."},
    {"LeadingPoint", ".5", ".5"},      {"SecondPointRefused", "1.2.3", "1.23"},    {"SignRefused", "-1", "1"},
    {"ExponentRefused", "1e3", "13"},
};

// Carries nothing but the case; each test builds its own field, so no text is left over between
// cases.
class PricesFieldEntry : public ::testing::TestWithParam<PriceEntryCase> {};

TEST_P(PricesFieldEntry, UnitPriceKeepsTwoDecimals) {
  PricesField field("Prices");
  field.setValues(QString(), Json::array(), std::nullopt, Json::array());
  QSignalSpy spy(&field, &PricesField::unitPriceChanged);
  QTest::keyClicks(field.unitPriceEdit(), GetParam().typed);
  EXPECT_EQ(field.unitPriceEdit()->text(), GetParam().shown);
  // Checked with ASSERT because reading the last entry of an empty spy is invalid.
  ASSERT_FALSE(spy.isEmpty());
  // The unit price is reported as the text shown, so an unfinished "12." goes out with its point.
  EXPECT_EQ(spy.last().at(0).toString(), GetParam().shown);
}

TEST_P(PricesFieldEntry, SubPriceKeepsTwoDecimals) {
  PricesField field("Prices");
  field.setValues(QString(), Json::parse(R"([{"id": "a", "size": "S", "price": 0}])"), std::nullopt, Json::array());
  QSignalSpy spy(&field, &PricesField::rowsChanged);
  QLineEdit* price = field.tiles().at(0)->priceEdit();
  // The stored 0 is removed first, or the typed keys would be added to it.
  price->clear();
  QTest::keyClicks(price, GetParam().typed);
  EXPECT_EQ(price->text(), GetParam().shown);
  ASSERT_FALSE(spy.isEmpty());
  // Unlike the unit price, a row's price is reported as a number: ".5" arrives as 0.5. Only the
  // last report counts, since earlier keystrokes send their own.
  EXPECT_DOUBLE_EQ(spy.last().at(0).value<Json>()[0]["price"].get<double>(), QString(GetParam().shown).toDouble());
}

// The case's name becomes part of the test's name, so names must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Typing, PricesFieldEntry, ::testing::ValuesIn(kPriceEntries),
                         [](const auto& i) { return std::string(i.param.name); });

TEST(PricesFieldRows, AddEditMoveAndRemoveReportWholeLists) {
  PricesField field("Prices");
  // One price is text and the other a number, so the check on the untouched row also shows that
  // its "12.50" is not turned into 12.5.
  Json rows = Json::parse(R"([{"id": "a", "size": "S", "price": "12.50"}, {"id": "b", "size": "L", "price": 9}])");
  field.setValues(QString("4.00"), rows, std::nullopt, rows);
  QSignalSpy spy(&field, &PricesField::rowsChanged);
  auto tiles = field.tiles();
  ASSERT_EQ(tiles.size(), 2);
  EXPECT_EQ(tiles[0]->priceEdit()->text(), "12.50");
  EXPECT_FALSE(field.headerDirty());

  QTest::keyClicks(tiles[1]->sizeEdit(), "X");
  ASSERT_EQ(spy.size(), 1);
  // takeFirst also empties the spy, so the next size check counts from zero.
  Json edited = spy.takeFirst().at(0).value<Json>();
  EXPECT_EQ(edited[1]["size"], "LX");
  EXPECT_EQ(edited[0], rows[0]);  // other rows pass through unchanged

  // Moving keeps each tile with its row, so typed text stays.
  PriceRowTile* tileB = tiles[1];
  // Text set from code must send no report of its own: the spy then holds one entry, the one for
  // the move.
  tileB->sizeEdit()->setText("typed");
  emit tileB->moveUpRequested();
  ASSERT_EQ(spy.size(), 1);
  const Json moved = spy.takeFirst().at(0).value<Json>();
  EXPECT_EQ(moved[0]["id"], "b");
  // The owner hands the moved list back but keeps the old order as the original, so the tile must
  // change place and the header must turn dirty.
  field.setValues(QString("4.00"), moved, std::nullopt, rows);
  EXPECT_EQ(field.tiles()[0], tileB);
  EXPECT_EQ(tileB->sizeEdit()->text(), "typed");
  EXPECT_TRUE(field.headerDirty());

  emit field.tiles()[0]->removeRequested();
  // The tiles are asked for again, because the first remove may have changed which one comes
  // first.
  emit field.tiles()[0]->removeRequested();
  ASSERT_EQ(spy.size(), 2);
  EXPECT_EQ(spy.at(0).at(0).value<Json>().size(), 1u);
}

TEST(ScheduleEditorPicks, ReportsOnlyRealChangesAsSevenDays) {
  // The stored day is loose on purpose: its id is text, its time is not padded and it has no end.
  // The report has the number 3, "09:05" and an empty end.
  const Json stored = Json::parse(R"([{"id": "3", "start": "9:5"}])");
  ScheduleEditor editor(stored, stored);
  // The picker reads this by reference, so each step can set its answer beforehand; no value means
  // the picker was cancelled.
  std::optional<QTime> answer;
  QTime asked;
  editor.setTimePicker([&](QWidget*, QTime initial) {
    asked = initial;
    return answer;
  });
  QSignalSpy spy(&editor, &ScheduleEditor::changed);
  answer = QTime(9, 5);
  editor.pickTime(3, "start");
  EXPECT_EQ(asked, QTime(9, 5));
  // The time is the same but its text differs, and that counts as a change.
  ASSERT_EQ(spy.size(), 1);  // "9:5" becomes "09:05"
  const Json out = spy.last().at(0).value<Json>();
  ASSERT_EQ(out.size(), 7u);
  EXPECT_EQ(out[3].dump(), R"({"id":3,"start":"09:05","end":""})");
  // Only day 3 differs from the stored week; being filled in with empty days does not mark day 2
  // as changed.
  EXPECT_TRUE(editor.isDayChanged(3));
  EXPECT_FALSE(editor.isDayChanged(2));

  editor.pickTime(3, "start");  // same time again
  EXPECT_EQ(spy.size(), 1);
  answer.reset();
  editor.pickTime(4, "end");  // cancelled
  EXPECT_EQ(spy.size(), 1);
  answer = QTime(17, 30);
  editor.pickTime(6, "end");
  EXPECT_EQ(asked, QTime(9, 0));  // a day without a time opens at 09:00
  ASSERT_EQ(spy.size(), 2);

  // A new baseline (after a save) reloads from the owner's value.
  editor.setParameters(out, out);
  EXPECT_FALSE(editor.isDayChanged(3));
  // The list handed back was taken after the first pick, before 17:30 was set on day 6. That pick
  // was never returned by the owner, so the reload drops it.
  EXPECT_EQ(editor.week()[6].end, "");
}

TEST(ComboListFieldEditing, AnUntickedListTakesTheBoxAndItsPlusTicksIt) {
  ComboListField field("Printers", {{"p1", "Kitchen"}, {"p2", "Bar"}}, false, true);
  field.setValues(false, {"p1"}, false, {"p1"});
  QSignalSpy changed(&field, &ComboListField::changed);
  QSignalSpy ticked(&field, &ComboListField::enabledChanged);
  // Remove, move and set are each tried while the box is off; a single report from any of them
  // would fail the check below.
  field.removeAt(0);
  field.move(0, +1);
  field.setValue(0, "p2");
  EXPECT_TRUE(changed.isEmpty()) << "an unticked list's rows take no edits";
  // Its "+" answers: the list is ticked and gets its new row.
  QToolButton* plus = nullptr;
  for (QToolButton* b : field.findChildren<QToolButton*>())
    if (b->text() == "+") plus = b;
  ASSERT_NE(plus, nullptr);
  EXPECT_TRUE(plus->isEnabled());
  plus->click();
  // The plus sends two signals, the tick and the longer list, and the owner has to take both.
  ASSERT_EQ(ticked.size(), 1);
  EXPECT_EQ(ticked.last().at(0).toBool(), true);
  ASSERT_EQ(changed.size(), 1);
  // A new row starts with an empty value at the end of the list.
  EXPECT_EQ(changed.last().at(0).toStringList(), (QStringList{"p1", ""}));
  changed.clear();
  field.setValues(true, {"p1"}, false, {"p1"});
  // The values equal the original ones, so the header is dirty through the tick alone.
  EXPECT_TRUE(field.headerDirty());
  field.addRow();
  ASSERT_EQ(changed.size(), 1);
  EXPECT_EQ(changed.last().at(0).toStringList(), (QStringList{"p1", ""}));
  field.setValues(true, {"p1", "p2"}, std::nullopt, {"p1"});
  field.move(0, -1);
  // The first row cannot go up: index 0 with step -1 clamps to 0, nothing moves and the count
  // stays at the earlier report.
  EXPECT_EQ(changed.size(), 1);
  field.move(0, +1);
  // Index 0 with step +1 goes to 1, so p1 and p2 change places.
  EXPECT_EQ(changed.last().at(0).toStringList(), (QStringList{"p2", "p1"}));
  // A list without a box (always on) never asks to be ticked.
  ComboListField always("Printers", {{"p1", "Kitchen"}}, true, true);
  always.setValues(true, {}, std::nullopt, {});
  QSignalSpy alwaysTicked(&always, &ComboListField::enabledChanged);
  always.addRow();
  EXPECT_TRUE(alwaysTicked.isEmpty());
}

// A row's choice takes the room its compact buttons leave, so a kitchen printer's name
// is not cut while the row has space; the open list and the tip show it whole.
TEST(ComboListFieldEditing, TheChoiceTakesTheRowsRoom) {
  const QString label = QStringLiteral("Kitchen (Kitchen Printer @Counter 1)");
  for (const int width : {300, 420, 600}) {
    QWidget host;
    auto* column = new QVBoxLayout(&host);
    auto* field = new ComboListField("Kitchen Printers", {{"Kitchen", label}}, true, true, &host);
    column->addWidget(field);
    field->setValues(true, {"Kitchen"}, std::nullopt, {"Kitchen"});
    host.resize(width, 200);
    host.show();
    // Widths are settled by the show and layout events, so these are handled before anything is
    // measured.
    QCoreApplication::processEvents();
    auto* combo = field->findChild<QComboBox*>();
    ASSERT_NE(combo, nullptr);
    // Three buttons of a row, 30 px each with a little space, and the field's margins.
    EXPECT_GE(combo->width(), field->width() - 3 * 36 - 24) << width;
    EXPECT_EQ(combo->toolTip(), label);
    EXPECT_GE(combo->view()->minimumWidth(), combo->fontMetrics().horizontalAdvance(label)) << width;
  }
}

// The closed box shows the whole label where it fits, else the name of a "name (details)"
// label whole rather than "Kitchen (Kitch".
TEST(ComboListFieldEditing, TheClosedBoxShowsTheNameWhereTheLabelIsCut) {
  // Widths are measured with the font at hand rather than written as pixels, so the cases hold for
  // whatever font the machine has.
  const QFontMetrics fm(QApplication::font());
  const QString label = QStringLiteral("Kitchen (Kitchen Printer @Counter 1)");
  // A few pixels over the label's own width, so that it clearly fits.
  const int wide = fm.horizontalAdvance(label) + 4;
  // As wide as the start of the label: the name "Kitchen" fits whole, the full label does not.
  const int narrow = fm.horizontalAdvance(QStringLiteral("Kitchen (Kit"));
  const struct {
    const char* name;
    QString label, value;
    int width;
    QString shown;
  } cases[] = {
      {"room for the whole label", label, "Kitchen", wide, label},
      {"cut: the name whole", label, "Kitchen", narrow, QStringLiteral("Kitchen")},
      {"a label that is no name with details stays", QStringLiteral("Fries and sides"), "grp-1", 20,
       QStringLiteral("Fries and sides")},
  };
  for (const auto& c : cases) EXPECT_EQ(comboListClosedText(c.label, c.value, fm, c.width), c.shown) << c.name;
}

// An editor over an in-memory record whose save can be told to fail.
class MemoryInspector : public InspectorBase {
 public:
  Json stored = Json::parse(R"({"name": "Tea"})");
  // No value lets the save succeed; a text makes it fail with that message.
  std::optional<QString> failWith;
  int persists = 0;
  // Collects each draft change the base class reports, so a test can tell that none was sent.
  Json patches = Json::array();

 protected:
  QCoro::Task<Json> loadHydrated() override {
    Json j = Json::object();
    // Original and current start out equal, so the editor opens without unsaved changes.
    j["original"] = stored;
    j["current"] = stored;
    co_return j;
  }
  void onDraftChanged(const Json& patch) override { patches.push_back(patch); }
  QCoro::Task<std::optional<QString>> onPersist() override {
    ++persists;
    // The pause keeps the first save running while the second is asked for; without it the two
    // would not overlap.
    co_await QCoro::sleepFor(std::chrono::milliseconds(20));
    co_return std::optional<QString>(failWith);
  }
};

TEST(InspectorBaseSave, OneSaveAtATimeAndFailureKeepsDraft) {
  MemoryInspector inspector;
  inspector.resize(400, 300);
  QCoro::waitFor(inspector.hydrate());
  // The patch repeats the loaded name, so it must not count as a change or be reported.
  inspector.applyPatch(Json::parse(R"({"name": "Tea"})"));
  EXPECT_TRUE(inspector.patches.empty());
  inspector.applyPatch(Json::parse(R"({"name": "Green tea"})"));
  EXPECT_TRUE(inspector.dirty());

  inspector.failWith = QString("disk full");
  // A QCoro task starts running when called, so the first save is already waiting in onPersist
  // when the second begins.
  auto first = inspector.save();
  auto second = inspector.save();  // pressed twice
  QCoro::waitFor(std::move(first));
  // The second task must finish too, though it never reaches onPersist: the count stays at 1.
  QCoro::waitFor(std::move(second));
  EXPECT_EQ(inspector.persists, 1);
  EXPECT_EQ(inspector.snackText(), "Save failed: disk full");
  // After a failed save the draft is still there, so the same change can be saved again below.
  EXPECT_TRUE(inspector.dirty());
  EXPECT_TRUE(inspector.isPathDirty({"name"}));

  inspector.failWith.reset();
  QCoro::waitFor(inspector.save());
  EXPECT_EQ(inspector.snackText(), "Saved locally");
  EXPECT_FALSE(inspector.dirty());
  EXPECT_FALSE(inspector.saving());
}

TEST(MasterDetailAppBar, BackLanguageAndThemeActOnTheOpenStore) {
  // The actions capture these two by reference. They are declared before the shell, which keeps a
  // copy of the actions, so they outlive it.
  QString locale = "en";
  QStringList done;
  AppBarActions actions;
  actions.storeId = "s1";
  actions.navigate = [&](const QString& route) { done << "go " + route; };
  actions.toggleLocale = [&]() -> QCoro::Task<> {
    locale = locale == "en" ? "ja" : "en";
    co_return;
  };
  actions.locale = [&] { return locale; };
  actions.switchedLabel = [](const QString& l) {
    return l == "ja" ? QString("言語を切り替えました") : "Language switched";
  };
  actions.toggleTheme = [&] { done << "theme"; };
  actions.snack = [&](const QString& text, int ms) { done << QString("%1 (%2 ms)").arg(text).arg(ms); };

  std::vector<MasterDetailItem> items;
  items.push_back({"🖨", "Receipt", [] { return new QWidget; }, std::nullopt, {}});
  std::optional<MasterDetailShell> shell;
  shell.emplace("Hardware", std::move(items), 0, nullptr, std::make_shared<const AppBarActions>(actions));
  actions = AppBarActions{};  // the shell keeps its own copy
  // findChild gives the first tool button it meets in the bar, which the test takes as the back
  // button.
  auto* back = shell->appBar()->findChild<QToolButton*>();
  ASSERT_NE(back, nullptr);
  back->click();
  shell->appBar()->languageButton()->click();
  shell->appBar()->themeButton()->click();
  shell->appBar()->languageButton()->click();
  // The message is built after the switch: going from en to ja gives the Japanese text, and going
  // back gives the English one. The back route contains the store id s1.
  EXPECT_EQ(done, (QStringList{"go /s/s1/admin", "言語を切り替えました: Japanese (1000 ms)", "theme",
                               "Language switched: English (1000 ms)"}));

  // Without a store the buttons do nothing by themselves.
  MasterDetailShell bare("Hardware", {{"🖨", "Receipt", [] { return new QWidget; }, std::nullopt, {}}});
  QSignalSpy backs(bare.appBar(), &MasterDetailAppBar::backRequested);
  bare.appBar()->findChild<QToolButton*>()->click();
  bare.appBar()->languageButton()->click();
  // The signal still goes out, so an owner can act on it, while the list of actions done stays at
  // four.
  EXPECT_EQ(backs.count(), 1);
  EXPECT_EQ(done.size(), 4);
}

TEST(ExitStoreDialog, CodeFlowAndAnswers) {
  testing::ScriptedOtpClient otp;
  otp.account = OtpAccount{"", "+15550001111"};
  // Parent of both dialogs. Each dialog lives in its own inner scope and is gone before the host
  // is.
  QWidget host;
  {
    ExitStoreAuthDialog dialog(&otp, &host);
    QCoro::waitFor(dialog.sendCode());
    EXPECT_TRUE(dialog.sent());
    EXPECT_EQ(otp.calls, QStringList{"sms:+15550001111"});
    EXPECT_EQ(dialog.cooldownSeconds(), 30);
    // Only one reply is queued. The first verify uses it up and fails; the second finds none and
    // the client accepts the code.
    otp.replies.push_back({OtpReply::Failure::auth, "Invalid OTP"});
    auto* code = dialog.findChild<QLineEdit*>();
    code->setText("123456");
    QCoro::waitFor(dialog.verify());
    EXPECT_EQ(dialog.error(), "Incorrect code. Please try again.");
    // A wrong code leaves the answer at cancelled, so closing the dialog now would not let anyone
    // out of the store.
    EXPECT_EQ(dialog.answer(), ExitStoreResult::cancelled);
    QCoro::waitFor(dialog.verify());
    EXPECT_EQ(dialog.answer(), ExitStoreResult::verified);
  }
  {
    // With no account there is nobody to send a code to; the dialog has to report that and still
    // offer the full logout.
    otp.account.reset();
    ExitStoreAuthDialog dialog(&otp, &host);
    QCoro::waitFor(dialog.sendCode());
    EXPECT_FALSE(dialog.sent());
    EXPECT_EQ(dialog.error(), "Failed to send code: Exception: No user logged in");
    for (auto* b : dialog.findChildren<QPushButton*>())
      if (b->text() == "Full Logout") b->click();
    EXPECT_EQ(dialog.answer(), ExitStoreResult::fullLogout);
  }
}

TEST(InspectorPage, AppBarColumnAndFooterWithoutDelete) {
  // Made without a parent; the page puts it in its app bar, which then owns it.
  auto* sync = new QToolButton;
  sync->setText("sync");
  QLabel* body = nullptr;
  // The builder also stores the label it makes, so the test can check that it ended up inside the
  // column.
  InspectorPageScaffold page("Menu display", [&](QWidget* parent) { return body = new QLabel("rows", parent); },
                             {sync});
  page.resize(1000, 600);
  page.show();
  EXPECT_EQ(page.titleLabel()->text(), "Menu display");
  // The page's buttons, then the theme button, then the language button.
  EXPECT_EQ(sync->parentWidget(), page.appBar());
  EXPECT_LT(sync->x(), page.themeButton()->x());
  EXPECT_LT(page.themeButton()->x(), page.languageButton()->x());
  ASSERT_NE(body, nullptr);
  EXPECT_TRUE(page.column()->isAncestorOf(body));
  EXPECT_EQ(page.column()->width(), 700);

  EXPECT_EQ(page.footer()->deleteButton(), nullptr);
  QSignalSpy saves(&page, &InspectorPageScaffold::saveRequested);
  // Before any state is set there is nothing to save, so the button starts disabled.
  EXPECT_FALSE(page.footer()->saveButton()->isEnabled());
  // The first flag says there are changes, the second that a save is running. Changes alone enable
  // the button; a running save disables it again and changes its text.
  page.setState(true, false);
  page.footer()->saveButton()->click();
  EXPECT_EQ(saves.count(), 1);
  page.setState(true, true);
  EXPECT_FALSE(page.footer()->saveButton()->isEnabled());
  // Only the end of the text is compared, so anything put before it is allowed.
  EXPECT_TRUE(page.footer()->saveButton()->text().endsWith("Saving…"));
  QSignalSpy themes(&page, &InspectorPageScaffold::themeToggled);
  page.themeButton()->click();
  EXPECT_EQ(themes.count(), 1);
}

TEST(InspectorPage, ColumnWidthBetween480And70PercentOfThePage) {
  // 70 percent of 1000 is 700, and 686 gives 480.2, cut to 480. For 600 the share of 420 is raised
  // to 480. A page of 400 is narrower than that minimum, so the column takes all of it.
  const std::pair<int, int> cases[] = {{1000, 700}, {2000, 1400}, {686, 480}, {600, 480}, {400, 400}};
  for (const auto& [pageWidth, column] : cases)
    EXPECT_EQ(InspectorPageScaffold::columnWidthFor(pageWidth), column) << pageWidth;
}

TEST(OrientationScopeTest, ShowsThePageUnchangedAndKeepsTheOrientations) {
  // Created on the heap without a parent: the scope becomes its parent and deletes it along with
  // itself.
  auto* child = new QLabel("customer display");
  OrientationScope scope(Qt::PortraitOrientation, child);
  scope.resize(300, 500);
  scope.show();
  EXPECT_EQ(scope.orientations(), Qt::ScreenOrientations(Qt::PortraitOrientation));
  EXPECT_EQ(scope.child(), child);
  EXPECT_EQ(child->parentWidget(), &scope);
  // The child fills the scope to its edges, with no margin.
  EXPECT_EQ(child->geometry(), scope.rect());
}

}  // namespace
}  // namespace kestrio
