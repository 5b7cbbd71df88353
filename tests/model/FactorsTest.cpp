/*
 * Checks how a document's settings record is built from stored defaults and how its arrays are
 * merged, extended and emptied. MyDocument::initialize puts the built-in values into a defaults
 * store, and Factors then reads that store into a FactorDic. The tests give each case its own
 * PrivateDefaults, so values set in one don't reach another. The merge and row-order tests call
 * MyDocument's helpers directly and need no store.
 */
#include "model/Factors.h"
#include "document/MyDocument.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

// The record expected from an untouched store: a default FactorDic with two flags forced to false.
FactorDic builtInNewDocument() {
    FactorDic d;
    d.bBoxCommentUnView = false;
    d.bStackArrow = false;
    return d;
}

// Changes only the amino acid of TTT, so tables that share a name can still be told apart. The
// universal table has F there.
CodonTableDic table(const char* name, const char* firstAA) {
    CodonTableDic t = CodonTableDic::universal();
    t.Name = QString::fromLatin1(name);
    t.AA[0] = QString::fromLatin1(firstAA);
    return t;
}

// Reduces each table to its name and first amino acid, such as "Mine:W", which is enough to show
// its origin and place in the merge test.
QStringList names(const CodonTableArray& a) {
    QStringList out;
    for (const auto& t : a)
        out << t.Name + QLatin1Char(':') + t.AA[0];
    return out;
}

} // namespace

TEST(Factors, FirstRunGivesTheBuiltInDefaults) {
    alxtest::PrivateDefaults defaults;
    // Shows that the key is absent beforehand, so the same check after initialize proves that
    // initialize stored it.
    EXPECT_FALSE(defaults->hasStoredValue(QStringLiteral("gCodonTableArray")));
    MyDocument::initialize(*defaults);
    EXPECT_TRUE(defaults->hasStoredValue(QStringLiteral("gCodonTableArray")))
        << "the tables are stored, not only registered";

    Factors factors(*defaults);
    QString why;
    EXPECT_TRUE(sameFactorDic(factors.factorDic(), builtInNewDocument(), &why)) << why.toStdString();
    const FactorDic& d = factors.factorDic();
    ASSERT_EQ(d.gCodonTableArray.size(), 2u);
    EXPECT_EQ(d.gCodonTableArray[0], CodonTableDic::universal());
    EXPECT_EQ(d.gCodonTableArray[1], CodonTableDic::mitochondrialVertebrate());
    EXPECT_EQ(d.gAttributeDic.NSFont->name, QStringLiteral("Helvetica"));
    EXPECT_EQ(d.gAttributeDic.NSFont->size, 12.0f);
    EXPECT_EQ(d.gForeColor, Color::black());
    EXPECT_EQ(d.gSelectedColor, Color::magenta());
    EXPECT_EQ(d.gFindColorR, Color::green());

    // Initialising again keeps the user's stored tables.
    CodonTableArray edited = builtInCodonTables();
    // X differs from the built-in F, so a second initialize that wrote the built-in tables again
    // would be noticed.
    edited[0].AA[0] = QStringLiteral("X");
    defaults->setString(codonTablesToText(edited), QStringLiteral("gCodonTableArray"));
    MyDocument::initialize(*defaults);
    EXPECT_EQ(Factors(*defaults).factorDic().gCodonTableArray, edited);
}

TEST(Factors, StoredValuesAndTheirKinds) {
    alxtest::PrivateDefaults defaults;
    MyDocument::initialize(*defaults);
    defaults->setInteger(33, QStringLiteral("gAppointedPercent"));
    defaults->setInteger(12, QStringLiteral("gCharSpace"));
    defaults->setInteger(60, QStringLiteral("gCharPerLine"));
    defaults->setBool(false, QStringLiteral("gb0UnCount"));
    // 256 is 0x100 and its low eight bits are zero, so the flag reads false although the integer
    // isn't zero. The value 1 at the end of this test reads true.
    defaults->setInteger(256, QStringLiteral("bHideBoxLock")); // an 8-bit flag: truncated to NO
    defaults->setColor(Color::rgb(0.25f, 0.5f, 0.75f), QStringLiteral("gIdentityColor"));
    // The next three values can't be read as their kind, and each kind falls back differently: the
    // colour to its built-in value, the number to 0 and the flag to false.
    defaults->setString(QStringLiteral("not a colour"), QStringLiteral("gBoxColor"));
    defaults->setString(QStringLiteral("abc"), QStringLiteral("gLineHeight"));
    defaults->setString(QStringLiteral("abc"), QStringLiteral("bReplaceDot"));
    Font courier;
    courier.name = QStringLiteral("Courier New");
    courier.size = 14.5f;
    defaults->setFont(courier, QStringLiteral("gAttributeDic"));
    defaults->setInteger(1, QStringLiteral("gCodonTable"));
    // The values have to be in the file before a second UserDefaults opens the same path.
    defaults->synchronize();

    UserDefaults reread(defaults.path()); // through the file, as the next run sees it
    MyDocument::initialize(reread);
    const FactorDic d = Factors::newFactorDic(reread);
    EXPECT_EQ(d.gAppointedPercent, 33.0);
    EXPECT_EQ(d.gCharSpace, 12);
    EXPECT_EQ(d.gCharPerLine, 60);
    EXPECT_FALSE(d.gb0UnCount);
    EXPECT_FALSE(d.bHideBoxLock);
    EXPECT_EQ(d.gIdentityColor, Color::rgb(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(d.gBoxColor, Color::red()) << "an unreadable colour keeps the built-in one";
    EXPECT_EQ(d.gLineHeight, 0) << "a number of the wrong kind reads 0";
    EXPECT_FALSE(d.bReplaceDot) << "a flag of the wrong kind reads NO";
    EXPECT_EQ(d.gAttributeDic.NSFont->name, QStringLiteral("Courier New"));
    EXPECT_EQ(d.gAttributeDic.NSFont->size, 14.5f);
    EXPECT_EQ(d.gCodonTable, 1);
    // Fixed in every new document, whatever the defaults hold.
    EXPECT_EQ(d.gFindPercent1, 100.0);
    EXPECT_TRUE(d.gFindHiFn);
    EXPECT_EQ(d.gTheMode, 0);

    alxtest::PrivateDefaults other;
    // This store was never initialised, so newFactorDic must also pick up a stored flag without
    // that step.
    other->setInteger(1, QStringLiteral("bHideBoxLock"));
    EXPECT_TRUE(Factors::newFactorDic(*other).bHideBoxLock);
}

TEST(Factors, CodonTableMerge) {
    const CodonTableArray defaults = {table("Universal", "F"), table("Mitochondrial (vertebrate)", "F")};
    struct Case {
        const char* what;
        CodonTableArray defaultsTables;
        std::optional<CodonTableArray> document;
        QStringList expected;
    };
    // The document's tables keep their order, and one whose name is among the defaults takes the
    // defaults' content. Default tables with a name the document lacks follow at the end. In the
    // first case Universal:Q becomes Universal:F, Mine:W stays, and the mitochondrial table is
    // appended.
    const Case cases[] = {
        {"edited table replaced, other kept, missing appended",
         defaults,
         CodonTableArray{table("Universal", "Q"), table("Mine", "W")},
         {"Universal:F", "Mine:W", "Mitochondrial (vertebrate):F"}},
        {"two document tables of one name are both replaced",
         defaults,
         CodonTableArray{table("Universal", "Q"), table("Universal", "R")},
         {"Universal:F", "Universal:F", "Mitochondrial (vertebrate):F"}},
        {"document without tables", defaults, std::nullopt, {"Universal:F", "Mitochondrial (vertebrate):F"}},
        {"no defaults tables", {}, CodonTableArray{table("Mine", "W")}, {"Mine:W"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(names(MyDocument::_mixArrays(c.defaultsTables, c.document)), c.expected);
    }
}

TEST(Factors, DeleteAndAddTheRecordArrays) {
    alxtest::PrivateDefaults defaults;
    Factors factors(*defaults);
    FactorDic& d = factors.factorDic();
    auto row = std::make_shared<Sequence>();
    d.gSequenceArray.push_back(row);
    d.gSuperSeqArray.push_back(row);
    d.gBoxArray.push_back(std::make_shared<BoxDic>());
    d.gDeltaFindDicArrayR.push_back(std::make_shared<FindDic>());
    d.gCharPerLine = 77;
    // The address is kept to show later that emptying the record doesn't replace it. The reference
    // d relies on that.
    const FactorDic* object = &factors.factorDic();

    FactorDic source;
    auto r1 = std::make_shared<Sequence>(), r2 = std::make_shared<Sequence>();
    source.gSequenceArray = {r1, r2};
    source.gSuperSeqArray = {r1, r2};
    source.gSelectedDicArray.push_back(std::make_shared<SelectionDic>());
    source.gCharPerLine = 5;
    // The source's records go behind those already in d, in their own order, and the rows are the
    // same shared objects, not copies.
    Factors::addFactorDic(source, d);
    EXPECT_EQ(d.gSequenceArray, (SequenceArray{row, r1, r2}));
    EXPECT_EQ(d.gSuperSeqArray, (SequenceArray{row, r1, r2}));
    EXPECT_EQ(d.gSelectedDicArray.size(), 1u);
    // The source has no boxes, so the one already in d stays.
    EXPECT_EQ(d.gBoxArray.size(), 1u);
    EXPECT_EQ(d.gCharPerLine, 77) << "settings are not taken";

    factors.deleteFactorDic();
    EXPECT_EQ(&factors.factorDic(), object);
    EXPECT_TRUE(d.gSequenceArray.empty() && d.gSuperSeqArray.empty() && d.gBoxArray.empty() &&
                d.gSelectedDicArray.empty() && d.gDeltaFindDicArrayR.empty());
    EXPECT_EQ(d.gCharPerLine, 77);
    // Codon tables count as settings here, not as records, so they outlive the deletion.
    EXPECT_EQ(d.gCodonTableArray.size(), 2u);
}

TEST(Factors, AddSeqToSuperSeqArrayWalksFromTheLastRow) {
    FactorDic d;
    auto a = std::make_shared<Sequence>(), b = std::make_shared<Sequence>(), c = std::make_shared<Sequence>();
    d.gSequenceArray = {a, b, c};
    d.gSuperSeqArray = {b};
    // Rows missing from gSuperSeqArray are appended from last to first: c is added, b is already
    // there, then a is added. A forward walk would give b, a, c.
    MyDocument::_addSeqTogSuperSeqArray(d);
    EXPECT_EQ(d.gSuperSeqArray, (SequenceArray{b, c, a}));
}
