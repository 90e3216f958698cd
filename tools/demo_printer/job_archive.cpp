/*
 * Keeps one print job as a set of files that share a base name, and words the console line about
 * it. The job is rendered once, and that rendering supplies the images, the text and the picture
 * of the paper. The raw bytes go to disk before these, so they remain when a later file fails;
 * files already written are not removed.
 */
#include "tools/demo_printer/job_archive.h"

#include <QDir>
#include <QFile>

#include "tools/demo_printer/escpos_rendering.h"
#include "tools/demo_printer/job_paper.h"

namespace kestrio::demo_printer {
namespace {

// NewOnly refuses a file that already exists, so nothing is overwritten here; a short write counts
// as a failure too.
bool writeFile(const QString& path, const QByteArray& bytes, QString* error) {
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly) || file.write(bytes) != bytes.size()) {
    *error = path + ": " + file.errorString();
    return false;
  }
  return true;
}

}  // namespace

std::optional<ArchivedJob> archiveJob(const QString& dir, const QString& printer, const QByteArray& job,
                                      const QDateTime& when, QString* error) {
  QDir folder(dir);
  if (!folder.mkpath(".")) {
    *error = dir + ": cannot create the folder";
    return std::nullopt;
  }
  // Jobs of one printer within one millisecond get a counter, never each other's files.
  const QString stamp = when.toString("yyyyMMdd-HHmmss-zzz");
  QString base = stamp + "-" + printer;
  // The .bin is the first file written, so its presence marks a name as taken: "...-receipt" is
  // followed by "...-receipt-2", then "...-receipt-3".
  for (int n = 2; folder.exists(base + ".bin"); ++n) base = stamp + "-" + printer + "-" + QString::number(n);

  const EscPosRendering rendering = renderEscPos(job);
  ArchivedJob kept{base + ".bin", base + ".txt", base + ".png", {}, rendering.drawerKick};
  if (!writeFile(folder.filePath(kept.bin), job, error)) return std::nullopt;
  QString text = rendering.text;
  for (std::size_t i = 0; i < rendering.images.size(); ++i) {
    const QString name = base + "-" + QString::number(i + 1) + ".png";
    if (!rendering.images[i].save(folder.filePath(name), "PNG")) {
      *error = folder.filePath(name) + ": cannot write the image";
      return std::nullopt;
    }
    kept.images << name;
    // The colon in the pattern keeps image 1 from matching "[image 10:". The text is saved after
    // this loop because it needs the file names.
    text.replace(QStringLiteral("[image %1:").arg(i + 1), QStringLiteral("[image %1:").arg(name));
  }
  if (!writeFile(folder.filePath(kept.text), text.toUtf8(), error)) return std::nullopt;
  if (!paintJob(rendering).save(folder.filePath(kept.paper), "PNG")) {
    *error = folder.filePath(kept.paper) + ": cannot write the picture";
    return std::nullopt;
  }
  return kept;
}

QString jobLine(const QString& dir, const QString& printer, const ArchivedJob& job) {
  const QString folder = QDir(dir).dirName();
  QString line = printer + " printed: " + folder + "/" + job.bin + " (readable: " + folder + "/" + job.text;
  if (!job.paper.isEmpty()) line += " and " + folder + "/" + job.paper;
  if (!job.images.isEmpty()) line += QStringLiteral(", %1 image(s)").arg(job.images.size());
  if (job.drawerKick) line += ", drawer kick";
  return line + ")";
}

}  // namespace kestrio::demo_printer
