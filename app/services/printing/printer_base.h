#pragma once
// The base of every ESC/POS printer object: address and paper, the command texts, text
// measuring and column layout, encoding to printer bytes, rasters, and the send
// operations. A printer object is made for one print-out and dropped after it.
//
// Layout code builds one text with the commands embedded as characters (each character
// is one byte). The width scale follows the size commands as they are produced, so a
// layout produces its commands in printing order.
#include <QByteArray>
#include <QCoro/QCoroTask>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <utility>

#include "app/services/printing/print_result.h"
#include "kestrio/json.h"

class QImage;

namespace kestrio {

class IoPrinterTransport;
class LineFormatter;

using RasterResult = Result<PrintOutcome, QByteArray>;

// The platform's character-set converter: GB18030 bytes, or why it could not convert.
struct ConvertedText {
  enum class Status { ok, formatError, otherError };
  Status status = Status::ok;
  QByteArray bytes;
};
using TextConverter = std::function<ConvertedText(const QString&)>;
ConvertedText platformGb18030(const QString& text);

struct PrinterOptions {
  std::optional<QString> ip;
  std::optional<QString> printerName;
  int port = 9100;
  bool is80mm = true;
  int bottomMargin = 5;
  // The shared transport when null.
  IoPrinterTransport* transport = nullptr;
};

// Images that stand in for the marker lines of a layout; an absent one leaves its line out.
struct MarkerRasters {
  std::optional<QByteArray> qrRaster;
  std::optional<QByteArray> tipQrRaster;
  std::optional<QByteArray> khLabelRaster;
  std::optional<QByteArray> appendRaster;
};

class PrinterBase {
 public:
  explicit PrinterBase(PrinterOptions options = {});
  virtual ~PrinterBase() = default;

  const std::optional<QString>& ip() const { return ip_; }
  const std::optional<QString>& printerName() const { return printerName_; }
  int port() const { return port_; }
  bool is80mm() const { return is80mm_; }
  int bottomMargin() const { return bottomMargin_; }
  int widthScale() const { return scale_; }
  // 48 or 32 text columns; 576 or 384 raster dots.
  int columns() const { return is80mm_ ? 48 : 32; }
  int rasterWidth() const { return is80mm_ ? 576 : 384; }

  // Command texts; the size commands set the width scale.
  QString boldOn() const;
  QString boldOff() const;
  QString fontHeader();
  QString fontNormal();
  QString fontItem();
  QString fontScale(int size);
  void setScale(int scale);
  static QString hr(int n, const QString& ch = QStringLiteral("-"));
  QByteArray feedAndCut() const;

  // Columns of normal-size characters: wide East Asian characters count two.
  static int printWidth(const QString& text);
  static QString substringByWidth(const QString& text, int maxColumns);
  static QString stripEsc(const QString& text);
  QString padR(const QString& text, int n) const;
  QString padL(const QString& text, int n) const;
  QString center(const QString& text, int n) const;
  LineFormatter lineFormatter(int leftWidth, int rightWidth, int totalWidth, int indent = 0);

  QString buildStoreHeader(const Json& store, bool printPhone = true);
  QString buildReportFooter(const QString& cashier, const QString& printedAt, const QString& station) const;

  // Text to printer bytes: ASCII as it is, the rest as GB18030; none when there is no
  // converter at all.
  static std::optional<QByteArray> _encodeGb18030Safe(const QString& text,
                                                      const TextConverter& convert = platformGb18030);
  static bool _isAscii(const QString& text);
  // (commands and other control characters, printable text) of one line.
  static std::pair<QString, QString> _splitEscAndPrintable(const QString& line);
  static QByteArray _rawBytes(const QString& control);

  // Raster image blocks (GS v 0) ready to send; need a running QGuiApplication.
  RasterResult _rasterTextLine(const QString& text, int width) const;
  RasterResult _rasterTextStrikeThrough(const QString& text, int width) const;
  RasterResult rasterInvertedLabel(const QString& text) const;
  RasterResult renderQrRaster(const QString& data) const;
  RasterResult renderSignatureRaster(const QByteArray& encodedImage) const;

  // The bytes of the three kinds of job, built completely before anything is sent.
  RasterResult rawTextJob(const QString& text) const;
  RasterResult voidStrikeJob(const QString& text, const MarkerRasters& rasters) const;
  RasterResult signatureJob(const QString& text, const QByteArray& signatureRaster, const MarkerRasters& rasters) const;

  // One job each; the result says whether the printer took the bytes.
  QCoro::Task<PrintResult> sendRawText(QString text);
  QCoro::Task<PrintResult> sendRawTextWithVoidRasterStrike(QString text, MarkerRasters rasters = {});
  QCoro::Task<PrintResult> sendRawTextWithSignatureRaster(QString text, QByteArray signatureRaster,
                                                          std::optional<QByteArray> qrRaster,
                                                          MarkerRasters rasters = {});
  QCoro::Task<PrintResult> openDrawer();
  QCoro::Task<PrintResult> _sendPayload(QByteArray bytes);

 private:
  // Appends one non-marker line: its commands as raw bytes, then its text (struck,
  // rastered when it holds emoji, or encoded). Gives the error, none when it went in.
  std::optional<QString> appendLine(QByteArray& job, const QString& line, bool strikeVoid) const;
  void appendMarker(QByteArray& job, const QByteArray& commands, const QString& marker,
                    const MarkerRasters& rasters) const;

  std::optional<QString> ip_;
  std::optional<QString> printerName_;
  int port_;
  bool is80mm_;
  int bottomMargin_;
  IoPrinterTransport* transport_;
  int scale_ = 1;
};

// Three-column lines (for example quantity, name, price) that wrap the middle column.
class LineFormatter {
 public:
  QString lineRaw(const QString& left, const QString& middle, const QString& right) const;
  QStringList wrapLines(const QString& left, const QString& middle, const QString& right) const;
  QString lineMaybeOverprint(const QString& left, const QString& middle, const QString& right, bool voided,
                             bool overprint) const;

  int middleWidth() const { return middleWidth_; }
  int continuationWidth() const { return continuationWidth_; }

 private:
  friend class PrinterBase;
  LineFormatter(const PrinterBase& printer, int leftWidth, int rightWidth, int totalWidth, int indent);

  const PrinterBase& printer_;
  int leftWidth_;
  int rightWidth_;
  QString indentText_;
  int middleWidth_;
  int continuationWidth_;
};

}  // namespace kestrio
