#pragma once

#include <QString>

#include <functional>

// Where an operation writes its log lines, one call per line, as they happen.
using LogSink = std::function<void(const QString& line)>;
