// The field readers every device family's lines go through: each form of a time of day with what
// it accepts and refuses, the fits of a line to a template, and the number fields.
#include "timing/devices/DeviceLineFields.h"

#include <QTest>

// Lets the enum travel as a column of a test table: addColumn and QFETCH store their values in a
// QVariant, which needs the type known to Qt's meta system.
Q_DECLARE_METATYPE(TTimeForm)

namespace {

double Tod(int h, int m, double s) { return (h * 3600.0 + m * 60.0 + s) / 86400.0; }

} // namespace

class TestDeviceLineFields : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void timeForms_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<TTimeForm>("form");
        QTest::addColumn<int>("keep");
        QTest::addColumn<double>("time"); // -1: refused

        // Builds one row. A keep of -1 keeps all decimals the field has. A time of -1 marks a
        // field that must be refused, which cannot clash with a real result because a time of day
        // starts at 0.
        const auto row = [](const char *name, const char *field, TTimeForm form, int keep, double time) {
            QTest::newRow(name) << QByteArray(field) << form << keep << time;
        };
        const TTimeForm shared = TTimeForm::Shared, strict = TTimeForm::Strict, digits = TTimeForm::Digits;
        row("shared: plain", "10:15:52.456", shared, -1, Tod(10, 15, 52.456));
        row("shared: blanks after the decimals", "00:00:12.3  ", shared, -1, Tod(0, 0, 12.3));
        row("shared: unreadable hours refused", "ab:00:01.5", shared, -1, -1);
        // Cut, not rounded: 52.4567 with two decimals is 52.45, where rounding would give 52.46.
        row("shared: cut to the decimals kept", "10:15:52.4567", shared, 2, Tod(10, 15, 52.45));
        row("shared: hours from 24", "24:00:00.000", shared, -1, -1);
        // Blanks only in front of the whole time: one after a digit is a lost character.
        row("shared: leading blanks, colons among them", "      52.34", shared, -1, Tod(0, 0, 52.34));
        // Blank hours count as zero as long as no digit stands before them, so this is five
        // minutes and 1.5 seconds.
        row("shared: blank hours", "  :05:01.5", shared, -1, Tod(0, 5, 1.5));
        row("shared: blank for a seconds digit", "10:01: 3.45", shared, -1, -1);
        row("shared: blank for a minutes digit", "09: 9:59.99", shared, -1, -1);
        row("shared: blank for a colon after a digit", "10 15:23.45", shared, -1, -1);
        row("shared: blank inside the decimals", "10:15:23.4 5", shared, -1, -1);
        row("shared: no decimals", "00:00:56.", shared, -1, Tod(0, 0, 56));
        row("shared: no point", "00:00:56 34", shared, -1, -1);
        row("shared: exponent", "10:00:01.0e1", shared, -1, -1);
        // Keeping one decimal would drop the "e1", yet the field is refused: the characters beyond
        // the cut are checked too.
        row("shared: exponent beyond the decimals kept", "10:00:01.0e1", shared, 1, -1);
        row("shared: sign", "00:00:+1.5", shared, -1, -1);
        row("strict: plain", "10:15:52.456", strict, -1, Tod(10, 15, 52.456));
        row("strict: leading blank", " 9:05:01.2345", strict, -1, Tod(9, 5, 1.2345));
        // The strict form takes a blank as the very first character only. The same field with "05"
        // for its seconds would pass, as the row before shows.
        row("strict: blank inside the time", " 9:05: 1.2345", strict, -1, -1);
        row("strict: no decimals", "00:00:56.", strict, -1, Tod(0, 0, 56));
        row("strict: cut to the decimals kept", "10:15:52.4567", strict, 2, Tod(10, 15, 52.45));
        row("strict: unreadable hours", "ab:00:01.5", strict, -1, -1);
        // Here the two forms part: the shared one accepts these blanks behind the decimals.
        row("strict: blanks after the decimals", "00:00:12.3  ", strict, -1, -1);
        row("strict: sign", "00:00:+1.5", strict, -1, -1);
        row("strict: exponent", "00:00:01.2e1", strict, -1, -1);
        row("strict: blank after a digit", "1 :00:00.0", strict, -1, -1);
        row("strict: minutes from 60", "00:60:00.0", strict, -1, -1);
        row("strict: seconds from 60", "00:00:60.0", strict, -1, -1);
        row("strict: under nine characters", "00:00:01", strict, -1, -1);
        // Six digits for hours, minutes and seconds without separators, and the rest are decimals:
        // 10 15 23 4567 is 10:15:23.4567. Six digits alone are enough, five are too few.
        row("digits: all decimals", "1015234567", digits, -1, Tod(10, 15, 23.4567));
        row("digits: cut to the decimals kept", "1015234567", digits, 2, Tod(10, 15, 23.45));
        row("digits: none kept", "1015234567", digits, 0, Tod(10, 15, 23));
        // Asking for more decimals than the field has is no error. The time is simply read to the
        // full second.
        row("digits: no decimals", "101523", digits, 4, Tod(10, 15, 23));
        row("digits: a dropped decimal still a digit", "101523456X", digits, 2, -1);
        row("digits: a blank", "1015 34567", digits, 4, -1);
        row("digits: hours from 24", "2400000000", digits, 4, -1);
        row("digits: seconds from 60", "1015600000", digits, 4, -1);
        row("digits: too short", "10152", digits, 4, -1);
    }

    void timeForms()
    {
        QFETCH(QByteArray, field);
        QFETCH(TTimeForm, form);
        QFETCH(int, keep);
        QFETCH(double, time);
        double got = -1;
        QString why;
        const bool read = ReadDeviceTime(field, got, why, form, keep);
        // The sign of the expected time says whether the field must be read. The value is compared
        // only after a success, and a refusal must always leave a reason in why.
        QCOMPARE(read, time >= 0);
        if (read)
            QCOMPARE(got, time);
        else
            QVERIFY(!why.isEmpty());
    }

    void templateFits_data()
    {
        // One line against three fits. WholeLine wants the line to end with the template,
        // LineStart accepts anything behind it, and PaddedLine accepts blanks only, so a tab or a
        // late digit breaks it.
        QTest::addColumn<QByteArray>("line");
        QTest::addColumn<bool>("whole");
        QTest::addColumn<bool>("start");
        QTest::addColumn<bool>("padded");
        // Against "\xA7##:#": a digit, two digits or blanks, a colon, a digit or a blank.
        QTest::newRow("exactly") << QByteArray("1 2:3") << true << true << true;
        QTest::newRow("blanks after") << QByteArray("1 2:3   ") << false << true << true;
        QTest::newRow("a byte after") << QByteArray("1 2:3 x") << false << true << false;
        QTest::newRow("a digit after") << QByteArray("1 2:3  4") << false << true << false;
        QTest::newRow("a tab after") << QByteArray("1 2:3\t") << false << true << false;
        QTest::newRow("short, blanks where the end was") << QByteArray("1 2:") << false << false << false;
        // The last place takes a blank as well as a digit, so the first of the three blanks fills
        // it and the other two are padding. With all of them stripped, as in the row above, the
        // line is one place short and no fit accepts it.
        QTest::newRow("blank at the template's last place") << QByteArray("1 2:   ") << false << true << true;
        // The template's first place needs a digit. No fit skips blanks to look for a later
        // beginning.
        QTest::newRow("blanks in front") << QByteArray(" 1 2:3") << false << false << false;
    }

    void templateFits()
    {
        QFETCH(QByteArray, line);
        QFETCH(bool, whole);
        QFETCH(bool, start);
        QFETCH(bool, padded);
        const QByteArray templ = "\xA7##:#";
        QCOMPARE(MatchBytes(templ, line, TTemplateFit::WholeLine), whole);
        QCOMPARE(MatchBytes(templ, line, TTemplateFit::LineStart), start);
        QCOMPARE(MatchBytes(templ, line, TTemplateFit::PaddedLine), padded);
        // Blanks added at the end must make no difference, whether the line had some already or
        // not.
        QCOMPARE(WithoutPadding(line + "   "), WithoutPadding(line));
        QVERIFY(!WithoutPadding(line).endsWith(' '));
    }

    void fieldNumbers_data()
    {
        QTest::addColumn<QByteArray>("field");
        QTest::addColumn<int>("number");
        QTest::newRow("blanks around") << QByteArray(" 12 ") << 12;
        QTest::newRow("leading zeros") << QByteArray("0012") << 12;
        QTest::newRow("nine digits") << QByteArray("123456789") << 123456789;
        // 1234567890 would still fit into an int, so it is the number of digits that decides here
        // and not an overflow: nine are read, ten refused.
        QTest::newRow("ten digits") << QByteArray("1234567890") << -7;
        QTest::newRow("blank inside") << QByteArray("1 2") << -7;
        QTest::newRow("only blanks") << QByteArray("   ") << -7;
        QTest::newRow("empty") << QByteArray() << -7;
        QTest::newRow("sign") << QByteArray("-1") << -7;
    }

    void fieldNumbers()
    {
        QFETCH(QByteArray, field);
        QFETCH(int, number);
        // The -7 is the caller's own fallback, chosen so that it cannot be mistaken for a number
        // read from a field. It comes back for every row that is refused, the sign included.
        QCOMPARE(FieldNumber(field, -7), number);
        // The call without a fallback is compared only where a number is read, so this table does
        // not fix what it returns for a bad field.
        if (number >= 0)
            QCOMPARE(FieldNumber(field), number);
    }
};

QTEST_MAIN(TestDeviceLineFields)
#include "tst_devicelinefields.moc"
