/*
 * Checks KeyFile on byte arrays held in memory, without touching the disk. Qt Test calls each slot
 * ending in _data first, then runs the slot of the same name once per row, with QFETCH picking up
 * the columns by name. The rows cover parsing and writing back unchanged, looking up a value,
 * setting or removing a key, splitting a list value, and escaping text. No state passes between
 * rows, since each one builds its own KeyFile or calls static functions.
 */
#include "testmain.h"

#include "prefs/keyfile.h"

// Line-by-line editing of key files: whatever the program does not change
// comes back byte for byte.
class TestKeyFile : public QObject
{
    Q_OBJECT

private slots:
    void roundTrip_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("one newline") << QByteArray("\n");
        QTest::newRow("CRLF blank lines") << QByteArray("\r\n\r\n");
        QTest::newRow("no final newline") << QByteArray("[Default Applications]\nimage/png=a");
        // The length is passed because a QByteArray made from a plain char pointer stops at the
        // first NUL, here right after k=v. Editing the literal means adjusting the number.
        QTest::newRow("NUL and stray CR") << QByteArray("[G]\nk=v\0w\rx\n\r[H]\n", 18);
        QTest::newRow("unclosed group, key without value, bare =")
                << QByteArray("[unclosed\nkey\n=value\n[G] trailing\n");
        // None of these bytes form valid UTF-8, so a parser that went through QString would write
        // replacement characters back instead.
        QTest::newRow("invalid UTF-8") << QByteArray("[G]\nk=\xff\xfe\n# \xc3\n");
    }
    void roundTrip()
    {
        QFETCH(QByteArray, bytes);
        QCOMPARE(KeyFile(bytes).toBytes(), bytes);
    }

    void valueInForce_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QByteArray>("expected");
        const QByteArray g = "[Default Applications]\n";
        QTest::newRow("plain") << g + "image/jpeg=a.desktop\n" << QByteArray("a.desktop");
        // Blanks go from both ends of the value, but the closing semicolon stays: value() hands
        // out the raw text, and splitting it is left to listItems().
        QTest::newRow("blanks around = and value") << g + "  image/jpeg \t=\t a.desktop; \n"
                                                   << QByteArray("a.desktop;");
        QTest::newRow("last line of the key wins") << g + "image/jpeg=a\nimage/jpeg=b\n"
                                                   << QByteArray("b");
        QTest::newRow("group seen twice")
                << g + "image/jpeg=a\n[Other]\nimage/jpeg=x\n" + g + "image/jpeg=b\n"
                << QByteArray("b");
        // A missing key is expected as an empty array. QCOMPARE treats null and empty QByteArrays
        // as equal, so these rows do not tell a missing key from an empty value.
        QTest::newRow("other group only")
                << QByteArray("[Added Associations]\nimage/jpeg=a\n") << QByteArray();
        QTest::newRow("commented out") << g + "#image/jpeg=a\n" << QByteArray();
        QTest::newRow("before any group") << QByteArray("image/jpeg=a\n") << QByteArray();
        // The carriage return belongs to the line ending; the value is "a", not "a\r".
        QTest::newRow("CRLF") << QByteArray("[Default Applications]\r\nimage/jpeg=a\r\n")
                              << QByteArray("a");
        QTest::newRow("key differs in case") << g + "image/JPEG=a\n" << QByteArray();
    }
    void valueInForce()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QByteArray, expected);
        QCOMPARE(KeyFile(bytes).value("Default Applications", "image/jpeg"), expected);
    }

    void edit_data()
    {
        QTest::addColumn<QByteArray>("before");
        // True removes image/jpeg, false sets it to "x"; edit() fixes the group, key and new value
        // for all rows.
        QTest::addColumn<bool>("remove");
        QTest::addColumn<QByteArray>("after");
        const QByteArray g = "[Default Applications]\n";

        QTest::newRow("set in an empty file") << QByteArray() << false << g + "image/jpeg=x\n";
        // Everything up to the value is kept, indent and blanks around = included, while the whole
        // old value goes, its semicolon too.
        QTest::newRow("set keeps the spelling before the value")
                << g + "  image/jpeg = old.desktop;\n# keep\n"
                << false << g + "  image/jpeg = x\n# keep\n";
        // A later line overrides an earlier one, so changing the first image/jpeg would leave "b"
        // in force.
        QTest::newRow("set changes only the line in force")
                << g + "image/jpeg=a\n[Other]\nk=v\n" + g + "image/jpeg=b\n"
                << false << g + "image/jpeg=a\n[Other]\nk=v\n" + g + "image/jpeg=x\n";
        // The blank line and the comment belong with the following header, so the new line goes
        // straight after image/png=p rather than just above that header.
        QTest::newRow("new key after the group's last entry, before what leads on")
                << g + "image/png=p\n\n# next group\n[Added Associations]\nimage/png=p;\n"
                << false
                << g
                           + "image/png=p\nimage/jpeg=x\n\n# next group\n[Added "
                             "Associations]\nimage/png=p;\n";
        QTest::newRow("new key into the group's last occurrence")
                << g + "image/png=p\n[Other]\n" + g + "image/gif=g\n"
                << false << g + "image/png=p\n[Other]\n" + g + "image/gif=g\nimage/jpeg=x\n";
        // The unfinished last line needs its newline first, or the new header would run on from
        // it. A blank line then sets the group apart, unlike in the empty file above.
        QTest::newRow("new group at the end of a file without final newline")
                << QByteArray("[Added Associations]\nimage/png=p;") << false
                << QByteArray("[Added Associations]\nimage/png=p;\n\n") + g + "image/jpeg=x\n";
        QTest::newRow("new lines end as the file's lines do")
                << QByteArray("[Default Applications]\r\nimage/png=p\r\n") << false
                << QByteArray("[Default Applications]\r\nimage/png=p\r\nimage/jpeg=x\r\n");
        // The image/jpeg line at the top is in no group and so is not the key being set; only the
        // one under the header changes.
        QTest::newRow("garbage, comments and lines before any group stay")
                << QByteArray("garbage line\nimage/jpeg=top\n") + g
                           + "not an entry\n#c\nimage/jpeg=a\n\xff\n"
                << false
                << QByteArray("garbage line\nimage/jpeg=top\n") + g
                           + "not an entry\n#c\nimage/jpeg=x\n\xff\n";
        // Found by fuzzing: the last line's newline added must not change its value.
        QTest::newRow("last line ends in a carriage return")
                << g + "image/png=p\r" << false << g + "image/png=p\r\nimage/jpeg=x\n";
        // Both lines must go: dropping only "b" would bring "a" back into force. The headers stay,
        // even the last one with nothing left under it, and so does the same key in the other
        // group.
        QTest::newRow("remove every line of the key in its group")
                << g + "image/jpeg=a\nimage/png=p\n[Added Associations]\nimage/jpeg=a;\n" + g
                           + "image/jpeg=b\n"
                << true << g + "image/png=p\n[Added Associations]\nimage/jpeg=a;\n" + g;
        QTest::newRow("remove of a missing key changes nothing") << g + "image/png=p\n"
                                                                 << true << g + "image/png=p\n";
    }
    void edit()
    {
        QFETCH(QByteArray, before);
        QFETCH(bool, remove);
        QFETCH(QByteArray, after);
        KeyFile file(before);
        if (remove)
            file.remove("Default Applications", "image/jpeg");
        else
            file.setValue("Default Applications", "image/jpeg", "x");
        QCOMPARE(file.toBytes(), after);
        // What was written reads back.
        const KeyFile again(file.toBytes());
        // Parsing the output afresh shows that the written text itself carries the change, not
        // just the edited object.
        QCOMPARE(again.value("Default Applications", "image/jpeg"),
                 remove ? QByteArray() : QByteArray("x"));
        // An edit must leave the neighbouring key's value alone. In rows without image/png both
        // sides are empty.
        QCOMPARE(again.value("Default Applications", "image/png"),
                 KeyFile(before).value("Default Applications", "image/png"));
    }

    void listItems_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QList<QByteArray>>("items");
        QTest::newRow("trailing separator") << QByteArray("a.desktop;b.desktop;")
                                            << QList<QByteArray> {"a.desktop", "b.desktop"};
        // Splitting gives " a ", "", " b", "  " and ""; trimming and then dropping the empty ones
        // leaves a and b.
        QTest::newRow("empty items and blanks")
                << QByteArray(" a ;; b;  ;") << QList<QByteArray> {"a", "b"};
        // The bytes are a\;b;c, so the first semicolon is part of the item and loses its
        // backslash, and only the second one separates.
        QTest::newRow("escaped separator")
                << QByteArray("a\\;b;c") << QList<QByteArray> {"a;b", "c"};
        QTest::newRow("nothing") << QByteArray(";;") << QList<QByteArray> {};
    }
    void listItems()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QList<QByteArray>, items);
        QCOMPARE(KeyFile::listItems(raw), items);
    }

    void escapes_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringLiteral("plain");
        QTest::newRow("leading blanks") << QStringLiteral("  two");
        QTest::newRow("backslashes") << QStringLiteral("a\\b\\\\c\\");
        QTest::newRow("controls") << QStringLiteral("tab\there\nnew line\rreturn");
        QTest::newRow("not ASCII") << QStringLiteral("Bildbetrachter \u00fc\u4e2d");
    }
    void escapes()
    {
        QFETCH(QString, text);
        const QByteArray escaped = KeyFile::escape(text);
        // A raw newline would end the entry early, and a leading space would be lost when value()
        // trims. Tabs and carriage returns are covered only by the round trip below.
        QVERIFY2(!escaped.contains('\n') && !escaped.startsWith(' '), escaped.constData());
        QCOMPARE(KeyFile::unescape(escaped), text);
    }
};

// Q_OBJECT is used in a .cpp file here, so moc's output has to be included after the class; its
// name follows this file's name.
VARNEL_TEST_MAIN(TestKeyFile)
#include "tst_keyfile.moc"
