/*
 * Resolves the folder for local files and turns arbitrary names into file names. The root is one
 * process-wide string that useStorageRoot sets and documentsFolder reads on each call.
 */
#include "app/platform/storage_paths.h"

#include <QDir>
#include <QStandardPaths>

namespace kestrio {

void resetOpenBoxes();
void resetPreferences();
void resetSecureStorage(bool fileStoreOnly);

namespace {
// Built on first use; an empty string means no override.
QString& overriddenRoot() {
  static QString root;
  return root;
}
}  // namespace

QString documentsFolder() {
  QString root = overriddenRoot();
  if (root.isEmpty()) root = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (root.isEmpty()) root = QDir::homePath();
  QDir().mkpath(root);
  return QDir::cleanPath(root);
}

void useStorageRoot(const QString& folder) {
  resetOpenBoxes();
  resetPreferences();
  overriddenRoot() = folder;
  if (!folder.isEmpty()) QDir().mkpath(folder);
  // Reset last, once the new root is in place; true, for a given folder, asks for the file store.
  resetSecureStorage(!folder.isEmpty());
}

QString pathSafeName(const QString& name) {
  // Letters, digits, "-", "_" and single dots pass; everything else is written as
  // "%XX" of its UTF-8 bytes, so two different names never share a file.
  QString out;
  const QByteArray utf8 = name.toUtf8();
  for (int i = 0; i < utf8.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    const bool plain =
        (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
    // A dot passes only inside a name and not after another dot: "a.b" stays, "a..b" becomes
    // "a.%2Eb" and ".." becomes "%2E%2E".
    const bool dot = c == '.' && i > 0 && utf8[i - 1] != '.' && i + 1 < utf8.size();
    if (plain || dot) {
      out += QChar(c);
    } else {
      out += QString::asprintf("%%%02X", c);
    }
  }
  if (out.isEmpty()) out = "%00";
  return out;
}

}  // namespace kestrio
