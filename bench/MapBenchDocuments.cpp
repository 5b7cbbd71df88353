/*
 * Makes random rings with boxes on them and turns boxes into text and back. makeMapDocument draws
 * the rows first and then deals the boxes out to them in turn. The tab-separated form counts
 * positions from a row's own first residue, so writing subtracts the row's front space and reading
 * adds it again. The cirdna form is written only, with one group for each row.
 */
#include "MapBenchDocuments.h"

#include <QList>

#include <random>

namespace {
// makeMapDocument steps through these with i % 7, so the divisor has to follow the length of this
// list.
const qint64 kShapes[] = {0, 1, 2, 3, 4, 5, 86};
}

FactorDic makeMapDocument(int rings, int length, int boxes, unsigned seed) {
    FactorDic dic;
    dic.gBioProperty = 3;
    std::mt19937 rng(seed);
    for (int r = 0; r < rings; ++r) {
        auto s = std::make_shared<Sequence>();
        s->setgSequenceName(QStringLiteral("ring%1").arg(r));
        QByteArray residues(length, 'A');
        for (char& c : residues)
            c = "ACGT"[rng() % 4];
        s->setgSequence(residues);
        dic.gSequenceArray.push_back(s);
    }
    dic.gSuperSeqArray = dic.gSequenceArray;
    // Without rings, i % rings would divide by zero, and a ring of one residue has no room for a
    // span, so in both cases no box is made.
    for (int i = 0; i < boxes && rings > 0 && length > 1; ++i) {
        auto b = std::make_shared<BoxDic>();
        b->Sequence = dic.gSequenceArray[size_t(i % rings)];
        // The span is at most length - 1, so the modulus in the next line is at least 1 and the
        // box ends inside the ring. For length 100 and a draw of 200, the span is min(99, 220) =
        // 99, the start 1 and the end 100.
        const qint64 span = std::min<qint64>(length - 1, 20 + qint64(rng() % 380));
        b->charNo = 1 + qint64(rng() % quint64(length - span));
        b->charNo2 = b->charNo + span;
        b->Property = kShapes[i % 7];
        b->Comment = QStringLiteral("feature%1").arg(i, 5, 10, QLatin1Char('0'));
        dic.gBoxArray.push_back(b);
    }
    return dic;
}

QByteArray boxesAsTsv(const FactorDic& dic) {
    QByteArray out;
    for (const BoxDicPtr& b : dic.gBoxArray) {
        const auto row = std::find(dic.gSequenceArray.begin(), dic.gSequenceArray.end(), b->Sequence);
        // A box whose row is not in the document has no index to write and is left out.
        if (row == dic.gSequenceArray.end()) continue;
        const qint64 f = b->Sequence->gFrontSpace();
        out += QByteArray::number(qint64(row - dic.gSequenceArray.begin())) + '\t' + QByteArray::number(b->charNo - f) +
               '\t' + QByteArray::number(b->charNo2 - f) + '\t' + QByteArray::number(b->Property.value_or(0)) + '\t' +
               b->Comment.value_or(QString()).toUtf8() + '\n';
    }
    return out;
}

// Stops at the first bad line and names it, counting from 1 with empty lines included. Boxes from
// the lines before it have been added to dic by then and stay there.
bool addBoxesFromTsv(const QByteArray& tsv, FactorDic& dic, QString* error) {
    int lineNo = 0;
    for (const QByteArray& line : tsv.split('\n')) {
        ++lineNo;
        if (line.trimmed().isEmpty()) continue;
        // value() gives an empty cell where the line is too short. Such a cell fails as a number,
        // so a short line is refused instead of being read past its end.
        const QList<QByteArray> f = line.split('\t');
        bool ok[4] = {};
        const qint64 row = f.value(0).toLongLong(&ok[0]), first = f.value(1).toLongLong(&ok[1]),
                     last = f.value(2).toLongLong(&ok[2]), p = f.value(3).toLongLong(&ok[3]);
        if (f.size() < 5 || !ok[0] || !ok[1] || !ok[2] || !ok[3] || row < 0 ||
            row >= qint64(dic.gSequenceArray.size()) || first < 1 || last < first) {
            if (error) *error = QStringLiteral("line %1 is no box").arg(lineNo);
            return false;
        }
        auto b = std::make_shared<BoxDic>();
        b->Sequence = dic.gSequenceArray[size_t(row)];
        b->charNo = first + b->Sequence->gFrontSpace();
        b->charNo2 = last + b->Sequence->gFrontSpace();
        b->Property = p;
        // Joins everything from the fifth cell on, so that a tab inside the comment is kept.
        b->Comment = QString::fromUtf8(f.mid(4).join('\t'));
        dic.gBoxArray.push_back(b);
    }
    return true;
}

QByteArray boxesAsCirdna(const FactorDic& dic) {
    // All groups share one scale, which has to reach the end of the longest row.
    qint64 length = 0;
    for (const SequencePtr& s : dic.gSequenceArray)
        length = std::max<qint64>(length, s->gSequence().size());
    QByteArray out = "Start\t1\nEnd\t" + QByteArray::number(length) + "\n\n";
    for (const SequencePtr& s : dic.gSequenceArray) {
        out += "group\n";
        for (const BoxDicPtr& b : dic.gBoxArray) {
            if (b->Sequence != s) continue;
            const QByteArray a = QByteArray::number(b->charNo), e = QByteArray::number(b->charNo2);
            // A missing Property counts as 0 and becomes a plain block. Shapes 1 and 2 differ in
            // the end that carries the arrowhead, and 3 and 86 give the same range without one.
            switch (b->Property.value_or(0)) {
            case 4:
                out += "label\nTick\t" + a + "\t8\n";
                break;
            case 1:
                out += "label\nRange\t" + a + "\t" + e + "\t[\t>\t1\n";
                break;
            case 2:
                out += "label\nRange\t" + a + "\t" + e + "\t<\t]\t1\n";
                break;
            case 3:
            case 86:
                out += "label\nRange\t" + a + "\t" + e + "\t[\t]\t1\n";
                break;
            default:
                out += "label\nBlock\t" + a + "\t" + e + "\t1\n";
                break;
            }
            out += b->Comment.value_or(QString()).toUtf8() + "\nendlabel\n";
        }
        out += "endgroup\n\n";
    }
    return out;
}
