#include "app/poslink2/console/tt_size_fit.h"

#include <QWidget>

#include "app/utils/log.h"

namespace kestrio::poslink {

int TTSizeFit::physicalWidth_ = 0;
int TTSizeFit::physicalHeight_ = 0;
double TTSizeFit::aspectRatio_ = 0;
int TTSizeFit::logicalWidth_ = 0;

void TTSizeFit::initialize(const QWidget* window) {
  if (!window) return;
  const double ratio = window->devicePixelRatioF();
  const QSize logical = window->size();
  physicalWidth_ = static_cast<int>(logical.width() * ratio);
  physicalHeight_ = static_cast<int>(logical.height() * ratio);
  aspectRatio_ = physicalWidth_ > 0 ? static_cast<double>(physicalHeight_) / physicalWidth_ : 0;
  logicalWidth_ = logical.width();
  logd(QStringLiteral("TTSizeFit"),
       QStringLiteral("pixel ratio %1, aspect ratio %2").arg(ratio).arg(aspectRatio_, 0, 'f', 3));
}

}  // namespace kestrio::poslink
