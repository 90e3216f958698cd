/*
 * Opens a PIN pad over a host's window and turns what is typed, swiped or confirmed there into one
 * optional string for the awaiting caller. Two entry points build lookups over a shared copy of
 * the users data and pass them to a common runner, which wires them to the sheet's callbacks. A
 * match, a verified code, a cancel and the sheet's destruction all meet in one shared answer
 * object, which keeps the first result and wakes the caller once.
 */
#include "app/widgets/pinpad_auth.h"

#include <qcoro/qcorosignal.h>
#include <QPointer>
#include <QWidget>

#include "app/data/app_utils.h"
#include "app/extensions/store_tile_l10n_ext.h"
#include "app/widgets/icon_glyphs.h"
#include "app/widgets/pinpad_dialog.h"
#include "app/widgets/ui_style.h"

namespace kestrio {
namespace {

// Holds the answer of one open sheet; the sheet going away answers none.
class PadAnswer : public QObject {
  Q_OBJECT
 public:
  // The first call wins. After a match, close() stores the id here, and the later destruction of
  // the sheet calls again with none, which must not replace it. The answer is set before the
  // signal because a waiter may read it as soon as the signal fires.
  void finish(std::optional<QString> answer) {
    if (done_) return;
    done_ = true;
    answer_ = std::move(answer);
    emit finished();
  }
  bool done() const { return done_; }
  std::optional<QString> answer() const { return answer_; }
  // Not owned: the host's window is the sheet's parent. The pointer turns null once the sheet is
  // deleted.
  QPointer<PinPadSheet> sheet;
 signals:
  void finished();

 private:
  bool done_ = false;
  std::optional<QString> answer_;
};

using Lookup = std::function<std::optional<QString>(const QString&)>;

// byPin and byCard decide who is let in; knownPin and knownCard just choose the wording of a
// refusal. host must not be null and is used before the first wait, not after it.
QCoro::Task<std::optional<QString>> runPad(QWidget* host, QString title, QString icon, Lookup byPin, Lookup byCard,
                                           OneTimeCodeClient* otp, bool offerOtp,
                                           l10n::AppLocalizations texts = l10n::AppLocalizations(),
                                           Lookup knownPin = {}, Lookup knownCard = {}) {
  // Shared with the sheet's callbacks: they may still run while the sheet is going away.
  auto a = std::make_shared<PadAnswer>();
  PinPadConfig config;
  config.title = title;
  config.subtitle = texts.text(QStringLiteral("pin_pad_subtitle"));
  config.icon = icon;
  config.texts = texts;
  // Deletion is deferred because these callbacks run inside the sheet's own submit code, which
  // still reads its members once they return.
  auto close = [a](std::optional<QString> value) {
    if (a->sheet) a->sheet->deleteLater();
    a->finish(std::move(value));
  };
  config.onSubmit = [byPin, close](QString pin) -> QCoro::Task<bool> {
    if (auto id = byPin(pin)) {
      close(*id);
      co_return true;
    }
    co_return false;
  };
  config.onCardSubmit = [byCard, close](QString card) -> QCoro::Task<bool> {
    if (auto id = byCard(card)) {
      close(*id);
      co_return true;
    }
    co_return false;
  };
  // The server pad passes neither lookup, so its refusals carry no text and the sheet treats them
  // as a wrong PIN.
  if (knownPin || knownCard)
    config.refusalText = [knownPin, knownCard, texts](const QString& credential, bool card) {
      const Lookup& known = card ? knownCard : knownPin;
      return known && known(credential) ? texts.text(QStringLiteral("not_authorized")) : QString();
    };
  config.onCancel = [close] { close(std::nullopt); };
  if (offerOtp) {
    // The marker stands where an employee id would, so callers must tell the two apart.
    config.onOtpVerified = [close] { close(kOtpVerifiedMarker); };
    config.otpClient = otp;
  }
  a->sheet = new PinPadSheet(std::move(config), host->window());
  // The window lies outside the store's styled frame: the sheet takes the host's look.
  ui::applyStyle(a->sheet, ui::paletteOf(host));
  PadAnswer* raw = a.get();
  // raw is also the context object, so the connection ends with it and the bare pointer cannot
  // outlive what it points to.
  QObject::connect(a->sheet, &QObject::destroyed, raw, [raw] { raw->finish(std::nullopt); });
  // finished is emitted once, so waiting for it after the answer is in would not end.
  if (!a->done()) co_await qCoro(raw, &PadAnswer::finished);
  co_return a->answer();
}

}  // namespace

QCoro::Task<std::optional<QString>> showPinPadDialog(QWidget* host, QString appKey, PinPadAccess access) {
  const AppRecord& app = getApp(appKey);
  // The registry's name in English, the home tile's label in the store's other languages.
  const QString title = access.texts.language() != l10n::AppLanguage::en ? tileLabel(access.texts, appKey)
                        : app.name.empty()                               ? appKey
                                           : QString::fromUtf8(app.name.data(), app.name.size());
  const QString icon = iconGlyph(QString::fromUtf8(app.icon.data(), app.icon.size()));
  // One copy shared by the lookups, which keep it alive for as long as the sheet can call them.
  auto users = std::make_shared<Json>(access.usersData);
  Lookup byPin = [users, appKey, m = access.codeMatch](const QString& pin) {
    return auth_utils::getAuthorizedEmployeeId(*users, pin, appKey, m);
  };
  Lookup byCard = [users, appKey, m = access.cardMatch](const QString& card) {
    return auth_utils::getAuthorizedEmployeeIdByCard(*users, card, appKey, m);
  };
  // Someone known whose groups lack the key: "Not authorized", not a wrong PIN.
  Lookup knownPin = [users, m = access.codeMatch](const QString& pin) { return findServerByPin(*users, pin, m); };
  Lookup knownCard = [users, m = access.cardMatch](const QString& card) { return findServerByCard(*users, card, m); };
  co_return co_await runPad(host, title, icon, byPin, byCard, access.otpClient, access.otpClient != nullptr,
                            access.texts, knownPin, knownCard);
}

QCoro::Task<std::optional<QString>> showServerPinDialog(QWidget* host, PinPadAccess access) {
  auto users = std::make_shared<Json>(access.usersData);
  Lookup byPin = [users, m = access.codeMatch](const QString& pin) { return findServerByPin(*users, pin, m); };
  Lookup byCard = [users, m = access.cardMatch](const QString& card) { return findServerByCard(*users, card, m); };
  // No one-time code and no known-person lookups here: any employee who matches is already the
  // answer.
  co_return co_await runPad(host, access.texts.text(QStringLiteral("pin_server")),
                            iconGlyph(QStringLiteral("person_pin")), byPin, byCard, nullptr, false, access.texts);
}

std::optional<QString> findServerByPin(const Json& usersData, const QString& pin,
                                       const auth_utils::CredentialMatcher& match) {
  // Data that is not an object, such as a null document, finds nobody.
  if (!usersData.is_object()) return std::nullopt;
  auto found = auth_utils::findEmployeeByCode(usersData, pin, match);
  if (!found) return std::nullopt;
  return QString::fromStdString((*found)["id"].get<std::string>());
}

std::optional<QString> findServerByCard(const Json& usersData, const QString& card,
                                        const auth_utils::CredentialMatcher& match) {
  // A blank swipe must not pick the first employee stored without a card.
  if (!usersData.is_object() || card.trimmed().isEmpty()) return std::nullopt;
  auto found = auth_utils::findEmployeeByCard(usersData, card, match);
  if (!found) return std::nullopt;
  return QString::fromStdString((*found)["id"].get<std::string>());
}

}  // namespace kestrio

#include "pinpad_auth.moc"
