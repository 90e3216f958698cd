// The send operations: a finished layout text becomes one job (initialise, the lines
// with their images, feed and cut) and goes to the printer's destination.
#include "app/services/printing/printer_base.h"
#include "app/services/printing/printer_commands.h"
#include "app/services/printing/printer_transport_io.h"
#include "app/utils/string_utils.h"

namespace kestrio {
namespace {

const QString kQr = QStringLiteral("[QR]");
const QString kTipQr = QStringLiteral("[TIPQR]");
const QString kKhLabel = QStringLiteral("[KHLABEL]");
const QString kSig = QStringLiteral("[SIG]");
const QString kVoidTag = QStringLiteral("[VOID] ");

void appendCommand(QByteArray& job, EscPos id) {
  const std::string_view bytes = escPosBytes(id);
  job.append(bytes.data(), static_cast<qsizetype>(bytes.size()));
}

RasterResult notRendered(const std::string& why) { return RasterResult::failure(PrintOutcome::notRendered, why); }

// A job that could not be built fails before anything is sent.
QCoro::Task<PrintResult> sendBuilt(PrinterBase& printer, RasterResult job) {
  if (!job.ok()) co_return PrintResult::failure(job.outcome(), job.message());
  QCoro::Task<PrintResult> sent = printer._sendPayload(std::move(job).value());
  co_return co_await std::move(sent);
}

const std::string kNoConverter = "No GB18030 converter for the printer text";

bool isImageMarker(const QString& trimmed) { return trimmed == kQr || trimmed == kTipQr || trimmed == kKhLabel; }

// A marker is recognised by the line's printable text: a line may begin with the commands
// the line before it left open (the store header ends with its size reset).
QString markerOf(const QString& line) { return PrinterBase::_splitEscAndPrintable(line).second.trimmed(); }
QByteArray markerCommands(const QString& line) {
  return PrinterBase::_rawBytes(PrinterBase::_splitEscAndPrintable(line).first);
}

}  // namespace

void PrinterBase::appendMarker(QByteArray& job, const QByteArray& commands, const QString& marker,
                               const MarkerRasters& rasters) const {
  // The commands a layout put before the marker (the size reset after a header) still apply.
  job.append(commands);
  const std::optional<QByteArray>& raster =
      marker == kQr ? rasters.qrRaster : marker == kTipQr ? rasters.tipQrRaster : rasters.khLabelRaster;
  if (!raster) return;
  // The label sits right under the line before it; the QR codes get a line of air.
  if (marker != kKhLabel) job.append('\n');
  job.append(*raster);
  job.append('\n');
}

std::optional<QString> PrinterBase::appendLine(QByteArray& job, const QString& line, bool strikeVoid) const {
  const auto [control, printable] = _splitEscAndPrintable(line);
  job.append(_rawBytes(control));
  if (strikeVoid && printable.contains(kVoidTag)) {
    RasterResult raster = _rasterTextStrikeThrough(printable, rasterWidth());
    if (!raster.ok()) return QString::fromStdString(raster.message());
    job.append(raster.value());
  } else if (hasEmoji(printable)) {
    RasterResult raster = _rasterTextLine(printable, rasterWidth());
    if (!raster.ok()) return QString::fromStdString(raster.message());
    job.append(raster.value());
  } else {
    const std::optional<QByteArray> bytes = _encodeGb18030Safe(printable);
    if (!bytes) return QString::fromStdString(kNoConverter);
    job.append(*bytes);
  }
  job.append('\n');
  return std::nullopt;
}

RasterResult PrinterBase::rawTextJob(const QString& text) const {
  QByteArray job;
  appendCommand(job, EscPos::initialize);
  if (!hasEmoji(text)) {
    const std::optional<QByteArray> bytes = _encodeGb18030Safe(text);
    if (!bytes) return notRendered(kNoConverter);
    job.append(*bytes);
  } else {
    for (const QString& line : text.split(QLatin1Char('\n'))) {
      if (line.isEmpty()) {
        job.append('\n');
        continue;
      }
      if (auto error = appendLine(job, line, false)) return notRendered(error->toStdString());
    }
  }
  job.append(feedAndCut());
  return RasterResult::success(PrintOutcome::printed, std::move(job));
}

RasterResult PrinterBase::voidStrikeJob(const QString& text, const MarkerRasters& rasters) const {
  QByteArray job;
  appendCommand(job, EscPos::initialize);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    if (line.isEmpty()) {
      job.append('\n');
    } else if (const QString marker = markerOf(line); isImageMarker(marker)) {
      appendMarker(job, markerCommands(line), marker, rasters);
    } else if (auto error = appendLine(job, line, true)) {
      return notRendered(error->toStdString());
    }
  }
  if (rasters.appendRaster && !rasters.appendRaster->isEmpty()) {
    job.append('\n');
    job.append(*rasters.appendRaster);
  }
  job.append(feedAndCut());
  return RasterResult::success(PrintOutcome::printed, std::move(job));
}

RasterResult PrinterBase::signatureJob(const QString& text, const QByteArray& signatureRaster,
                                       const MarkerRasters& rasters) const {
  QByteArray job;
  appendCommand(job, EscPos::initialize);
  for (const QString& line : text.split(QLatin1Char('\n'))) {
    const QString marker = markerOf(line);
    if (line.isEmpty()) {
      job.append('\n');
    } else if (marker == kSig) {
      job.append(markerCommands(line));
      job.append('\n');
      job.append(signatureRaster);
      job.append('\n');
    } else if (isImageMarker(marker)) {
      appendMarker(job, markerCommands(line), marker, rasters);
    } else if (auto error = appendLine(job, line, false)) {
      return notRendered(error->toStdString());
    }
  }
  if (rasters.appendRaster) {
    job.append('\n');
    job.append(*rasters.appendRaster);
    job.append('\n');
  }
  job.append(feedAndCut());
  return RasterResult::success(PrintOutcome::printed, std::move(job));
}

QCoro::Task<PrintResult> PrinterBase::sendRawText(QString text) { return sendBuilt(*this, rawTextJob(text)); }

QCoro::Task<PrintResult> PrinterBase::sendRawTextWithVoidRasterStrike(QString text, MarkerRasters rasters) {
  return sendBuilt(*this, voidStrikeJob(text, rasters));
}

QCoro::Task<PrintResult> PrinterBase::sendRawTextWithSignatureRaster(QString text, QByteArray signatureRaster,
                                                                     std::optional<QByteArray> qrRaster,
                                                                     MarkerRasters rasters) {
  rasters.qrRaster = std::move(qrRaster);
  return sendBuilt(*this, signatureJob(text, signatureRaster, rasters));
}

QCoro::Task<PrintResult> PrinterBase::openDrawer() {
  const std::string_view kick = escPosBytes(EscPos::drawerKick);
  QCoro::Task<PrintResult> sent = _sendPayload(QByteArray(kick.data(), static_cast<qsizetype>(kick.size())));
  co_return co_await std::move(sent);
}

QCoro::Task<PrintResult> PrinterBase::_sendPayload(QByteArray bytes) {
  if (ip_ && !ip_->isEmpty()) {
    QCoro::Task<PrintResult> sent = transport_->sendToSocket(*ip_, port_, std::move(bytes));
    co_return co_await std::move(sent);
  }
  if (printerName_ && !printerName_->isEmpty()) {
    QCoro::Task<PrintResult> sent = transport_->sendToNamedPrinter(*printerName_, std::move(bytes));
    co_return co_await std::move(sent);
  }
  co_return PrintResult::failure(PrintOutcome::noPrinter, "No printer configured (IP or name).");
}

}  // namespace kestrio
