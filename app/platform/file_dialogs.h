#pragma once
// The system's file choosers behind a seam tests replace: opening files with their
// contents, and choosing where to save (the caller writes the file).
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <optional>
#include <vector>

class QWidget;

namespace kestrio {

// The largest file the system dialogs read for the program (a workbook, a picture).
inline constexpr qint64 kMaxPickedFileBytes = qint64{64} << 20;

struct PickedFile {
  QString name;                      // the file's name without its folder
  QString path;                      // empty where the system gives no path
  std::optional<QByteArray> bytes;   // none when the file could not be read
};

class FileDialogs {
 public:
  virtual ~FileDialogs() = default;
  // The chosen files (one unless `multiple`), read; empty when cancelled.
  virtual std::vector<PickedFile> openFiles(QWidget* parent, const QString& title, const QStringList& extensions,
                                            bool multiple) = 0;
  // The chosen path, or none when cancelled. Nothing is written.
  virtual std::optional<QString> savePath(QWidget* parent, const QString& title, const QString& suggestedName,
                                          const QStringList& extensions) = 0;
};

// The system's own dialogs.
FileDialogs& systemFileDialogs();

}  // namespace kestrio
