// Jobs per second: a 100-line receipt text turned into printer bytes, with and without
// emoji lines (drawn as rasters), and one QR raster.
#include <benchmark/benchmark.h>

#include "app/services/printing/printer_base.h"

namespace kestrio {
namespace {

QString receipt(int emojiEvery) {
  PrinterBase p;
  QString text = p.buildStoreHeader(Json{{"name", "Kestrio Noodle Bar"}, {"phone", "555-0100"}, {"city", "Reno"}});
  LineFormatter lines = p.lineFormatter(4, 9, 48, 2);
  for (int i = 0; i < 100; ++i) {
    // The test for a positive step comes first, so a step of 0 never reaches the modulo, which
    // would divide by zero.
    const QString name = emojiEvery > 0 && i % emojiEvery == 0 ? QStringLiteral("Spicy 🌶 wings %1").arg(i)
                                                              : QStringLiteral("Beef noodle soup 牛肉面 %1").arg(i);
    text += lines.lineMaybeOverprint(QString::number(i % 3 + 1), name, QStringLiteral("12.50"), false, false);
  }
  return text + p.buildReportFooter("Ana", "2026-01-02 10:00:00", "counter");
}

void encode(benchmark::State& state, int emojiEvery) {
  // Built once ahead of the loop, so laying out the text stays out of the timing and only the
  // turning of text into bytes is measured.
  const QString text = receipt(emojiEvery);
  PrinterBase p;
  for (auto _ : state) {
    RasterResult job = p.rawTextJob(text);
    benchmark::DoNotOptimize(job.value().size());
  }
  // kIsRate divides the count by the measured time, CPU time here since no real or manual time is
  // asked for.
  state.counters["jobs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_Receipt100LinesPlain(benchmark::State& state) { encode(state, 0); }
void BM_Receipt100LinesEmojiEvery10(benchmark::State& state) { encode(state, 10); }

void BM_QrRaster(benchmark::State& state) {
  PrinterBase p;
  const QString data = QStringLiteral("https://order.example.test/r/store-1/12|1");
  for (auto _ : state) {
    // The payload is the same on every pass, so runs differ only in drawing time.
    RasterResult qr = p.renderQrRaster(data);
    benchmark::DoNotOptimize(qr.value().size());
  }
  state.counters["jobs_per_s"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Receipt100LinesPlain);
BENCHMARK(BM_Receipt100LinesEmojiEvery10);
BENCHMARK(BM_QrRaster);

}  // namespace
}  // namespace kestrio
