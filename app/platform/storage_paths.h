#pragma once
// Where the station keeps its local files: the boxes, the preferences, the file store
// of the secure storage and the log folder. The platform's documents folder unless a
// root was set (tests point everything at a temporary folder this way).
#include <QString>

namespace kestrio {

// The documents folder the station uses, without a trailing "/".
QString documentsFolder();

// Points every local store at the given folder (created when missing). Open boxes and
// the preferences are closed and reopened there on next use; the secure storage moves
// to its file store in that folder. An empty folder returns to the platform default.
void useStorageRoot(const QString& folder);

// A text made safe as one file or folder name: "/", "\", "..", ":" and control
// characters cannot reach the path. Safe names pass unchanged; the mapping is one to one.
QString pathSafeName(const QString& name);

}  // namespace kestrio
