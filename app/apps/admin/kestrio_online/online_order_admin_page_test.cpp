// The online channels page without a backend: the "scan_and_order_admin" keys as read,
// edited and saved, the confirmation of a channel switch, and the table order links with
// their QR codes.
#include "app/apps/admin/kestrio_online/online_order_admin_page.h"

#include <ZXing/ReadBarcode.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTextDocument>
#include <QTextEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QToolButton>
#include <limits>

#include "app/apps/admin/common/test/admin_page_fixture.h"
#include "app/apps/admin/kestrio_online/table_order_links.h"
#include "app/state/settings_documents.h"
#include "app/state/settings_sync_service.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// What a QR reader makes of the picture; empty when it finds no code.
std::string onlineOrderTestDecode(const QImage& picture) {
  // The view reads one brightness byte per pixel, so the picture is turned to 8-bit grey first.
  // QImage may pad its lines, hence bytesPerLine() as the row stride instead of the width. The
  // view only points into image, which therefore has to live until the code has been read.
  const QImage image = picture.convertToFormat(QImage::Format_Grayscale8);
  const ZXing::ImageView view(image.constBits(), image.width(), image.height(), ZXing::ImageFormat::Lum,
                              static_cast<int>(image.bytesPerLine()));
  // Only QR codes are looked for, so another kind of barcode in the picture counts as no code at
  // all.
  const ZXing::Result result = ZXing::ReadBarcode(view, ZXing::DecodeHints().setFormats(ZXing::BarcodeFormat::QRCode));
  return result.isValid() ? result.text() : std::string();
}

// Decodes what the label really shows, so a test checks the drawn pixels and not just the link the
// code was meant to carry.
std::string onlineOrderTestDecode(const QLabel* label) { return onlineOrderTestDecode(label->pixmap().toImage()); }

// Hosts the page on real settings documents while publishing and confirming are replaced by
// recorders. A test calls open() with the stored data, works the widgets, calls save() and then
// reads doc() back. The page is built by open(), not by the fixture's setup, so page is null until
// then.
class OnlineOrderPage : public ::testing::Test {
 protected:
  SettingSession& doc() { return f.context->documents().scanAndOrderAdmin(); }

  // May be called many times in one test: the earlier page is deleted and a new one is built on
  // the new data. All three documents are filled before the page is constructed, so it finds them
  // in place when it first reads them. A document left out of the call becomes an empty object,
  // not what an earlier call put there.
  OnlineOrderAdminPage& open(Json data, Json house = Json::object(), Json users = Json::object()) {
    delete page;
    f.setData(doc(), std::move(data));
    f.setData(f.context->documents().house(), std::move(house));
    f.setData(f.context->documents().users(), std::move(users));
    OnlineOrderAdminPageDeps deps;
    deps.page = f.deps(doc());
    deps.house = &f.context->documents().house();
    deps.users = &f.context->documents().users();
    deps.storeId = QStringLiteral("S1");
    deps.webBase = QStringLiteral("https://order.example.com/");
    // Opens no dialog; it notes which widget the page passed as the one to open over.
    deps.publish = [this](QWidget* over) { publishedOver << over; };
    // Stands in for the question box. It answers at once with the current value of answer, so a
    // test sets that before it clicks, and it records title, text and button as one string joined
    // by " | ".
    deps.confirm = [this](QWidget*, const QString& title, const QString& text, const QString& action) {
      asked << title + " | " + text + " | " + action;
      return answer;
    };
    page = new OnlineOrderAdminPage(std::move(deps));
    f.host(page, QSize(1100, 800));
    return *page;
  }

  // Goes through the page's own button, so the whole path from click to written document is run.
  // The settling afterwards is needed because the checks read results that need not be there when
  // click() returns.
  void save() {
    page->findChild<QPushButton*>("saveSettings")->click();
    settleAdminPage();
  }

  AdminPageFixture f;
  OnlineOrderAdminPage* page = nullptr;  // owned by the store frame
  QStringList asked;
  // False means a switch is refused unless the test says otherwise.
  bool answer = false;
  QList<QWidget*> publishedOver;
};

// Each case opens stored data, saves without an edit and compares all six keys. Loading must
// therefore normalise the values by itself, since no field handler is run by a user.
TEST_F(OnlineOrderPage, StoredValuesShowAndSaveWithTheirTypes) {
  struct Case {
    const char* name;
    const char* data;
    const char* prepShown;
    const char* holdShown;
    const char* saved;  // the six keys as saved
  };
  // The expected numbers show the reading rules. The text "45" becomes 45, and 12.7 loses its
  // fraction and becomes 12. Flags are strict: the text "true" and the number 1 both give false. A
  // station stored as the number 7 is kept, but as the text "7".
  const Case cases[] = {
      {"empty data", R"({})", "30", "0",
       R"({"auto_station":"","prep_time":30,"auto_receipt":false,"auto_delivery_receipt":false,
           "scan_order_hold_time":0,"scan_order_alert":false})"},
      {"numbers as text and a decimal", R"({"prep_time":"45","scan_order_hold_time":12.7,"auto_receipt":true})", "45", "12",
       R"({"auto_station":"","prep_time":45,"auto_receipt":true,"auto_delivery_receipt":false,
           "scan_order_hold_time":12,"scan_order_alert":false})"},
      {"wrong types give the defaults", R"({"prep_time":12.7,"auto_receipt":"true","scan_order_alert":1,"auto_station":7})",
       "12", "0",
       R"({"auto_station":"7","prep_time":12,"auto_receipt":false,"auto_delivery_receipt":false,
           "scan_order_hold_time":0,"scan_order_alert":false})"},
  };
  for (const Case& c : cases) {
    open(Json::parse(c.data));
    EXPECT_EQ(page->prepField()->text(), c.prepShown) << c.name;
    EXPECT_EQ(page->holdField()->text(), c.holdShown) << c.name;
    save();
    // The six keys are gathered into one object so that a single comparison covers values and
    // types: 45 and "45" would differ here.
    Json six = Json::object();
    for (const char* key : {"auto_station", "prep_time", "auto_receipt", "auto_delivery_receipt",
                            "scan_order_hold_time", "scan_order_alert"})
      six[key] = doc().curr({"data", key});
    EXPECT_EQ(six, Json::parse(c.saved)) << c.name;
    EXPECT_EQ(page->lastSnack(), "Settings saved") << c.name;
    // Two separate marks are checked. The document is no longer dirty once its edits are written
    // locally, while the sync service still reports dirty because the push to the backend is
    // outstanding.
    EXPECT_FALSE(doc().dirty()) << c.name << ": written";
    EXPECT_EQ(f.sync->getStatus("scan_and_order_admin"), SyncStatus::dirty) << c.name;
  }
}

// Typing is simulated key by key, so every intermediate text passes through the field's parser and
// only the last result may be saved.
TEST_F(OnlineOrderPage, FieldsParseAtEachKeystroke) {
  struct Case {
    const char* name;
    const char* prep;
    const char* hold;
    int prepSaved;
    int holdSaved;
  };
  // In the first case no key is pressed after clearing, so emptying the field alone has to replace
  // the stored 50 and 9 with 30 and 0. In the last case "abc" yields 0 and not the earlier 9.
  const Case cases[] = {
      {"cleared fields take their defaults", "", "", 30, 0},
      {"a negative hold is kept", "15", "-5", 15, -5},
      {"a hold that is no whole number", "20", "abc", 20, 0},
  };
  for (const Case& c : cases) {
    open(Json{{"prep_time", 50}, {"scan_order_hold_time", 9}});
    page->prepField()->clear();
    QTest::keyClicks(page->prepField(), c.prep);
    page->holdField()->clear();
    QTest::keyClicks(page->holdField(), c.hold);
    save();
    EXPECT_EQ(doc().curr({"data", "prep_time"}), c.prepSaved) << c.name;
    EXPECT_EQ(doc().curr({"data", "scan_order_hold_time"}), c.holdSaved) << c.name;
  }
  open(Json::object());
  // The field already holds the default "30", so refused keys show up as an unchanged text.
  QTest::keyClicks(page->prepField(), "x-");
  EXPECT_EQ(page->prepField()->text(), "30") << "the prep field takes digits only";
}

// One edit is made on each of two settings and then only one tab's button is pressed; both edits
// must arrive whichever tab that was. The two keys the page does not edit here must come through
// the save unchanged.
TEST_F(OnlineOrderPage, EitherTabSavesBothTabsAndKeepsOtherKeys) {
  for (int tab : {0, 1}) {
    open(Json{{"codepay_demo_mode", false}, {"other", "kept"}});
    page->autoReceipt()->click();
    page->alert()->click();
    page->tabs()->setCurrentIndex(tab);
    settleAdminPage();
    QPushButton* button = nullptr;
    // The search is limited to the chosen tab's widget. A search from the page could return the
    // button of the other tab, and the test would then press the same one in both rounds.
    for (QPushButton* b : page->tabs()->widget(tab)->findChildren<QPushButton*>("saveSettings")) button = b;
    ASSERT_NE(button, nullptr) << tab;
    button->click();
    settleAdminPage();
    EXPECT_EQ(doc().curr({"data", "auto_receipt"}), true) << tab;
    EXPECT_EQ(doc().curr({"data", "scan_order_alert"}), true) << tab;
    EXPECT_EQ(doc().curr({"data", "codepay_demo_mode"}), false) << tab;
    EXPECT_EQ(doc().curr({"data", "other"}), "kept") << tab;
  }
}

TEST_F(OnlineOrderPage, AFailedWriteIsSaidAndStaysMarked) {
  open(Json{{"prep_time", 10}});
  // A number JSON has no text for: the box refuses the write.
  doc().set_curr({"data", "bad"}, std::numeric_limits<double>::infinity());
  save();
  // Only the start of the message is compared, because the rest is the text of the error itself.
  EXPECT_TRUE(page->lastSnack().startsWith("Save failed: ")) << page->lastSnack().toStdString();
  EXPECT_TRUE(page->lastSnackColour().has_value()) << "shown in the error colour";
  // After the refused write the edits are still marked as unwritten, so a later save has something
  // to try again.
  EXPECT_TRUE(doc().dirty());
  EXPECT_EQ(f.sync->getStatus("scan_and_order_admin"), SyncStatus::dirty) << "still to be written and pushed";
}

// Covers three states of the station box: a stored name that no longer exists, a deliberate choice
// of none, and no stored key at all.
TEST_F(OnlineOrderPage, AStaleAutoStationStaysUntilAnotherIsPicked) {
  const Json users{{"S2", {{"kind", "STATION"}}}, {"s1", {{"kind", "STATION"}}}, {"P", {{"kind", "PRINTER"}}}};
  open(Json{{"auto_station", "GONE"}}, Json::object(), users);
  QComboBox* box = page->stationBox();
  // The "None" entry and two stations make three; the record of kind PRINTER is left out.
  ASSERT_EQ(box->count(), 3);
  EXPECT_EQ(box->itemText(0), "None (disabled)");
  EXPECT_EQ(box->itemText(1), "s1") << "sorted without regard to case";
  EXPECT_EQ(box->itemText(2), "S2");
  // "GONE" matches no entry, so nothing is selected. Falling back to entry 0 would look like a
  // choice of "None", and the save below would then wipe the stored name.
  EXPECT_EQ(box->currentIndex(), -1);
  save();
  EXPECT_EQ(doc().curr({"data", "auto_station"}), "GONE");

  open(Json{{"auto_station", "S2"}}, Json::object(), users);
  EXPECT_EQ(page->stationBox()->currentText(), "S2");
  page->stationBox()->setCurrentIndex(0);
  // Setting the index from code does not emit activated(), which Qt keeps for a choice by the
  // user. It is emitted by hand here so that the page takes the change as a pick.
  emit page->stationBox()->activated(0);
  save();
  EXPECT_EQ(doc().curr({"data", "auto_station"}), "") << "None (disabled)";

  open(Json::object(), Json::object(), users);
  // A key that was never stored is shown as no choice yet, not as "None (disabled)".
  EXPECT_EQ(page->stationBox()->currentIndex(), -1) << "the hint";
  EXPECT_EQ(page->stationBox()->placeholderText(), "Select station...");
}

TEST_F(OnlineOrderPage, ThePublishCardOpensThePublishDialogOverThePage) {
  open(Json::object());
  page->findChild<QPushButton*>("publishCard")->click();
  EXPECT_EQ(publishedOver, QList<QWidget*>{page});
  // The document was opened empty and must still be empty, so showing the dialog wrote no defaults
  // into it.
  EXPECT_TRUE(doc().curr({"data"}).empty()) << "nothing saved by opening it";
}

TEST_F(OnlineOrderPage, ACancelledSwitchChangesNothing) {
  open(Json::object());
  EXPECT_TRUE(page->onlineSwitch()->isChecked()) << "open until the record says false";
  answer = false;
  page->onlineSwitch()->click();
  // The click has already flipped the checkbox when the question is refused; after settling it
  // must be back in its earlier state.
  settleAdminPage();
  EXPECT_TRUE(page->onlineOpen());
  EXPECT_TRUE(page->onlineSwitch()->isChecked());
  EXPECT_TRUE(page->lastSnack().isEmpty());
  // Exactly one question: putting the switch back must not count as another change and ask again.
  ASSERT_EQ(asked.size(), 1);
  EXPECT_EQ(asked[0],
            "Close Online Order? | Customers will not be able to place Online Order orders until you turn it back on. | "
            "Turn Off");
}

// The first half runs without a table and checks the counter card; the second half opens the page
// again with four tables and a wall. Title, code, clipboard and dialog must all agree on the same
// link.
TEST_F(OnlineOrderPage, TablesAreListedByIdWithTheirLinksAndCodes) {
  open(Json::object(), Json{{"room", {{"kind", "ROOM"}}}});
  ASSERT_NE(page->qrSection()->findChild<QLabel*>("noTables"), nullptr);
  EXPECT_EQ(page->qrSection()->findChild<QLabel*>("noTables")->text(),
            "No tables configured. Please configure tables in House Layout.");
  EXPECT_TRUE(page->qrSection()->findChildren<QWidget*>("tableCard").isEmpty());
  // The counter's card is there without a table: its link is the store's scan page.
  QWidget* counter = page->qrSection()->findChild<QWidget*>("counterCard");
  ASSERT_NE(counter, nullptr);
  const std::string counterLink = "https://order.example.com/scanorder/S1";
  EXPECT_EQ(page->counterLink().toStdString(), counterLink);
  EXPECT_EQ(counter->findChild<QLabel*>("tableTitle")->text(), "Counter");
  EXPECT_EQ(onlineOrderTestDecode(counter->findChild<QLabel*>("counterQr")), counterLink);
  // Cleared first, so that text left from an earlier copy cannot satisfy the check.
  QApplication::clipboard()->clear();
  counter->findChild<QToolButton*>("copyUrl")->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), counterLink);
  EXPECT_EQ(page->lastSnack(), "URL copied for Counter");
  QDialog* counterDialog = page->_showCounterQrDialog();
  settleAdminPage();
  EXPECT_EQ(counterDialog->findChild<QLabel*>("qrDialogTitle")->text(), "QR Code - Counter");
  EXPECT_EQ(counterDialog->findChild<QTextEdit*>("qrLink")->toPlainText().toStdString(), counterLink);
  EXPECT_EQ(onlineOrderTestDecode(counterDialog->findChild<QLabel*>("dialogQr")), counterLink);
  counterDialog->close();

  open(Json::object(), Json{{"t10", {{"kind", "TABLE"}}},
                            {"T2", {{"kind", "TABLE"}, {"name", "Patio"}}},
                            {"t1", {{"kind", "TABLE"}}},
                            {"T5", {{"kind", "TABLE"}}},
                            {"wall", {{"kind", "WALL"}}}});
  QStringList order;
  for (QWidget* card : page->qrSection()->findChildren<QWidget*>("tableCard")) order << card->property("tableId").toString();
  // The order ignores case and compares ids as text, not as numbers: "t10" stands before "T2"
  // because '1' sorts before '2'. The wall has no card, and the name "Patio" plays no part in the
  // order.
  EXPECT_EQ(order, (QStringList{"t1", "t10", "T2", "T5"}));
  const std::string link = "https://order.example.com/scanorder/S1?table=T5";
  EXPECT_EQ(page->tableLink("T5").toStdString(), link);

  for (QWidget* card : page->qrSection()->findChildren<QWidget*>("tableCard")) {
    const QString id = card->property("tableId").toString();
    EXPECT_EQ(onlineOrderTestDecode(card->findChild<QLabel*>("tableQr")), page->tableLink(id).toStdString()) << id.toStdString();
    if (id == "T2") EXPECT_EQ(card->findChild<QLabel*>("tableTitle")->text(), "Table Patio");
    // Every card has its code decoded, but the title without a name and the copy button are tried
    // on T5 alone.
    if (id != "T5") continue;
    EXPECT_EQ(card->findChild<QLabel*>("tableTitle")->text(), "Table T5") << "no name: the id";
    QApplication::clipboard()->clear();
    card->findChild<QToolButton*>("copyUrl")->click();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), link);
    EXPECT_EQ(page->lastSnack(), "URL copied for Table T5");
  }

  QDialog* dialog = page->_showQrCodeDialog("T5");
  settleAdminPage();
  EXPECT_EQ(dialog->findChild<QLabel*>("qrDialogTitle")->text(), "QR Code - Table T5");
  EXPECT_EQ(dialog->findChild<QTextEdit*>("qrLink")->toPlainText().toStdString(), link);
  EXPECT_EQ(onlineOrderTestDecode(dialog->findChild<QLabel*>("dialogQr")), link);
  EXPECT_EQ(dialog->findChild<QLabel*>("dialogQr")->pixmap().width(), 300);
  QApplication::clipboard()->clear();
  dialog->findChild<QToolButton*>("qrDialogCopy")->click();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), link);
  // The dialog's copy button reports with its own wording, unlike the one on the card, which names
  // the table.
  EXPECT_EQ(page->lastSnack(), "URL copied to clipboard");
  dialog->findChild<QPushButton*>("qrDialogPrint")->click();
  settleAdminPage();
  EXPECT_TRUE(dialog->isVisible()) << "Print leaves the dialog open";
  EXPECT_EQ(page->lastSnack(), "Print functionality coming soon");
  // The pointer turns null when the dialog is destroyed, which tells a deleted dialog from one
  // that is merely hidden.
  QPointer<QDialog> gone(dialog);
  dialog->findChild<QPushButton*>("qrDialogClose")->click();
  settleAdminPage();
  // Delivers pending deferred deletes now; without this a dialog closed through deleteLater()
  // could still exist at the check.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(gone.isNull());
}

// A link longer than the dialog is wide is shown whole on several lines, never cut.
TEST_F(OnlineOrderPage, TheQrDialogShowsALongLinkWhole) {
  // A 36-character id makes the link long enough to need wrapping.
  const std::string table = "3f2b8c1e-6d4a-4e2b-9c3f-1a2b3c6c77a5";
  open(Json::object(), Json{{table, {{"kind", "TABLE"}}}});
  const QString link = page->tableLink(QString::fromStdString(table));
  ASSERT_TRUE(link.endsWith("6c77a5"));
  QDialog* dialog = page->_showQrCodeDialog(QString::fromStdString(table));
  settleAdminPage();
  auto* shown = dialog->findChild<QTextEdit*>("qrLink");
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(shown->toPlainText(), link);
  const QFontMetrics metrics(shown->font());
  // Asserted, not just expected: if the link fitted on one line, the wrapping checks below would
  // prove nothing.
  ASSERT_GT(metrics.horizontalAdvance(link), shown->viewport()->width()) << "the link is longer than one line";
  QTextDocument* text = shown->document();
  // The extra pixel here and in the height check allows for rounding between the document's
  // fractional sizes and the viewport's whole pixels.
  EXPECT_LE(text->idealWidth(), shown->viewport()->width() + 1) << "wrapped within the box";
  EXPECT_LE(text->size().height(), shown->viewport()->height() + 1) << "every line in sight";
  // One line is about one font height, so more than one and a half of them means at least two
  // lines, whatever the document's small margins add.
  EXPECT_GT(text->documentLayout()->documentSize().height(), 1.5 * metrics.height()) << "on more than one line";
  EXPECT_TRUE(shown->textInteractionFlags() & Qt::TextSelectableByMouse);
  shown->selectAll();
  // Qt returns a paragraph break in selected text as a special separator character. Equality thus
  // also shows that the lines come from soft wrapping and that a copied link has no break in it.
  EXPECT_EQ(shown->textCursor().selectedText(), link) << "selectable whole";
  dialog->close();
}

TEST(TableOrderLinks, LinksKeepTheIdsAsTheyAre) {
  struct Case {
    const char* base;
    const char* store;
    const char* table;
    const char* link;
  };
  const Case cases[] = {
      {"https://a.example", "S1", "T5", "https://a.example/scanorder/S1?table=T5"},
      {"https://a.example//", "S1", "T5", "https://a.example/scanorder/S1?table=T5"},
      {"https://a.example", "s 1", "T&5", "https://a.example/scanorder/s 1?table=T&5"},
  };
  for (const Case& c : cases) {
    const QString link = online_admin::tableOrderLink(online_admin::linkBase(c.base, c.store), c.table);
    EXPECT_EQ(link, c.link);
    // Checked at a small and a large size, since fewer pixels per module make a code harder to
    // read.
    EXPECT_EQ(onlineOrderTestDecode(online_admin::qrImage(link, 120)), c.link) << "at 120 px";
    EXPECT_EQ(onlineOrderTestDecode(online_admin::qrImage(link, 300)), c.link) << "at 300 px";
  }
  // Takes the finished store link, not the bare base address, and adds the token as the query.
  EXPECT_EQ(online_admin::counterOrderLink("https://a.example/scanorder/S1", "0f3a"),
            "https://a.example/scanorder/S1?token=0f3a");
}

}  // namespace
}  // namespace kestrio
