/*
 * Connects an open store to the access check and to employee lookup. For access it copies what is
 * needed out of the store context and passes it to `AuthManager`. For lookup it builds matchers
 * that compare a typed value with stored entries, by digest where the entry is hashed and through
 * the plain comparison otherwise. A matcher is tied to the value it was built for;
 * `cachedStoreMatcher` lifts that limit by rebuilding when the value changes.
 */
#include "app/services/access/store_access.h"

#include "app/state/code_hash.h"
#include "app/state/settings_documents.h"
#include "app/state/store/store_context.h"

namespace kestrio {
namespace {

// A missing or non-text salt gives an empty string instead of an error.
std::string saltOf(const Json& usersDocument) {
  if (!usersDocument.is_object()) return {};
  auto it = usersDocument.find("code_salt");
  return it != usersDocument.end() && it->is_string() ? it->get<std::string>() : std::string();
}

auth_utils::CredentialMatcher matcher(const Json& usersDocument, const QString& given, bool trim,
                                      auth_utils::CredentialMatcher plain) {
  const std::string value = (trim ? given.trimmed() : given).toStdString();
  // Hashed once per stored form, however many entries the check runs over.
  auto digests = std::make_shared<CodeDigests>(value, saltOf(usersDocument));
  // The digests are shared, so copies of the matcher reuse the same hashing work.
  return [digests, plain = std::move(plain)](const Json& stored, const QString& typed) {
    // This branch compares the value given at construction and ignores `typed`, so callers must
    // pass the same value in both places.
    if (stored.is_string() && isHashedCode(stored.get_ref<const std::string&>()))
      return digests->matches(stored.get_ref<const std::string&>());
    return plain(stored, typed);
  };
}

}  // namespace

auth_utils::CredentialMatcher storeCodeMatcher(const Json& usersDocument, const QString& given) {
  return matcher(usersDocument, given, false, auth_utils::plainCodeMatch);
}

auth_utils::CredentialMatcher storeCardMatcher(const Json& usersDocument, const QString& given) {
  // Card input is trimmed before hashing, since a swipe may bring blanks: " 900100 " is hashed as
  // "900100". PINs are hashed exactly as typed.
  return matcher(usersDocument, given, true, auth_utils::plainCardMatch);
}

auth_utils::CredentialMatcher cachedStoreMatcher(Json usersDocument, bool card) {
  // Shared between copies of the returned function, which may be copied when passed around; each
  // copy would otherwise start with an empty cache.
  auto cache = std::make_shared<std::pair<QString, auth_utils::CredentialMatcher>>();
  return [doc = std::move(usersDocument), card, cache](const Json& stored, const QString& given) {
    // Checking "2468" against ten entries builds one matcher on the first entry and uses it for
    // the other nine; a different value then replaces it. Only the last value is kept.
    if (!cache->second || cache->first != given) {
      cache->first = given;
      cache->second = card ? storeCardMatcher(doc, given) : storeCodeMatcher(doc, given);
    }
    return cache->second(stored, given);
  };
}

AccessInputs accessInputsFor(const StoreContext& context) {
  AccessInputs in;
  in.pinnedServer = context.pinnedServer();
  in.server = context.server();
  const Json& workflow = context.documents().workflow().curr({"data"});
  // Anything but an object stays absent, which the access check reports as misconfigured instead
  // of granting.
  if (workflow.is_object()) in.workflowData = workflow;
  in.usersData = context.documents().users().curr({"data"});
  return in;
}

QCoro::Task<Result<AccessOutcome, AccessAnswer>> requestStoreAccess(const StoreContext& context, QString appKey,
                                                                    PinPadPrompt pad) {
  // The context is read here, before the pad can suspend the coroutine, so the decision rests on
  // the values at the time of the request even if the store changes while the pad is open.
  co_return co_await AuthManager::requestAccess(accessInputsFor(context), std::move(appKey), std::move(pad));
}

}  // namespace kestrio
