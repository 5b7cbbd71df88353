/*
 * Prints a native document as text, writes it again, or generates a sample document with extreme
 * numbers. Dump and rewrite both start from readDocument, while rewrite and generate both end in
 * archiveFactorDic and writeBytes. In the text, records refer to rows by index and not by name, so
 * the order of gSuperSeqArray ties the parts of a dump together. The commands return 0 on success
 * and 1 when reading or writing fails; errors go to stderr, apart from the dump on stdout.
 */
#include "AlxDump.h"

#include "formats/DocumentArchive.h"

#include <QFile>
#include <QSaveFile>

#include <cstdio>

namespace {

// Fills dic only when the whole archive was decoded; on failure it prints the reason and leaves
// dic as it was.
bool readDocument(const char* in, FactorDic* dic) {
    QFile f(QString::fromLocal8Bit(in));
    if (!f.open(QIODevice::ReadOnly)) return std::fprintf(stderr, "cannot read %s\n", in), false;
    const FactorDicReadResult r = unarchiveFactorDic(f.readAll());
    if (!r.ok()) return std::fprintf(stderr, "%s: %s\n", qPrintable(r.errorKey), qPrintable(r.error)), false;
    *dic = r.dic;
    return true;
}

// A short write counts as a failure, and QSaveFile replaces the target only at commit, so a failed
// run leaves no partial document behind.
bool writeBytes(const char* out, const QByteArray& bytes) {
    QSaveFile f(QString::fromLocal8Bit(out));
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return std::fprintf(stderr, "cannot write %s\n", out), false;
    return true;
}

// Widens each element to long long so that one format serves the positions and the samples,
// whatever their widths in this build.
template <typename T> void printValues(const char* label, const SharedArray<T>& a) {
    std::printf("  %s", label);
    for (size_t i = 0; i < a.size(); ++i)
        std::printf(" %lld", static_cast<long long>(a[i]));
    std::printf("\n");
}

// The backslash has to be replaced first, or the backslashes added for quotes and newlines would
// be doubled. For example, a"b becomes "a\"b", and a newline becomes \n, which keeps each value on
// one line.
QByteArray quoted(const QString& s) {
    return '"' + s.toUtf8().replace('\\', "\\\\").replace('"', "\\\"").replace('\n', "\\n") + '"';
}

// A record names its row by its place among all rows (gSuperSeqArray), -1 for a row not there.
long long rowIndex(const FactorDic& d, const SequencePtr& row) {
    // Compares pointers, not contents: two rows with equal names and residues still get different
    // indexes.
    for (size_t i = 0; i < d.gSuperSeqArray.size(); ++i)
        if (d.gSuperSeqArray[i] == row) return static_cast<long long>(i);
    return -1;
}

// Leaves the line open, since the callers add their own fields and the newline.
void printSelection(const FactorDic& d, const char* kind, const SelectionDic& s) {
    std::printf("%s row %lld columns %lld..%lld", kind, rowIndex(d, s.Sequence), static_cast<long long>(s.charNo),
                static_cast<long long>(s.charNo2));
}

// Absent fields print as defaults: 0 for property and stack, -1 for fit and an empty comment. A
// missing stack number and a stored 0 therefore look the same in the dump.
void printBoxes(const FactorDic& d, const char* kind, const BoxDicArray& boxes) {
    for (const auto& b : boxes) {
        printSelection(d, kind, *b);
        std::printf(" property %lld stack %lld fit %lld comment %s\n", static_cast<long long>(b->Property.value_or(0)),
                    static_cast<long long>(b->StackNumber.value_or(0)),
                    static_cast<long long>(b->CommentFit.value_or(-1)), quoted(b->Comment.value_or(QString())).data());
    }
}

void printSelections(const FactorDic& d, const char* kind, const SelectionDicArray& selections) {
    for (const auto& s : selections) {
        printSelection(d, kind, *s);
        std::printf("\n");
    }
}

void printHits(const FactorDic& d, const char* kind, const FindDicArray& hits) {
    for (const auto& h : hits) {
        printSelection(d, kind, *h);
        std::printf(" identity %s\n", quoted(h->Identity.value_or(QString())).data());
    }
}

} // namespace

int dumpCommand(const char* in) {
    FactorDic d;
    if (!readDocument(in, &d)) return 1;
    std::printf("type %lld, %zu rows, %zu shown\n", static_cast<long long>(d.gBioProperty), d.gSuperSeqArray.size(),
                d.gSequenceArray.size());
    // Goes through all rows, hidden ones included; the number printed here is the one that later
    // lines refer to.
    for (size_t i = 0; i < d.gSuperSeqArray.size(); ++i) {
        const Sequence& s = *d.gSuperSeqArray[i];
        const SequenceDic& f = s.gSequenceDic();
        std::printf("row %zu %s front %lld start %lld\n  residues %s\n", i, quoted(s.gSequenceName()).data(),
                    static_cast<long long>(s.gFrontSpace()), static_cast<long long>(s.gStartNumber()),
                    s.gSequence().constData());
        std::printf("  direction %lld date %s version %lld\n", static_cast<long long>(f.direction.value_or(0)),
                    quoted(f.date.value_or(QString())).data(), static_cast<long long>(f.version.value_or(-1)));
        // Rows without a trace end here, so waveSamples is dereferenced only after hasTrace() has
        // said yes.
        if (!s.hasTrace()) continue;
        std::printf("  waveSamples %lld\n", static_cast<long long>(*f.waveSamples));
        printValues("positions", s.Position());
        printValues("A", s.A());
        printValues("C", s.C());
        printValues("G", s.G());
        printValues("T", s.T());
    }
    // Lists the shown rows in display order as indexes into all rows, so a hidden row is one whose
    // index is missing here.
    std::printf("shown");
    for (const auto& row : d.gSequenceArray)
        std::printf(" %lld", rowIndex(d, row));
    std::printf("\n");
    printBoxes(d, "box", d.gBoxArray);
    printSelections(d, "selection", d.gSelectedDicArray);
    printHits(d, "hitF", d.gFindDicArrayF);
    printHits(d, "hitR", d.gFindDicArrayR);
    printBoxes(d, "parked box", d.gDeltaBoxArray);
    printSelections(d, "parked selection", d.gDeltaSelectedDicArray);
    printHits(d, "parked hitF", d.gDeltaFindDicArrayF);
    printHits(d, "parked hitR", d.gDeltaFindDicArrayR);
    return 0;
}

// The input is read completely and closed before the output is opened, so both paths may name the
// same file.
int rewriteCommand(const char* in, const char* out) {
    FactorDic d;
    if (!readDocument(in, &d)) return 1;
    return writeBytes(out, archiveFactorDic(d)) ? 0 : 1;
}

int generateExchangeCommand(const char* out, bool wide) {
    FactorDic d;
    // Adds each row to the shown rows only; gSuperSeqArray is filled from them further down. The
    // fixed date string keeps the clock out of the generated rows.
    auto row = [&](const char* name, const char* residues, SeqInt front, SeqInt start) {
        auto s = std::make_shared<Sequence>(QStringLiteral("2024-05-01 10:00:00 +0000"));
        s->setgSequenceName(QString::fromUtf8(name));
        s->setgSequence(residues);
        s->setgFrontSpace(front);
        s->setgStartNumber(start);
        d.gSequenceArray.push_back(s);
        return s;
    };
    row("reference", "ACGTACGTACGTAAC", 0, 1);
    const SequencePtr read = row("read \"r1\" reverse", "ACGTTAC", 3, -120);
    // The facts are changed in a copy and take effect only through setgSequenceDic. The six
    // waveSamples match the six values given to each of A, C, G and T below, and the seven
    // positions match the seven residues of ACGTTAC.
    SequenceDic facts = read->gSequenceDic();
    facts.direction = -1;
    facts.waveSamples = 6;
    facts.version = 3;
    read->setgSequenceDic(facts);
    // Holds 2^31 and 2^32 - 1, which fit 32 unsigned bits but would turn negative if read as
    // signed.
    read->setPosition(SharedArray<SeqPos>(std::vector<SeqPos>{0, 5, 2147483648u, 3000000000u, 4294967295u, 7, 9}));
    // Covers both ends of the signed 32-bit range; the minimum is written as a subtraction because
    // the literal 2147483648 does not fit an int.
    read->setA(SharedArray<SeqSample>(std::vector<SeqSample>{0, -1, 2147483647, -2147483647 - 1, 12, 9}));
    read->setC(SharedArray<SeqSample>(std::vector<SeqSample>{1, 2, 3, 4, 5, 6}));
    read->setG(SharedArray<SeqSample>(std::vector<SeqSample>{-6, -5, -4, -3, -2, -1}));
    read->setT(SharedArray<SeqSample>(std::vector<SeqSample>{100, 0, 0, 0, 0, 100}));
    const SequencePtr hidden = row("hidden", "GGGCCC", 2, -2147483647 - 1);
    // The copy must come before pop_back: all three rows stay in gSuperSeqArray while the last one
    // leaves the shown rows, which makes it hidden.
    d.gSuperSeqArray = d.gSequenceArray;
    d.gSequenceArray.pop_back();
    if (wide) {
#if defined(ALIGNARIX32)
        return std::fprintf(stderr, "--wide needs the 64-bit build\n"), 2;
#else
        // Both values need more than 32 bits: -5000000000 lies below -2^31, and 2^40 lies above
        // 2^32 - 1. The 32-bit build returns 2 instead, before any file is written.
        hidden->setgStartNumber(-5000000000LL);
        read->setPosition(SharedArray<SeqPos>(std::vector<SeqPos>{0, 5, 1ull << 40, 3, 4, 7, 9}));
#endif
    }
    auto box = std::make_shared<BoxDic>();
    // Records share the row objects of gSuperSeqArray; a copy of a row would be dumped as row -1.
    box->Sequence = d.gSuperSeqArray[0];
    box->charNo = 2;
    box->charNo2 = 6;
    box->Property = 3;
    box->StackNumber = 1;
    box->Comment = QStringLiteral("primer site");
    d.gBoxArray.push_back(box);
    auto selection = std::make_shared<SelectionDic>();
    selection->Sequence = read;
    selection->charNo = 4;
    selection->charNo2 = 5;
    d.gSelectedDicArray.push_back(selection);
    auto hit = std::make_shared<FindDic>();
    hit->Sequence = read;
    hit->charNo = 4;
    hit->charNo2 = 7;
    hit->Identity = QStringLiteral("100");
    d.gFindDicArrayR.push_back(hit);
    // Placed on the hidden row, which has index 2 among all rows but is not among the shown ones.
    auto parked = std::make_shared<BoxDic>();
    parked->Sequence = hidden;
    parked->charNo = 3;
    parked->charNo2 = 4;
    d.gDeltaBoxArray.push_back(parked);
    return writeBytes(out, archiveFactorDic(d, wide ? 2 : kSequenceClassVersion)) ? 0 : 1;
}
