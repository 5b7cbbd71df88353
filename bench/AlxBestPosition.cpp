// alx_bench bestposition IN ROW FROM TO TAG RULE: the best places of columns FROM..TO of row ROW
// (1-based among the shown rows) under identity rule RULE, scored by TAG (1 identical columns,
// 0 longest run); prints the best start, the score, the number of tied places and the time.
#include "AnalysisBench.h"

#include "document/MyDocument.h"
#include "views/EditStep.h"
#include "views/MyView.h"
#include "views/MyViewBestPosition.h"
#include "views/TextMetrics.h"

#include <QElapsedTimer>

#include <cstdio>
#include <cstdlib>

int bestPositionCommand(int argc, char** argv) {
    if (argc != 8) return 2;
    auto dic = std::make_shared<FactorDic>();
    const QString path = QString::fromLocal8Bit(argv[2]);
    std::vector<Diagnostic> alerts;
    if (!readForeign(path, MyDocument::typeForPath(path), *dic, &alerts) || dic->gSequenceArray.empty())
        return std::fprintf(stderr, "cannot read %s\n", argv[2]), 1;
    const qint64 row = std::atoll(argv[3]), from = std::atoll(argv[4]), to = std::atoll(argv[5]);
    const qint64 tag = std::atoll(argv[6]), rule = std::atoll(argv[7]);
    if (row < 1 || row > qint64(dic->gSequenceArray.size()) || rule < 0 || rule > 2)
        return std::fprintf(stderr, "no row %lld or rule %lld\n", static_cast<long long>(row),
                            static_cast<long long>(rule)),
               2;
    dic->gIdentityMode = rule;
    FixedTextMetrics metrics(7.0, 14.0);
    MyView view(&metrics);
    view.setFactorDic(dic);
    view.makeBOXs();
    auto seg = std::make_shared<SelectionDic>();
    seg->Sequence = dic->gSequenceArray[size_t(row - 1)];
    seg->charNo = from;
    seg->charNo2 = to;
    dic->gSelectedDicArray = {seg};
    MyViewBestPosition search(view);
    QElapsedTimer clock;
    clock.start();
    EditStep step(view);
    const qint64 score = search._searchButton(tag, *seg, step);
    const size_t ties = view.gSearchArray.size();
    step.finish();
    const qint64 ms = clock.elapsed();
    if (ties == 0) {
        std::printf("no place\t%lld ms\n", static_cast<long long>(ms));
        return 0;
    }
    std::printf("best start %lld\tscore %lld\tties %zu\t%lld ms\n", static_cast<long long>(seg->charNo),
                static_cast<long long>(score), ties, static_cast<long long>(ms));
    return 0;
}
