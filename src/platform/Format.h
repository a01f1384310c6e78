#pragma once
// The format function of the program's texts: "%s", "%d", "%.2f", "%5.1f", "%x", "%%" and the
// like, with the same rules for every message, log line and list. Numbers are formatted with a
// '.' separator whatever the machine's locale; callers that show a German number convert it.
#include <QString>
#include <QVariant>
#include <QVariantList>
#include <stdexcept>

class EFormatError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// false when the format does not fit its arguments (too few, wrong type, bad specifier).
bool TryFormat(const QString &fmt, const QVariantList &args, QString &out);

// Throws EFormatError when the format does not fit its arguments.
QString Format(const QString &fmt, const QVariantList &args);

template<typename... Args>
QString FormatArgs(const QString &fmt, Args &&...args)
{
    return Format(fmt, QVariantList{QVariant::fromValue(args)...});
}
