#pragma once
// Settings files in the Windows INI form. The whole file is held in memory line by line, so a
// rewrite keeps every section, key, comment and blank line it does not change.
//
// Reading follows the Windows rules: section and key names compare without regard to case, the
// first of duplicate sections or keys wins, values are trimmed and lose one pair of surrounding
// quotes. Each line is read as UTF-8 where it is valid UTF-8, else as Windows-1252 (a UTF-8 BOM
// makes the whole file UTF-8). Writing produces Windows-1252, or UTF-8 without BOM when a
// character lies outside it, with CR LF line ends; values are written raw.
#include <QList>
#include <QString>
#include <QStringList>
#include <stdexcept>

class EIniFileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class IniFile {
public:
    // Reads the file; a missing file gives an empty one.
    explicit IniFile(const QString &fileName);

    QString FileName() const { return m_fileName; }

    bool SectionExists(const QString &section) const;
    bool ValueExists(const QString &section, const QString &key) const;
    QStringList ReadSections() const;
    QStringList ReadSection(const QString &section) const; // key names in file order

    QString ReadString(const QString &section, const QString &key, const QString &def) const;
    int ReadInteger(const QString &section, const QString &key, int def) const;
    bool ReadBool(const QString &section, const QString &key, bool def) const;
    double ReadFloat(const QString &section, const QString &key, double def) const;
    double ReadTime(const QString &section, const QString &key, double def) const; // day fraction

    void WriteString(const QString &section, const QString &key, const QString &value);
    void WriteInteger(const QString &section, const QString &key, int value);
    void WriteBool(const QString &section, const QString &key, bool value);
    void WriteFloat(const QString &section, const QString &key, double value);
    void WriteTime(const QString &section, const QString &key, double value);

    void DeleteKey(const QString &section, const QString &key);
    void EraseSection(const QString &section);

    // Writes the whole file. Throws EIniFileError when it cannot be written, and also when the
    // file existed but could not be read: rewriting it would lose what it holds.
    void UpdateFile() const;

    // The file's text as UpdateFile writes it.
    QString Text() const;

    // Value forms, independent of the machine's locale. The parsers return false for text
    // that is not a value of their kind.
    static bool ParseInteger(const QString &text, int &value);       // decimal, or hex after "0x"
    static bool ParseFloat(const QString &text, double &value);      // "," or "." as separator
    static bool ParseTime(const QString &text, double &dayFraction); // h:mm[:ss[,fff]]
    static QString FormatFloat(double value);                        // "2", "0,35", "-1,5"
    static QString FormatTime(double dayFraction);                   // "00:02:00"

    // Bytes of a settings file as text: each line UTF-8 when valid, else Windows-1252 (after a
    // UTF-8 BOM the whole file is UTF-8).
    static QString DecodeText(const QByteArray &bytes);
    // The file's bytes: Windows-1252 when it holds every character, else UTF-8.
    static QByteArray EncodeText(const QString &text);

private:
    struct Line {
        QString raw;   // the line as it goes into the file
        QString key;   // empty for lines that hold no key
        QString value; // the value as a reader sees it (trimmed, quotes stripped)
    };
    struct Section {
        QString name;
        QString header;     // the header line as read, or "[name]" for a new section
        bool added = false; // not in the file as read
        QList<Line> lines;
    };

    const Section *FindSection(const QString &name) const;
    Section *FindSection(const QString &name);
    const Line *FindLine(const QString &section, const QString &key) const;

    QString m_fileName;
    QStringList m_prologue; // lines before the first section: kept, never read
    QList<Section> m_sections;
    bool m_unreadable = false;
};
