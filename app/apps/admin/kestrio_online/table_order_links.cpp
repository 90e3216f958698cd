/*
 * Builds the guest ordering links for a store's tables and its counter, and draws a text as a QR
 * code. linkBase makes the part the links share, and the two link functions add their query to it.
 * qrImage takes any text, so it knows nothing of how links are built.
 */
#include "app/apps/admin/kestrio_online/table_order_links.h"

#include <qrencode.h>

#include <QPainter>

namespace kestrio::online_admin {

QString linkBase(const QString& webBase, const QString& storeId) {
  QString base = webBase.trimmed();
  while (base.endsWith(QLatin1Char('/'))) base.chop(1);
  return base + QStringLiteral("/scanorder/") + storeId;
}

QString tableOrderLink(const QString& linkBase, const QString& tableId, const QString& token) {
  const QString link = linkBase + QStringLiteral("?table=") + tableId;
  return token.isEmpty() ? link : link + QStringLiteral("&token=") + token;
}

QString counterOrderLink(const QString& linkBase, const QString& token) {
  return token.isEmpty() ? linkBase : linkBase + QStringLiteral("?token=") + token;
}

QImage qrImage(const QString& text, int pixels) {
  const QByteArray utf8 = text.toUtf8();
  // Version 0 lets libqrencode choose the smallest symbol that fits the bytes; level M restores
  // about 15 percent of damaged data.
  QRcode* code = QRcode_encodeData(static_cast<int>(utf8.size()), reinterpret_cast<const unsigned char*>(utf8.constData()),
                                   0, QR_ECLEVEL_M);
  if (!code) return {};
  const int modules = code->width;
  constexpr int kQuiet = 2;  // modules of white around the code, so readers find its edge
  const int span = modules + 2 * kQuiet;
  QImage image(pixels, pixels, QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    // For 21 modules the span is 25; at 210 pixels a cell is 8.4, so neighbouring modules are 9
    // and 8 pixels wide.
    const double cell = static_cast<double>(pixels) / span;
    for (int y = 0; y < modules; ++y) {
      for (int x = 0; x < modules; ++x) {
        // Only the lowest bit tells black from white; the others hold module details.
        if (!(code->data[y * modules + x] & 1)) continue;
        // Whole-pixel edges: neighbouring modules meet without seams.
        const int left = static_cast<int>((x + kQuiet) * cell);
        const int top = static_cast<int>((y + kQuiet) * cell);
        const int right = static_cast<int>((x + kQuiet + 1) * cell);
        const int bottom = static_cast<int>((y + kQuiet + 1) * cell);
        painter.drawRect(left, top, right - left, bottom - top);
      }
    }
  }
  QRcode_free(code);
  return image;
}

}  // namespace kestrio::online_admin
