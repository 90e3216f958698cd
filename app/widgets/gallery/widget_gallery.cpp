/*
 * Builds one page of live controls in a grid of three rows and four columns, filled with fixed
 * sample data. titled() puts a caption over a control, and inPlace() turns a dialog into a framed
 * cell. The constructor also drives some controls into a later state, such as a code that was sent
 * and then refused, and applies the theme at the end. The page owns the one-time-code client and
 * lends it as a raw pointer to a PIN pad and the exit-store dialog. The third PIN pad is
 * remembered so that showWrongPin() can type into it later.
 */
#include "app/widgets/gallery/widget_gallery.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/services/otp/one_time_code_client.h"
#include "app/widgets/combo_list_field.h"
#include "app/widgets/exit_store_auth_dialog.h"
#include "app/widgets/inspector/field_row.h"
#include "app/widgets/inspector/inspector_footer.h"
#include "app/widgets/inspector/inspector_page_scaffold.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/master_detail_scaffold.h"
#include "app/widgets/menu_tile.h"
#include "app/widgets/pickers/color_row.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/widgets/prices_field.h"
#include "app/widgets/schedule_editor.h"
#include "app/widgets/simple_number_pad.h"
#include "app/widgets/sms_disclosure.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Adding the body to the layout makes it a child of the box, whatever parent it had before. Its
// stretch of 1 gives it the spare height, while the caption keeps its own.
QWidget* titled(const QString& title, QWidget* body, QWidget* parent) {
  auto* box = new QWidget(parent);
  auto* col = new QVBoxLayout(box);
  col->setContentsMargins(0, 0, 0, 0);
  col->setSpacing(6);
  auto* t = new QLabel(title, box);
  ui::setRole(t, "caption");
  col->addWidget(t);
  col->addWidget(body, 1);
  return box;
}

// Without a parent, as for the menu tiles below, the label has no owner until the control it is
// passed to takes it.
QLabel* badge(const QString& text, QWidget* parent = nullptr) {
  auto* l = new QLabel(text, parent);
  ui::setRole(l, "chip");
  return l;
}

RecentColorStore noStore() { return {}; }

// The gallery's signed-in account: codes are "sent" at once and every code is wrong,
// so the one-time-code screens show their sent and refused states.
class GalleryOtpClient : public OneTimeCodeClient {
 public:
  std::optional<OtpAccount> signedInAccount() const override { return OtpAccount{"manager@example.com", ""}; }
  QCoro::Task<OtpReply> sendEmailCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> sendSmsCode(QString) override { co_return OtpReply{}; }
  QCoro::Task<OtpReply> verifyEmailCode(QString, QString) override { co_return wrong(); }
  QCoro::Task<OtpReply> verifySmsCode(QString, QString) override { co_return wrong(); }

 private:
  // Both verify calls answer with this, so the refusal looks the same whether the code went by
  // e-mail or by SMS.
  static OtpReply wrong() { return {OtpReply::Failure::auth, QStringLiteral("Invalid OTP")}; }
};

// A dialog shown in place, inside the page, instead of as a window of its own.
QWidget* inPlace(QDialog* dialog, int width) {
  // A QDialog is a top-level window by its flags; as a plain widget it can be laid out inside the
  // frame.
  dialog->setWindowFlags(Qt::Widget);
  dialog->setFixedWidth(width);
  auto* frame = new QFrame;
  ui::setRole(frame, "card");
  auto* l = new QVBoxLayout(frame);
  l->setContentsMargins(1, 1, 1, 1);
  // Changing the parent hides a widget, so show() has to come after this. The frame is not on
  // screen yet, so that call opens no separate window; the dialog appears together with the page.
  dialog->setParent(frame);
  l->addWidget(dialog);
  dialog->show();
  return frame;
}

// Both submit callbacks finish at once with false, so no PIN or card is accepted on these pads.
// onOtpVerified does nothing when called; what matters is whether it is set, and without offerOtp
// it stays empty.
PinPadConfig pinConfig(const QString& title, const QString& icon, bool offerOtp) {
  PinPadConfig pin;
  pin.title = title;
  pin.subtitle = QStringLiteral("PIN or Card Swipe");
  pin.icon = icon;
  pin.onSubmit = [](QString) -> QCoro::Task<bool> { co_return false; };
  pin.onCardSubmit = [](QString) -> QCoro::Task<bool> { co_return false; };
  pin.onCancel = [] {};
  if (offerOtp) pin.onOtpVerified = [] {};
  return pin;
}

}  // namespace

WidgetGalleryPage::WidgetGalleryPage(const QString& themeName, GalleryShowcase showcase, QWidget* parent)
    : QWidget(parent), otp_(std::make_unique<GalleryOtpClient>()) {
  ui::setRole(this, "page");
  // A subclass of plain QWidget does not paint a style sheet background unless this attribute is
  // set.
  setAttribute(Qt::WA_StyledBackground);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(20, 16, 20, 16);
  grid->setHorizontalSpacing(20);
  grid->setVerticalSpacing(16);
  const QSize pinSize(400, 600);

  // Row 1: the PIN pad in its three states, the exit-store check and the delete confirmation.
  auto* pinHost = new QFrame(this);
  pinHost->setFixedSize(pinSize);
  auto* sheet = new PinPadSheet(pinConfig(QStringLiteral("Void"), QStringLiteral("⊘"), true), pinHost);
  // Two digits only, so the pad is shown with an entry begun but not submitted; showWrongPin()
  // types four.
  for (const char* k : {"1", "2"}) sheet->pressKey(QString::fromLatin1(k));
  grid->addWidget(titled(QStringLiteral("PIN pad"), pinHost, this), 0, 0, Qt::AlignTop);

  auto* otpHost = new QFrame(this);
  otpHost->setFixedSize(pinSize);
  PinPadConfig otpPin = pinConfig(QStringLiteral("Close"), QStringLiteral("⏻"), true);
  // Has to be set before the configuration is moved into the sheet on the next line.
  otpPin.otpClient = otp_.get();
  auto* otpSheet = new PinPadSheet(std::move(otpPin), otpHost);
  otpSheet->setOtpMode(true);
  // The button is found by the end of its text, which leaves room for an icon in front. If the
  // wording changes, nothing matches and the cell quietly stays in its unsent state.
  for (auto* b : otpSheet->findChildren<QPushButton*>())
    if (b->text().endsWith(QStringLiteral("Send Code"))) b->click();
  grid->addWidget(titled(QStringLiteral("PIN pad: one-time code sent"), otpHost, this), 0, 1, Qt::AlignTop);

  auto* wrongHost = new QFrame(this);
  wrongHost->setFixedSize(pinSize);
  wrongPinSheet_ = new PinPadSheet(pinConfig(QStringLiteral("Pin Server"), QStringLiteral("👤"), false), wrongHost);
  grid->addWidget(titled(QStringLiteral("PIN pad: wrong PIN"), wrongHost, this), 0, 2, Qt::AlignTop);

  auto* dialogs = new QVBoxLayout;
  dialogs->setSpacing(12);
  // Made without a parent because inPlace() moves it into the frame, and the page then adopts the
  // frame.
  auto* exitDialog = new ExitStoreAuthDialog(otp_.get(), nullptr);
  auto* exitFrame = inPlace(exitDialog, 460);
  exitFrame->setParent(this);
  (void)exitDialog->sendCode();
  // The order is send, fill in, verify: verify() takes no argument, so the code must already be in
  // the field. The client refuses it, and since the dialog closes only on an accepted code, it
  // stays open showing the error.
  if (auto* code = exitDialog->findChild<QLineEdit*>()) code->setText(QStringLiteral("123456"));
  (void)exitDialog->verify();
  dialogs->addWidget(titled(QStringLiteral("Exit-store verification: wrong code"), exitFrame, this));
  auto* confirm = makeConfirmDeleteDialog(nullptr, QStringLiteral("Delete item?"),
                                          QStringLiteral("“Green tea latte” will be removed from the menu."));
  auto* confirmFrame = inPlace(confirm, 460);
  confirmFrame->setParent(this);
  dialogs->addWidget(titled(QStringLiteral("Delete confirmation"), confirmFrame, this));
  dialogs->addStretch();
  grid->addLayout(dialogs, 0, 3);

  // Row 2: tiles, toggles, consent, caller ID; the history and the colour picker.
  auto* tiles = new QWidget(this);
  auto* tl = new QHBoxLayout(tiles);
  tl->setContentsMargins(0, 0, 0, 0);
  // The four tiles differ in their optional fields: a badge in the fourth, then a badge in the
  // fifth with a colour in the sixth, then neither, then a colour alone.
  tl->addWidget(
      new MenuTile({QStringLiteral("Orders"), QStringLiteral("🧾"), {}, badge(QStringLiteral("3 open"))}, tiles));
  tl->addWidget(new MenuTile({QStringLiteral("Kitchen display and pack station"),
                              QStringLiteral("🍳"),
                              {},
                              nullptr,
                              badge(QStringLiteral("KDS")),
                              QColor("#ef6c00")},
                             tiles));
  tl->addWidget(new MenuTile({QStringLiteral("Time Card"), QStringLiteral("⏱")}, tiles));
  tl->addWidget(
      new MenuTile({QStringLiteral("Reports"), QStringLiteral("📊"), {}, nullptr, nullptr, QColor("#43a047")}, tiles));
  tiles->setFixedHeight(130);
  auto* middle = new QVBoxLayout;
  middle->setSpacing(12);
  middle->addWidget(titled(QStringLiteral("Menu tiles"), tiles, this));

  auto* bars = new QWidget(this);
  auto* bl = new QHBoxLayout(bars);
  bl->setContentsMargins(0, 0, 0, 0);
  bl->addWidget(new LangToggleBtn(QStringLiteral("Switch Language"), std::nullopt, bars), 0, Qt::AlignTop);
  bl->addWidget(new ThemeToggleBtn(QStringLiteral("Toggle Theme"), std::nullopt, bars), 0, Qt::AlignTop);
  bl->addWidget(new SmsDisclosure(QStringLiteral("one-time verification codes"), true,
                                  QStringLiteral("https://kestrio.example"), bars),
                1, Qt::AlignTop);
  middle->addWidget(titled(QStringLiteral("Toggles and SMS consent"), bars, this));

  // Calling an empty std::function throws, so the maker is tested first. Without it the column
  // just goes on without this cell.
  if (showcase.callerIdBanner) {
    QWidget* callHost = showcase.callerIdBanner(this);
    middle->addWidget(titled(QStringLiteral("Caller-ID banner and Calls button"), callHost, this));
  }
  middle->addStretch();
  // Spans columns 0 and 1, which leaves column 2 for the history and column 3 for the colour
  // picker.
  grid->addLayout(middle, 1, 0, 1, 2);

  // Grid positions are given outright, so leaving the history out leaves a gap and moves no other
  // cell.
  if (showcase.callerIdHistory) {
    auto* historyFrame = inPlace(showcase.callerIdHistory(), 400);
    historyFrame->setParent(this);
    grid->addWidget(titled(QStringLiteral("Caller ID history"), historyFrame, this), 1, 2, Qt::AlignTop);
  }
  auto* picker = new SystemColorPickerDialog(QColor(QStringLiteral("#ff4caf50")), noStore(), nullptr);
  auto* pickerFrame = inPlace(picker, 460);
  pickerFrame->setParent(this);
  grid->addWidget(titled(QStringLiteral("Colour picker"), pickerFrame, this), 1, 3, Qt::AlignTop);

  // Row 3: the master-detail frame, the inspector page, the inspector kit's rows.
  std::vector<MasterDetailItem> items;
  // Only the first entry names the pair type; the bare braces after it are converted to the same
  // type.
  for (const auto& [icon, label] : {std::pair{"🖶", "Printers"}, {"☎", "Caller ID"}, {"💳", "Terminals"}}) {
    MasterDetailItem item;
    item.icon = QString::fromUtf8(icon);
    item.label = QString::fromUtf8(label);
    // The page maker may run after this loop has ended and the item has been moved away, so it
    // captures its own copy of the label.
    const QString text = item.label;
    item.page = [text] {
      auto* l = new QLabel(text + QStringLiteral(" settings"));
      l->setAlignment(Qt::AlignCenter);
      return l;
    };
    items.push_back(std::move(item));
  }
  // Set before the list is moved into the shell. The other two items keep their default title.
  items[0].title = QStringLiteral("Hardware: Printers");
  auto* shell = new MasterDetailShell(QStringLiteral("Hardware"), std::move(items), 0, this);
  shell->setFixedHeight(300);
  auto* bottomLeft = new QVBoxLayout;
  bottomLeft->setSpacing(12);
  bottomLeft->addWidget(titled(QStringLiteral("Master-detail frame"), shell, this));
  auto* page = new InspectorPageScaffold(QStringLiteral("Menu display"), [](QWidget* parent) {
    auto* showPrices = new CheckboxRow(QStringLiteral("Show prices"), true, true);
    auto* columns = new FieldRow(QStringLiteral("Columns"), new QLineEdit(QStringLiteral("4")), false, 110);
    return section(QStringLiteral("Layout"), {showPrices, columns}, parent);
  });
  page->setState(true, false);
  page->setFixedHeight(340);
  bottomLeft->addWidget(titled(QStringLiteral("Inspector page"), page, this));
  bottomLeft->addStretch();
  grid->addLayout(bottomLeft, 2, 0, 1, 2);

  auto* nameEdit = new QLineEdit(QStringLiteral("Green tea latte"));
  auto* nameRow = new FieldRow(QStringLiteral("Name"), nameEdit, true, 110, [] {});
  auto* check = new CheckboxRow(QStringLiteral("Use schedule"), true, false);
  auto* colour = new ColorRow(QStringLiteral("Background"), QStringLiteral("#ff4caf50"), true, noStore());
  auto* prices = new PricesField(QStringLiteral("Prices"));
  // The samples cover different shapes: entry a has a numeric price, 3.5, and a partner in the
  // second list, while entry b has its price as the text "5.50" and no partner there.
  prices->setValues(QStringLiteral("4.50"), Json::parse(R"([{"id":"a","size":"S","price":3.5,"lan2":"小","prefix":true},
                                    {"id":"b","size":"L","price":"5.50","lan2":"大","prefix":false}])"),
                    QStringLiteral("4.00"), Json::parse(R"([{"id":"a","size":"S","price":3.5,"lan2":"小"}])"));
  auto* combo = new ComboListField(QStringLiteral("Kitchen printers"),
                                   {{"p1", "Kitchen 1"}, {"p2", "Bar printer"}, {"p3", "Pack station"}}, false, true);
  // Of the first three values only p1 is among the options; "gone" matches none of them and the
  // last is empty, so the field has to cope with values it cannot name.
  combo->setValues(true, {"p1", "gone", ""}, false, {"p1"});
  auto* inspector = section(QStringLiteral("Item"), {nameRow, check, colour, prices, combo}, this);
  auto* kit = new QVBoxLayout;
  kit->setSpacing(12);
  kit->addWidget(titled(QStringLiteral("Inspector kit"), inspector, this));
  auto* footer = new InspectorFooter(FooterTexts{}, true, {}, this);
  footer->setState(true, false);
  kit->addWidget(footer);
  kit->addStretch();
  grid->addLayout(kit, 2, 2);
  auto* pad = new SimpleNumberPad({true, false, true, 50, 10, 3}, this);
  auto* side = new QVBoxLayout;
  side->setSpacing(12);
  side->addWidget(titled(QStringLiteral("Number pad (00, OK)"), pad, this));
  // Entry 1 is the same in both lists. Entry 5 appears only in the first and has an empty end
  // time, so an open-ended period is shown too.
  auto* schedule =
      new ScheduleEditor(Json::parse(R"([{"id":1,"start":"11:00","end":"14:30"},{"id":5,"start":"17:00","end":""}])"),
                         Json::parse(R"([{"id":1,"start":"11:00","end":"14:30"}])"), this);
  side->addWidget(titled(QStringLiteral("Schedule editor"), schedule, this));
  side->addStretch();
  grid->addLayout(side, 2, 3);
  // Matches the widths fixed above: columns 0 to 2 are at least 400 wide like the PIN pads, and
  // column 3 is at least 460 like the dialogs placed in it.
  for (int c = 0; c < 4; ++c) grid->setColumnMinimumWidth(c, c < 3 ? pinSize.width() : 460);
  // Comes last, when the whole tree of controls is in place.
  setTheme(themeName);
}

// Defined here, where OneTimeCodeClient is a complete type; the header only declares it, and the
// unique_ptr could not delete it there.
WidgetGalleryPage::~WidgetGalleryPage() = default;

void WidgetGalleryPage::showWrongPin() {
  // No submit key follows the four digits. The refusal comes from the onSubmit set by pinConfig(),
  // which answers false.
  for (const char* k : {"4", "8", "1", "5"}) wrongPinSheet_->pressKey(QString::fromLatin1(k));
}

void WidgetGalleryPage::setTheme(const QString& themeName) { ui::applyStyle(this, ui::paletteFor(themeName)); }

}  // namespace kestrio
