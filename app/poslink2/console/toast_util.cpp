#include "app/poslink2/console/toast_util.h"

#include "app/state/store/snack.h"
#include "app/utils/log.h"

namespace kestrio::poslink {

QPointer<QWidget> ToastUtil::screen_;
SnackSink* ToastUtil::sink_ = nullptr;

void ToastUtil::init(QWidget* screen, SnackSink* sink) {
  screen_ = screen;
  sink_ = sink;
}

void ToastUtil::show(const QString& text) {
  if (screen_ && sink_) {
    SnackBar bar;
    bar.message = text;
    sink_->showSnackBar(bar);
    return;
  }
  logi(QStringLiteral("Toast"), text);
}

}  // namespace kestrio::poslink
