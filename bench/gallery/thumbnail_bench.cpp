// Speed of the gallery's thumbnail of a 4000x3000 JPEG: decoding at the thumbnail's size
// and encoding it (target: 300 ms together with the photo's download).
#include <benchmark/benchmark.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include "app/apps/admin/gallery/gallery_model.h"

namespace kestrio {
namespace {

QByteArray thumbnailBenchJpeg(int w, int h) {
  // A busy picture, so the decoder has real work.
  QImage picture(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y) {
    auto* line = reinterpret_cast<QRgb*>(picture.scanLine(y));
    for (int x = 0; x < w; ++x) line[x] = qRgb((x * 7 + y) % 255, (y * 3 + x / 5) % 255, (x ^ y) % 255);
  }
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "JPEG", 85);
  return bytes;
}

void BM_Thumbnail4000x3000(benchmark::State& state) {
  const QByteArray photo = thumbnailBenchJpeg(4000, 3000);
  for (auto _ : state) {
    auto made = gallery::makeThumbnail(photo);
    if (!std::holds_alternative<gallery::Thumbnail>(made)) state.SkipWithError("no thumbnail");
    benchmark::DoNotOptimize(made);
  }
}
BENCHMARK(BM_Thumbnail4000x3000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace kestrio

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
