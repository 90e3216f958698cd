#include <gtest/gtest.h>

#include <QCoreApplication>

// Non-GUI tests still get an event loop owner, so coroutines and timers work.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
