#pragma once
// What a store slug may be, and what the request form does with a slug as it is typed.
// Pure: no widgets, no network.
#include <QString>

#include "kestrio/json.h"

namespace kestrio {

// Groups of lower-case letters and digits joined by single hyphens; the text is tested
// as given (callers trim first).
bool isValidStoreSlug(const QString& slug);

// The slug field's state after a change, before any availability test.
struct SlugCheck {
  QString error;  // shown under the field; empty for none
  bool needsAvailability = false;
};

// `storedSlug` is the slug of the request being edited (empty for a new request): typing
// it back needs no test.
SlugCheck checkSlugInput(const QString& text, const QString& storedSlug);

// What the form sends for one request.
struct StoreRequestInput {
  QString orgId;
  QString storeName;
  QString storeSlug;
  QString contactName;
  QString contactPhone;
  QString contactEmail;
  QString notes;
};

// The named arguments of submit_store_request (and, after p_request_id, of
// resubmit_store_request): trimmed texts, blank optional fields as null.
Json storeRequestArgs(const StoreRequestInput& input);

// Why the form may not be sent yet, or empty when it may.
enum class StoreRequestRefusal { none, missingName, missingOrg, invalidSlug };
StoreRequestRefusal refusalFor(const StoreRequestInput& input);

}  // namespace kestrio
