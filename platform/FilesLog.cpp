#include "FilesLog.h"

Q_LOGGING_CATEGORY(filesLog, "veltrani.files", QtWarningMsg)
