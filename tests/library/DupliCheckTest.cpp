/*
 * Runs DupliCheck over small libraries built in memory. checkDuplicate either finishes or returns
 * a question about two items with equal name and contents but differing memos; endCheckDuplicate
 * takes the answer, carries on and may return the next question. Results are read back from the
 * box, the count and the log text in gMString. writeDupliCheckLog is tested apart from the check,
 * with Python decoding the bytes where it is installed.
 */
#include "library/DupliCheck.h"

#include "platform/TextEncoding.h"
#include "support/TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <random>

namespace {

QString names(const LibraryDicArray& items) {
    QStringList s;
    for (const auto& r : items)
        s << r->Name + QLatin1Char('/') + r->Memo.value_or(QString());
    return s.join(QLatin1Char(','));
}

// The contents are the same for each item made here, so equal names alone make duplicates. Given a
// group, the item goes into that group only and All lacks it. The returned pointer lets a test ask
// for the very object.
LibraryDicPtr add(Sortbox& box, const char* name, const char* memo, const LibraryDicPtr& group = nullptr) {
    auto r = LibraryDic::makeItem(QString::fromUtf8(name), QStringLiteral("c"), QString::fromUtf8(memo));
    (group ? group : box.gAllDic())->Array.push_back(r);
    return r;
}

} // namespace

TEST(DupliCheck, MemoRule) {
    struct Case {
        const char* first;
        const char* second;
        const char* left; // without a question
    };
    const Case cases[] = {
        {"", "m", "x/m"}, // the empty memo goes, wherever it stands
        {"m", "", "x/m"},
        {"m", "m", "x/m"}, // equal memos: the earlier (b) goes
        {"", "", "x/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.first) + "|" + c.second);
        Sortbox box;
        add(box, "x", c.first);
        const auto later = add(box, "x", c.second);
        DupliCheck check(box);
        // No question comes: with one memo empty or both equal, no memo text is lost by the
        // removal.
        EXPECT_FALSE(check.checkDuplicate());
        EXPECT_EQ(names(box.gItemDicArray()), QLatin1String(c.left));
        EXPECT_EQ(check.giDupliCount(), 1);
        // Both items print as x/m here, so only the pointer shows which one stayed.
        if (*c.first && QLatin1String(c.first) == QLatin1String(c.second)) {
            EXPECT_TRUE(box.gItemDicArray()[0] == later) << "the later one stays";
        }
        EXPECT_EQ(check.finishText(), QStringLiteral("One item was removed."));
    }
}

TEST(DupliCheck, DifferingMemosAsk) {
    // Both answers start from a fresh [y, x/m1, x/m2]: 0 removes a, the later item, and leaves
    // x/m1; 1 removes b and leaves x/m2.
    for (int tag : {0, 1}) {
        Sortbox box;
        add(box, "y", "");
        const auto b = add(box, "x", "m1");
        const auto g = LibraryDic::makeGroup(QStringLiteral("G"));
        box.gGroupDicArray().push_back(g);
        const auto a = add(box, "x", "m2");
        g->Array.push_back(a);
        DupliCheck check(box);
        const auto q = check.checkDuplicate();
        ASSERT_TRUE(q);
        EXPECT_EQ(q->a, a);
        EXPECT_EQ(q->b, b);
        // Positions count from 0: y is 0, b is 1 and a is 2.
        EXPECT_EQ(q->giNum1, 2);
        EXPECT_EQ(q->giNum2, 1);
        EXPECT_EQ(q->groupsOfA, QStringLiteral("G"));
        EXPECT_EQ(q->groupsOfB, QStringLiteral("G")) << "b joined a's group before the question";
        EXPECT_FALSE(check.endCheckDuplicate(tag));
        EXPECT_TRUE(check.finished());
        EXPECT_EQ(names(box.gItemDicArray()), tag == 0 ? QStringLiteral("y/,x/m1") : QStringLiteral("y/,x/m2"));
        // b had joined G before the question, so removing either item leaves G with just the other
        // one.
        EXPECT_EQ(g->Array.size(), 1u);
        EXPECT_EQ(g->Array[0], tag == 0 ? b : a);
        EXPECT_EQ(g->Contents, QStringLiteral("1 items"));
    }
    Sortbox box;
    add(box, "x", "m1");
    add(box, "x", "m2");
    DupliCheck check(box);
    ASSERT_TRUE(check.checkDuplicate());
    EXPECT_FALSE(check.endCheckDuplicate(2));
    EXPECT_EQ(box.gItemDicArray().size(), 2u) << "a stop removes nothing more";
    EXPECT_EQ(check.finishText(), QStringLiteral("No item was removed."));
}

TEST(DupliCheck, EqualTwinsLeaveTheirGroupsTheKeptOne) {
    Sortbox box;
    const auto first = add(box, "x", "m");
    const auto second = std::make_shared<LibraryDic>(*first); // fully equal, another object
    box.gItemDicArray().push_back(second);
    const auto g = LibraryDic::makeGroup(QStringLiteral("G"));
    g->Array = {first};
    box.gGroupDicArray().push_back(g);
    DupliCheck check(box);
    EXPECT_FALSE(check.checkDuplicate());
    ASSERT_EQ(box.gItemDicArray().size(), 1u);
    // The twins are equal as records, so these checks compare pointers: the earlier object goes
    // and the later one takes its place in G.
    EXPECT_EQ(box.gItemDicArray()[0], second);
    ASSERT_EQ(g->Array.size(), 1u) << "the group holds the kept twin";
    EXPECT_EQ(g->Array[0], second);
    // The kept twin enters G before the other leaves, and an empty line closes the pair's entry in
    // the log.
    EXPECT_EQ(check.gMString(),
              QStringLiteral("x was added to G.\nx was removed from G.\nx was removed from All items.\n\n"));
}

TEST(DupliCheck, GroupItemsMissingFromAllAreAddedFirst) {
    Sortbox box;
    add(box, "x", "");
    const auto g = LibraryDic::makeGroup(QStringLiteral("G"));
    box.gGroupDicArray().push_back(g);
    const auto lone = add(box, "z", "", g);
    DupliCheck check(box);
    EXPECT_FALSE(check.checkDuplicate());
    EXPECT_EQ(box.gItemDicArray().back(), lone);
    // Filling up All is logged but is no removal, so the count below stays 0.
    EXPECT_EQ(check.gMString(), QStringLiteral("z was added to All items.\n"));
    EXPECT_EQ(check.giDupliCount(), 0);
    ASSERT_TRUE(box.myUndo()) << "one snapshot covers the check";
    EXPECT_EQ(box.gItemDicArray().size(), 1u);
}

TEST(DupliCheck, KeepsWhatAwkKeeps) {
    // Pairs with twins, triplets and memos that differ: the later twin goes, as tag 0 does.
    QString tsv;
    std::mt19937 rng(7);
    for (int i = 0; i < 3000; ++i) {
        const int n = int(rng() % 700);
        // The contents follow from the name (n 10 gives c1), so rows with equal names are
        // duplicates. The running number makes the memos differ, so each such pair has to be asked
        // about.
        tsv += QStringLiteral("n%1\tc%2\tm%3\n").arg(n).arg(n % 3).arg(i);
    }
    Sortbox box;
    for (const QString& line : tsv.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList f = line.split(QLatin1Char('\t'));
        box.gItemDicArray().push_back(LibraryDic::makeItem(f[0], f[1], f[2]));
    }
    DupliCheck check(box);
    for (auto q = check.checkDuplicate(); q; q = check.endCheckDuplicate(DupliCheck::RemoveA)) {
    }
    QStringList left;
    for (const auto& r : box.gItemDicArray())
        left << r->Name + QLatin1Char('\t') + *r->Contents + QLatin1Char('\t') + *r->Memo;
    const QString awk = alxtest::findProgram(QStringLiteral("awk"));
    if (awk.isEmpty()) GTEST_SKIP() << "no awk";
    bool ok = false;
    // awk prints a row the first time it meets its name and contents; the memo is not in the key.
    const QByteArray kept =
        alxtest::runProgram(awk, {QStringLiteral("-F\t"), QStringLiteral("!seen[$1 FS $2]++")}, tsv.toUtf8(), &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(left.join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromUtf8(kept));
}

TEST(DupliCheck, LogInShiftJis) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("dupliCheckLog"));
    // The circled digit exists in code page 932 but not in plain Shift_JIS, so Python has to
    // decode with cp932.
    const QString log = QString::fromUtf8("配列① was removed from ｱ～\\.\n");
    EXPECT_FALSE(writeDupliCheckLog(path, log));
    const QString python = QStringLiteral("/usr/bin/python3");
    if (!QFile::exists(python)) GTEST_SKIP() << "no python3";
    bool ok = false;
    const QByteArray text =
        alxtest::runProgram(python,
                            {QStringLiteral("-c"),
                             QStringLiteral("import sys;sys.stdout.buffer.write(open(sys.argv[1],'rb').read()"
                                            ".decode('cp932').encode('utf-8'))"),
                             path},
                            {}, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(QString::fromUtf8(text), log);

    // A name that code page 932 lacks: UTF-8, and the user is told where.
    const QString other = QString::fromUtf8("\u00e9\u0101 was removed.\n");
    // The same path again: the new log replaces the first one. The alert is only a notice here, as
    // the log has been written.
    const auto alert = writeDupliCheckLog(path, other);
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->key, QStringLiteral("logInUtf8"));
    EXPECT_TRUE(alert->text.contains(path));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(f.readAll()), other);

    // The missing folder is not created, so this alert reports a real failure.
    const auto failed = writeDupliCheckLog(dir.filePath(QStringLiteral("no/such/folder/log")), log);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->key, QStringLiteral("logNotWritten"));
    EXPECT_TRUE(failed->text.contains(QStringLiteral("no/such/folder")));
}
