#pragma once
// The module's client of the Form group (kestrio::poslink::POSLinkFormApi) is
// generated from the group's message table.
#include "poslink/form_client.h"
