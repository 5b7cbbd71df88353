/*
 * Drives the web alignment sheet from the window's command to the document, against a local
 * service process whose mode decides how it answers. A test starts the service, opens a document
 * with the service's address in the defaults, and waits for exchangeEnded, whose first argument
 * tells whether the rows were applied and whose second holds the message. An applied result must
 * arrive as a single undo step. After a failure or a cancel the archived document must equal the
 * bytes taken before.
 */
#include "ui/web/WebAlignmentSheet.h"

#include "formats/AlnReader.h"
#include "formats/DocumentArchive.h"
#include "ui/WindowFixture.h"
#include "views/ViewFixtures.h"

#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

using namespace alxtest;

namespace {

// Rows of 18, 17, 19 and 16 columns, three of them with gaps already inside, so the old gaps must
// give way to those of the new alignment.
const QByteArray kRows = ">alpha\nATGGCC-TTAGCATTAGG\n>beta\nATGGCTTAG--CATAGG\n>gamma\nATG-CCTTAGCAGTTAGGA\n"
                         ">delta\nTTGGCCTTAGCATTAG\n";

// The stand-in service in one of its switches, on a free port of 127.0.0.1.
class StandIn {
public:
    // Blocks until the service has printed its port as its first line. When it does not start or
    // stays silent the port remains 0, which tests check before they go on.
    explicit StandIn(const QString& mode) {
        m_process.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral(ALX_STANDIN), mode});
        if (m_process.waitForStarted(5000) && m_process.waitForReadyRead(10000))
            m_port = m_process.readLine().trimmed().toInt();
    }
    ~StandIn() {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
    QString address() const { return QStringLiteral("http://127.0.0.1:%1").arg(m_port); }
    int port() const { return m_port; }
    // Reading empties the buffer: a second call returns only what was written since the first.
    QByteArray log() { return m_process.readAllStandardError(); }

private:
    QProcess m_process;
    int m_port = 0;
};

class WebAlignmentSheetTest : public WindowFixture {
protected:
    // Hides the fixture's one-argument open. The address and the timeout are set before the window
    // opens, and so before an exchange can start.
    MyDocumentWindow* open(const QByteArray& fasta, const StandIn& service, int timeout = 60) {
        defaults->setObject(service.address(), WebAlignmentSettings::address);
        defaults->setObject(timeout, WebAlignmentSettings::timeout);
        MyDocumentWindow* w = openFasta(fasta);
        w->show();
        return w;
    }
    // Runs the exchange; true when it ended within the time.
    static bool exchange(MyDocumentWindow* w, QList<QVariant>* ended = nullptr, int ms = 60000) {
        w->clustalW();
        WebAlignmentSheet* sheet = webAlignmentSheet(w);
        // The spy is attached only after clustalW has returned, so an end signalled during that
        // call would be missed. This check returns false then, instead of waiting out the whole
        // time.
        if (!sheet || !sheet->isExchanging()) return false;
        QSignalSpy spy(sheet, &WebAlignmentSheet::exchangeEnded);
        if (!spy.wait(ms)) return false;
        if (ended) *ended = spy.takeFirst();
        return true;
    }
};

} // namespace

// Compares the document after an exchange with a direct clustalo run on the same request, then
// checks that the box, the hit, the traces and the names survived the new columns.
TEST_F(WebAlignmentSheetTest, RowsGetTheColumnsOfClustaloAndKeepTheirRecords) {
    StandIn service(QStringLiteral("ok"));
    ASSERT_GT(service.port(), 0);
    MyDocumentWindow* w = open(kRows, service);
    MyDocument* doc = w->document();
    FactorDic& d = doc->factorDic();
    const SequencePtr beta = d.gSequenceArray[1];
    const SequencePtr alpha = d.gSequenceArray[0]; // a read with its traces
    alpha->gSequenceDic().waveSamples = 200;
    std::vector<SeqPos> peaks;
    // One peak for each of the 18 columns, gap included: 10, 20 and so on to 180, all within the
    // 200 samples.
    for (int i = 0; i < alpha->gSequence().size(); ++i)
        peaks.push_back(SeqPos(10 + 10 * i));
    alpha->setPosition(SharedArray<SeqPos>(peaks));
    for (auto set : {&Sequence::setA, &Sequence::setC, &Sequence::setG, &Sequence::setT})
        (alpha.get()->*set)(SharedArray<SeqSample>(std::vector<SeqSample>(200, 3)));
    d.gBoxArray.push_back(record<BoxDic>(beta, 12, 15)); // residues CATA, behind two gaps
    d.gFindDicArrayF.push_back(record<FindDic>(d.gSequenceArray[2], 5, 7));
    const qsizetype undo = doc->undoCount();

    // clustalo straight on the same gapless text.
    const WebAlignment::Request request = WebAlignment::makeRequest(d);
    bool ok = false;
    const QByteArray direct =
        runProgram(findProgram(QStringLiteral("clustalo")), {"-i", "-", "--outfmt=clu", "--threads=1", "--seqtype=DNA"},
                   request.text, &ok);
    ASSERT_TRUE(ok);
    const RowsRead expected = readAlnFile(direct, 0);

    QList<QVariant> ended;
    ASSERT_TRUE(exchange(w, &ended));
    EXPECT_TRUE(ended.at(0).toBool()) << ended.at(1).toString().toStdString() << alerts.join('\n').toStdString();
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join('\n').toStdString();
    EXPECT_EQ(webAlignmentSheet(w)->statusText()->text(), QStringLiteral("Received the alignment."));
    ASSERT_EQ(expected.rows.size(), 4u);
    const QStringList names{"alpha", "beta", "gamma", "delta"};
    for (const SequencePtr& e : expected.rows) {
        // The request names rows by their index, so a result row called "2" belongs to gamma, in
        // whatever order clustalo lists them.
        const SequencePtr& live = d.gSequenceArray[size_t(e->gSequenceName().toInt())];
        EXPECT_EQ(live->gSequence(), e->gSequence());
        EXPECT_EQ(live->gFrontSpace(), e->gFrontSpace());
    }
    // The index names must not stay behind in the document.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(d.gSequenceArray[size_t(k)]->gSequenceName(), names[k]);
    // The box still covers CATA, the hit its three residues.
    ASSERT_EQ(d.gBoxArray.size(), 1u);
    const BoxDic& box = *d.gBoxArray[0];
    // charNo counts columns from 1 and includes the front space. Before the exchange, 12 to 15
    // with no front space gives offset 11 and length 4, which is CATA. Gaps that the alignment put
    // inside the box are removed before the comparison.
    const QByteArray boxed = beta->gSequence().mid(box.charNo - 1 - beta->gFrontSpace(), box.charNo2 - box.charNo + 1);
    EXPECT_EQ(QByteArray(boxed).replace('-', QByteArray()), QByteArray("CATA"));
    ASSERT_EQ(d.gFindDicArrayF.size(), 1u);
    // The read keeps its traces, with a peak for every column, ascending.
    EXPECT_EQ(alpha->gSequenceDic().waveSamples, 200);
    const std::vector<SeqPos> after = alpha->Position().values();
    EXPECT_EQ(qsizetype(after.size()), alpha->gSequence().size());
    // Equal neighbours pass too; only a step backwards fails.
    EXPECT_TRUE(std::is_sorted(after.begin(), after.end()));
    EXPECT_EQ(alpha->A().size(), 200u);
    EXPECT_EQ(doc->undoCount(), undo + 1);
    EXPECT_TRUE(doc->isDocumentEdited());
}

TEST_F(WebAlignmentSheetTest, EverySwitchEndsAsItShould) {
    // The message is a part of the expected failure text and is not looked at for applied modes.
    // "stall" gets the short timeout of 3, so that the sheet gives up before the helper's 60000 ms
    // run out.
    const struct {
        const char* mode;
        bool applied;
        int timeout;
        const char* message;
    } cases[] = {
        {"shuffle", true, 60, ""},
        {"one", true, 60, ""},
        {"three", true, 60, ""},
        {"slow", true, 60, ""},
        {"error", false, 60, "could not be loaded"},
        {"stall", false, 3, "no result in time"},
        {"drop", false, 60, "missing"},
        {"rename", false, 60, "not sent"},
        {"again", false, 60, "form again"},
    };
    for (const auto& c : cases) {
        StandIn service(QString::fromLatin1(c.mode));
        ASSERT_GT(service.port(), 0) << c.mode;
        // The fixture collects alerts over the whole test, so one left from the previous mode
        // would spoil the count of exactly one below.
        alerts.clear();
        MyDocumentWindow* w = open(kRows, service, c.timeout);
        MyDocument* doc = w->document();
        // Comparing archives catches a change in any archived field, not just in the residues.
        const QByteArray before = archiveFactorDic(doc->factorDic());
        const qsizetype undo = doc->undoCount();
        QList<QVariant> ended;
        ASSERT_TRUE(exchange(w, &ended)) << c.mode;
        EXPECT_EQ(ended.at(0).toBool(), c.applied) << c.mode << ": " << ended.at(1).toString().toStdString();
        if (c.applied) {
            EXPECT_TRUE(alerts.isEmpty()) << c.mode << ": " << alerts.join('\n').toStdString();
            EXPECT_EQ(doc->undoCount(), undo + 1) << c.mode;
        } else {
            EXPECT_EQ(alerts.size(), 1) << c.mode;
            EXPECT_TRUE(ended.at(1).toString().contains(QLatin1String(c.message)))
                << c.mode << ": " << ended.at(1).toString().toStdString();
            // A failed exchange leaves the sheet open with the same message that the signal
            // carried, until its button, now "Close", is clicked.
            EXPECT_EQ(webAlignmentSheet(w)->statusText()->text(), ended.at(1).toString()) << c.mode;
            EXPECT_EQ(webAlignmentSheet(w)->button()->text(), QStringLiteral("Close")) << c.mode;
            EXPECT_EQ(archiveFactorDic(doc->factorDic()), before) << c.mode;
            EXPECT_EQ(doc->undoCount(), undo) << c.mode;
            EXPECT_FALSE(doc->isDocumentEdited()) << c.mode;
            webAlignmentSheet(w)->button()->click();
            EXPECT_FALSE(webAlignmentSheet(w)->isVisible()) << c.mode;
        }
        w->close();
    }
}

// Cancels while the service holds back its result. The names are checked right after the start and
// again while waiting, because the rows travel under index names that the live document must not
// show.
TEST_F(WebAlignmentSheetTest, CancelMidwayLeavesTheDocumentAsItWas) {
    StandIn service(QStringLiteral("stall"));
    MyDocumentWindow* w = open(kRows, service);
    MyDocument* doc = w->document();
    const QByteArray before = archiveFactorDic(doc->factorDic());
    w->clustalW();
    WebAlignmentSheet* sheet = webAlignmentSheet(w);
    ASSERT_TRUE(sheet && sheet->isVisible());
    EXPECT_EQ(doc->factorDic().gSequenceArray[0]->gSequenceName(), QStringLiteral("alpha"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->delegate().state() == MyWebViewDelegate::State::WaitingForResult; },
                                30000));
    EXPECT_EQ(doc->factorDic().gSequenceArray[0]->gSequenceName(), QStringLiteral("alpha")); // no index names
    // The click must take effect at once: the checks below follow without running the event loop,
    // and a cancel raises no alert.
    sheet->button()->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_FALSE(sheet->isExchanging());
    EXPECT_EQ(archiveFactorDic(doc->factorDic()), before);
    EXPECT_EQ(doc->undoCount(), 0);
    EXPECT_FALSE(doc->isDocumentEdited());
    EXPECT_TRUE(alerts.isEmpty());
}

// The chosen type is checked at both ends: in the delegate, and in the form field that the service
// logged.
TEST_F(WebAlignmentSheetTest, ProteinDocumentPicksTheFirstType) {
    StandIn service(QStringLiteral("ok"));
    MyDocumentWindow* w = open(">p\nMKVLAAGIVGLLLA\n>q\nMKVLAGIVGLLA\n>r\nMKALAAGIVLLLA\n", service);
    w->setProperty(1, true);
    ASSERT_EQ(w->document()->factorDic().gBioProperty, 1);
    QList<QVariant> ended;
    ASSERT_TRUE(exchange(w, &ended));
    EXPECT_TRUE(ended.at(0).toBool()) << ended.at(1).toString().toStdString();
    EXPECT_EQ(webAlignmentSheet(w)->delegate().giType(), 0);
    EXPECT_TRUE(service.log().contains("stype=protein,protein"));
}

// Row b holds nothing but gaps, which leaves one row with residues to align. The empty log shows
// that the service was not contacted.
TEST_F(WebAlignmentSheetTest, TooFewRowsAreAlertedAndNothingIsSent) {
    StandIn service(QStringLiteral("ok"));
    MyDocumentWindow* w = open(">a\nACGT\n>b\n---\n", service);
    w->clustalW();
    EXPECT_EQ(alerts.size(), 1);
    EXPECT_FALSE(webAlignmentSheet(w)->isVisible());
    EXPECT_TRUE(service.log().isEmpty());
}

TEST_F(WebAlignmentSheetTest, ClosingTheDocumentEndsTheExchangeFirst) {
    StandIn service(QStringLiteral("slow"));
    MyDocumentWindow* w = open(kRows, service);
    bool endedFirst = false;
    QObject::connect(w, &MyDocumentWindow::windowWillClose, [&endedFirst](MyDocumentWindow* window) {
        // Sampled inside the signal, since a check after close() returns could not tell whether
        // the exchange ended before or after it.
        endedFirst = !webAlignmentSheet(window)->isExchanging();
    });
    w->clustalW();
    WebAlignmentSheet* sheet = webAlignmentSheet(w);
    QSignalSpy spy(sheet, &WebAlignmentSheet::exchangeEnded);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->delegate().state() == MyWebViewDelegate::State::WaitingForResult; },
                                30000));
    w->close();
    EXPECT_TRUE(endedFirst);
    // Waiting here runs the event loop, so a late result would have its chance to arrive.
    QTest::qWait(2500); // the service finishes meanwhile: nothing is imported
    // No signal at all passes too; only an end reported as applied fails.
    for (const QList<QVariant>& e : spy)
        EXPECT_FALSE(e.at(0).toBool());
}

// Quotes, backslashes and markup go into the form as data and come back out of the page unchanged.
TEST_F(WebAlignmentSheetTest, OtherDocumentResiduesTravelUnchanged) {
    StandIn service(QStringLiteral("echo"));
    MyDocumentWindow* w = open(">x\nAB\n>y\nAB\n", service);
    w->setProperty(2, true);
    ASSERT_EQ(w->document()->factorDic().gBioProperty, 2);
    // Set on the records directly, past the FASTA reader. Pasted unescaped into a script or a
    // page, the quotes and the backslash could break a string literal, and "</pre" could close an
    // element early.
    w->document()->factorDic().gSequenceArray[0]->setgSequence("A'\"\\<&B</pre");
    w->document()->factorDic().gSequenceArray[1]->setgSequence("A<&B");
    QList<QVariant> ended;
    ASSERT_TRUE(exchange(w, &ended));
    EXPECT_TRUE(ended.at(0).toBool()) << ended.at(1).toString().toStdString() << alerts.join('\n').toStdString();
    const FactorDic& d = w->document()->factorDic();
    // The rows come back 12 and 4 characters long, so the shorter one must not gain padding.
    EXPECT_EQ(d.gSequenceArray[0]->gSequence(), QByteArray("A'\"\\<&B</pre"));
    EXPECT_EQ(d.gSequenceArray[1]->gSequence(), QByteArray("A<&B"));
}
