/*
 * Drops the connections of changed on dispose, and again on destruction.
 */
#include "app/poslink2/field_tables/sdk_view_model.h"

namespace kestrio::poslink {

SdkViewModel::~SdkViewModel() { dispose(); }

void SdkViewModel::dispose() { disconnect(this, &SdkViewModel::changed, nullptr, nullptr); }

}  // namespace kestrio::poslink
