#pragma once
// The settings store: small typed values, one group per section, in the user's settings file
// (an INI file under the XDG config directory). Every failure is silent: a read that fails
// leaves the caller's preset default in place.

#include <QAnyStringView>
#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <functional>

class QSettings;

// Names the settings file for the whole process; set once, before any window exists.
// Until then it is "Haldrick Software" / "Morvane".
void SetProfileRoot(const QString& organisation, const QString& application);

// Reads value `name` of `section` into `value`. False, with `value` untouched, when the value
// is missing, the file cannot be read or is corrupt, or the value does not have the type
// asked for (a number must be a decimal that fits in 32 bits).
bool ReadProfileValue(QAnyStringView section, QAnyStringView name, quint32& value);
bool ReadProfileValue(QAnyStringView section, QAnyStringView name, QString& value);
bool ReadProfileValue(QAnyStringView section, QAnyStringView name, QByteArray& value);

// Whether value `name` of `section` is stored, whatever its type. An empty section is the
// settings root.
bool ProfileValueExists(QAnyStringView section, QAnyStringView name);

// Writes value `name` of `section`: numbers as integers, texts as strings, binary as bytes.
// A damaged file is copied first (KeepDamagedProfileCopy). False only when the settings file
// cannot be written.
bool WriteProfileValue(QAnyStringView section, QAnyStringView name, quint32 value);
bool WriteProfileValue(QAnyStringView section, QAnyStringView name, const QString& value);
bool WriteProfileValue(QAnyStringView section, QAnyStringView name, const QByteArray& value);

// Qt's INI reader silently drops what follows a fault in the file (one stray quote swallows
// every later section), and the next write saves only what it read. So before writing, a
// settings file that does not read cleanly is copied beside itself, as "<file>.damaged" or,
// when that name is taken, with a time stamp added; an earlier copy is never replaced.
// Returns the copy of the file as it is now (made now, or an identical earlier one), or an
// empty text when the file is missing, reads cleanly or cannot be copied.
QString KeepDamagedSettingsCopy(const QString& organisation, const QString& application);
// The same for the settings file named by SetProfileRoot.
QString KeepDamagedProfileCopy();
// Keeps `contents`, the bytes of value `name` that the settings file holds but that do not
// read, beside that file as "<file>.<name>.damaged" (a time stamp added when the name is
// taken). An identical earlier copy serves instead, `made` false. Empty when no copy could be
// written.
QString KeepDamagedValueCopy(const QString& name, const QByteArray& contents, bool& made);

// Every write of the settings tree: keeps a damaged file first, applies `change` and writes
// the file. False only when the file cannot be written.
bool ChangeSettings(const QString& organisation, const QString& application,
                    const std::function<void(QSettings&)>& change);
