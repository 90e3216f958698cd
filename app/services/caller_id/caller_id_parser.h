#pragma once
// Pure rules of the caller-ID modem: which announced lines carry a number, and how
// the received text is cut into lines.
#include <QString>
#include <QStringList>
#include <optional>

namespace kestrio::caller_id {

// The number a modem line announces, or none. Rules, first that applies wins:
// "NMBR = <digits>"; a whole-word run of 10+ digits on a line without "DATE"/"TIME";
// "RING <10+ digits>"; "CID <10+ digits>".
std::optional<QString> parseCallerIdLine(const QString& line);

// Text kept while waiting for a line feed is capped: a modem that ends its lines with
// carriage returns alone would otherwise grow it without end.
inline constexpr int kMaxLineBuffer = 1024;

// Appends chunk to buffer and returns the complete lines (trimmed, empty ones
// included as ""), leaving the unfinished tail in buffer.
QStringList takeLines(QString& buffer, const QString& chunk);

}  // namespace kestrio::caller_id
