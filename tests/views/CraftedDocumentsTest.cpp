// Documents with numbers far outside what any alignment holds: the reader refuses what the view
// cannot show, and what it accepts lays out and draws in memory that follows the rows and residues.
#include "formats/DocumentArchive.h"
#include "views/AlignmentRenderer.h"
#include "views/ViewFixtures.h"

#include <QFile>

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <functional>
#include <limits>

using namespace alxtest;

namespace {

constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
constexpr qint64 kSeqMax = std::numeric_limits<SeqInt>::max();
constexpr qint64 kSeqMin = std::numeric_limits<SeqInt>::min();

struct Crafted {
    const char* name;
    qint64 front = 0, front2 = 0, start = 0;
    std::function<void(FactorDic&)> change = {};
    bool refused = false;
};

// The process may take this much more address space than it holds now.
void limitMemory(rlim_t extra) {
    QFile statm(QStringLiteral("/proc/self/statm"));
    statm.open(QIODevice::ReadOnly);
    const rlim_t pages = rlim_t(statm.readAll().split(' ').value(0).toULongLong());
    const rlimit limit{pages * 4096 + extra, pages * 4096 + extra};
    setrlimit(RLIMIT_AS, &limit);
}

// Reads the crafted document back as a file and, when the reader takes it, lays it out and draws it.
int readLayOutAndDraw(const Crafted& c) {
    auto dic = std::make_shared<FactorDic>();
    for (qint64 front : {c.front, c.front2}) {
        SequencePtr s = row("r", "ACGTACGTAC", 0, c.start);
        s->setgFrontSpace(SeqInt(front));
        dic->gSequenceArray.push_back(s);
        dic->gSuperSeqArray.push_back(s);
    }
    auto box = std::make_shared<BoxDic>();
    box->Sequence = dic->gSequenceArray.front();
    box->charNo = c.front + 2;
    box->charNo2 = c.front + 5;
    box->Property = 1;
    dic->gBoxArray.push_back(box);
    if (c.change) c.change(*dic);

    FactorDicReadResult read = unarchiveFactorDic(archiveFactorDic(*dic));
    if (!read.ok()) return read.errorKey == QLatin1String("notDocument") ? 2 : 3;
    FixedTextMetrics metrics{7.0, 14.0};
    MyView view(&metrics);
    auto opened = std::make_shared<FactorDic>(std::move(read.dic));
    view.setFactorDic(opened);
    view.tidyDocument();
    view.makeBOXs();
    AlignmentRenderer renderer(view);
    DrawList list;
    const QRectF top(QPointF(0, view.frameSize().height() - 400), QSizeF(800, 400));
    renderer.renderBase(top, list);
    renderer._drawBox(false, top, list);
    renderer.renderOverlays(top, list);
    return view.gDrawBoxArray().memoryBytes() < 4096 ? 0 : 4;
}

} // namespace

TEST(CraftedDocuments, RefusedOrLaidOutInLittleMemory) {
    const qint64 k31 = qint64(1) << 31;
    const Crafted cases[] = {
        {"front space 2^20", qint64(1) << 20},
        {"front space 2^31 - 10, beside a row at 0", k31 - 10, 0},
        {"front space 2^31", k31, 0, 0, {}, true},
        {"front space 2^40", qint64(1) << 40, 0, 0, {}, true},
        {"front space 2^62", qint64(1) << 62, 0, 0, {}, true},
        {"negative front space", -7, 3},
        {"negative and positive, 2^31 apart", -(k31 / 2), k31 / 2, 0, {}, true},
        {"front space at the lowest number", kSeqMin, 0, 0, {}, true},
        {"start 2^62", 0, 0, qint64(1) << 62},
        {"start -2^62", 0, 0, -(qint64(1) << 62)},
        {"start at the highest number", 0, 0, kSeqMax, {}, kSeqMax > (qint64(1) << 62)},
        {"start at the lowest number", 0, 0, kSeqMin, {}, kSeqMax > (qint64(1) << 62)},
        {"reversed box", 0, 0, 0, [](FactorDic& d) { std::swap(d.gBoxArray[0]->charNo, d.gBoxArray[0]->charNo2); }},
        {"huge box", 0, 0, 0,
         [](FactorDic& d) {
             d.gBoxArray[0]->charNo = kMin;
             d.gBoxArray[0]->charNo2 = kMax;
         }},
        {"zero layout sizes", 0, 0, 0,
         [](FactorDic& d) {
             d.gCharPerLine = 0;
             d.gLineHeight = 0;
             d.gCharSpace = 0;
             d.gBoxMargin = 0;
         }},
        {"huge layout sizes", k31 - 20, 0, 0,
         [](FactorDic& d) {
             d.gLineHeight = kMax;
             d.gCharSpace = kMax;
             d.gBoxMargin = kMax;
             d.gVMargin = kMax;
             d.gHMargin = kMax;
             d.gNameMargin = kMax;
         }},
        {"one column per line, 2^31 columns", k31 - 10, 0, 0, [](FactorDic& d) { d.gCharPerLine = 1; }},
        {"negative margins", k31 - 20, 0, 0,
         [](FactorDic& d) {
             d.gBoxMargin = kMin;
             d.gVMargin = kMin;
             d.gLineHeight = kMin;
         }},
    };
    for (const Crafted& c : cases) {
        if (c.front > kSeqMax || c.front2 > kSeqMax || c.start > kSeqMax || c.start < kSeqMin)
            continue; // not held by the 32-bit record
        const int expected = c.refused ? 2 : 0;
        // Each case runs in a child process that may take no more than 256 MB beyond what it holds.
        EXPECT_EXIT(
            {
                limitMemory(rlim_t(256) << 20);
                std::_Exit(readLayOutAndDraw(c));
            },
            ::testing::ExitedWithCode(expected), "")
            << c.name;
    }
}
