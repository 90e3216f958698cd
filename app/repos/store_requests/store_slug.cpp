/*
 * Judges the raw text of a store request form and packs it into backend arguments, keeping no
 * state of its own between calls. One pattern decides what a slug may be, and both the check for
 * typed text and the check before sending go through it, so the two agree. The slug is trimmed
 * before each of those tests and again when it is packed.
 */
#include "app/repos/store_requests/store_slug.h"

#include <QRegularExpression>

namespace kestrio {
namespace {

// Built on the first call and shared by later ones, so a check per keystroke does not compile the
// pattern again.
const QRegularExpression& slugRegex() {
  static const QRegularExpression re(QStringLiteral("^[a-z0-9]+(?:-[a-z0-9]+)*$"));
  return re;
}

// "  " gives null and " 555 " gives "555".
Json optionalText(const QString& text) {
  const QString t = text.trimmed();
  return t.isEmpty() ? Json(nullptr) : Json(t.toStdString());
}

}  // namespace

bool isValidStoreSlug(const QString& slug) { return slugRegex().match(slug).hasMatch(); }

SlugCheck checkSlugInput(const QString& text, const QString& storedSlug) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return {QStringLiteral("Required"), false};
  if (!isValidStoreSlug(s)) return {QStringLiteral("Use lowercase letters, numbers, hyphens"), false};
  // Tested after the pattern, so a malformed text is reported even during an edit.
  if (!storedSlug.isEmpty() && s == storedSlug) return {};
  return {{}, true};
}

Json storeRequestArgs(const StoreRequestInput& input) {
  Json args = Json::object();
  args["p_store_name"] = input.storeName.trimmed().toStdString();
  args["p_store_slug"] = input.storeSlug.trimmed().toStdString();
  args["p_org_id"] = input.orgId.isEmpty() ? Json(nullptr) : Json(input.orgId.toStdString());
  args["p_contact_name"] = optionalText(input.contactName);
  args["p_contact_phone"] = optionalText(input.contactPhone);
  args["p_contact_email"] = optionalText(input.contactEmail);
  args["p_notes"] = optionalText(input.notes);
  return args;
}

// The first failing test wins: a wholly blank form answers missingName, though its organisation
// and slug fail too.
StoreRequestRefusal refusalFor(const StoreRequestInput& input) {
  if (input.storeName.trimmed().isEmpty()) return StoreRequestRefusal::missingName;
  if (input.orgId.isEmpty()) return StoreRequestRefusal::missingOrg;
  if (!isValidStoreSlug(input.storeSlug.trimmed())) return StoreRequestRefusal::invalidSlug;
  return StoreRequestRefusal::none;
}

}  // namespace kestrio
