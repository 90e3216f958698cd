/*
 * Builds the store admin's Instagram page and runs its backend calls as coroutines. _refresh()
 * loads the account, the post log and the gallery into member fields. render() then shows one of
 * three stacked pages, chosen from loading_ and error_, and rebuilds the cards on the content
 * page. Connecting, publishing and disconnecting change the same fields and finish with a redraw,
 * so a field changed without a later render() stays invisible. The page can be destroyed while a
 * reply is pending, so the coroutines hold a QPointer to it and test that before touching members
 * again.
 */
#include "app/apps/admin/instagram/instagram_admin_page.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include "app/apps/admin/common/admin_page_context.h"
#include "app/apps/admin/common/admin_settings_page.h"
#include "app/apps/admin/instagram/instagram_rules.h"
#include "app/l10n/app_localizations.h"
#include "app/platform/supabase/postgrest_query.h"
#include "app/platform/supabase/supabase_client.h"
#include "app/platform/url_launcher.h"
#include "app/shell/app_bar.h"
#include "app/shell/dotenv.h"
#include "app/shell/startup.h"
#include "app/shell/store_shell.h"
#include "app/shell/window_drag_area.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"
#include "app/state/store/store_providers.h"
#include "app/store/snack_bar_host.h"
#include "app/theme/theme_data.h"
#include "app/utils/log.h"
#include "app/widgets/lan_toggle_button.h"
#include "app/widgets/network_image/network_image.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

const QString kInstagramPageTag = QStringLiteral("InstagramAdmin");

// Makes a wrapping label; a null role or name is skipped rather than set. Wrapping is on by
// default, so callers that want a single line, such as the status icon and title, switch it off
// afterwards.
QLabel* instagramPageLabel(const QString& text, const char* role, QWidget* parent, const char* name = nullptr) {
  auto* label = new QLabel(text, parent);
  if (role) ui::setRole(label, role);
  if (name) label->setObjectName(QString::fromLatin1(name));
  label->setWordWrap(true);
  return label;
}

// The card has no parent yet. It gets one when render() adds it to column_, and from then on it
// belongs to the content widget.
QFrame* instagramPageCard(const char* name) {
  auto* card = new QFrame;
  card->setObjectName(QString::fromLatin1(name));
  ui::setRole(card, "card");
  return card;
}

// Prefers the backend's own message and falls back to toString(), so the text after "Error: "
// isn't blank merely because the message is empty.
QString instagramPageError(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

// Blocks in a nested event loop until the dialog closes. "Refresh" is the only button that
// accepts, so Escape or closing the window returns false and _connectInstagram() then skips the
// reload.
bool instagramPageAskAuthorization(QWidget* page) {
  QDialog dialog(page);
  dialog.setObjectName(QStringLiteral("instagramAuthorization"));
  dialog.setWindowTitle(QStringLiteral("Complete Authorization"));
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(instagramPageLabel(QStringLiteral("Complete Authorization"), "title", &dialog));
  column->addWidget(instagramPageLabel(QStringLiteral("Complete the Instagram authorization in your browser, then tap "
                                                      "Refresh to update the connection status."),
                                       "text", &dialog));
  auto* refresh = new QPushButton(QStringLiteral("Refresh"), &dialog);
  ui::setRole(refresh, "filled");
  QObject::connect(refresh, &QPushButton::clicked, &dialog, &QDialog::accept);
  column->addWidget(refresh, 0, Qt::AlignRight);
  return dialog.exec() == QDialog::Accepted;
}

// Blocks like the authorization dialog. Only the "Disconnect" button gives true; Cancel, Escape
// and closing the window all count as a refusal.
bool instagramPageConfirmDisconnect(QWidget* page) {
  QDialog dialog(page);
  dialog.setObjectName(QStringLiteral("instagramDisconnect"));
  dialog.setWindowTitle(QStringLiteral("Disconnect Instagram"));
  auto* column = new QVBoxLayout(&dialog);
  column->addWidget(instagramPageLabel(QStringLiteral("Disconnect Instagram"), "title", &dialog));
  column->addWidget(instagramPageLabel(
      QStringLiteral("This will remove your Instagram connection. You can reconnect anytime."), "text", &dialog));
  auto* buttons = new QHBoxLayout;
  buttons->addStretch(1);
  auto* cancel = new QPushButton(QStringLiteral("Cancel"), &dialog);
  auto* yes = new QPushButton(QStringLiteral("Disconnect"), &dialog);
  ui::setRole(yes, "dangerfilled");
  buttons->addWidget(cancel);
  buttons->addWidget(yes);
  column->addLayout(buttons);
  QObject::connect(cancel, &QPushButton::clicked, &dialog, &QDialog::reject);
  QObject::connect(yes, &QPushButton::clicked, &dialog, &QDialog::accept);
  return dialog.exec() == QDialog::Accepted;
}

}  // namespace

InstagramAdminPage::InstagramAdminPage(InstagramAdminPageDeps deps, QWidget* parent)
    : QWidget(parent), deps_(std::move(deps)) {
  // The shell is dereferenced below and again in the section builders, so a null one is refused
  // before any widget is made. The other pointers in deps_ may be null here. Read deps_ from this
  // point on, as the parameter has been moved from.
  if (!deps_.shell) throw std::logic_error("Instagram page built without its store frame");
  setObjectName(QStringLiteral("instagramAdminPage"));
  ui::setRole(this, "page");
  setAttribute(Qt::WA_StyledBackground);
  // Fills in only the callbacks the caller left empty, so later code can call them without
  // testing. A caller can supply its own answers or a fixed clock instead.
  if (!deps_.askAuthorization) deps_.askAuthorization = instagramPageAskAuthorization;
  if (!deps_.confirmDisconnect) deps_.confirmDisconnect = instagramPageConfirmDisconnect;
  if (!deps_.now) deps_.now = [] { return QDateTime::currentDateTimeUtc(); };
  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(0);
  QPointer<InstagramAdminPage> self(this);
  const AdminRefreshBar made =
      buildAdminRefreshBar(this, column, *deps_.shell, QStringLiteral("Instagram"), QStringLiteral("instagramRefresh"),
                           deps_.back, deps_.actions, [self](const QString& text) {
                             if (self) self->_showSnack(text);
                           });
  bar_ = made.bar;
  refresh_ = made.refresh;
  snacks_ = new SnackBarHost(this);
  connect(refresh_, &QToolButton::clicked, this, [this] { _refresh(); });

  // The order in which pages are added matters: render() selects them by index, with 0 for busy, 1
  // for the error and 2 for the scrolling content. Inserting a page in between means changing
  // those numbers too.
  stack_ = new QStackedWidget(this);
  stack_->addWidget(buildAdminBusyPage(stack_));
  auto* failed = new QWidget(stack_);
  auto* failedColumn = new QVBoxLayout(failed);
  errorLabel_ = instagramPageLabel(QString(), "error", failed, "instagramPageError");
  errorLabel_->setAlignment(Qt::AlignCenter);
  failedColumn->addStretch(1);
  failedColumn->addWidget(errorLabel_);
  failedColumn->addStretch(1);
  stack_->addWidget(failed);
  auto* scroll = new QScrollArea(stack_);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setWidgetResizable(true);
  auto* outer = new QWidget;
  ui::setRole(outer, "page");
  auto* centre = new QHBoxLayout(outer);
  content_ = new QWidget(outer);
  // Together with the 1:100:1 stretches this makes a centred column. A narrow window gives the
  // content nearly the full width; once it reaches 600 pixels, the side stretches share whatever
  // is left over.
  content_->setMaximumWidth(600);
  column_ = new QVBoxLayout(content_);
  column_->setContentsMargins(16, 16, 16, 16);
  column_->setSpacing(16);
  centre->addStretch(1);
  centre->addWidget(content_, 100);
  centre->addStretch(1);
  scroll->setWidget(outer);
  stack_->addWidget(scroll);
  column->addWidget(stack_, 1);

  // The caption field and counter are created once, without a parent, and are lent to the publish
  // card while one exists. That keeps the typed text through redraws, which throw the cards away.
  caption_ = new QPlainTextEdit;
  caption_->setObjectName(QStringLiteral("instagramCaption"));
  caption_->setPlaceholderText(QStringLiteral("Write a caption for your post..."));
  caption_->setFixedHeight(caption_->fontMetrics().lineSpacing() * 4 + 18);
  counter_ = new QLabel(QStringLiteral("0/%1").arg(instagram::kCaptionMax));
  counter_->setObjectName(QStringLiteral("instagramCounter"));
  ui::setRole(counter_, "caption");
  // Cuts an overlong caption back to the limit, counted in QString's UTF-16 units. With a limit of
  // N, pasting N+5 units makes setPlainText() emit textChanged again; that nested call sees N and
  // updates the counter, so the outer call just returns. setPlainText() also puts the cursor at
  // the start, hence the move to the end.
  connect(caption_, &QPlainTextEdit::textChanged, this, [this] {
    const QString typed = caption_->toPlainText();
    if (typed.size() > instagram::kCaptionMax) {
      caption_->setPlainText(typed.left(instagram::kCaptionMax));
      caption_->moveCursor(QTextCursor::End);
      return;
    }
    counter_->setText(QStringLiteral("%1/%2").arg(typed.size()).arg(instagram::kCaptionMax));
  });
  render();
  // Queued so that the first load starts from the event loop, after the constructor has returned
  // and the caller has had a chance to connect to refreshed(). Until then the render() above shows
  // the busy page, as loading_ starts out true.
  QMetaObject::invokeMethod(
      this,
      [self] {
        if (self) self->_refresh();
      },
      Qt::QueuedConnection);
}

// Deletes only what has no parent. While the publish card is up, both widgets are its descendants
// and the QWidget destructor removes them; before the first connected render, or after a
// disconnect, nobody else owns them.
InstagramAdminPage::~InstagramAdminPage() {
  // The caption and its counter live outside the layout between redraws.
  if (caption_ && !caption_->parent()) delete caption_;
  if (counter_ && !counter_->parent()) delete counter_;
}

// Worked out from the loaded account fields on each call instead of being stored, so it follows
// _refresh() and _disconnect() without a flag to keep in step.
bool InstagramAdminPage::_connected() const { return instagram::connected(username_, userId_); }

// A hidden page drops the message altogether: nothing is shown and lastSnack_ keeps its earlier
// text.
void InstagramAdminPage::_showSnack(const QString& text) {
  if (!isVisible()) return;
  lastSnack_ = text;
  showSnack(*snacks_, deps_.storeSettings, text);
}

// Runs its steps in order and records the first failure, which skips the steps after it. Any
// failure replaces the whole content page with the error text. refreshed() is emitted after
// success and failure alike, but not if the page was destroyed during a wait.
QCoro::Task<> InstagramAdminPage::_refresh() {
  QPointer<InstagramAdminPage> self(this);
  loading_ = true;
  error_.reset();
  render();
  std::optional<QString> failure;
  if (!deps_.client) failure = QStringLiteral("no backend");
  if (!failure) {
    const QString fn = QStringLiteral("get_instagram_credentials");
    const Json args{{"p_store_id", deps_.storeId.toStdString()}};
    // The query is a named local, so it lives in the coroutine frame and is still there when the
    // reply arrives.
    auto query = deps_.client->rpc(fn, args);
    auto reply = co_await query.execute();
    if (!self) co_return;
    if (!reply.ok()) {
      failure = instagramPageError(reply.error());
    } else if (reply->data.is_object()) {
      username_ = instagram::text(reply->data, "username");
      userId_ = instagram::text(reply->data, "user_id");
      expiry_ = instagram::text(reply->data, "expires_at");
    }
  }
  // Must come after the credentials step, because _connected() reads the fields just filled in.
  // Without an account the log query is skipped, and render() doesn't show a log then either.
  if (!failure && _connected()) {
    const QString table = QStringLiteral("instagram_post_log");
    auto query = deps_.client->from(table);
    supabase::OrderOptions order;
    order.ascending = false;
    // Postgres puts nulls first in a descending sort unless told otherwise. Placing them last
    // keeps rows without a creation time from using up the limit ahead of the newest posts.
    order.nullsFirst = false;
    query.select()
        .eq(QStringLiteral("store_id"), deps_.storeId.toStdString())
        .order(QStringLiteral("created_at"), order)
        .limit(instagram::kPostLogMax);
    auto reply = co_await query.execute();
    if (!self) co_return;
    if (!reply.ok()) {
      failure = instagramPageError(reply.error());
    } else {
      postLog_.clear();
      if (reply->data.is_array())
        for (const Json& row : reply->data)
          if (row.is_object()) postLog_.push_back(row);
    }
  }
  if (!failure) {
    co_await _loadGalleryImages();
    if (!self) co_return;
  } else {
    loge(kInstagramPageTag, QStringLiteral("Error loading Instagram admin: %1").arg(*failure));
    error_ = failure;
  }
  // Has to be cleared before render(), which otherwise stops at the busy page. It stays set
  // through the gallery load as well, so the refresh button remains disabled until everything has
  // arrived.
  loading_ = false;
  render();
  emit refreshed();
}

// Fills gallery_ but doesn't redraw; _refresh() does that afterwards. A failed listing is only
// logged and leaves the gallery empty, so the account and post log still appear and the publish
// card shows its "No images" text.
QCoro::Task<> InstagramAdminPage::_loadGalleryImages() {
  QPointer<InstagramAdminPage> self(this);
  if (!deps_.client) co_return;
  const QString bucketName = QStringLiteral("store_gallery");
  supabase::StorageBucket bucket = deps_.client->storage(bucketName);
  supabase::ListOptions options;
  options.limit = instagram::kGalleryMax;
  options.offset = 0;
  const QString folder = instagram::galleryFolder(deps_.storeId);
  auto reply = co_await bucket.list(folder, options);
  if (!self) co_return;
  gallery_.clear();
  if (!reply.ok()) {
    logd(kInstagramPageTag, QStringLiteral("Could not load gallery: %1").arg(instagramPageError(reply.error())));
    co_return;
  }
  // The listing gives names relative to the folder, so the folder is put back in front: folder "f"
  // and name "a.png" become the public URL of "f/a.png".
  for (const QString& name : instagram::galleryNames(*reply))
    gallery_ << bucket.publicUrl(folder + QLatin1Char('/') + name);
}

// Asks the backend for the app id, then for a login state, and only then opens the browser. The
// login itself finishes outside the page, so the new account shows up only after a later
// _refresh().
QCoro::Task<> InstagramAdminPage::_connectInstagram() {
  QPointer<InstagramAdminPage> self(this);
  if (!deps_.client) co_return;
  const Json args{{"p_store_id", deps_.storeId.toStdString()}};
  const QString credentialsFn = QStringLiteral("get_instagram_credentials");
  auto credentialsQuery = deps_.client->rpc(credentialsFn, args);
  auto credentials = co_await credentialsQuery.execute();
  if (!self) co_return;
  if (!credentials.ok()) {
    _showSnack(QStringLiteral("Error: %1").arg(instagramPageError(credentials.error())));
    co_return;
  }
  const QString appId = instagram::text(credentials->data, "app_id");
  // Checked before instagram_begin_connect is called, so no login state is requested when there is
  // no app id to use it with.
  if (appId.isEmpty()) {
    _showSnack(QStringLiteral("Instagram App ID not configured. Set instagram_app_id in platform_settings."));
    co_return;
  }
  // The login's state is a single-use token of this store and member, never the store id.
  const QString beginFn = QStringLiteral("instagram_begin_connect");
  auto beginQuery = deps_.client->rpc(beginFn, args);
  auto begun = co_await beginQuery.execute();
  if (!self) co_return;
  // Two different failures share this branch: a failed call reports its own error, while a
  // successful call whose reply isn't a string reports "no login state". The check also keeps the
  // get<std::string>() below from throwing.
  if (!begun.ok() || !begun->data.is_string()) {
    _showSnack(QStringLiteral("Error: %1")
                   .arg(begun.ok() ? QStringLiteral("no login state") : instagramPageError(begun.error())));
    co_return;
  }
  const QString state = QString::fromStdString(begun->data.get<std::string>());
  const QUrl url(
      instagram::loginUrl(deps_.facebookHost, appId, QString::fromUtf8(deps_.client->functionsUrl()), state));
  UrlLauncher& launcher = deps_.launcher ? *deps_.launcher : systemUrlLauncher();
  if (!launcher.canLaunchUrl(url)) co_return;
  launcher.launchUrl(url);
  // The page may have been hidden while the calls were running; the modal dialog is then not
  // opened over whatever has taken its place.
  if (!isVisible()) co_return;
  if (deps_.askAuthorization(this)) co_await _refresh();
}

// Sends the chosen picture's URL and the caption to the backend function. The post button is
// disabled without a picture, but a direct call can still get here, so the empty case is answered
// with a message.
QCoro::Task<> InstagramAdminPage::_publish() {
  QPointer<InstagramAdminPage> self(this);
  if (chosen_.isEmpty()) {
    _showSnack(QStringLiteral("Please select an image"));
    co_return;
  }
  if (!deps_.client) co_return;
  // Set and drawn before the wait, so the button reads "Publishing..." and can't be clicked a
  // second time for the same post.
  publishing_ = true;
  render();
  // The caption is copied here, before the wait, so typing while the call runs doesn't alter what
  // is sent.
  const Json body{{"store_id", deps_.storeId.toStdString()},
                  {"image_url", chosen_.toStdString()},
                  {"caption", caption_->toPlainText().toStdString()}};
  const QString fn = QStringLiteral("instagram-publish");
  auto reply = co_await deps_.client->functions().invoke(fn, body);
  if (!self) co_return;
  if (!reply.ok()) {
    _showSnack(QStringLiteral("Error: %1").arg(instagramPageError(reply.error())));
  } else if (instagram::publishSucceeded(reply->json)) {
    caption_->clear();
    chosen_.clear();
    _showSnack(QStringLiteral("Posted to Instagram!"));
    co_await _refresh();
    if (!self) co_return;
  } else {
    _showSnack(instagram::publishFailure(reply->json));
  }
  publishing_ = false;
  render();
}

// Asks first and contacts the backend only after a yes. On success it empties the local account
// fields and redraws without fetching again; on failure they stay, and the card still shows the
// account.
QCoro::Task<> InstagramAdminPage::_disconnect() {
  QPointer<InstagramAdminPage> self(this);
  if (!deps_.confirmDisconnect(this)) co_return;
  if (!deps_.client) co_return;
  disconnecting_ = true;
  render();
  const QString fn = QStringLiteral("instagram-disconnect");
  const Json body{{"store_id", deps_.storeId.toStdString()}};
  auto reply = co_await deps_.client->functions().invoke(fn, body);
  if (!self) co_return;
  if (reply.ok()) {
    username_.clear();
    userId_.clear();
    expiry_.clear();
    postLog_.clear();
    _showSnack(QStringLiteral("Instagram disconnected"));
  } else {
    _showSnack(QStringLiteral("Error: %1").arg(instagramPageError(reply.error())));
  }
  disconnecting_ = false;
  render();
}

// Redraws everything, because the tile borders and the post button's enabled state both depend on
// the choice.
void InstagramAdminPage::choose(const QString& url) {
  chosen_ = url;
  render();
}

QString InstagramAdminPage::_formatExpiry(const QString& expiry) const {
  return instagram::formatExpiry(expiry, deps_.now());
}

// ---------------------------------------------------------------------------------------

void InstagramAdminPage::render() {
  refresh_->setEnabled(!loading_);
  if (loading_) {
    stack_->setCurrentIndex(0);
    return;
  }
  if (error_) {
    errorLabel_->setText(QStringLiteral("Error: %1").arg(*error_));
    stack_->setCurrentIndex(1);
    return;
  }
  // Must happen before the loop below: still inside the old publish card, both widgets would be
  // deleted along with it and the typed caption lost.
  caption_->hide();
  caption_->setParent(nullptr);
  counter_->hide();
  counter_->setParent(nullptr);
  // takeAt() hands over the layout item, so it is deleted here; the closing stretch has no widget,
  // hence the test. The widgets go through deleteLater() because render() can run inside the click
  // of a button on one of these cards, for example a tile calling choose(), and that button must
  // outlive its own signal.
  while (QLayoutItem* item = column_->takeAt(0)) {
    if (QWidget* w = item->widget()) {
      w->hide();
      w->setParent(nullptr);
      w->deleteLater();
    }
    delete item;
  }
  // The old buttons are about to be deleted, so their pointers are cleared. Each builder sets only
  // those it creates: connect_ when there is no account, disconnect_ and post_ when there is one.
  connect_ = disconnect_ = post_ = nullptr;
  column_->addWidget(_buildConnectionSection());
  if (_connected()) {
    column_->addWidget(_buildPublishSection());
    if (!postLog_.empty()) column_->addWidget(_buildPostLogSection());
  }
  column_->addStretch(1);
  stack_->setCurrentIndex(2);
}

QWidget* InstagramAdminPage::_infoRow(const QString& label, const QString& value, QWidget* parent) {
  // The label is rich text, so both parts are escaped and a "<" in a value shows as typed. Passing
  // both to one arg() call fills the markers in a single pass, so a "%2" inside the label text
  // isn't replaced.
  auto* row = new QLabel(QStringLiteral("<b>%1</b>: %2").arg(label.toHtmlEscaped(), value.toHtmlEscaped()), parent);
  row->setObjectName(QStringLiteral("instagramInfo"));
  row->setTextFormat(Qt::RichText);
  return row;
}

QWidget* InstagramAdminPage::_buildConnectionSection() {
  auto* card = instagramPageCard("instagramConnection");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  const bool on = _connected();
  auto* status = new QHBoxLayout;
  auto* icon = instagramPageLabel(on ? QStringLiteral("✔") : QStringLiteral("⛓"), on ? "success" : "caption", card);
  icon->setWordWrap(false);
  status->addWidget(icon);
  const l10n::AppLocalizations& texts = deps_.shell->localizations();
  auto* title = instagramPageLabel(
      texts.text(on ? QStringLiteral("instagram_connected") : QStringLiteral("instagram_not_connected")), "heading",
      card, "instagramStatus");
  title->setWordWrap(false);
  status->addWidget(title);
  status->addStretch(1);
  column->addLayout(status);
  if (!on) {
    column->addWidget(instagramPageLabel(texts.text(QStringLiteral("instagram_connect_hint")), "text", card));
    connect_ = new QPushButton(QStringLiteral("🔗  ") + texts.text(QStringLiteral("instagram_connect")), card);
    connect_->setObjectName(QStringLiteral("instagramConnect"));
    ui::setRole(connect_, "filled");
    connect(connect_, &QPushButton::clicked, this, [this] { _connectInstagram(); });
    column->addWidget(connect_, 0, Qt::AlignLeft);
    return card;
  }
  column->addWidget(_infoRow(QStringLiteral("Account"), QStringLiteral("@") + username_, card));
  if (!expiry_.isEmpty()) column->addWidget(_infoRow(QStringLiteral("Token expires"), _formatExpiry(expiry_), card));
  disconnect_ = new QPushButton(disconnecting_ ? QStringLiteral("…") : QStringLiteral("⛓  Disconnect"), card);
  disconnect_->setObjectName(QStringLiteral("instagramDisconnect"));
  ui::setRole(disconnect_, "danger");
  disconnect_->setEnabled(!disconnecting_);
  connect(disconnect_, &QPushButton::clicked, this, [this] { _disconnect(); });
  column->addWidget(disconnect_, 0, Qt::AlignLeft);
  return card;
}

QWidget* InstagramAdminPage::_buildPublishSection() {
  auto* card = instagramPageCard("instagramPublish");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  column->addWidget(instagramPageLabel(QStringLiteral("Publish Post"), "heading", card));
  column->addWidget(instagramPageLabel(QStringLiteral("Select Image"), "fieldlabel", card));
  if (gallery_.isEmpty()) {
    column->addWidget(
        instagramPageLabel(QStringLiteral("No images in store gallery. Upload images in Gallery admin first."), "error",
                           card, "instagramNoImages"));
  } else {
    auto* strip = new QScrollArea(card);
    strip->setObjectName(QStringLiteral("instagramStrip"));
    strip->setFrameShape(QFrame::NoFrame);
    // Leaves 18 pixels beyond the 120-pixel tiles, where the horizontal scroll bar can appear
    // without covering them.
    strip->setFixedHeight(120 + 18);
    strip->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    strip->setWidgetResizable(true);
    auto* row = new QWidget;
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(8);
    const ui::Palette& palette = ui::paletteFor(deps_.shell->themeData());
    for (const QString& url : gallery_) {
      auto* tile = new QPushButton(row);
      tile->setObjectName(QStringLiteral("instagramPicture"));
      tile->setFixedSize(120, 120);
      tile->setFlat(true);
      tile->setToolTip(QUrl(url).fileName());
      const bool chosen = url == chosen_;
      tile->setProperty("chosen", chosen);
      tile->setStyleSheet(QStringLiteral("QPushButton { border: %1px solid %2; border-radius: 4px; padding: 0; }")
                              .arg(chosen ? 3 : 1)
                              .arg(chosen ? ui::css(palette.primary) : QStringLiteral("#BDBDBD")));
      // The picture sits on top of the button, so it lets mouse events through and the tile gets
      // the click. It is inset by the border width to keep the border visible: 120 - 2*3 = 114
      // pixels when chosen, 120 - 2*1 = 118 otherwise.
      auto* picture = new NetworkImage(url, {QStringLiteral("🖼"), 40, false}, tile, deps_.images);
      picture->setAttribute(Qt::WA_TransparentForMouseEvents);
      const int inset = chosen ? 3 : 1;
      picture->setGeometry(inset, inset, 120 - 2 * inset, 120 - 2 * inset);
      connect(tile, &QPushButton::clicked, this, [this, url] { choose(url); });
      line->addWidget(tile);
    }
    line->addStretch(1);
    strip->setWidget(row);
    column->addWidget(strip);
  }
  column->addWidget(instagramPageLabel(QStringLiteral("Caption"), "fieldlabel", card));
  caption_->setParent(card);
  // The shared style sheet has no rules for a multi-line field; it takes the theme here.
  const ui::Palette& tones = ui::paletteFor(deps_.shell->themeData());
  caption_->setStyleSheet(
      QStringLiteral("QPlainTextEdit { background: %1; color: %2; border: 1px solid %3;"
                     " border-radius: %4px; padding: 4px; }")
          .arg(ui::css(tones.surfaceContainerHighest), ui::css(tones.onSurface), ui::css(tones.outlineVariant))
          .arg(ui::metrics::radiusField));
  // Changing a widget's parent leaves it hidden, so the caption and the counter must each be shown
  // again after moving into the new card.
  caption_->show();
  column->addWidget(caption_);
  counter_->setParent(card);
  counter_->show();
  column->addWidget(counter_, 0, Qt::AlignRight);
  post_ = new QPushButton(publishing_ ? QStringLiteral("Publishing...") : QStringLiteral("➤  Post to Instagram"), card);
  post_->setObjectName(QStringLiteral("instagramPost"));
  ui::setRole(post_, "filled");
  post_->setEnabled(!chosen_.isEmpty() && !publishing_);
  connect(post_, &QPushButton::clicked, this, [this] { _publish(); });
  column->addWidget(post_);
  return card;
}

QWidget* InstagramAdminPage::_buildPostLogSection() {
  auto* card = instagramPageCard("instagramPostLog");
  auto* column = new QVBoxLayout(card);
  column->setContentsMargins(16, 14, 16, 14);
  column->addWidget(instagramPageLabel(QStringLiteral("Recent Posts"), "heading", card));
  for (const Json& row : postLog_) {
    auto* line = new QHBoxLayout;
    const bool ok = instagram::postPublished(row);
    auto* icon = instagramPageLabel(ok ? QStringLiteral("✔") : QStringLiteral("⚠"), ok ? "success" : "error", card);
    icon->setWordWrap(false);
    // A fixed width lines up the titles whichever of the two symbols a row has.
    icon->setFixedWidth(28);
    line->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    texts->addWidget(instagramPageLabel(instagram::postTitle(row), "strong", card, "instagramPostTitle"));
    texts->addWidget(instagramPageLabel(instagram::postSubtitle(row), "caption", card, "instagramPostSubtitle"));
    line->addLayout(texts, 1);
    column->addLayout(line);
  }
  return card;
}

// Returns null when the context lacks the shell, the providers or the store context. The page
// comes back without a parent, so the caller must take ownership. Dependencies not set here keep
// their defaults.
QWidget* buildInstagramAdminPage(const AdminPageContext& context) {
  if (!context.shell || !context.providers || !context.context) return nullptr;
  InstagramAdminPageDeps deps;
  deps.shell = context.shell;
  deps.client = context.providers->read<supabase::SupabaseClient>();
  deps.storeId = context.storeId;
  // Copied, along with the home location, so the back action doesn't refer to the context after
  // this function returns.
  auto go = context.go;
  const QString home = adminHomeLocation(context.storeId);
  deps.back = [go, home] {
    if (go) go(home);
  };
  deps.actions = adminAppBarActions(context);
  // Only a pointer is kept, so the store's settings document has to outlive the page.
  deps.storeSettings = &context.context->documents().store();
  // The login dialog's host is a deployment setting; a local backend serves its own.
  if (const EnvResult host = DotEnv::loadFile(defaultEnvPath()).env(QStringLiteral("FACEBOOK_WEB_BASE")))
    if (!host.value().trimmed().isEmpty()) deps.facebookHost = host.value().trimmed();
  return new InstagramAdminPage(std::move(deps));
}

}  // namespace kestrio
