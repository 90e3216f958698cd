#include <benchmark/benchmark.h>

#include <QCoreApplication>

// Benchmarks get an event loop owner too: the code they time runs coroutines and timers.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
