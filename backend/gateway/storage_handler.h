#pragma once
// /storage/v1: buckets and objects. Metadata rows live in storage.objects and are
// read and written as the caller's role, so per-bucket policies decide; the bytes
// live under <data dir>/storage/<bucket>/<path> after the path has been checked.
#include "backend/gateway/gateway.h"

class QByteArray;
class QNetworkAccessManager;
class QNetworkRequest;
class QString;

namespace kestrio::gateway {

HttpResponse handleStorage(Gateway& gw, const HttpRequest& req);
// A relative object path with no "..", ".", empty, absolute, backslash or NUL parts;
// repeated slashes collapse. Empty when the path is refused.
std::string normalizeObjectPath(const std::string& path);
// Removes the storage objects of deleted stores (every object under "<id>/" and
// "stores/<id>/" of every bucket, metadata and bytes) and their rows of the deletion
// queue. Runs as the service role. False with the reason when the database refused.
bool sweepDeletedStoreObjects(Gateway& gw, int* removed, std::string* error);

// The same beside a hosted project, whose files only its storage service removes: each
// queued store's objects are asked off through the project's storage API
// (KESTRIO_PROJECT_URL) as the service role, and the store leaves the queue once none is
// left. Asynchronous on the calling thread's event loop; what fails is tried at the next
// sweep, the reason in *error.
bool sweepDeletedStoresThroughProject(Gateway& gw, QNetworkAccessManager& net, std::string* error);

// A request to the project's storage API (KESTRIO_PROJECT_URL/storage/v1/object/<bucket>
// and /<name> when a name is given) as the service role.
QNetworkRequest projectObjectRequest(Gateway& gw, const std::string& bucket, const std::string& name = {});
// Uploads the bytes as <bucket>/<name> through the project's storage API as the service
// role, waiting for its answer. False with the reason when it was not stored.
bool putProjectObject(Gateway& gw, const std::string& bucket, const std::string& name, const QByteArray& bytes,
                      const QString& contentType, std::string* error);

}  // namespace kestrio::gateway
