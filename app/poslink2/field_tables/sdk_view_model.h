#pragma once
// What every view model of the terminal SDK shares: one coarse change signal, and
// dispose, which the scope that made it calls when it closes.
#include <QObject>

namespace kestrio::poslink {

class SdkViewModel : public QObject {
  Q_OBJECT
 public:
  explicit SdkViewModel(QObject* parent = nullptr) : QObject(parent) {}
  // Disposes: an owner that only destroys it still drops the listeners first.
  ~SdkViewModel() override;

  // Drops the listeners of `changed`.
  void dispose();

 signals:
  void changed();
};

}  // namespace kestrio::poslink
