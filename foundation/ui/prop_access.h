#pragma once

// Properties of a component read and written by name, through Qt's meta-object system. Only properties declared
// with Q_PROPERTY count (not dynamic ones), and names are compared exactly, case included: Qt's own widgets name
// theirs in lower case ("text", "checked"), the program's persisted controls declare "AsString", "Text", "Ini"
// and "Check".

#include <QObject>
#include <string>

namespace tidewell {

// The value of a text (QString) property; def when the component is null or has no such property.
std::string GetPropString(const QObject* component, const char* name, const std::string& def);
// Writes a writable text property; true when it was written.
bool SetPropString(QObject* component, const char* name, const std::string& value);
// The value of an object-pointer property; nullptr when absent.
QObject* GetPropObject(const QObject* component, const char* name);

}  // namespace tidewell
