#pragma once
#include <QWidget>

namespace kestrio::app {

// The module's first view until the shell and router take over.
class RootView final : public QWidget {
  Q_OBJECT
 public:
  explicit RootView(QWidget* parent = nullptr);
};

}  // namespace kestrio::app
