#pragma once
// A store boundary for tests: each opened store gets an in-memory look and a fixed
// answer to access checks, and the shell is wrapped as the real boundary would.
#include <QStringList>
#include <QVBoxLayout>
#include <QWidget>

#include "app/pages/app_router.h"
#include "app/theme/test_store_look.h"

namespace kestrio {

struct TestStores {
  QString theme = QStringLiteral("modern");
  bool grantAccess = true;
  QStringList asked;
  QStringList opened;
  TestStoreLook* lastLook = nullptr;

  StoreBoundaryFactory factory() {
    return [this](const QString& storeId, StoreShellBuilder buildShell) -> QWidget* {
      opened << storeId;
      auto* boundary = new QWidget;
      boundary->setObjectName(QStringLiteral("testStoreBoundary"));
      auto* look = new TestStoreLook(theme);
      look->setParent(boundary);
      lastLook = look;
      StoreShellInputs inputs;
      inputs.storeId = storeId;
      inputs.look = look;
      inputs.requestAccess = [this](QString key) -> QCoro::Task<bool> {
        asked << key;
        co_return grantAccess;
      };
      auto* layout = new QVBoxLayout(boundary);
      layout->setContentsMargins(0, 0, 0, 0);
      layout->addWidget(buildShell(std::move(inputs)));
      return boundary;
    };
  }
};

}  // namespace kestrio
