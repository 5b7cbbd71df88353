#pragma once

#include "model/FactorDic.h"
#include "support/TestSupport.h"
#include "views/MyView.h"

#include <memory>

namespace alxtest {

inline SequencePtr row(const char* name, const char* residues, qint64 front = 0, qint64 start = 0) {
    auto s = std::make_shared<Sequence>();
    s->setgSequenceName(QString::fromLatin1(name));
    s->setgSequence(QByteArray(residues));
    s->setgFrontSpace(SeqInt(front));
    s->setgStartNumber(SeqInt(start));
    return s;
}

// A residue string of n characters cycling through ACGT.
inline QByteArray residues(qint64 n) {
    QByteArray out(qsizetype(n), 'A');
    for (qint64 i = 0; i < n; ++i)
        out.data()[i] = "ACGT"[i % 4];
    return out;
}

// A document dictionary whose shown and full row arrays hold the rows, and a view laid out on it.
struct ViewFixture {
    std::shared_ptr<FactorDic> dic = std::make_shared<FactorDic>();
    FixedTextMetrics metrics{7.0, 14.0};
    MyView view{&metrics};

    void add(const SequencePtr& s) {
        dic->gSequenceArray.push_back(s);
        dic->gSuperSeqArray.push_back(s);
    }
    void layout() {
        view.setFactorDic(dic);
        view.makeBOXs();
    }
};

} // namespace alxtest
