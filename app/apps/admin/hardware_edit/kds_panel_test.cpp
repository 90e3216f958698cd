// The "KDS" entry over a store's kds, printers and users documents.
#include "app/apps/admin/hardware_edit/kds_panel.h"

#include <gtest/gtest.h>

#include <limits>

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/platform/await_task_for_test.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// Each case follows the prefixing rule through: "#abc" becomes "FFabc", the number 0x000FFABC, so
// the added FF slides out of the alpha byte and alpha is 0. Eight digits give "FF12345678", whose
// low 32 bits push the FF out altogether and leave 0x12 as alpha.
TEST(KdsParseColor, FFInFrontAndTheLow32Bits) {
  // Differs from every colour the readable cases produce, so a result equal to it can only be the
  // fallback.
  const QColor orange(0xFF, 0x98, 0x00);
  struct Case {
    const char* name;
    const char* text;
    QRgb argb;
  } cases[] = {
      {"upper case", "#FF5722", 0xFFFF5722},
      {"lower case", "#ff5722", 0xFFFF5722},
      {"no hash", "FF5722", 0xFFFF5722},
      {"three digits: alpha zero", "#abc", 0x000FFABC},
      {"eight digits: the low 32 bits", "#12345678", 0x12345678},
      {"every hash removed", "#00#ff00", 0xFF00FF00},
      {"not a number", "#zzzzzz", orange.rgba()},
      {"empty", "", orange.rgba()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares rgba(), not rgb(), because alpha is where the short and long texts differ.
    EXPECT_EQ(_parseColor(c.text, orange).rgba(), c.argb);
  }
}

// Two different messages are at stake: a text of spaces counts as missing, while " #FF5722" has
// content and fails on format, so the pattern is matched against the untrimmed text.
TEST(KdsColorError, HashAndSixHexDigits) {
  struct Case {
    const char* text;
    const char* error;  // empty: accepted
  } cases[] = {
      {"#ff5722", ""},
      {"#FF5722", ""},
      {"FF5722", "Use hex format: #RRGGBB"},
      {"#FF572", "Use hex format: #RRGGBB"},
      {" #FF5722", "Use hex format: #RRGGBB"},
      {"#GG5722", "Use hex format: #RRGGBB"},
      {"", "Color is required"},
      {"   ", "Color is required"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(kdsColorError(c.text).value_or(QString()), QString(c.error));
  }
}

// Seeds the three documents the panel reads, then builds it over them. The users document holds
// two stations and one employee, and the printer pool holds the single entry p1, which the
// expected counts and labels below depend on.
class KdsPanel : public ::testing::Test {
 protected:
  KdsSettingsSession& kds() { return f.context->documents().kds(); }
  KdsSettingsPanel& open(Json kdsData) {
    f.setData(f.context->documents().users(),
              Json::parse(R"({"k2":{"kind":"STATION"},"K1":{"kind":"STATION"},"e":{"kind":"EMPLOYEE"}})"));
    f.setData(f.context->documents().printers(),
              Json::parse(R"({"pool":{"printers":[{"id":"p1","type":"network","ip":"10.0.0.5","port":9100,"station":"K1"}]}})"));
    // All three documents are filled before the panel is constructed, so the first cards already
    // come from the test's data and the seeding is not mistaken for an edit.
    f.setData(kds(), std::move(kdsData));
    DevicePanelDeps deps;
    deps.context = f.context.get();
    // Messages are collected here instead of being displayed; the tests read the last one to learn
    // how an action ended.
    deps.snack = [this](const QString& m) { messages << m; };
    panel = std::make_unique<KdsSettingsPanel>(std::move(deps));
    panel->resize(800, 700);
    panel->show();
    // Delivers queued events, so the tests start from a panel that has been shown and laid out.
    QCoreApplication::processEvents();
    return *panel;
  }
  // Titles in the order cards() returns them, which lets a test check sorting and naming with one
  // comparison. Every card has to own a label named kdsCardTitle.
  QStringList cardTitles() {
    QStringList out;
    for (QWidget* c : panel->cards()) out << c->findChild<QLabel*>("kdsCardTitle")->text();
    return out;
  }
  // Widgets released with deleteLater stay alive until their DeferredDelete event runs, and a
  // plain processEvents() call does not run it here. Call this after an edit and before looking at
  // the cards.
  void settle() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

  // Declared before the panel, so it is destroyed after it; the panel's deps hold a raw pointer to
  // this fixture's context.
  AdminPageFixture f;
  std::unique_ptr<KdsSettingsPanel> panel;
  QStringList messages;
};

TEST_F(KdsPanel, AnEmptyDocumentShowsTheDefaults) {
  KdsSettingsPanel& p = open(Json::object());
  for (const char* box : {"enable_course_separation", "show_customer_names", "show_order_notes", "item_level_tracking",
                          "sound_alerts"})
    EXPECT_FALSE(p.findChild<QCheckBox*>(box)->isChecked()) << box;
  EXPECT_EQ(p.findChild<QLineEdit*>("timer_warning_minutes")->text(), "15");
  EXPECT_EQ(p.findChild<QLineEdit*>("timer_critical_minutes")->text(), "30");
  EXPECT_EQ(p.findChild<QLineEdit*>("auto_clear_completed_seconds")->text(), "300");
  ASSERT_NE(p.findChild<QLabel*>("kdsNoStations"), nullptr);
  EXPECT_EQ(p.findChild<QLabel*>("kdsNoStations")->text(), "No KDS stations configured.");
  // Showing defaults must not write them: the document stays unedited and there is nothing to
  // save.
  EXPECT_FALSE(p.saveButton()->isEnabled());
}

TEST_F(KdsPanel, GlobalEditsWriteOnlyTheirKeyAndAnEmptiedNumberTakesItsDefault) {
  KdsSettingsPanel& p = open(Json{{"settings", {{"show_order_notes", "yes"}}}});
  EXPECT_FALSE(p.findChild<QCheckBox*>("show_order_notes")->isChecked()) << "only boolean true ticks";
  p.findChild<QCheckBox*>("sound_alerts")->click();
  // The whole settings object is compared, which proves that the unticked "yes" was neither
  // normalised nor dropped and that no default slipped in beside the clicked key.
  EXPECT_EQ(kds().curr({"data", "settings"}), (Json{{"show_order_notes", "yes"}, {"sound_alerts", true}}));
  EXPECT_TRUE(p.saveButton()->isEnabled());

  auto* clear = p.findChild<QLineEdit*>("auto_clear_completed_seconds");
  clear->setFocus();
  clear->selectAll();
  // Deleting the selected text empties the field, and the default goes into both the document and
  // the field at once, without waiting for focus to leave.
  QTest::keyClick(clear, Qt::Key_Backspace);
  EXPECT_EQ(kds().curr({"data", "settings", "auto_clear_completed_seconds"}), 300);
  EXPECT_EQ(clear->text(), "300");
  // The refilled "300" is ordinary text with the cursor at its end, so typing 5 gives 3005 and not
  // 5.
  QTest::keyClicks(clear, "5");
  EXPECT_EQ(kds().curr({"data", "settings", "auto_clear_completed_seconds"}), 3005);
}

TEST_F(KdsPanel, CardsInPlainOrderWithNamesPrintersAndSwatches) {
  KdsSettingsPanel& p = open(Json::parse(R"({"stations":{
      "k2":{"name":"","color":"#abc","enabled":false},
      "K1":{"name":"Grill","desc":"Main grill","color":"#00ff00","enabled":true,"printer_id":"p1","auto_print":true},
      "bad":"not a map"}})"));
  // Byte order puts "K" (0x4B) before "k" (0x6B). The "bad" entry is not a map and gets no card.
  EXPECT_EQ(cardTitles(), (QStringList{"Grill", "k2"})) << "upper case sorts first; an empty name shows the id";
  QWidget* grill = p.cards()[0];
  EXPECT_EQ(grill->findChild<QLabel*>("kdsCardPrinter")->text(), "🖨 10.0.0.5:9100 (K1)");
  // The swatch exposes its colour as a dynamic property, so the test reads the value without
  // sampling pixels.
  EXPECT_EQ(grill->findChild<QLabel*>("kdsSwatch")->property("color").value<QColor>().rgba(), 0xFF00FF00);
  QWidget* k2 = p.cards()[1];
  EXPECT_EQ(k2->findChild<QLabel*>("kdsCardPrinter")->text(), "🖨 No printer");
  EXPECT_EQ(k2->findChild<QLabel*>("kdsSwatch")->property("color").value<QColor>().alpha(), 0)
      << "three digits draw a fully transparent swatch";
}

TEST_F(KdsPanel, AddingValidatesThenWritesTheEntryInMemory) {
  KdsSettingsPanel& p = open(Json{{"stations", {{"K1", {{"name", "Grill"}}}}}});
  _StationDialog* add = p._showAddStationDialog();
  EXPECT_EQ(add->windowTitle(), "Add Station");
  EXPECT_EQ(add->colorField()->text(), "#FF5722");
  EXPECT_FALSE(add->enabledBox()->isChecked());
  // Both stations are offered, K1 too although it already has an entry, and the employee is left
  // out. Nothing is preselected, hence the "Station is required" below.
  EXPECT_EQ(add->stationBox()->count(), 2);
  add->colorField()->setText("");
  // One refused attempt fills both error labels; the check does not stop at the first problem.
  EXPECT_FALSE(add->_save());
  EXPECT_EQ(add->stationError()->text(), "Station is required");
  EXPECT_EQ(add->colorError()->text(), "Color is required");
  EXPECT_EQ(add->swatchColor(), QColor(0x9E, 0x9E, 0x9E)) << "grey in the dialog when unreadable";

  // An existing id is refused and nothing changes.
  add->stationBox()->setCurrentIndex(add->stationBox()->findData("K1"));
  add->colorField()->setText("#ff5722");
  EXPECT_FALSE(add->_save());
  EXPECT_EQ(messages.last(), "Station ID already exists");
  EXPECT_FALSE(kds().dirty());

  add->stationBox()->setCurrentIndex(add->stationBox()->findData("k2"));
  add->nameField()->setText(" Fry ");
  add->enabledBox()->setChecked(true);
  // Index 0 means no printer, so 1 is the first pool entry, p1.
  add->printerBox()->setCurrentIndex(1);
  add->autoPrintBox()->setChecked(true);
  EXPECT_TRUE(add->_save());
  EXPECT_EQ(messages.last(), "Station added");
  // The name is trimmed, the colour keeps the case it was typed in, and the untouched description
  // is stored as an empty text instead of being left out.
  EXPECT_EQ(kds().curr({"data", "stations", "k2"}),
            (Json{{"name", "Fry"}, {"desc", ""}, {"color", "#ff5722"}, {"enabled", true}, {"printer_id", "p1"},
                  {"auto_print", true}}));
  EXPECT_TRUE(kds().dirty());
  add->close();
}

TEST_F(KdsPanel, NoPrinterDropsThePrinterKeys) {
  KdsSettingsPanel& p = open(Json::parse(
      R"({"stations":{"K1":{"name":"Grill","color":"#FF5722","enabled":true,"printer_id":"p1","auto_print":true}}})"));
  _StationDialog* edit = p._showEditStationDialog("K1");
  EXPECT_EQ(edit->windowTitle(), "Edit Station");
  // The station id is the entry's key in the document, so editing cannot change it.
  EXPECT_FALSE(edit->stationBox()->isEnabled());
  EXPECT_EQ(edit->printerBox()->currentData().toString(), "p1");
  edit->printerBox()->setCurrentIndex(0);
  EXPECT_TRUE(edit->_save());
  EXPECT_EQ(messages.last(), "Station updated");
  // Both printer_id and auto_print are gone, not set to null or false: without a printer,
  // auto-printing has no meaning.
  EXPECT_EQ(kds().curr({"data", "stations", "K1"}),
            (Json{{"name", "Grill"}, {"desc", ""}, {"color", "#FF5722"}, {"enabled", true}}));
  settle();
  EXPECT_EQ(p.cards()[0]->findChild<QLabel*>("kdsCardPrinter")->text(), "🖨 No printer");
  edit->close();
}

TEST_F(KdsPanel, DeletingRemovesTheCardAndSaveStoresIt) {
  KdsSettingsPanel& p = open(Json{{"stations", {{"K1", {{"name", ""}}}, {"k2", {{"name", "Fry"}}}}}});
  QDialog* confirm = p._confirmDelete("K1", "K1");
  EXPECT_TRUE(confirm->findChild<QLabel*>() != nullptr);
  confirm->findChild<QPushButton*>("kdsDeleteYes")->click();
  settle();
  EXPECT_EQ(cardTitles(), QStringList{"Fry"});
  EXPECT_TRUE(p.saveButton()->isEnabled());
  // Runs the coroutine to its end, so the message and the stored state can be checked right after.
  QCoro::waitFor(p.saveDocument());
  EXPECT_EQ(messages.last(), "KDS settings saved");
  EXPECT_FALSE(kds().dirty());
  // orig() is the saved side of the session and curr() the edited one; the removal has to reach
  // the saved side too.
  EXPECT_FALSE(kds().orig({"data", "stations"}).contains("K1"));
  EXPECT_FALSE(p.saveButton()->isEnabled());
}

TEST_F(KdsPanel, AFailedSaveSaysSoAndKeepsTheEdits) {
  KdsSettingsPanel& p = open(Json{{"stations", {{"K1", {{"name", "Grill"}}}}}});
  // A number JSON has no text for: the box refuses the write.
  kds().set_curr({"data", "stations", "K1", "x"}, std::numeric_limits<double>::infinity());
  settle();
  QCoro::waitFor(p.saveDocument());
  EXPECT_TRUE(messages.last().startsWith("Save failed: ")) << messages.last().toStdString();
  EXPECT_TRUE(kds().dirty());
  // The refused value must not leak into the saved side, otherwise the document would look
  // unchanged and Save would be disabled.
  EXPECT_FALSE(kds().orig({"data", "stations", "K1"}).contains("x"));
  EXPECT_TRUE(p.saveButton()->isEnabled()) << "Save stays offered for another try";
}

// Opening the panel replaces the list with an empty map and does not carry the listed K1 over.
// That replacement counts as an edit, so it is stored only when the user saves.
TEST_F(KdsPanel, AListOfStationsShowsNoneThenBecomesAnEmptyMap) {
  KdsSettingsPanel& p = open(Json{{"stations", Json::array({Json{{"id", "K1"}}})}});
  EXPECT_TRUE(p.cards().isEmpty());
  EXPECT_EQ(kds().curr({"data", "stations"}), Json::object());
  EXPECT_TRUE(kds().dirty());
}

}  // namespace
}  // namespace kestrio
