/*
 * Puts Qt's static file choosers behind the FileDialogs interface, as one shared instance. Opening
 * gathers the chosen paths first and then reads each file into memory; saving only passes on a
 * path.
 */
#include "app/platform/file_dialogs.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>

namespace kestrio {
namespace {

// The extensions "xlsx" and "csv" give "*.xlsx *.csv;;*": the listed kinds first, then a second
// entry that shows all files. An empty list gives no filter.
QString fileDialogsFilter(const QStringList& extensions) {
  QStringList patterns;
  for (const QString& e : extensions) patterns << QStringLiteral("*.") + e;
  return patterns.isEmpty() ? QString() : patterns.join(QLatin1Char(' ')) + QStringLiteral(";;*");
}

class SystemFileDialogs final : public FileDialogs {
 public:
  std::vector<PickedFile> openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                    bool multiple) override {
    QStringList paths;
    if (multiple) {
      paths = QFileDialog::getOpenFileNames(parent, title, QString(), fileDialogsFilter(extensions));
    } else {
      const QString one = QFileDialog::getOpenFileName(parent, title, QString(), fileDialogsFilter(extensions));
      // Cancelling yields an empty string, which must not turn into a picked file.
      if (!one.isEmpty()) paths << one;
    }
    std::vector<PickedFile> out;
    for (const QString& path : paths) {
      // `bytes` starts as none and stays so for a file that does not open or is too large; the
      // entry is still returned, so the caller can tell this from a cancelled dialog.
      PickedFile file{QFileInfo(path).fileName(), path, std::nullopt};
      QFile f(path);
      // A picked file is read whole into memory: one past the cap is not read at all.
      if (f.open(QIODevice::ReadOnly) && f.size() <= kMaxPickedFileBytes) file.bytes = f.readAll();
      out.push_back(std::move(file));
    }
    return out;
  }

  std::optional<QString> savePath(QWidget* parent, const QString& title, const QString& suggestedName,
                                  const QStringList& extensions) override {
    const QString path = QFileDialog::getSaveFileName(parent, title, suggestedName, fileDialogsFilter(extensions));
    if (path.isEmpty()) return std::nullopt;
    return path;
  }
};

}  // namespace

FileDialogs& systemFileDialogs() {
  static SystemFileDialogs dialogs;
  return dialogs;
}

}  // namespace kestrio
