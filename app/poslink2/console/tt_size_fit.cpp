#include "app/poslink2/console/tt_size_fit.h"

#include <QWidget>

#include "app/utils/log.h"

namespace kestrio::poslink {

int TTSizeFit::physicalWidth_ = 0;
int TTSizeFit::physicalHeight_ = 0;
double TTSizeFit::pixelRatio_ = 0;
double TTSizeFit::aspectRatio_ = 0;
bool TTSizeFit::isPortrait_ = false;

void TTSizeFit::initialize(const QWidget* window) {
  if (!window) return;
  pixelRatio_ = window->devicePixelRatioF();
  physicalWidth_ = static_cast<int>(window->width() * pixelRatio_);
  physicalHeight_ = static_cast<int>(window->height() * pixelRatio_);
  aspectRatio_ = physicalHeight_ > 0 ? static_cast<double>(physicalWidth_) / physicalHeight_ : 0;
  logd(QStringLiteral("TTSizeFit"), QStringLiteral("Pixel ratio：%1").arg(pixelRatio_));
  logd(QStringLiteral("TTSizeFit"), QStringLiteral("Aspect ratio：%1").arg(aspectRatio_));
}

}  // namespace kestrio::poslink
