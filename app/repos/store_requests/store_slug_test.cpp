/*
 * Runs the slug check, the argument packing and the refusal order over fixed inputs, with no
 * backend or widget. The slug and refusal tests are tables, so a new case is one more row and its
 * name is what a failure prints. The packing test compares the whole serialised object instead,
 * which also catches an added, missing or reordered key.
 */
#include "app/repos/store_requests/store_slug.h"

#include <gtest/gtest.h>

namespace kestrio {
namespace {

struct SlugCase {
  const char* name;
  const char* text;
  const char* storedSlug;
  const char* error;  // "" for none
  bool needsAvailability;
};

TEST(StoreSlug, InputTable) {
  const SlugCase cases[] = {
      // valid: sent for an availability test
      {"plain", "my-store", "", "", true},
      {"short", "a1", "", "", true},
      {"several groups", "store-2-b", "", "", true},
      {"digits only", "42", "", "", true},
      {"trimmed both ends", "  my-store \t", "", "", true},
      // malformed
      {"upper case", "My-Store", "", "Use lowercase letters, numbers, hyphens", false},
      {"double hyphen", "my--store", "", "Use lowercase letters, numbers, hyphens", false},
      {"leading hyphen", "-store", "", "Use lowercase letters, numbers, hyphens", false},
      {"trailing hyphen", "store-", "", "Use lowercase letters, numbers, hyphens", false},
      {"underscore", "my_store", "", "Use lowercase letters, numbers, hyphens", false},
      {"inner blank", "my store", "", "Use lowercase letters, numbers, hyphens", false},
      {"accented letter", "caf\xC3\xA9", "", "Use lowercase letters, numbers, hyphens", false},
      // empty
      {"empty", "", "", "Required", false},
      {"blanks only", "   ", "", "Required", false},
      // edits: the request's own slug needs no test, any other one does
      {"own slug back", "old-slug", "old-slug", "", false},
      {"own slug with blanks", " old-slug ", "old-slug", "", false},
      {"other slug in edit", "new-slug", "old-slug", "", true},
      {"malformed in edit", "Old-Slug", "old-slug", "Use lowercase letters, numbers, hyphens", false},
  };
  for (const SlugCase& c : cases) {
    SCOPED_TRACE(c.name);
    // Read as UTF-8 because the accented row spells its last letter as two bytes; another decoding
    // would turn them into two characters.
    const SlugCheck check = checkSlugInput(QString::fromUtf8(c.text), QString::fromUtf8(c.storedSlug));
    EXPECT_EQ(check.error, QString::fromUtf8(c.error));
    EXPECT_EQ(check.needsAvailability, c.needsAvailability);
    // Whatever needs a test is a valid slug once trimmed.
    if (check.needsAvailability) {
      // The flag promises a slug worth asking the backend about, so the raw text is trimmed here
      // just as checkSlugInput trims it.
      EXPECT_TRUE(isValidStoreSlug(QString::fromUtf8(c.text).trimmed()));
    }
  }
}

TEST(StoreSlug, ArgumentsTrimAndSendBlanksAsNull) {
  // The values follow the member order of StoreRequestInput: organisation, name, slug, contact
  // name, phone, email, notes. Inserting a member in the middle shifts the ones behind it.
  StoreRequestInput input{"org-1", "  Main St  ", " main-st ", "  ", " 555 ", "a@b.c", "\n"};
  const Json args = storeRequestArgs(input);
  // The expected keys stand in the order storeRequestArgs sets them, not in alphabetical order, so
  // this text holds only while Json keeps insertion order.
  EXPECT_EQ(args.dump(),
            R"({"p_store_name":"Main St","p_store_slug":"main-st","p_org_id":"org-1","p_contact_name":null,)"
            R"("p_contact_phone":"555","p_contact_email":"a@b.c","p_notes":null})");
}

struct RefusalCase {
  const char* name;
  StoreRequestInput input;
  StoreRequestRefusal refusal;
};

TEST(StoreSlug, RefusalsInOrder) {
  // Rows name just the first three members; the contact fields and notes stay empty, and
  // refusalFor does not look at them.
  const RefusalCase cases[] = {
      {"complete", {"o", "Name", "slug"}, StoreRequestRefusal::none},
      {"blank name wins over everything", {"", " ", ""}, StoreRequestRefusal::missingName},
      {"no organisation", {"", "Name", "slug"}, StoreRequestRefusal::missingOrg},
      {"empty slug", {"o", "Name", ""}, StoreRequestRefusal::invalidSlug},
      {"malformed slug", {"o", "Name", "Bad Slug"}, StoreRequestRefusal::invalidSlug},
  };
  for (const RefusalCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(refusalFor(c.input), c.refusal);
  }
}

}  // namespace
}  // namespace kestrio
