#pragma once
// The fixed permission model of the organisation screens: a constant table of
// permission sets per scope. Nothing is loaded; the table is part of the program.
#include <QHash>
#include <QSet>
#include <QString>

namespace kestrio {

class Permission {
 public:
  explicit Permission(QString value) : value_(std::move(value)) {}
  static Permission enterApp(const QString& app) { return Permission("app." + app + ".enter"); }
  static Permission exitApp() { return Permission(QStringLiteral("app.orders.exit")); }

  const QString& value() const { return value_; }
  QString toString() const { return "Permission(" + value_ + ")"; }
  bool operator==(const Permission& other) const { return value_ == other.value_; }

 private:
  QString value_;
};

inline size_t qHash(const Permission& p, size_t seed = 0) { return qHash(p.value(), seed); }

class PolicyService {
 public:
  // The one instance of the process.
  static const PolicyService& I();

  // A scope outside the table grants nothing.
  bool can(const QString& scope, const Permission& permission) const;

 private:
  PolicyService();
  QHash<QString, QSet<Permission>> scopes_;
};

}  // namespace kestrio
