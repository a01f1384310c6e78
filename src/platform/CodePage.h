#pragma once
// Code pages of peer files and devices, converted through glibc's iconv.
// Single-byte code pages go through a 256-entry table that iconv fills once, so converting a
// file of megabytes costs a table look-up per byte. A character the target cannot hold becomes
// the replacement character ('?' unless asked otherwise), never nothing; a byte the source code
// page leaves unassigned (five in Windows-1252) decodes to the C1 control of the same value, as
// Windows does, so such bytes survive a round trip.
#include <QByteArray>
#include <QString>

#include <string>

namespace CodePage {

enum class TEncoding {
    Windows1252, // Windows ANSI of western Europe: the association's and the exchange files
    Windows1250,
    CP850, // DOS western Europe: dBase files of the older programs
    CP437, // DOS US, also the legacy zip member names
    CP852,
    Latin1, // ISO-8859-1
    Utf8,
};

// The iconv name ("CP1252", "IBM850", ...).
const char *IconvName(TEncoding encoding);
// Parses the usual spellings ("windows-1252", "cp850", "IBM437", "latin1", "utf-8", ...).
bool EncodingFromName(const QString &name, TEncoding &encoding);

QString ToUnicode(const QByteArray &bytes, TEncoding encoding);
QString ToUnicode(const char *bytes, qsizetype length, TEncoding encoding);
QByteArray FromUnicode(const QString &text, TEncoding encoding, char replacement = '?');

// True when every character of text can be written in the encoding.
bool CanEncode(const QString &text, TEncoding encoding);

// A text file for programs that expect Windows ANSI: Windows-1252 while every character fits,
// else UTF-8, with a byte-order mark when asked so that a reader without our line-wise guess
// (a spreadsheet) does not take the UTF-8 for ANSI.
enum class TUtf8Mark { None, Bom };
QByteArray Windows1252OrUtf8(const QString &text, TUtf8Mark mark);

// How DecodeUtf8OrWindows1252 read a text.
struct TDecodeInfo {
    enum class Form { Windows1252, Utf8, Utf16 } form = Form::Windows1252;
    // Read as Windows-1252, the first word whose letters are rather those of Windows-1250 text
    // (Polish, Czech, Slovak, Hungarian: "£UKASZEWSKI", "DVOØÁK"), and that word as Windows-1250
    // reads it; empty when none is.
    QString word1252, word1250;
};

// Text files of unknown origin: UTF-16 when they start with its byte-order mark (a spreadsheet's
// "Unicode text"), UTF-8 (with or without BOM) when the bytes are valid UTF-8, Windows-1252
// otherwise. Real Windows-1252 text with umlauts is practically never valid UTF-8.
QString DecodeUtf8OrWindows1252(const QByteArray &bytes, TDecodeInfo *info = nullptr);

// The UTF-8 of text appended to out, without a buffer of its own; at most three bytes per UTF-16
// unit are added. A half surrogate pair becomes U+FFFD (QString::toUtf8 makes it a '?').
void AppendUtf8(std::string &out, QStringView text);

} // namespace CodePage
