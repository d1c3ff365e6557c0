#pragma once

#include <QString>

// A name as a log line shows it: whole up to shownNameLength characters. A
// longer one, which only a broken or hostile page carries, is cut there and
// followed by "… (символов: N)" with its whole length, so one name cannot
// fill the log; whatever is done with the name still uses all of it.
inline constexpr qsizetype shownNameLength = 200;

[[nodiscard]] QString NameForLog(const QString& name);
