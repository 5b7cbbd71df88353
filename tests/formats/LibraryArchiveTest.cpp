/*
 * Checks that a library of items, groups and logic groups keeps its contents and its shared
 * pointers when it is archived and read back, and that bytes which form no valid library are
 * refused. sampleLibrary builds the tree for the round trips, and the checks rely on its positions
 * in root->Array. dict and archive go another way: they encode hand-made objects, so malformed
 * libraries reach unarchiveLibrary without passing through archiveLibrary. Further tests cover a
 * library inside a document, files on disk and the depth limit of logic chains.
 */
#include "formats/LibraryArchive.h"

#include "formats/DocumentArchive.h"
#include "platform/archive/Encoder.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace arc;

namespace {

// All [p, q], G [q], L = All AND G, and a mode-2 item with its row.
LibraryDicPtr sampleLibrary(const SequencePtr& row) {
    // makeRoot already supplies the All group, so Array[0] can be used before any group is pushed.
    auto root = LibraryDic::makeRoot(QStringLiteral("All items"));
    const auto p = LibraryDic::makeItem(QStringLiteral("p"), QStringLiteral("x"), QStringLiteral("m"));
    const auto q = LibraryDic::makeItem(QString::fromUtf8("配列①"), QStringLiteral("y"), QString());
    // The last item carries the caller's row itself, not a copy. A document test can therefore
    // pass a row that is also in gSequenceArray and check that both places still meet after
    // reading.
    root->Array[0]->Array = {p, q, LibraryDic::makeSequenceItem(row, false)};
    auto g = LibraryDic::makeGroup(QStringLiteral("G"), QStringLiteral("memo"));
    // The same q pointer goes into All, G and the logic group's RealArray. A second makeItem with
    // equal text would defeat the pointer checks of the round trip.
    g->Array = {q};
    g->Contents = QStringLiteral("1 items");
    auto l = std::make_shared<LibraryDic>();
    l->kind = LibraryDic::Kind::Logic;
    l->Name = QStringLiteral("L");
    // Operands point at the groups that also stand in root->Array, so reading back has to restore
    // identity and not merely equal contents.
    l->operand1 = root->Array[0];
    l->operation = 0;
    l->operand2 = g;
    l->RealArray = {q};
    l->Contents = QStringLiteral("All items AND G");
    // The order matters to the checks: All is at index 0, G at 1 and L at 2.
    root->Array.push_back(g);
    root->Array.push_back(l);
    root->rootMemo = 2;
    root->Contents = QStringLiteral("3 items");
    return root;
}

// Entries keep the order given, and the values may be of any object type, which is how the refusal
// cases put a number where a name belongs.
ObjectPtr dict(std::vector<std::pair<const char*, ObjectPtr>> entries) {
    auto d = std::make_shared<Dictionary>(true);
    for (auto& [k, v] : entries)
        d->entries.emplace_back(keyObject(QByteArray(k)), v);
    return d;
}

// Encodes an arbitrary object as the root, with none of the structure that archiveLibrary gives.
QByteArray archive(const ObjectPtr& o) {
    Encoder coder;
    coder.encodeRootObject(*o);
    return coder.takeBytes();
}

} // namespace

TEST(LibraryArchive, RoundTripKeepsSharingAndOperands) {
    auto row = std::make_shared<Sequence>();
    row->gSequenceName() = QStringLiteral("read");
    row->gSequence() = "ACGT";
    const LibraryDicPtr root = sampleLibrary(row);
    const QByteArray bytes = archiveLibrary(root);
    const LibraryReadResult r = unarchiveLibrary(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Rows are compared by contents because reading makes new Sequence objects; their pointers
    // cannot match the originals.
    const auto same = [](const SequencePtr& a, const SequencePtr& b) { return a->sameContents(*b); };
    EXPECT_TRUE(sameLibrary(*r.root, *root, same));
    // Byte equality is stricter than sameLibrary: a change in order or sharing would show here.
    EXPECT_EQ(archiveLibrary(r.root), bytes) << "written again, the same bytes";
    const LibraryDic& back = *r.root;
    EXPECT_EQ(back.Array[1]->Array[0], back.Array[0]->Array[1]) << "a group holds All's very item";
    EXPECT_EQ(back.Array[2]->operand1, back.Array[0]) << "the operands are the groups themselves";
    EXPECT_EQ(back.Array[2]->operand2, back.Array[1]);
    EXPECT_EQ(back.rootMemo, 2);
    EXPECT_EQ(bytes.count("Name"), 1) << "each key is written once";
}

TEST(LibraryArchive, DocumentsNameTheirRowsInTheLibrary) {
    FactorDic d;
    auto row = std::make_shared<Sequence>();
    row->gSequenceName() = QStringLiteral("read");
    row->gSequence() = "ACGT";
    // One row is reachable by three paths: the two arrays here and the third item of All. The
    // pointer check and the count of ACGT below both depend on this being a single object.
    d.gSequenceArray = {row};
    d.gSuperSeqArray = {row};
    d.gRootDic = sampleLibrary(row);
    const QByteArray bytes = archiveFactorDic(d);
    const FactorDicReadResult r = unarchiveFactorDic(bytes);
    ASSERT_TRUE(r.ok()) << r.error.toStdString();
    // Array[0]->Array[2] is the item that sampleLibrary made from the row.
    EXPECT_EQ(r.dic.gRootDic->Array[0]->Array[2]->Sequence, r.dic.gSequenceArray[0]);
    EXPECT_EQ(bytes.count("ACGT"), 1) << "the row is written once";
}

TEST(LibraryArchive, FilesThroughTheSaveFile) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("lib.sbxf"));
    auto root = LibraryDic::makeRoot(QStringLiteral("All items"));
    root->Array[0]->Array.push_back(LibraryDic::makeItem(QStringLiteral("a"), QStringLiteral("b"), QString()));
    QString error;
    ASSERT_TRUE(writeLibraryFile(path, root, &error)) << error.toStdString();
    const LibraryReadResult r = readLibraryFile(path);
    ASSERT_TRUE(r.ok());
    EXPECT_EQ(r.root->Array[0]->Array[0]->Name, QStringLiteral("a"));
    // The folder no/dir does not exist, so the write must fail and also fill in the error text.
    EXPECT_FALSE(writeLibraryFile(dir.filePath(QStringLiteral("no/dir/x.sbxf")), root, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(readLibraryFile(dir.filePath(QStringLiteral("missing.sbxf"))).ok());
}

TEST(LibraryArchive, RefusesWhatIsNoLibrary) {
    auto row = std::make_shared<Sequence>();
    const QByteArray good = archiveLibrary(sampleLibrary(row));
    // An item here is a dictionary without an Array, while a group has one. The cases below swap
    // the two to see that each is refused in the other's place.
    const ObjectPtr item = dict({{"Name", String::make(QStringLiteral("i"))}});
    const ObjectPtr all = dict({{"Name", String::make(QStringLiteral("All"))}, {"Array", [&] {
                                                                                    auto a = std::make_shared<Array>();
                                                                                    a->items = {item};
                                                                                    return a;
                                                                                }()}});
    // Wraps the given groups in an otherwise well-formed root, so a refusal comes from the groups
    // themselves.
    auto rootWith = [](std::vector<ObjectPtr> groups) {
        auto a = std::make_shared<Array>();
        a->items = std::move(groups);
        return dict({{"Name", String::make(QStringLiteral("root"))}, {"Array", a}});
    };
    // A logic group that is its own operand.
    auto selfArray = std::make_shared<Array>();
    auto self = std::make_shared<Dictionary>(true);
    self->entries = {{keyObject("Name"), String::make(QStringLiteral("L"))}, {keyObject("Array"), selfArray}};
    // The three entries are left operand, operation and right operand, with self as its own left
    // operand. self holds selfArray and selfArray holds self, so their reference counts would not
    // reach zero unaided. The array may be emptied only after the cases are built, since archive
    // encodes it there.
    selfArray->items = {self, Number::ofInt(0), all};

    struct Case {
        const char* what;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"no typedstream", QByteArray("Name\tContents\n")},
        {"empty", QByteArray()},
        {"cut short", good.left(good.size() / 2)},
        {"a string", archive(String::make(QStringLiteral("root")))},
        {"groups not dictionaries", archive(rootWith({String::make(QStringLiteral("g"))}))},
        {"no groups", archive(rootWith({}))},
        {"an item as a group", archive(rootWith({all, item}))},
        {"a group as an item", archive(rootWith({dict({{"Name", String::make(QStringLiteral("g"))},
                                                       {"Array",
                                                        [&] {
                                                            auto a = std::make_shared<Array>();
                                                            a->items = {all};
                                                            return a;
                                                        }()}})}))},
        {"a number as a name",
         archive(rootWith({dict({{"Name", Number::ofInt(3)}, {"Array", std::make_shared<Array>()}})}))},
        {"its own operand", archive(rootWith({all, self}))},
    };
    // A refusal must also leave the root null, so no caller can pick up a half-read library.
    for (const Case& c : cases) {
        const LibraryReadResult r = unarchiveLibrary(c.bytes);
        EXPECT_FALSE(r.ok()) << c.what;
        EXPECT_FALSE(r.root) << c.what;
    }
    selfArray->items.clear(); // the test's own cycle of objects goes
    // Every prefix of a good file is refused or read whole, never a crash.
    for (qsizetype n = 0; n < good.size(); ++n)
        unarchiveLibrary(good.left(n));
}

TEST(LibraryArchive, RefusesLogicChainsTooDeepToEvaluate) {
    // Each logic group built on the one before, written flat: fine up to a depth of 1000.
    for (int depth : {1000, 1001}) {
        // A fresh root for each depth, so the chain of 1001 does not build on the chain of 1000.
        auto root = LibraryDic::makeRoot(QStringLiteral("All items"));
        root->Array[0]->Array.push_back(LibraryDic::makeItem(QStringLiteral("a"), QStringLiteral("b"), QString()));
        // The chain starts at All, which makes L0 depth 1 and the last group, L999 or L1000, depth
        // 1000 or 1001.
        LibraryDicPtr previous = root->Array[0];
        for (int i = 0; i < depth; ++i) {
            auto l = std::make_shared<LibraryDic>();
            l->kind = LibraryDic::Kind::Logic;
            l->Name = QStringLiteral("L%1").arg(i);
            l->operand1 = previous;
            // The right operand stays All, so depth grows along operand1 alone, by one per group.
            l->operand2 = root->Array[0];
            root->Array.push_back(l);
            previous = l;
        }
        const LibraryReadResult r = unarchiveLibrary(archiveLibrary(root));
        // Tests both sides of the limit: 1000 is read and 1001 is refused.
        EXPECT_EQ(r.ok(), depth == 1000) << depth;
    }
}
