/*
 * Looks up a declared property through the object's meta-object, checks its type and only then
 * reads or writes it, so that a wrong name or type yields the caller's default, false or a null
 * pointer instead of a converted value.
 */
#include "foundation/ui/prop_access.h"

#include <QMetaProperty>
#include <QVariant>
#include <cstring>

namespace tidewell {

namespace {

bool FindProperty(const QObject* component, const char* name, QMetaProperty& out) {
  if (!component || !name) return false;
  const QMetaObject* mo = component->metaObject();
  int index = mo->indexOfProperty(name);
  if (index < 0) return false;
  out = mo->property(index);
  return std::strcmp(out.name(), name) == 0;
}

}  // namespace

std::string GetPropString(const QObject* component, const char* name, const std::string& def) {
  QMetaProperty p;
  if (!FindProperty(component, name, p) || p.metaType().id() != QMetaType::QString) return def;
  return p.read(component).toString().toStdString();
}

bool SetPropString(QObject* component, const char* name, const std::string& value) {
  QMetaProperty p;
  if (!FindProperty(component, name, p) || p.metaType().id() != QMetaType::QString || !p.isWritable()) return false;
  return p.write(component, QString::fromStdString(value));
}

QObject* GetPropObject(const QObject* component, const char* name) {
  QMetaProperty p;
  // The flag is set for a pointer to any QObject-derived class, so a property typed as such a
  // subclass is returned too, as its base.
  if (!FindProperty(component, name, p) || !(p.metaType().flags() & QMetaType::PointerToQObject)) return nullptr;
  return p.read(component).value<QObject*>();
}

}  // namespace tidewell
