/*
 * Turns an exception that escaped a detached coroutine into one warning line with its readable
 * type name and, for a std::exception, its text.
 */
#include "app/router/detached_task.h"

#include <cxxabi.h>

#include <typeinfo>

#include "app/utils/log.h"

namespace kestrio {
namespace {

QString typeName(const std::type_info& type) {
  int status = 0;
  char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
  QString name = QString::fromLatin1(status == 0 && demangled ? demangled : type.name());
  // The demangler allocates this buffer with malloc; freeing null is harmless.
  std::free(demangled);
  return name;
}

}  // namespace

void logUnhandledAsyncError(std::exception_ptr error) {
  QString type = QStringLiteral("unknown");
  QString text;
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    type = typeName(typeid(e));
    text = QString::fromUtf8(e.what());
  } catch (...) {
    // For something like `throw 42` the type reads "int" and the text stays empty.
    if (const std::type_info* t = abi::__cxa_current_exception_type()) type = typeName(*t);
  }
  logw(QStringLiteral("Main"), QStringLiteral("Unhandled async error (%1): %2").arg(type, text));
}

}  // namespace kestrio
