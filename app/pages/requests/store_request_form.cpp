/*
 * Builds the store-request dialog, watches the slug field and sends the request. An edit of the
 * slug is checked locally first; if the text also needs the backend, a timer leads to testSlugNow
 * and then to the coroutine testSlug. confirm collects the fields, stops at a refusal or starts
 * send, which closes the dialog on success. The flags checking_ and sending_ and the slug error
 * text together decide whether the confirm button is enabled, so code that changes them calls
 * updateConfirm afterwards. Both coroutines can outlive the dialog and check for that after their
 * await.
 */
#include "app/pages/requests/store_request_form.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "app/theme/theme_style.h"

namespace kestrio {
namespace {

// Milliseconds without a slug edit before the backend is asked; a further edit starts the wait
// again.
constexpr int kSlugPauseMs = 500;

// The pointers refer to string literals, so a UseTexts can be copied and returned freely. failure
// must contain %1, which send replaces with the error text.
struct UseTexts {
  const char* title;
  const char* confirm;
  const char* success;
  const char* failure;
};

UseTexts textsFor(StoreRequestFormUse use) {
  switch (use) {
    case StoreRequestFormUse::create:
      return {"Request a New Store", "Submit Request", "Store request submitted", "Failed to submit request: %1"};
    case StoreRequestFormUse::editPending:
      return {"Edit Request", "Save", "Request updated", "Failed to update: %1"};
    case StoreRequestFormUse::resubmit:
      return {"Edit & Resubmit Request", "Resubmit", "Request resubmitted", "Failed to resubmit: %1"};
  }
  // Reached only for a value outside the enum; "%1" still lets the bare error text through.
  return {"", "", "", "%1"};
}

QString storeRequestFormErrorText(const supabase::SupabaseError& error) {
  return error.message.isEmpty() ? error.toString() : error.message;
}

QLabel* caption(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

QLabel* errorLabel(QWidget* parent) {
  auto* label = new QLabel(parent);
  setThemeRole(label, theme_role::kError);
  label->setWordWrap(true);
  label->setTextFormat(Qt::PlainText);
  label->hide();
  return label;
}

// An empty text also hides the label, so a label without a message takes no room in the layout.
void showText(QLabel* label, const QString& text) {
  label->setText(text);
  label->setVisible(!text.isEmpty());
}

}  // namespace

// An orgs value that is not a JSON array is replaced by an empty one, so the loop and size test
// below work on an array. The widgets must exist before the signals are connected, and
// updateConfirm comes last because it reads several of them.
StoreRequestForm::StoreRequestForm(StoreRequestsRepo& repo, StoreRequestFormUse use, const StoreRequestViewer& viewer,
                                   const Json& row, QWidget* parent)
    : QDialog(parent), repo_(repo), use_(use), orgs_(viewer.orgs.is_array() ? viewer.orgs : Json::array()) {
  const UseTexts texts = textsFor(use_);
  setWindowTitle(QString::fromUtf8(texts.title));
  setObjectName(QStringLiteral("storeRequestForm"));
  setMinimumWidth(440);
  resize(480, 640);
  const bool editing = use_ != StoreRequestFormUse::create;
  // For a new request both strings stay empty, so the slug field opens blank and the passed row is
  // not read.
  if (editing) {
    requestId_ = rowText(row, "id");
    storedSlug_ = rowText(row, "store_slug");
  }

  auto* outer = new QVBoxLayout(this);
  auto* title = new QLabel(QString::fromUtf8(texts.title), this);
  setThemeRole(title, theme_role::kTitleMedium);
  outer->addWidget(title);

  auto* scroll = new QScrollArea(this);
  scroll->setWidgetResizable(true);
  scroll->setFrameShape(QFrame::NoFrame);
  scroll->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
  auto* body = new QWidget(scroll);
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  scroll->setWidget(body);
  outer->addWidget(scroll, 1);

  column->addWidget(caption(QStringLiteral("Organization *"), body));
  org_ = new QComboBox(body);
  org_->setObjectName(QStringLiteral("org"));
  for (const Json& o : orgs_) {
    const QString name = rowText(o, "org_name");
    org_->addItem(name.isEmpty() ? QStringLiteral("Unnamed") : name, rowText(o, "org_id"));
  }
  org_->setPlaceholderText(QStringLiteral("Select an organization"));
  // A combo box selects the first item added to it. Clearing that makes the user choose, unless
  // the request or a single organisation settles it below.
  org_->setCurrentIndex(-1);
  if (editing) {
    // findData gives -1 when the request's organisation is not among the viewer's, which leaves
    // nothing selected.
    org_->setCurrentIndex(org_->findData(rowText(row, "org_id")));
  } else if (orgs_.size() == 1) {
    org_->setCurrentIndex(0);
  }
  column->addWidget(org_);

  auto field = [&](const char* name, const QString& label, const QString& text) {
    column->addWidget(caption(label, body));
    auto* edit = new QLineEdit(text, body);
    edit->setObjectName(QString::fromLatin1(name));
    column->addWidget(edit);
    return edit;
  };
  name_ = field("storeName", QStringLiteral("Store Name *"), editing ? rowText(row, "store_name") : QString());
  nameError_ = errorLabel(body);
  column->addWidget(nameError_);

  column->addWidget(caption(QStringLiteral("Store Slug *"), body));
  auto* slugRow = new QHBoxLayout;
  slug_ = new QLineEdit(storedSlug_, body);
  slug_->setObjectName(QStringLiteral("storeSlug"));
  slug_->setPlaceholderText(QStringLiteral("kebab-case, e.g. my-store"));
  slugRow->addWidget(slug_, 1);
  checkingIndicator_ = new QProgressBar(body);
  // Equal minimum and maximum turn the bar into a busy indicator without a percentage.
  checkingIndicator_->setRange(0, 0);
  checkingIndicator_->setTextVisible(false);
  checkingIndicator_->setFixedSize(32, 6);
  checkingIndicator_->hide();
  slugRow->addWidget(checkingIndicator_);
  column->addLayout(slugRow);
  slugError_ = errorLabel(body);
  slugError_->setObjectName(QStringLiteral("slugError"));
  column->addWidget(slugError_);

  contactName_ =
      field("contactName", QStringLiteral("Contact Name"), editing ? rowText(row, "contact_name") : QString());
  contactPhone_ =
      field("contactPhone", QStringLiteral("Contact Phone"), editing ? rowText(row, "contact_phone") : viewer.phone);
  contactEmail_ =
      field("contactEmail", QStringLiteral("Contact Email"), editing ? rowText(row, "contact_email") : viewer.email);
  column->addWidget(caption(QStringLiteral("Notes (optional)"), body));
  notes_ = new QPlainTextEdit(editing ? rowText(row, "notes") : QString(), body);
  notes_->setObjectName(QStringLiteral("notes"));
  notes_->setTabChangesFocus(true);
  // Room for about three lines: with a line spacing of 17 pixels the height is 17 * 3 + 16 = 67.
  notes_->setFixedHeight(notes_->fontMetrics().lineSpacing() * 3 + 16);
  column->addWidget(notes_);
  column->addStretch();

  reason_ = errorLabel(this);
  reason_->setObjectName(QStringLiteral("reason"));
  outer->addWidget(reason_);

  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  cancel_ = new QPushButton(QStringLiteral("Cancel"), this);
  setThemeRole(cancel_, theme_role::kTextButton);
  confirm_ = new QPushButton(QString::fromUtf8(texts.confirm), this);
  confirm_->setObjectName(QStringLiteral("confirm"));
  setThemeRole(confirm_, theme_role::kFilledButton);
  confirm_->setDefault(true);
  buttons->addWidget(cancel_);
  buttons->addWidget(confirm_);
  outer->addLayout(buttons);

  debounce_ = new QTimer(this);
  debounce_->setSingleShot(true);
  debounce_->setInterval(kSlugPauseMs);
  connect(debounce_, &QTimer::timeout, this, &StoreRequestForm::testSlugNow);
  // textEdited fires for user edits but not for setText, so filling the field from code starts no
  // slug check.
  connect(slug_, &QLineEdit::textEdited, this, &StoreRequestForm::onSlugEdited);
  connect(name_, &QLineEdit::textEdited, this, [this] { showText(nameError_, {}); });
  connect(cancel_, &QPushButton::clicked, this, &QDialog::reject);
  connect(confirm_, &QPushButton::clicked, this, &StoreRequestForm::confirm);

  if (use_ == StoreRequestFormUse::create && orgs_.size() == 1) name_->setFocus();
  updateConfirm();
}

StoreRequestForm::~StoreRequestForm() = default;

StoreRequestInput StoreRequestForm::input() const {
  StoreRequestInput in;
  // With nothing selected, orgId is empty.
  in.orgId = org_->currentIndex() >= 0 ? org_->currentData().toString() : QString();
  in.storeName = name_->text();
  in.storeSlug = slug_->text();
  in.contactName = contactName_->text();
  in.contactPhone = contactPhone_->text();
  in.contactEmail = contactEmail_->text();
  in.notes = notes_->toPlainText();
  return in;
}

QString StoreRequestForm::successMessage() const { return success_; }
QString StoreRequestForm::reason() const { return reason_->text(); }
QString StoreRequestForm::slugError() const { return slugError_->text(); }
bool StoreRequestForm::confirmEnabled() const { return confirm_->isEnabled(); }

// Runs on each user edit. The old timer is stopped first, so a test waiting for earlier text does
// not start. checkSlugInput also gets the stored slug, which lets an edited request return to its
// own slug without a backend test.
void StoreRequestForm::onSlugEdited() {
  debounce_->stop();
  const SlugCheck check = checkSlugInput(slug_->text(), storedSlug_);
  setSlugError(check.error);
  checking_ = check.needsAvailability;
  if (checking_) debounce_->start();
  updateConfirm();
}

// Called by the timer or directly. Stopping the timer keeps a direct call from being followed by a
// second test of the same text, and without a pending check there is nothing to ask.
void StoreRequestForm::testSlugNow() {
  debounce_->stop();
  if (!checking_) return;
  QCoro::connect(testSlug(slug_->text().trimmed()), this, [] {});
}

// The slug is taken by value because the coroutine outlives the caller's temporary. If "my-shop"
// is being tested when the user types "my-shop2", the first answer no longer matches the field and
// is dropped; checking_ stays true until the newer text is settled. Both sides are trimmed, so an
// added trailing space does not discard an answer.
QCoro::Task<void> StoreRequestForm::testSlug(QString slug) {
  QPointer<StoreRequestForm> self(this);
  // The coroutine works on its own copy, so the awaited call does not reach through a form that
  // may be gone.
  StoreRequestsRepo repo = repo_;
  supabase::ApiResult<bool> free = co_await repo.isStoreSlugAvailable(slug);
  // Only the answer for the text still in the field counts, and only while open.
  if (!self || closed_ || slug_->text().trimmed() != slug) co_return;
  checking_ = false;
  // Only a definite "not available" counts as taken. A failed lookup leaves no error, so the user
  // can still confirm and the submission decides.
  setSlugError(free.ok() && !*free ? QString::fromLatin1("Slug already taken") : QString());
  updateConfirm();
}

void StoreRequestForm::confirm() {
  // The slot can also be called directly, so the button state is tested here too, and sending_
  // blocks a second submission.
  if (sending_ || !confirm_->isEnabled()) return;
  const StoreRequestInput in = input();
  // A new form opens enabled with a blank slug, so missing input is caught here rather than by the
  // button. A missing name is reported beside its field and clears the general reason; the other
  // refusals use the reason label.
  switch (refusalFor(in)) {
    case StoreRequestRefusal::missingName:
      showText(nameError_, QStringLiteral("Required"));
      setReason({});
      name_->setFocus();
      return;
    case StoreRequestRefusal::missingOrg:
      setReason(QStringLiteral("Please select an organization"));
      org_->setFocus();
      return;
    case StoreRequestRefusal::invalidSlug:
      setReason(QStringLiteral("Please enter a valid store slug"));
      slug_->setFocus();
      return;
    case StoreRequestRefusal::none:
      break;
  }
  QCoro::connect(send(in), this, [] {});
}

// A QCoro task runs at once up to its first suspension, so sending_ is set and the button disabled
// before confirm returns. The input is a copy of the fields at that moment; later typing does not
// change what is sent.
QCoro::Task<void> StoreRequestForm::send(StoreRequestInput in) {
  QPointer<StoreRequestForm> self(this);
  sending_ = true;
  setReason({});
  updateConfirm();
  StoreRequestsRepo repo = repo_;
  supabase::ApiResult<supabase::Done> result;
  if (use_ == StoreRequestFormUse::create) {
    result = co_await repo.submit(in);
  } else {
    // Editing a pending request and resubmitting a rejected one share this call; only their texts
    // differ.
    result = co_await repo.resubmit(requestId_, in);
  }
  // Closing the dialog does not cancel the call, it only makes its answer ignored.
  if (!self || closed_) co_return;
  sending_ = false;
  const UseTexts texts = textsFor(use_);
  if (result.ok()) {
    // Set before accept, because slots run by the closing may already ask for successMessage.
    success_ = QString::fromUtf8(texts.success);
    accept();
    co_return;
  }
  // The form stays open with what was typed, and says why.
  setReason(QString::fromUtf8(texts.failure).arg(storeRequestFormErrorText(result.error())));
  updateConfirm();
}

// accept and reject both end here, as does Escape. closed_ is set before the base class hides the
// dialog and emits its signals, so a late answer finds it set. Nothing resets it, so a form serves
// for one showing.
void StoreRequestForm::done(int result) {
  closed_ = true;
  debounce_->stop();
  QDialog::done(result);
}

void StoreRequestForm::setSlugError(const QString& error) { showText(slugError_, error); }
void StoreRequestForm::setReason(const QString& reason) { showText(reason_, reason); }

// Must follow each change of the slug error, checking_ or sending_; otherwise the button and the
// busy bar show an outdated state.
void StoreRequestForm::updateConfirm() {
  checkingIndicator_->setVisible(checking_);
  confirm_->setEnabled(slugError_->text().isEmpty() && !checking_ && !sending_);
}

}  // namespace kestrio
