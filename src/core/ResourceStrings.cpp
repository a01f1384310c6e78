/*
 * Resolves message identifiers to text and manages the translators that can replace that text. The
 * lists in the header are expanded into a table whose index is the numeric value of the
 * identifier, so a lookup is a range check and an array access. LoadStr asks the translators
 * installed on the application first and falls back to the table; BuiltInStr goes straight to the
 * table, and LoadStrFmt uses both. One language translator at a time is remembered in a
 * function-local static, which LoadLanguageFile fills and UnloadLanguageFile empties. Qt's own
 * German texts are installed separately and are not tracked there.
 */
#include "core/ResourceStrings.h"

#include "platform/Format.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

// One row of the message table. Both pointers refer to string literals, which live as long as the
// program, so rows can be handed out by address and are never freed.
struct Entry {
    // The identifier spelled as in the list, made by the preprocessor's # operator. It is the
    // source text for the lookup in a language file, so renaming an identifier orphans its
    // existing translations.
    const char *name;
    // The German text as UTF-8 bytes; it has to be decoded with fromUtf8, or the umlauts are lost.
    const char *text;
};

// Each list line becomes one row, for example {"ProduktName", "Torvana"} at index 0. The two lists
// must be expanded in the same order as in the enum Msg, because the identifier's value is used
// directly as the index. Being constexpr, the table is ready before any dynamic initialisation
// runs, which AusscheidungKurz below relies on.
constexpr Entry kTable[] = {
#define TORVANA_MSG_ENTRY(name, text) {#name, text},
    TORVANA_FIXED_TEXTS(TORVANA_MSG_ENTRY) TORVANA_MESSAGES(TORVANA_MSG_ENTRY)
#undef TORVANA_MSG_ENTRY
};

// Each fixed entry expands to "+1", so the compiler adds up 0 +1 +1 ... to the length of the first
// list, at present 13. Since the fixed entries come first in the enum, this count is also the
// index of the first translatable message, ProduktSuffix.
constexpr int kFixedCount = 0
#define TORVANA_MSG_COUNT(name, text) +1
    TORVANA_FIXED_TEXTS(TORVANA_MSG_COUNT)
#undef TORVANA_MSG_COUNT
    ;

// Stops the build when table and enum differ in length, for instance when a list is added to one
// expansion and forgotten in the other. It compares the counts, not the order: swapping the two
// lists in one place would pass here and give identifiers the wrong texts.
static_assert(sizeof(kTable) / sizeof(kTable[0]) == static_cast<size_t>(Msg::Count_));

// The context under which the language files hold these entries. It has to match the context in
// the .qm file exactly, otherwise each lookup misses and the German texts appear.
constexpr char kContext[] = "ResourceStrings";

// The one place where an identifier becomes a table row; the lookups of text and name go through
// it. The result is null for a value outside the table, so callers test it before use.
const Entry *entryOf(Msg id)
{
    const int i = static_cast<int>(id);
    // An enum class can hold any int through a cast, so both ends are checked. Count_ itself is
    // one past the last row and is refused as well.
    if (i < 0 || i >= static_cast<int>(Msg::Count_))
        return nullptr;
    return &kTable[i];
}

// Hands out a reference to the single handle of the loaded language file, so that callers can read
// it and also replace it. The translator is a child of the application object and is deleted with
// it; QPointer then turns null by itself, and a later unload does not touch a deleted object.
QPointer<QTranslator> &installedTranslator()
{
    // Created on the first call and kept until the program ends, so there is no dependence on the
    // initialisation order of other source files.
    static QPointer<QTranslator> t;
    return t;
}

} // namespace

// Filled once during static initialisation, before main and so before an application object or
// translator exists. That works because BuiltInStr reads nothing but the constexpr table.
// Initialisers of globals in other source files must not read this array, as the order between
// source files is not fixed. Index 0, for a competitor who is not eliminated, holds no
// abbreviation.
const QString AusscheidungKurz[5] = {
    QString(),
    BuiltInStr(Msg::AusscheidungNAS),
    BuiltInStr(Msg::AusscheidungNIZ),
    BuiltInStr(Msg::AusscheidungDIS),
    BuiltInStr(Msg::AusscheidungNQ),
};

// Written as literals and not taken from the message table, so no language file can alter the
// codes in a result file. Index 4 is a pattern and must be filled with the run before it is
// written: run 2 gives DNQ2. The others are used as they stand.
const QString AusscheidungFIS[5] = {
    QStringLiteral("???"), QStringLiteral("DNS"), QStringLiteral("DNF"), QStringLiteral("DSQ"), QStringLiteral("DNQ%d"),
};

// Reads the table without asking a translator, so it works before the application object exists
// and gives the same answer whatever is loaded. An identifier outside the table gives a null
// QString, which is also empty.
QString BuiltInStr(Msg id)
{
    const Entry *e = entryOf(id);
    return e ? QString::fromUtf8(e->text) : QString();
}

// Formats the text from LoadStr first. A language file is outside data, and its placeholders may
// not match the arguments the code passes; when TryFormat reports that, the German text from the
// table is filled instead, so the message still appears. For an entry without translation both
// attempts use the same text.
QString LoadStrFmt(Msg id, const QVariantList &args)
{
    QString out;
    if (TryFormat(LoadStr(id), args, out))
        return out;
    // The arguments are written to suit the German text, which makes it the one to fall back on.
    return Format(BuiltInStr(id), args);
}

// Gives the key, not a displayable text. Unlike the numeric value of an identifier, which shifts
// when a line is inserted into a list, the name stays the same and is fit for use outside the
// program.
QString MsgName(Msg id)
{
    const Entry *e = entryOf(id);
    return e ? QString::fromLatin1(e->name) : QString();
}

// Decides by position alone: the fixed entries occupy the values from 0 up to kFixedCount - 1,
// because their list is expanded first in the enum. With 13 fixed entries, Punktreihe (12) is
// fixed and ProduktSuffix (13) is not. Negative values and Count_ give false.
bool IsFixedText(Msg id)
{
    const int i = static_cast<int>(id);
    return i >= 0 && i < kFixedCount;
}

// Looks the text up afresh on each call, so a language file loaded or removed in between takes
// effect the next time a text is needed; a caller that keeps the returned string keeps the old
// language. The order is: unknown identifier, then translation unless the entry is fixed, then the
// German text.
QString LoadStr(Msg id)
{
    const Entry *e = entryOf(id);
    if (!e)
        return QString();
    // Fixed entries skip the translators altogether. Even when a .qm file contains a translation
    // for OrdnerFIS, the folder name stays "FIS" and existing files are still found.
    if (!IsFixedText(id)) {
        // translate() hands the source text back when no translator knows it.
        const QString t = QCoreApplication::translate(kContext, e->name);
        // Two kinds of miss are caught: an empty translation, and the key handed back. A
        // translation spelled exactly like its identifier is therefore taken for a miss as well;
        // for the entry Version this changes nothing, since its German text is the same word.
        if (!t.isEmpty() && t != QLatin1String(e->name))
            return t;
    }
    return QString::fromUtf8(e->text);
}

// Only puts the path together and does not look whether the file exists: directory "lang" and
// language 3 give "lang/Torvana_3.qm".
QString LanguageFileName(const QString &directory, int languageId)
{
    return QDir(directory).filePath(QStringLiteral("Torvana_%1.qm").arg(languageId));
}

// Steps: remove the old language file, create a translator owned by the application, load it,
// install it, remember it. Just a translator that passed the loading and the installing is
// remembered, so UnloadLanguageFile finds either a working one or none.
bool LoadLanguageFile(const QString &directory, int languageId)
{
    // Done before anything can fail, so that after a failed load the program shows the German
    // texts and not the language loaded earlier.
    UnloadLanguageFile();
    auto *app = QCoreApplication::instance();
    // Translators are installed on the application object and owned by it here; without one there
    // is nothing to attach to.
    if (!app)
        return false;
    auto *t = new QTranslator(app);
    // The order matters: || stops at a failed load, so an empty translator is never offered to the
    // application. In both failing cases the object is deleted at once; left alone it would stay a
    // useless child of the application until the program ends.
    if (!t->load(LanguageFileName(directory, languageId)) || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    // From here on UnloadLanguageFile can find the translator. The handle does not own it; the
    // application does.
    installedTranslator() = t;
    return true;
}

// Not remembered in installedTranslator(), so changing or unloading a language file leaves the
// German button texts in place; the translator stays until the application object is destroyed.
// Each successful call installs another one, so a single call at start-up is enough.
bool LoadQtGermanTexts(const QString &programDir)
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *t = new QTranslator(app);
    // The program's own directory is tried first, so a qtbase_de.qm shipped beside the program
    // wins over the one in Qt's translations directory. The second load happens just when the
    // first fails, and the same translator object is used for both.
    if ((t->load(QStringLiteral("qtbase_de"), programDir)
         || t->load(QStringLiteral("qtbase_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        && QCoreApplication::installTranslator(t))
        return true;
    // Reached when neither place has a usable file or the installation is refused; no partly set
    // up translator is left behind.
    delete t;
    return false;
}

// Can be called at any time, also when nothing was loaded or when the application has already
// deleted its translator: the handle is null then and the removal is skipped. Texts fetched with
// LoadStr afterwards are the German ones again, unless another installed translator knows the key.
void UnloadLanguageFile()
{
    // A reference, not a copy, so that the assignment at the end clears the shared handle itself.
    QPointer<QTranslator> &t = installedTranslator();
    if (t) {
        // Taken off the application before it is deleted, so that no lookup can reach a translator
        // that is being destroyed.
        QCoreApplication::removeTranslator(t);
        delete t.data();
    }
    t = nullptr;
}
