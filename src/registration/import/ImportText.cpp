#include "registration/import/ImportText.h"

#include "platform/CodePage.h"
#include "platform/IoErrorText.h"

#include <QFile>

#include <cerrno>

namespace ImportText {

QString DecodeListText(const QByteArray &bytes) { return CodePage::DecodeUtf8OrWindows1252(bytes); }

QStringList SplitLines(QStringView text, TLineEnds ends)
{
    QStringList lines;
    ForEachLine(text, ends, [&](QStringView line, qsizetype) {
        lines.append(line.toString());
        return true;
    });
    return lines;
}

QStringList SplitTabs(QStringView line, bool *endsWithTab)
{
    QStringList values;
    qsizetype start = 0;
    for (qsizetype i = 0; i < line.size(); ++i) {
        if (line[i] == QLatin1Char('\t')) {
            values.append(line.mid(start, i - start).toString());
            start = i + 1;
        }
    }
    const bool trailing = !line.isEmpty() && line.back() == QLatin1Char('\t');
    if (!trailing && !line.isEmpty())
        values.append(line.mid(start).toString());
    if (endsWithTab)
        *endsWithTab = trailing;
    return values;
}

bool ReadWholeFile(const QString &path, QByteArray &bytes, QString *error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = IoErrorText::File(file.error(), errno, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace ImportText
