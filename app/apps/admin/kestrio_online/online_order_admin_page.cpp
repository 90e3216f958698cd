/*
 * Builds the admin page for a store's two order channels, online ordering and scan-and-order, on
 * two tabs. The form's values live in plain members, which _hydrate fills from the settings
 * document and _save writes back; the channel switches and the link tokens go to the backend by
 * their own calls and are not part of Save. When a reply arrives, a member is updated and the
 * widgets are redrawn from it. Both tabs must exist before _hydrate runs, and a coroutine that
 * touches the page after a wait first checks that it still exists.
 */
#include "app/apps/admin/kestrio_online/online_order_admin_page.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPixmap>
#include <QProgressBar>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QScrollArea>
#include <QTabWidget>
#include <QTextEdit>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QtMath>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/typed_setting.h"
#include "app/apps/admin/gallery/gallery_model.h"
#include "app/apps/admin/gallery/store_gallery_picker_dialog.h"
#include "app/apps/admin/kestrio_online/publish_dialog.h"
#include "app/apps/admin/kestrio_online/table_order_links.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/shell/store_shell.h"
#include "app/state/house_settings_session.h"
#include "app/state/plain_settings_sessions.h"
#include "app/state/settings_documents.h"
#include "app/state/store/public_web_base.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/state/users_settings_session.h"
#include "app/theme/theme_data.h"
#include "app/theme/theme_notifier.h"
#include "app/utils/string_utils.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Used twice: when the document has no prep_time, and when the field's text is not a number.
constexpr int kOnlineOrderPrepDefault = 30;
// The grid works out its columns from this width and the gap, so the cards are fixed to the same
// width.
constexpr int kOnlineOrderTableCardWidth = 180;
constexpr int kOnlineOrderTableGap = 12;

// Asks one question and blocks until it is answered. exec() runs its own event loop, so replies
// and other events are still handled while the dialog is up, and callers must expect the page to
// have changed behind it. Escape or the window's close button counts as a rejection and gives
// false.
bool onlineOrderConfirmDialog(QWidget* page, const QString& title, const QString& text, const QString& action,
                              const QString& cancelText) {
  QDialog dialog(page);
  dialog.setObjectName(QStringLiteral("channelConfirm"));
  dialog.setWindowTitle(title);
  auto* column = new QVBoxLayout(&dialog);
  auto* heading = new QLabel(title, &dialog);
  ui::setRole(heading, "title");
  column->addWidget(heading);
  auto* body = new QLabel(text, &dialog);
  body->setWordWrap(true);
  column->addWidget(body);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(cancelText, &dialog);
  auto* go = new QPushButton(action, &dialog);
  ui::setRole(go, "filled");
  buttons->addWidget(cancel);
  buttons->addWidget(go);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(go, &QPushButton::clicked, &dialog, &QDialog::accept);
  return dialog.exec() == QDialog::Accepted;
}

QString onlineOrderText(const std::string& text) { return QString::fromStdString(text); }

// A table as the questions name it: "Table <name>" in the store's language, a name that
// already says "Table" as it is.
QString onlineOrderTableLabel(const l10n::AppLocalizations& texts, const QString& name) {
  // When tableLabel adds nothing, the name already carries the word and is left untranslated; in
  // English its result is right as it stands. Other languages go through their own pattern, which
  // gets the bare name.
  const QString label = tableLabel(name);
  return label == name.trimmed() || texts.language() == l10n::AppLanguage::en ? label : texts.table_name_label(name);
}

// A labelled row of the auto processing card; labels share one width.
QHBoxLayout* onlineOrderRow(QWidget* parent, QVBoxLayout* into, const QString& label) {
  // The line is handed back with just its label in it, so the caller adds the control, any unit
  // text and a closing stretch. The layout passed in owns it.
  auto* line = new QHBoxLayout;
  auto* name = new QLabel(label, parent);
  name->setFixedWidth(160);
  ui::setRole(name, "strong");
  line->addWidget(name);
  into->addLayout(line);
  return line;
}

QLabel* onlineOrderQrLabel(QWidget* parent, const QString& link, int pixels, const char* objectName) {
  auto* label = new QLabel(parent);
  label->setObjectName(QString::fromLatin1(objectName));
  // Eight pixels more than the picture leave a margin of four on each side: a code of 120 sits in
  // a label of 128.
  label->setFixedSize(pixels + 8, pixels + 8);
  label->setAlignment(Qt::AlignCenter);
  // White whatever the theme is, because the code has to stand on a light ground to be read by a
  // camera.
  label->setStyleSheet(QStringLiteral("background: white; border: 1px solid #c8c8c8; border-radius: 4px;"));
  label->setPixmap(QPixmap::fromImage(online_admin::qrImage(link, pixels)));
  // Keeps the encoded link beside the picture, so code that holds the label can tell what it says
  // without decoding it. Whoever replaces the pixmap has to set this too.
  label->setProperty("qrText", link);
  return label;
}

// The table cards wrap to the width they are given.
class OnlineOrderTableGrid : public QWidget {
 public:
  explicit OnlineOrderTableGrid(QWidget* parent) : QWidget(parent), grid_(new QGridLayout(this)) {
    grid_->setContentsMargins(0, 0, 0, 0);
    grid_->setHorizontalSpacing(kOnlineOrderTableGap);
    grid_->setVerticalSpacing(kOnlineOrderTableGap);
  }
  // Placing the card also puts it under this widget, as the grid layout reparents what is added to
  // it.
  void add(QWidget* card) {
    cards_.push_back(card);
    place();
  }

 protected:
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    place();
  }

 private:
  void place() {
    // n cards need n * 180 + (n - 1) * 12 pixels, which solves to (width + 12) / 192. A width of
    // 600 gives 612 / 192 = 3 columns. A widget narrower than one card still gets one column,
    // which also keeps the divisions below from dividing by zero.
    const int columns =
        std::max(1, (width() + kOnlineOrderTableGap) / (kOnlineOrderTableCardWidth + kOnlineOrderTableGap));
    // Resizing fires often; nothing moves unless the column count or the number of cards has
    // changed.
    if (columns == columns_ && placed_ == cards_.size()) return;
    columns_ = columns;
    placed_ = cards_.size();
    // The cards are taken out before they are placed again, so none is left behind in an old cell.
    // They keep the order they were added in: with 3 columns, the card at index 4 goes to row 1,
    // column 1.
    for (QWidget* card : cards_) grid_->removeWidget(card);
    for (std::size_t i = 0; i < cards_.size(); ++i)
      grid_->addWidget(cards_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns, Qt::AlignTop);
    // The empty column after the last card takes the spare width, so the cards stay together on
    // the left.
    grid_->setColumnStretch(columns, 1);
  }

  QGridLayout* grid_;
  std::vector<QWidget*> cards_;
  // Starts at 0, a count place() never computes, so the first call is sure to lay out.
  int columns_ = 0;
  std::size_t placed_ = 0;
};

// A card that opens the QR dialog when tapped outside its buttons.
class OnlineOrderTableCard : public QFrame {
 public:
  OnlineOrderTableCard(std::function<void()> open, QWidget* parent) : QFrame(parent), open_(std::move(open)) {}

 protected:
  // Acts on release, and only if the pointer is still over the card, so a press can be called off
  // by sliding away. Clicks on the card's buttons are taken by the buttons and do not arrive here;
  // clicks on its labels do.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) open_();
    QFrame::mouseReleaseEvent(event);
  }

 private:
  std::function<void()> open_;
};

}  // namespace

// The base is initialised before deps is moved into deps_, so it may still read deps.page. From
// the body on, deps is empty and deps_ is the one to use.
OnlineOrderAdminPage::OnlineOrderAdminPage(OnlineOrderAdminPageDeps deps, QWidget* parent)
    : OptionsPageFrame(deps.page, "scan_and_order_admin",
                       deps.page.shell->localizations().text(QStringLiteral("kestrio_online_admin")), parent),
      deps_(std::move(deps)) {
  setObjectName(QStringLiteral("onlineOrderAdminPage"));
  // A caller may supply its own question, which lets the flows run without a modal dialog. The
  // default keeps a copy of the cancel text taken now.
  if (!deps_.confirm)
    deps_.confirm = [cancel = texts().text(QStringLiteral("dialog_cancel"))](
                        QWidget* page, const QString& title, const QString& text, const QString& action) {
      return onlineOrderConfirmDialog(page, title, text, action, cancel);
    };
  // The ids are copied when the page is built, and the cards and station list are made from these
  // copies. Without a house or users document the lists stay empty and the page still works.
  if (deps_.house) tableIds_ = deps_.house->table_ids();
  if (deps_.users) stationIds_ = deps_.users->station_ids();

  // The table cards are drawn with their links.
  linkBase_ = online_admin::linkBase(deps_.webBase, deps_.storeId);
  tabs_ = new QTabWidget(this);
  tabs_->setObjectName(QStringLiteral("onlineOrderTabs"));
  column()->addWidget(tabs_, 1);
  // The colours are written into the style sheet as fixed values, so the sheet has to be built
  // again whenever the theme changes. The channel cards carry theme colours in the same way and
  // are redrawn with it.
  const auto styleTabs = [this] {
    const ui::Palette& palette = ui::paletteFor(deps_.page.shell->themeData());
    tabs_->setStyleSheet(
        QStringLiteral("QTabWidget::pane { border: none; border-top: 1px solid %1; }"
                       "QTabBar::tab { color: %2; background: transparent; padding: 10px 22px;"
                       " border: none; border-bottom: 2px solid transparent; }"
                       "QTabBar::tab:selected { color: %3; border-bottom: 2px solid %3; }")
            .arg(ui::css(palette.outlineVariant), ui::css(palette.onSurfaceVariant), ui::css(palette.primary)));
    showChannels();
  };
  tabs_->addTab(buildOnlineOrderTab(), QStringLiteral("🌐  ") + texts().text(QStringLiteral("online_order_channel")));
  // A single & in a tab's text marks a shortcut letter and vanishes, so it is doubled to be shown.
  tabs_->addTab(
      buildScanAndOrderTab(),
      QStringLiteral("⌗  ") + texts().text(QStringLiteral("scan_order_channel")).replace(u'&', QStringLiteral("&&")));
  styleTabs();
  connect(&deps_.page.shell->themeNotifier(), &ThemeNotifier::changed, this, [styleTabs] { styleTabs(); });

  // Needs the fields of both tabs to exist, as it writes into them without checking.
  _hydrate();
  // The channels show the spinner from the start; the read begins once the page is up.
  loadingToggles_ = deps_.client != nullptr;
  showChannels();
  // Runs on the next turn of the event loop. Tying the timer to this page means that nothing runs
  // if the page is destroyed before then.
  QTimer::singleShot(0, this, [this] {
    (void)_fetchOnlineToggles();
    (void)_fetchTableTokens();
  });
  // The counter's token is asked for once its tab is shown: opening the page on the other
  // tab writes nothing.
  const auto counterShown = [this](int index) {
    if (index != 1 || counterAsked_) return;
    // Set before the request is made, so switching tabs back and forth asks once. A failed request
    // is tried again from counterLinkReady, not from here.
    counterAsked_ = true;
    QTimer::singleShot(0, this, [this] { (void)_fetchCounterToken(); });
  };
  connect(tabs_, &QTabWidget::currentChanged, this, counterShown);
  // The signal reports changes only, so a tab that is already showing has to be handled by hand.
  counterShown(tabs_->currentIndex());
}

OnlineOrderAdminPage::~OnlineOrderAdminPage() = default;

// Builds one channel's card; the key is also the name of the setting in the backend, and anything
// but "online_open" is treated as the scan channel. The card starts without a state: spinner and
// row are both created here, and showChannels decides which of them is visible.
QWidget* OnlineOrderAdminPage::buildChannelCard(QWidget* parent, const std::string& key) {
  const bool online = key == "online_open";
  auto* card = new QFrame(parent);
  card->setObjectName(online ? QStringLiteral("onlineChannelCard") : QStringLiteral("scanChannelCard"));
  ui::setRole(card, "card");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 12, 16, 12);
  auto* spinner = new QProgressBar(card);
  spinner->setObjectName(QStringLiteral("togglesLoading"));
  // A range from 0 to 0 makes the bar a busy indicator without a percentage.
  spinner->setRange(0, 0);
  spinner->setTextVisible(false);
  spinner->setFixedSize(20, 20);
  column->addWidget(spinner, 0, Qt::AlignLeft);
  auto* row = new QWidget(card);
  auto* line = new QHBoxLayout(row);
  line->setContentsMargins(0, 0, 0, 0);
  auto* icon = new QLabel(online ? QStringLiteral("🌐") : QStringLiteral("⌗"), row);
  icon->setObjectName(QStringLiteral("channelIcon"));
  line->addWidget(icon);
  auto* texts = new QVBoxLayout;
  // The local layout named texts hides the method of that name, so this-> is needed to reach the
  // translations.
  auto* title = new QLabel(
      this->texts().text(online ? QStringLiteral("online_order_channel") : QStringLiteral("scan_order_channel")), row);
  ui::setRole(title, "strong");
  texts->addWidget(title);
  auto* subtitle = new QLabel(row);
  subtitle->setObjectName(QStringLiteral("channelSubtitle"));
  texts->addWidget(subtitle);
  line->addLayout(texts, 1);
  auto* toggle = new QCheckBox(row);
  toggle->setObjectName(online ? QStringLiteral("onlineOpenSwitch") : QStringLiteral("scanOrderOpenSwitch"));
  line->addWidget(toggle);
  column->addWidget(row);
  // The switch shows the channel's state; a tap asks first and changes it only then.
  connect(toggle, &QCheckBox::clicked, this, [this, key, toggle] {
    // By the time clicked arrives, the box has already flipped itself, so it is put back to the
    // stored state. Listening to clicked and not to toggled matters: setChecked, here and in
    // showChannels, would otherwise raise the question again.
    const bool shown = key == "online_open" ? onlineOpen_ : scanOrderOpen_;
    toggle->setChecked(shown);
    // The question opens a modal loop, so it is put off until this click has been fully handled.
    // The state the user saw is passed along and decides whether the question is about closing or
    // opening.
    QTimer::singleShot(0, this, [this, key, shown] { (void)_confirmToggle(key, shown); });
  });
  // showChannels reaches the widgets through these members, one set for each channel.
  if (online) {
    onlineSwitch_ = toggle;
    onlineSubtitle_ = subtitle;
    onlineRow_ = row;
    onlineSpinner_ = spinner;
  } else {
    scanSwitch_ = toggle;
    scanSubtitle_ = subtitle;
    scanRow_ = row;
    scanSpinner_ = spinner;
  }
  return card;
}

// Draws both channels from loadingToggles_, onlineOpen_ and scanOrderOpen_ and changes none of
// them, so it can be called after any change. While loading, the spinner stands in for the row,
// which also keeps the switch from being tapped before its state is known.
void OnlineOrderAdminPage::showChannels() {
  // The theme styling calls this as well, so it has to stand being called before both cards are
  // built.
  if (!onlineSwitch_ || !scanSwitch_) return;
  const ui::Palette palette = ui::paletteFor(deps_.page.shell->themeData());
  // One fixed green for an open channel in all themes; a closed one takes the theme's error colour
  // for the text and its outline colour for the icon.
  const QColor green(0x2e, 0x7d, 0x32);
  const auto show = [&](bool open, QCheckBox* toggle, QLabel* subtitle, QWidget* row, QWidget* spinner,
                        const QString& on, const QString& off) {
    spinner->setVisible(loadingToggles_);
    row->setVisible(!loadingToggles_);
    toggle->setChecked(open);
    subtitle->setText(open ? on : off);
    subtitle->setStyleSheet(QStringLiteral("color: %1;").arg(ui::css(open ? green : palette.error)));
    if (auto* icon = row->findChild<QLabel*>(QStringLiteral("channelIcon")))
      icon->setStyleSheet(QStringLiteral("color: %1; font-size: 22px;").arg(ui::css(open ? green : palette.outline)));
  };
  show(onlineOpen_, onlineSwitch_, onlineSubtitle_, onlineRow_, onlineSpinner_,
       texts().text(QStringLiteral("online_accepting")), texts().text(QStringLiteral("online_paused")));
  show(scanOrderOpen_, scanSwitch_, scanSubtitle_, scanRow_, scanSpinner_,
       texts().text(QStringLiteral("scan_accepting")), texts().text(QStringLiteral("scan_paused")));
}

// The settings scroll, while the Save bar sits below the scroll area and stays in view however
// long the form grows. The publish card hands over to the callback in deps and does nothing
// without one.
QWidget* OnlineOrderAdminPage::buildOnlineOrderTab() {
  auto* tab = new QWidget(tabs_);
  auto* outer = new QVBoxLayout(tab);
  outer->setContentsMargins(0, 0, 0, 0);
  outer->setSpacing(0);
  auto* scroll = new QScrollArea(tab);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(20, 16, 20, 16);
  body->setSpacing(12);
  body->addWidget(buildChannelCard(content, "online_open"));

  auto* publish = new QPushButton(content);
  publish->setObjectName(QStringLiteral("publishCard"));
  publish->setCursor(Qt::PointingHandCursor);
  publish->setMinimumHeight(72);
  auto* publishLine = new QHBoxLayout(publish);
  publishLine->setContentsMargins(16, 10, 16, 10);
  auto* cloud = new QLabel(QStringLiteral("☁"), publish);
  cloud->setStyleSheet(QStringLiteral("font-size: 24px;"));
  publishLine->addWidget(cloud);
  auto* publishTexts = new QVBoxLayout;
  auto* publishTitle = new QLabel(texts().text(QStringLiteral("online_publish")), publish);
  ui::setRole(publishTitle, "strong");
  publishTexts->addWidget(publishTitle);
  auto* publishLineText = new QLabel(texts().text(QStringLiteral("online_publish_desc")), publish);
  publishLineText->setWordWrap(true);
  publishTexts->addWidget(publishLineText);
  publishLine->addLayout(publishTexts, 1);
  publishLine->addWidget(new QLabel(QStringLiteral("›"), publish));
  // The labels lie on top of the button; letting the mouse pass through them makes the whole card
  // press and light up as one.
  for (QLabel* label : publish->findChildren<QLabel*>()) label->setAttribute(Qt::WA_TransparentForMouseEvents);
  const ui::Palette palette = ui::paletteFor(deps_.page.shell->themeData());
  // The selector names this one button, so its background and border do not spread to the labels
  // inside it.
  publish->setStyleSheet(QStringLiteral("QPushButton#publishCard { background: %1; color: %2; border: none;"
                                        " border-radius: 12px; text-align: left; }")
                             .arg(ui::css(palette.primaryContainer), ui::css(palette.onPrimaryContainer)));
  connect(publish, &QPushButton::clicked, this, [this] {
    if (deps_.publish) deps_.publish(this);
  });
  body->addWidget(publish);

  // A local layout, not a member, in spite of the trailing underscore: auto alone is a keyword.
  QVBoxLayout* auto_ = admin::optionsCard(content, body, QStringLiteral("🖥"),
                                          texts().text(QStringLiteral("online_auto_processing")), "autoProcessingCard");
  auto* explain = new QLabel(texts().text(QStringLiteral("online_auto_processing_desc")), content);
  explain->setWordWrap(true);
  auto_->addWidget(explain);
  auto_->addWidget(admin::optionsDivider(content));
  QHBoxLayout* stationLine = onlineOrderRow(content, auto_, texts().text(QStringLiteral("online_auto_station")));
  stationBox_ = new QComboBox(content);
  stationBox_->setObjectName(QStringLiteral("autoStation"));
  stationBox_->setMinimumWidth(240);
  // The entry for no station carries an empty string, so picking it stores an empty auto_station.
  // For the others the id serves as both text and data.
  stationBox_->addItem(texts().text(QStringLiteral("online_station_none")), QString());
  for (const std::string& id : stationIds_) stationBox_->addItem(onlineOrderText(id), onlineOrderText(id));
  stationBox_->setPlaceholderText(texts().text(QStringLiteral("online_select_station")));
  // Only a pick changes the value: a stored station no longer listed stays until then.
  connect(stationBox_, &QComboBox::activated, this,
          [this](int index) { autoStation_ = index < 0 ? QString() : stationBox_->itemData(index).toString(); });
  stationLine->addWidget(stationBox_);
  stationLine->addStretch(1);

  QHBoxLayout* prepLine = onlineOrderRow(content, auto_, texts().text(QStringLiteral("online_prep_time")));
  prepField_ = new QLineEdit(content);
  prepField_->setObjectName(QStringLiteral("prepTime"));
  prepField_->setFixedWidth(120);
  // Allows digits or nothing. An empty field, or digits too many for an int, therefore gets past
  // the validator and fails in toInt, which sets the value to 30 while the field keeps showing
  // what was typed.
  prepField_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d*")), prepField_));
  connect(prepField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    // Filling the field from the document fires this signal too; the flag keeps that from counting
    // as an edit.
    if (hydrating_) return;
    bool ok = false;
    const int minutes = text.toInt(&ok);
    prepTime_ = ok ? minutes : kOnlineOrderPrepDefault;
  });
  prepLine->addWidget(prepField_);
  prepLine->addWidget(new QLabel(texts().text(QStringLiteral("online_minutes_short")), content));
  prepLine->addStretch(1);

  QHBoxLayout* receiptLine = onlineOrderRow(content, auto_, texts().text(QStringLiteral("online_auto_receipt")));
  autoReceipt_ = new QCheckBox(content);
  autoReceipt_->setObjectName(QStringLiteral("autoReceipt"));
  // Needs no such guard: when _hydrate sets the box, the signal writes back the value the member
  // already has.
  connect(autoReceipt_, &QCheckBox::toggled, this, [this](bool on) { autoReceiptOn_ = on; });
  receiptLine->addWidget(autoReceipt_);
  receiptLine->addStretch(1);
  QHBoxLayout* deliveryLine =
      onlineOrderRow(content, auto_, texts().text(QStringLiteral("online_auto_delivery_receipt")));
  autoDeliveryReceipt_ = new QCheckBox(content);
  autoDeliveryReceipt_->setObjectName(QStringLiteral("autoDeliveryReceipt"));
  connect(autoDeliveryReceipt_, &QCheckBox::toggled, this, [this](bool on) { autoDeliveryReceiptOn_ = on; });
  deliveryLine->addWidget(autoDeliveryReceipt_);
  deliveryLine->addStretch(1);

  auto* note = new QLabel(QStringLiteral("ⓘ  ") + texts().text(QStringLiteral("online_auto_note")), content);
  note->setWordWrap(true);
  ui::setRole(note, "banner");
  auto_->addWidget(note);
  body->addStretch(1);
  scroll->setWidget(content);
  outer->addWidget(scroll, 1);

  // The Save buttons of both tabs run the same _save, so either one stores the settings of both
  // tabs.
  QPushButton* save = makeSaveButton(tab);
  connect(save, &QPushButton::clicked, this, [this] { (void)_save(); });
  outer->addWidget(makeSaveBar(save));
  return tab;
}

// Unlike the other tab, its Save button scrolls with the content, right under the settings it
// belongs to and above the QR cards, which take effect by themselves. The counter card is always
// built; the table cards and the button that renews all links appear only when the store has
// tables.
QWidget* OnlineOrderAdminPage::buildScanAndOrderTab() {
  auto* scroll = new QScrollArea(tabs_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* content = new QWidget;
  ui::setRole(content, "page");
  auto* body = new QVBoxLayout(content);
  body->setContentsMargins(20, 16, 20, 16);
  body->setSpacing(12);
  body->addWidget(buildChannelCard(content, "scan_order_open"));

  QVBoxLayout* settings = admin::optionsCard(content, body, QStringLiteral("⚙"),
                                             texts().text(QStringLiteral("scan_order_settings")), "scanSettingsCard");
  auto* holdLine = new QHBoxLayout;
  auto* holdTexts = new QVBoxLayout;
  auto* holdLabel = new QLabel(texts().text(QStringLiteral("scan_hold_time")), content);
  ui::setRole(holdLabel, "strong");
  holdTexts->addWidget(holdLabel);
  auto* holdExplain = new QLabel(texts().text(QStringLiteral("scan_hold_time_desc")), content);
  holdExplain->setWordWrap(true);
  ui::setRole(holdExplain, "caption");
  holdTexts->addWidget(holdExplain);
  holdLine->addLayout(holdTexts, 1);
  holdField_ = new QLineEdit(content);
  holdField_->setObjectName(QStringLiteral("holdTime"));
  holdField_->setFixedWidth(80);
  holdField_->setAlignment(Qt::AlignCenter);
  // Asks an on-screen keyboard for its number layout; it does not restrict what can be typed, so
  // the handler has to cope with other text.
  holdField_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
  connect(holdField_, &QLineEdit::textChanged, this, [this](const QString& text) {
    if (hydrating_) return;
    bool ok = false;
    const int minutes = text.trimmed().toInt(&ok);
    // Text that is not a whole number counts as 0, unlike the preparation time, which falls back
    // to its default.
    holdTime_ = ok ? minutes : 0;
  });
  holdLine->addWidget(holdField_);
  holdLine->addWidget(new QLabel(texts().text(QStringLiteral("online_minutes_short")), content));
  settings->addLayout(holdLine);
  alert_ = admin::optionsSwitch(content, settings, texts().text(QStringLiteral("scan_alert")),
                                texts().text(QStringLiteral("scan_alert_desc")), "scanOrderAlert");
  connect(alert_, &QCheckBox::toggled, this, [this](bool on) { alertOn_ = on; });

  QPushButton* save = makeSaveButton(content);
  connect(save, &QPushButton::clicked, this, [this] { (void)_save(); });
  body->addWidget(save, 0, Qt::AlignRight);

  QVBoxLayout* codes = admin::optionsCard(content, body, QStringLiteral("▦"),
                                          texts().text(QStringLiteral("scan_table_qr")), "tableQrCard");
  qrSection_ = codes->parentWidget();
  auto* codesLine = new QLabel(texts().text(QStringLiteral("scan_table_qr_desc")), content);
  ui::setRole(codesLine, "caption");
  codes->addWidget(codesLine);
  codes->addWidget(admin::optionsDivider(content));
  // The counter's own link, for guests who order at the counter rather than at a table.
  auto* counter = new OnlineOrderTableGrid(content);
  counter->setObjectName(QStringLiteral("counterGrid"));
  counter->add(buildCounterCard(counter));
  codes->addWidget(counter);
  if (tableIds_.empty()) {
    auto* none = new QLabel(texts().text(QStringLiteral("scan_no_tables")), content);
    none->setObjectName(QStringLiteral("noTables"));
    none->setAlignment(Qt::AlignCenter);
    codes->addWidget(none);
  } else {
    auto* renewAll =
        new QPushButton(QStringLiteral("↻  ") + texts().text(QStringLiteral("scan_new_links_all")), content);
    renewAll->setObjectName(QStringLiteral("newLinks"));
    ui::setRole(renewAll, "tonal");
    // Passes a copy of the list, which the coroutine keeps while it waits for the answer.
    connect(renewAll, &QPushButton::clicked, this, [this] { (void)_renewTableLinks(tableIds_); });
    codes->addWidget(renewAll, 0, Qt::AlignRight);
    auto* grid = new OnlineOrderTableGrid(content);
    grid->setObjectName(QStringLiteral("tableGrid"));
    // No tokens have been read yet, so the cards are first drawn with links that lack them;
    // drawTableCode replaces each picture when its token comes in.
    for (const std::string& id : tableIds_) grid->add(buildTableCard(grid, onlineOrderText(id)));
    codes->addWidget(grid);
  }
  body->addStretch(1);
  scroll->setWidget(content);
  return scroll;
}

// Always returns a link, with an empty token while none is known. That is enough for drawing the
// card, but code that hands the link out asks tableLinkReady first.
QString OnlineOrderAdminPage::tableLink(const QString& tableId) const {
  auto it = tableTokens_.find(tableId);
  return online_admin::tableOrderLink(linkBase_, tableId, it == tableTokens_.end() ? QString() : it->second);
}

QString OnlineOrderAdminPage::counterLink() const { return online_admin::counterOrderLink(linkBase_, counterToken_); }

// Reads the counter's token and redraws its card. A failure is only logged and leaves
// counterToken_ empty, which is what makes counterLinkReady ask again at the next tap.
QCoro::Task<> OnlineOrderAdminPage::_fetchCounterToken() {
  if (!deps_.client) co_return;
  // Becomes null when the page is destroyed. The coroutine can outlive the page while it waits, so
  // no member may be touched after co_await before this has been checked.
  QPointer<OnlineOrderAdminPage> self(this);
  const QString function = QStringLiteral("counter_link_token");
  auto call = deps_.client->rpc(function, Json{{"p_store_id", deps_.storeId.toStdString()}});
  auto reply = co_await call.execute();
  if (!self) co_return;
  // A reply can succeed and still carry no string; both cases end here, and the log tells them
  // apart.
  if (!reply.ok() || !reply->data.is_string()) {
    logw("OnlineOrderAdmin", QStringLiteral("Could not get the counter link's token: %1")
                                 .arg(reply.ok() ? QStringLiteral("no token") : reply.error().toString()));
    co_return;
  }
  counterToken_ = QString::fromStdString(reply->data.get<std::string>());
  drawCounterCode();
}

// Finds the card by its object name and replaces picture and qrText together, so the two keep
// naming the same link. The size of 120 has to match the one buildLinkCard drew the label for.
void OnlineOrderAdminPage::drawCounterCode() {
  for (QWidget* card : findChildren<QWidget*>(QStringLiteral("counterCard")))
    if (auto* qr = card->findChild<QLabel*>(QStringLiteral("counterQr"))) {
      const QString link = counterLink();
      qr->setPixmap(QPixmap::fromImage(online_admin::qrImage(link, 120)));
      qr->setProperty("qrText", link);
    }
}

// Asks, requests a new token, then redraws the card, and gives true only when a new token has been
// received. On any failure the present token and picture stay, and the reason is shown. The page
// is checked after the question as well as after the request, because the event loop runs during
// both.
QCoro::Task<bool> OnlineOrderAdminPage::_renewCounterLink() {
  QPointer<OnlineOrderAdminPage> self(this);
  if (!deps_.confirm(this, texts().text(QStringLiteral("online_new_link_counter_title")),
                     texts().text(QStringLiteral("online_new_link_body")),
                     texts().text(QStringLiteral("online_new_link"))) ||
      !self)
    co_return false;
  // The reason shown when there is no client at all; a request that fails replaces it.
  QString error = QStringLiteral("no backend");
  if (deps_.client) {
    const QString function = QStringLiteral("renew_counter_link_token");
    auto call = deps_.client->rpc(function, Json{{"p_store_id", deps_.storeId.toStdString()}});
    auto reply = co_await call.execute();
    if (!self) co_return false;
    // The token is stored before the drawing, since drawCounterCode builds the link from the
    // member.
    if (reply.ok() && reply->data.is_string()) {
      counterToken_ = QString::fromStdString(reply->data.get<std::string>());
      drawCounterCode();
      snack(texts().text(QStringLiteral("online_new_link_made_counter")), std::nullopt, 2000);
      co_return true;
    }
    error = reply.ok() ? QStringLiteral("no token") : reply.error().toString();
  }
  snack(texts().text(QStringLiteral("scan_new_link_failed")).replace(QStringLiteral("{}"), error),
        ui::paletteFor(deps_.page.shell->themeData()).error);
  co_return false;
}

// Asks for one table after another and draws each code as its token arrives, so the cards fill in
// one by one. The id list, store id and client are copied first, so the loop does not lean on
// members that could change between two waits.
QCoro::Task<> OnlineOrderAdminPage::_fetchTableTokens() {
  if (!deps_.client) co_return;
  QPointer<OnlineOrderAdminPage> self(this);
  const std::vector<std::string> ids = tableIds_;
  const QString storeId = deps_.storeId;
  supabase::SupabaseClient* client = deps_.client;
  for (const std::string& id : ids) {
    // Tokens already known are skipped, so calling this again after a partial failure asks for
    // just the missing ones.
    if (tableTokens_.count(onlineOrderText(id))) continue;
    const QString function = QStringLiteral("table_link_token");
    auto call = client->rpc(function, Json{{"p_store_id", storeId.toStdString()}, {"p_table_id", id}});
    auto reply = co_await call.execute();
    if (!self) co_return;
    if (!reply.ok() || !reply->data.is_string()) {
      logw("OnlineOrderAdmin",
           QStringLiteral("Could not get the link token of table %1: %2")
               .arg(onlineOrderText(id), reply.ok() ? QStringLiteral("no token") : reply.error().toString()));
      // One table's failure does not keep the rest from getting theirs; its token stays unset and
      // is asked for again when its link is wanted.
      continue;
    }
    const QString tableId = onlineOrderText(id);
    tableTokens_[tableId] = QString::fromStdString(reply->data.get<std::string>());
    drawTableCode(tableId);
  }
}

// All table cards share one object name, so the right one is picked by its tableId property. A
// table without a card changes nothing.
void OnlineOrderAdminPage::drawTableCode(const QString& tableId) {
  for (QWidget* card : findChildren<QWidget*>(QStringLiteral("tableCard"))) {
    if (card->property("tableId").toString() != tableId) continue;
    if (auto* qr = card->findChild<QLabel*>(QStringLiteral("tableQr"))) {
      const QString link = tableLink(tableId);
      qr->setPixmap(QPixmap::fromImage(online_admin::qrImage(link, 120)));
      qr->setProperty("qrText", link);
    }
  }
}

// Serves both the button on a single card and the one for all tables, with one question and one
// request. The reply is expected to map table ids to tokens; a table whose entry is absent or not
// a string keeps its present token and picture. An empty list returns at once, without a question.
QCoro::Task<bool> OnlineOrderAdminPage::_renewTableLinks(std::vector<std::string> ids) {
  if (ids.empty()) co_return false;
  QPointer<OnlineOrderAdminPage> self(this);
  // The wording goes by the number of ids, so a store with a single table is asked about that
  // table by name even from the button for all.
  const QString title =
      ids.size() == 1
          ? texts()
                .text(QStringLiteral("online_new_link_table_title"))
                .replace(QStringLiteral("{}"), onlineOrderTableLabel(texts(), tableName(onlineOrderText(ids[0]))))
          : texts().text(QStringLiteral("online_new_links_all_title"));
  if (!deps_.confirm(this, title, texts().text(QStringLiteral("online_new_link_body")),
                     texts().text(QStringLiteral("online_new_link"))) ||
      !self)
    co_return false;
  QString error = QStringLiteral("no backend");
  if (deps_.client) {
    Json tables = Json::array();
    for (const std::string& id : ids) tables.push_back(id);
    const QString function = QStringLiteral("renew_table_link_tokens");
    auto call = deps_.client->rpc(function, Json{{"p_store_id", deps_.storeId.toStdString()}, {"p_table_ids", tables}});
    auto reply = co_await call.execute();
    if (!self) co_return false;
    if (reply.ok() && reply->data.is_object()) {
      for (const std::string& id : ids) {
        // Looked up only if present; otherwise a null value stands in and fails the string check.
        // The const reference keeps the chosen value alive for the rest of this pass.
        const Json& token = reply->data.contains(id) ? reply->data[id] : Json();
        if (!token.is_string()) continue;
        const QString tableId = onlineOrderText(id);
        tableTokens_[tableId] = QString::fromStdString(token.get<std::string>());
        drawTableCode(tableId);
      }
      snack(ids.size() == 1
                ? texts()
                      .text(QStringLiteral("online_new_link_made"))
                      .replace(QStringLiteral("{}"), onlineOrderTableLabel(texts(), tableName(onlineOrderText(ids[0]))))
                : texts().text(QStringLiteral("online_new_links_made_all")),
            std::nullopt, 2000);
      co_return true;
    }
    error = reply.ok() ? QStringLiteral("no tokens") : reply.error().toString();
  }
  snack(texts().text(QStringLiteral("scan_new_link_failed")).replace(QStringLiteral("{}"), error),
        ui::paletteFor(deps_.page.shell->themeData()).error);
  co_return false;
}

// Falls back to the id, so a table that has no name, or a page without a house document, still has
// something to show.
QString OnlineOrderAdminPage::tableName(const QString& tableId) const {
  if (deps_.house) {
    if (const auto name = deps_.house->getTableName(tableId.toStdString())) return QString::fromStdString(*name);
  }
  return tableId;
}

// The link passed in is what gets drawn now, while the three callbacks work the link out again
// when tapped, so they use a token that was fetched or renewed in the meantime. They hold the page
// weakly and do nothing once it is gone.
QWidget* OnlineOrderAdminPage::buildTableCard(QWidget* parent, const QString& tableId) {
  QPointer<OnlineOrderAdminPage> self(this);
  QWidget* card = buildLinkCard(
      parent, "tableQr", tableLink(tableId), onlineOrderTableLabel(texts(), tableName(tableId)), tableId,
      [self, tableId] {
        if (self) self->_showQrCodeDialog(tableId);
      },
      [self, tableId] {
        if (self && self->tableLinkReady(tableId))
          self->copyLink(
              self->tableLink(tableId),
              self->texts()
                  .text(QStringLiteral("scan_url_copied_for"))
                  .replace(QStringLiteral("{}"), onlineOrderTableLabel(self->texts(), self->tableName(tableId))));
      },
      [self, tableId] {
        if (self) (void)self->_renewTableLinks({tableId.toStdString()});
      });
  card->setObjectName(QStringLiteral("tableCard"));
  // drawTableCode recognises the card by this property and its object name, so both have to be set
  // here.
  card->setProperty("tableId", tableId);
  return card;
}

// The same card for the counter, which has no id: its token lives in a member of its own, and the
// object name alone identifies it to drawCounterCode.
QWidget* OnlineOrderAdminPage::buildCounterCard(QWidget* parent) {
  QPointer<OnlineOrderAdminPage> self(this);
  QWidget* card = buildLinkCard(
      parent, "counterQr", counterLink(), texts().text(QStringLiteral("scan_counter")),
      texts().text(QStringLiteral("scan_counter_caption")),
      [self] {
        if (self) self->_showCounterQrDialog();
      },
      [self] {
        if (self && self->counterLinkReady())
          self->copyLink(self->counterLink(),
                         self->texts()
                             .text(QStringLiteral("scan_url_copied_for"))
                             .replace(QStringLiteral("{}"), self->texts().text(QStringLiteral("scan_counter"))));
      },
      [self] {
        if (self) (void)self->_renewCounterLink();
      });
  card->setObjectName(QStringLiteral("counterCard"));
  return card;
}

// The frame shared by table and counter cards: code, title, caption and three buttons. It knows
// nothing about tokens or ids; the caller supplies the actions and afterwards sets the object
// name. qrName has to be the name the matching draw method looks for, or the picture will not be
// updated.
QWidget* OnlineOrderAdminPage::buildLinkCard(QWidget* parent, const char* qrName, const QString& link,
                                             const QString& title, const QString& caption, std::function<void()> onOpen,
                                             std::function<void()> onCopy, std::function<void()> onRenew) {
  // Tapping the card and pressing its view button run the same action, so onOpen is copied here
  // and connected again below.
  auto* card = new OnlineOrderTableCard(onOpen, parent);
  ui::setRole(card, "card");
  card->setFixedWidth(kOnlineOrderTableCardWidth);
  card->setCursor(Qt::PointingHandCursor);
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(10, 12, 10, 10);
  column->setSpacing(6);
  column->addWidget(onlineOrderQrLabel(card, link, 120, qrName), 0, Qt::AlignHCenter);
  auto* heading = new QLabel(title, card);
  heading->setObjectName(QStringLiteral("tableTitle"));
  heading->setAlignment(Qt::AlignCenter);
  ui::setRole(heading, "strong");
  column->addWidget(heading);
  auto* under = new QLabel(caption, card);
  under->setAlignment(Qt::AlignCenter);
  ui::setRole(under, "caption");
  column->addWidget(under);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* view = new QToolButton(card);
  view->setObjectName(QStringLiteral("viewQr"));
  view->setText(QStringLiteral("⛶"));
  view->setToolTip(texts().text(QStringLiteral("online_view_qr")));
  ui::setRole(view, "tonal");
  connect(view, &QToolButton::clicked, this, onOpen);
  auto* copy = new QToolButton(card);
  copy->setObjectName(QStringLiteral("copyUrl"));
  copy->setText(QStringLiteral("⧉"));
  copy->setToolTip(texts().text(QStringLiteral("online_copy_url")));
  ui::setRole(copy, "tonal");
  connect(copy, &QToolButton::clicked, this, onCopy);
  auto* renew = new QToolButton(card);
  renew->setObjectName(QStringLiteral("newLink"));
  renew->setText(QStringLiteral("↻"));
  renew->setToolTip(texts().text(QStringLiteral("online_new_link")));
  ui::setRole(renew, "tonal");
  connect(renew, &QToolButton::clicked, this, onRenew);
  buttons->addWidget(view);
  buttons->addWidget(copy);
  buttons->addWidget(renew);
  buttons->addStretch(1);
  column->addLayout(buttons);
  return card;
}

// The backend takes a guest's order only with its link's token: a link whose token has not
// been read is not handed out, to be printed and refused at every table; it is asked again.
bool OnlineOrderAdminPage::tableLinkReady(const QString& tableId) {
  // Without a client no token can ever arrive, so the plain link counts as ready; otherwise the
  // buttons would refuse for good.
  if (!deps_.client || tableTokens_.count(tableId)) return true;
  linkNotReady();
  (void)_fetchTableTokens();
  return false;
}

// The same rule for the counter, where an empty token means that none has been read. The caller
// does not wait for the new request: the user is told and taps again later.
bool OnlineOrderAdminPage::counterLinkReady() {
  if (!deps_.client || !counterToken_.isEmpty()) return true;
  linkNotReady();
  (void)_fetchCounterToken();
  return false;
}

void OnlineOrderAdminPage::linkNotReady() {
  snack(texts().text(QStringLiteral("scan_link_not_ready")), ui::paletteFor(deps_.page.shell->themeData()).error);
}

void OnlineOrderAdminPage::copyLink(const QString& link, const QString& message) {
  QApplication::clipboard()->setText(link);
  snack(message, std::nullopt, 2000);
}

// Gives null when the token is still missing, after telling the user and asking for it again. A
// dialog that is returned deletes itself on closing, so a caller must not hold on to it.
QDialog* OnlineOrderAdminPage::_showQrCodeDialog(const QString& tableId) {
  if (!tableLinkReady(tableId)) return nullptr;
  return showQrDialog(texts()
                          .text(QStringLiteral("scan_qr_title"))
                          .replace(QStringLiteral("{}"), onlineOrderTableLabel(texts(), tableName(tableId))),
                      tableLink(tableId));
}

QDialog* OnlineOrderAdminPage::_showCounterQrDialog() {
  if (!counterLinkReady()) return nullptr;
  return showQrDialog(texts()
                          .text(QStringLiteral("scan_qr_title"))
                          .replace(QStringLiteral("{}"), texts().text(QStringLiteral("scan_counter"))),
                      counterLink());
}

// Opens without blocking and returns the dialog while it is showing. Title and link are fixed at
// that moment: if the link is renewed while the dialog is open, it goes on showing and copying the
// one it was opened with.
QDialog* OnlineOrderAdminPage::showQrDialog(const QString& title, const QString& link) {
  auto* dialog = new QDialog(this);
  dialog->setObjectName(QStringLiteral("qrDialog"));
  // open() returns at once, so the dialog cannot live on the stack; it is freed when it closes.
  dialog->setAttribute(Qt::WA_DeleteOnClose);
  dialog->setFixedWidth(500);
  dialog->setWindowTitle(title);
  auto* column = new QVBoxLayout(dialog);
  column->setContentsMargins(20, 16, 20, 16);
  column->setSpacing(12);
  auto* header = new QHBoxLayout;
  header->addWidget(new QLabel(QStringLiteral("▦"), dialog));
  auto* heading = new QLabel(title, dialog);
  heading->setObjectName(QStringLiteral("qrDialogTitle"));
  ui::setRole(heading, "heading");
  header->addWidget(heading, 1);
  auto* close = new QToolButton(dialog);
  close->setObjectName(QStringLiteral("qrDialogX"));
  close->setText(QStringLiteral("✕"));
  connect(close, &QToolButton::clicked, dialog, &QDialog::close);
  header->addWidget(close);
  column->addLayout(header);
  // Drawn larger than on the cards, 300 pixels in place of 120.
  column->addWidget(onlineOrderQrLabel(dialog, link, 300, "dialogQr"), 0, Qt::AlignHCenter);
  auto* linkBox = new QFrame(dialog);
  ui::setRole(linkBox, "banner");
  auto* linkLine = new QHBoxLayout(linkBox);
  // A link has no spaces to wrap at: it breaks anywhere, grows to its lines and stays selectable whole.
  auto* linkText = new QTextEdit(linkBox);
  linkText->setObjectName(QStringLiteral("qrLink"));
  linkText->setReadOnly(true);
  linkText->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  linkText->setFrameShape(QFrame::NoFrame);
  // With both scroll bars off, any line that does not fit would be out of reach, so the height has
  // to follow the text below.
  linkText->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  linkText->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  linkText->setLineWrapMode(QTextEdit::WidgetWidth);
  linkText->setWordWrapMode(QTextOption::WrapAnywhere);
  linkText->setStyleSheet(QStringLiteral("QTextEdit { font-family: monospace; background: transparent; }"));
  linkText->document()->setDocumentMargin(0);
  linkText->setPlainText(link);
  linkText->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // How many lines the link takes is known only once the box has its width, and changes with it.
  // The document reports its new size, the box takes that height rounded up with 2 pixels to
  // spare, for example 33.2 gives 36, and the dialog then fits itself round it.
  connect(linkText->document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, linkText,
          [linkText, dialog](const QSizeF& size) {
            linkText->setFixedHeight(qCeil(size.height()) + 2);
            dialog->adjustSize();
          });
  linkLine->addWidget(linkText, 1);
  auto* copy = new QToolButton(linkBox);
  copy->setObjectName(QStringLiteral("qrDialogCopy"));
  copy->setText(QStringLiteral("⧉"));
  copy->setToolTip(texts().text(QStringLiteral("online_copy_url")));
  // The button belongs to the dialog but the message is shown by the page, so the page is held
  // weakly here too.
  QPointer<OnlineOrderAdminPage> self(this);
  connect(copy, &QToolButton::clicked, dialog, [self, link] {
    if (self) self->copyLink(link, self->texts().text(QStringLiteral("scan_url_copied")));
  });
  linkLine->addWidget(copy);
  column->addWidget(linkBox);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* closeButton = new QPushButton(texts().text(QStringLiteral("close")), dialog);
  closeButton->setObjectName(QStringLiteral("qrDialogClose"));
  connect(closeButton, &QPushButton::clicked, dialog, &QDialog::close);
  auto* print = new QPushButton(QStringLiteral("🖨  ") + texts().text(QStringLiteral("scan_print")), dialog);
  print->setObjectName(QStringLiteral("qrDialogPrint"));
  ui::setRole(print, "filled");
  connect(print, &QPushButton::clicked, dialog, [self] {
    if (self) self->snack(self->texts().text(QStringLiteral("scan_print_soon")), std::nullopt, 2000);
  });
  buttons->addWidget(closeButton);
  buttons->addWidget(print);
  column->addLayout(buttons);
  dialog->open();
  return dialog;
}

// Copies the settings document into the members, then the members into the fields. A key that is
// missing takes the default given here, so a store that has never saved shows a preparation time
// of 30 and everything else off, empty or 0. The members are what _save sends, so they have to be
// complete before the widgets are touched.
void OnlineOrderAdminPage::_hydrate() {
  const Json data = admin::dataCopy(document().curr({"data"}));
  autoStation_ = admin::_get<QString>(data, "auto_station", QString());
  prepTime_ = admin::_get<int>(data, "prep_time", kOnlineOrderPrepDefault);
  autoReceiptOn_ = admin::_get<bool>(data, "auto_receipt", false);
  autoDeliveryReceiptOn_ = admin::_get<bool>(data, "auto_delivery_receipt", false);
  holdTime_ = admin::_get<int>(data, "scan_order_hold_time", 0);
  alertOn_ = admin::_get<bool>(data, "scan_order_alert", false);
  linkBase_ = online_admin::linkBase(deps_.webBase, deps_.storeId);

  // setText fires textChanged just as typing does; while this flag is up the handlers ignore it,
  // so the members keep exactly what the document said.
  hydrating_ = true;
  // -1 stands for two cases, no station stored and a stored one that is not in the list.
  // autoStation_ is left alone in both, so saving without a pick writes the stored id back
  // unchanged.
  const int listed = autoStation_.isEmpty() ? -1 : stationBox_->findData(autoStation_);
  stationBox_->setCurrentIndex(listed);
  // A stored station that is not listed shows as itself until another is picked.
  stationBox_->setPlaceholderText(
      listed < 0 && !autoStation_.isEmpty() ? autoStation_ : texts().text(QStringLiteral("online_select_station")));
  prepField_->setText(QString::number(prepTime_));
  holdField_->setText(QString::number(holdTime_));
  autoReceipt_->setChecked(autoReceiptOn_);
  autoDeliveryReceipt_->setChecked(autoDeliveryReceiptOn_);
  alert_->setChecked(alertOn_);
  hydrating_ = false;
}

// Reads whether the two channels are open. The spinner covers both rows during the request and is
// taken away on success and failure alike, provided the page still exists. When the read fails,
// the switches keep the state they had.
QCoro::Task<> OnlineOrderAdminPage::_fetchOnlineToggles() {
  if (!deps_.client) co_return;
  QPointer<OnlineOrderAdminPage> self(this);
  loadingToggles_ = true;
  showChannels();
  const QString function = QStringLiteral("get_online_settings");
  auto call = deps_.client->rpc(function, Json{{"p_store_id", deps_.storeId.toStdString()}});
  auto reply = co_await call.execute();
  if (!self) co_return;
  if (!reply.ok()) {
    qWarning().noquote() << "Failed to fetch online toggles: " + reply.error().toString();
    // The switches then show what is not known: say so rather than let them pass as read.
    snack(QStringLiteral("Failed to fetch online toggles: ") + reply.error().toString(),
          ui::paletteFor(deps_.page.shell->themeData()).error);
  } else if (reply->data.is_object()) {
    const Json settings = reply->data.contains("settings") ? reply->data["settings"] : Json();
    // A store without settings, sent as null or left out, is a normal answer and reads as both
    // channels open. A value of some other kind is logged and changes nothing.
    if (settings.is_null() || settings.is_object()) {
      const auto open = [&](const char* key) {
        // Only an explicit false closes a channel: a missing key, null or any other value counts
        // as open.
        return !(settings.is_object() && settings.contains(key) && settings[key] == Json(false));
      };
      onlineOpen_ = open("online_open");
      scanOrderOpen_ = open("scan_order_open");
    } else {
      qWarning().noquote() << "Failed to fetch online toggles: settings is not a map";
    }
  }
  loadingToggles_ = false;
  showChannels();
}

// Asks, shows the new state at once, then sends it, and puts the old state back if that fails. The
// user thus sees the switch move without waiting for the network. The key is taken by value
// because the coroutine needs it after the caller has returned.
QCoro::Task<> OnlineOrderAdminPage::_confirmToggle(std::string key, bool current) {
  QPointer<OnlineOrderAdminPage> self(this);
  const l10n::AppLocalizations& t = texts();
  const QString label =
      t.text(key == "online_open" ? QStringLiteral("online_order_channel") : QStringLiteral("scan_order_channel"));
  auto filled = [&](const char* entry) {
    return t.text(QString::fromLatin1(entry)).replace(QStringLiteral("{}"), label);
  };
  const QString title = filled(current ? "online_close_title" : "online_open_title");
  const QString text = filled(current ? "online_close_text" : "online_open_text");
  const bool go = deps_.confirm(this, title, text,
                                t.text(current ? QStringLiteral("online_turn_off") : QStringLiteral("online_turn_on")));
  // The page may have gone while the question was open, so it is checked before the first member
  // is written.
  if (!go || !self) co_return;
  const bool next = !current;
  (key == "online_open" ? onlineOpen_ : scanOrderOpen_) = next;
  showChannels();
  QString error;
  if (!deps_.client) {
    error = QStringLiteral("no backend");
  } else {
    const QString function = QStringLiteral("patch_online_settings");
    // The patch names just the tapped channel, so the other channel's state is not sent along and
    // cannot be overwritten with a stale value from this page.
    Json args{{"p_store_id", deps_.storeId.toStdString()}, {"p_patch", Json{{key, next}}}};
    auto call = deps_.client->rpc(function, std::move(args));
    auto reply = co_await call.execute();
    if (!self) co_return;
    if (!reply.ok()) error = reply.error().toString();
  }
  // The new state is on screen already, so success needs no further step.
  if (error.isEmpty()) co_return;
  (key == "online_open" ? onlineOpen_ : scanOrderOpen_) = current;
  showChannels();
  snack(QStringLiteral("Failed to update: ") + error, ui::paletteFor(deps_.page.shell->themeData()).error);
}

// Sends the six values from both tabs in one write; the channel switches are left out because they
// are stored as soon as they are confirmed. The values come from the members and not from the
// fields, so a field with unreadable text saves its fallback. The result is that of saveKeys,
// which also gets the text for a successful save.
QCoro::Task<bool> OnlineOrderAdminPage::_save() {
  Json keys{{"auto_station", autoStation_.toStdString()},
            {"prep_time", prepTime_},
            {"auto_receipt", autoReceiptOn_},
            {"auto_delivery_receipt", autoDeliveryReceiptOn_},
            {"scan_order_hold_time", holdTime_},
            {"scan_order_alert", alertOn_}};
  QString saved = texts().text(QStringLiteral("online_settings_saved"));
  co_return co_await saveKeys(std::move(keys), std::move(saved));
}

// Gathers what the page needs from the app's context and returns null when shell, providers or
// store context is missing. The client and the web base are optional: without a client the page
// opens and skips its backend reads.
QWidget* buildOnlineOrderAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  OnlineOrderAdminPageDeps deps;
  SettingsDocuments& documents = context.context->documents();
  deps.page = adminPageDeps(context, &documents.scanAndOrderAdmin());
  deps.house = &documents.house();
  deps.users = &documents.users();
  deps.client = context.providers->read<supabase::SupabaseClient>();
  deps.storeId = context.storeId;
  if (const PublicWebBase* base = context.providers->read<PublicWebBase>()) deps.webBase = base->value;
  // The callback below runs long after this function has returned, so it captures these copies and
  // pointers and not the context reference, which may be gone by then.
  StoreContext* store = context.context;
  supabase::SupabaseClient* client = deps.client;
  const QString siteUrl = deps.webBase;
  const l10n::AppLocalizations texts = context.shell->localizations();
  deps.publish = [store, client, siteUrl, texts](QWidget* over) {
    PublishDialogDeps publish;
    publish.context = store;
    publish.client = client;
    publish.siteUrl = siteUrl;
    // Read when the dialog is opened, not when the page was built.
    publish.storeId = store->storeId();
    publish.texts = texts;
    // The publish dialog may report something after the page has closed. The cast of a null
    // pointer gives null, so such a message is dropped.
    QPointer<QWidget> page(over);
    publish.snack = [page](const QString& message, std::optional<QColor> background, int ms) {
      if (auto* frame = qobject_cast<OptionsPageFrame*>(page.data())) frame->snack(message, background, ms);
    };
    const QString storeId = store->storeId();
    // This lambda is itself a coroutine, and its captures live in the lambda object and not in the
    // coroutine's frame. Whoever holds it has to keep it until the picking has finished.
    publish.pick = [client, storeId, texts](QWidget* parent, bool multiple) -> QCoro::Task<std::optional<QStringList>> {
      StoreGalleryPickerContext picker;
      picker.parent = parent;
      picker.texts = texts;
      // Without a client the picker is opened with no remote set.
      if (client) picker.remote = gallery::makeSupabaseGalleryRemote(*client);
      co_return co_await StoreGalleryPickerDialog::pickUrls(std::move(picker), multiple, storeId);
    };
    // The dialog takes over the whole set of callbacks, is a child of the page and deletes itself
    // on closing, so nothing here keeps a pointer to it.
    auto* dialog = new PublishDialog(std::move(publish), over);
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->open();
  };
  return new OnlineOrderAdminPage(std::move(deps));
}

}  // namespace kestrio
