#pragma once
// The text of a caught error as logs and messages show it.
#include <QString>

#include <exception>

// The message of the program's own errors (database, file, value conversion) as they were
// raised; any other error's what() read as UTF-8.
QString MessageOf(const std::exception &e);
