// The one copy of the JSON type's heavy members that json.h declares.
#include "kestrio/json.h"

KESTRIO_JSON_TEMPLATES()
