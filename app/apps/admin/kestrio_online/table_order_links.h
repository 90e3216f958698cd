#pragma once
// The scan-and-order link of each table and its QR code: the guest site's address, then
// "/scanorder/<storeId>?table=<tableId>", ids as they are, then "&token=<token>" with the
// table's token: only a guest with the table's code continues the table's order.
#include <QImage>
#include <QString>

namespace kestrio::online_admin {

// The web base without trailing "/", then "/scanorder/" and the store id.
QString linkBase(const QString& webBase, const QString& storeId);
QString tableOrderLink(const QString& linkBase, const QString& tableId, const QString& token = {});
// The counter's link: the link base and "?token=<token>", the counter link's own token.
QString counterOrderLink(const QString& linkBase, const QString& token = {});

// The QR code of the text, black on white with a quiet zone, `pixels` square; a null
// image when the text cannot be encoded.
QImage qrImage(const QString& text, int pixels);

}  // namespace kestrio::online_admin
