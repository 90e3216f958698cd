#pragma once
// The widget gallery's caller-ID cells: the banner and "Calls" button over a stand-in
// store screen with one call shown, and the history with the port "COM3" to reconnect.
#include "app/widgets/gallery/widget_gallery.h"

namespace kestrio {

class CallerIdService;

// The service must outlive the gallery pages the cells go into.
GalleryShowcase callerIdShowcase(CallerIdService& service);

}  // namespace kestrio
