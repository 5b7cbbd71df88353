/*
 * Checks the round trip of a document's rows through a web alignment service without opening a
 * page. The first tests feed MyWebViewDelegate the events of the exchange by hand (page loads, a
 * filled form, pre blocks, a timeout) and compare its answers and states. The later ones follow
 * the rows through makeRequest, checkResult and endWebView, in that order: the check needs the
 * request to know what was sent, and the hand-off takes the checked rows. Rows travel under their
 * index in gSequenceArray, so a result can be matched to the live rows in whatever order it comes.
 */
#include "document/WebAlignment.h"

#include "formats/AlnReader.h"
#include "views/ViewFixtures.h"

#include <gtest/gtest.h>

using namespace alxtest;
using Answer = MyWebViewDelegate::Answer;
using Page = MyWebViewDelegate::Page;
using State = MyWebViewDelegate::State;

TEST(MyWebViewDelegate, PagesByHostAndPathSchemeAside) {
    const MyWebViewDelegate d(QStringLiteral("https://www.ebi.ac.uk"));
    EXPECT_EQ(d.formAddress(), QStringLiteral(
#ifdef ALIGNARIX32
                                   "http://www.ebi.ac.uk/Tools/msa/clustalo/"
#else
                                   "https://www.ebi.ac.uk/Tools/msa/clustalo/"
#endif
                                   ));
    // The host matches in either case and a query after the form's path is ignored. A result page
    // needs more than its path: the jobId has to be one of clustalo, so muscle-R1 gives Other. The
    // right path on a foreign host also gives Other.
    const struct {
        const char* url;
        Page page;
    } cases[] = {
        {"https://www.ebi.ac.uk/Tools/msa/clustalo/", Page::Form},
        {"http://www.ebi.ac.uk/Tools/msa/clustalo/", Page::Form},
        {"https://WWW.EBI.AC.UK/Tools/msa/clustalo/", Page::Form},
        {"https://www.ebi.ac.uk/Tools/msa/clustalo/?x=1", Page::Form},
        {"https://www.ebi.ac.uk/Tools/msa/clustalw2/", Page::Other},
        {"https://evil.example/Tools/msa/clustalo/", Page::Other},
        {"https://www.ebi.ac.uk/Tools/services/web/toolresult.ebi?jobId=clustalo-R20260101-1", Page::Result},
        {"http://www.ebi.ac.uk/Tools/services/web/toolresult.ebi?jobId=clustalo-R1", Page::Result},
        {"https://www.ebi.ac.uk/Tools/services/web/toolresult.ebi?jobId=muscle-R1", Page::Other},
        {"https://www.ebi.ac.uk/Tools/services/web_clustalo/toolform.ebi", Page::Other},
        {"https://evil.example/Tools/services/web/toolresult.ebi?jobId=clustalo-R1", Page::Other},
    };
    for (const auto& c : cases)
        EXPECT_EQ(d.pageOf(QString::fromLatin1(c.url)), c.page) << c.url;

    // A service under a path of its own, on a port.
    const MyWebViewDelegate local(QStringLiteral("http://127.0.0.1:8123/svc/"));
    // The base address ends in a slash and the joined address must not double it.
    EXPECT_EQ(local.formAddress(), QStringLiteral("http://127.0.0.1:8123/svc/Tools/msa/clustalo/"));
    EXPECT_EQ(local.pageOf(QStringLiteral("http://127.0.0.1:8123/svc/Tools/msa/clustalo/")), Page::Form);
    // Host and port match here but /svc is absent, so the base path has to count in the comparison
    // too.
    EXPECT_EQ(local.pageOf(QStringLiteral("http://127.0.0.1:8123/Tools/msa/clustalo/")), Page::Other);
}

// Each case is a script of events run on one delegate, with the expected answer and state after
// each step, since the same event means different things in different states: the form page is
// filled on its first load, but after the submit it means failure.
TEST(MyWebViewDelegate, AnswersOfTheExchange) {
    const QString form = QStringLiteral("https://www.ebi.ac.uk/Tools/msa/clustalo/");
    const QString status = QStringLiteral("https://www.ebi.ac.uk/Tools/services/web_clustalo/toolform.ebi");
    const QString result = QStringLiteral("https://www.ebi.ac.uk/Tools/services/web/toolresult.ebi?jobId=clustalo-1");
    enum Kind { Load, SubLoad, FailedLoad, Form, Pres, Timeout, End };
    struct Step {
        Kind kind;
        // For a Form step this is no address but a flag: empty stands for a text area that was
        // found, any other text for one that was not.
        QString url;
        QStringList pres;
        Answer answer;
        State after;
    };
    const struct {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"the whole exchange",
         {{Load, form, {}, Answer::FillAndSubmit, State::LoadingForm},
          {Form, {}, {}, Answer::Ignore, State::WaitingForResult},
          {Load, status, {}, Answer::Ignore, State::WaitingForResult},
          {Load, result, {}, Answer::ReadPre, State::WaitingForResult},
          {Pres, {}, {}, Answer::Ignore, State::WaitingForResult}, // no pre yet: a later load brings it
          {Load, result, {}, Answer::ReadPre, State::WaitingForResult},
          {Pres, {}, {QStringLiteral("summary"), QStringLiteral("CLUSTAL")}, Answer::Deliver, State::Done},
          {Load, result, {}, Answer::Ignore, State::Done}}}, // a late load
        {"a sub-frame load",
         {{SubLoad, form, {}, Answer::Ignore, State::LoadingForm},
          {Load, form, {}, Answer::FillAndSubmit, State::LoadingForm}}},
        {"the form shown again",
         {{Load, form, {}, Answer::FillAndSubmit, State::LoadingForm},
          {Form, {}, {}, Answer::Ignore, State::WaitingForResult},
          {Load, form, {}, Answer::Fail, State::Failed},
          {Load, form, {}, Answer::Ignore, State::Failed}}},
        {"a form without its text area",
         {{Load, form, {}, Answer::FillAndSubmit, State::LoadingForm},
          {Form, QStringLiteral("no area"), {}, Answer::Fail, State::Failed}}},
        {"a load error", {{FailedLoad, form, {}, Answer::Fail, State::Failed}}},
        {"a result page before the submit", {{Load, result, {}, Answer::Ignore, State::LoadingForm}}},
        {"the timeout",
         {{Load, form, {}, Answer::FillAndSubmit, State::LoadingForm},
          {Form, {}, {}, Answer::Ignore, State::WaitingForResult},
          {Timeout, {}, {}, Answer::Fail, State::Failed}}},
        {"the sheet ended",
         {{End, {}, {}, Answer::Ignore, State::Idle},
          {Load, form, {}, Answer::Ignore, State::Idle},
          {Timeout, {}, {}, Answer::Ignore, State::Idle}}},
    };
    for (const auto& c : cases) {
        // A fresh delegate for each case, because Done, Failed and Idle are kept once reached and
        // would swallow the next script's loads.
        MyWebViewDelegate d;
        // Has to come before the steps: it leaves the delegate in LoadingForm, as the cases whose
        // first load is ignored show.
        d.setSequences(">0\nAC\n>1\nAG\n", 1);
        int i = 0;
        for (const Step& s : c.steps) {
            // An End step gives no answer of its own, so this start value is what the table's
            // Ignore is compared with.
            Answer a = Answer::Ignore;
            switch (s.kind) {
            case Load:
                // The two flags are told apart by the steps below: the first is false for a
                // sub-frame, the second for a load that failed.
                a = d.didFinishLoadForFrame(s.url, true, true);
                break;
            case SubLoad:
                a = d.didFinishLoadForFrame(s.url, false, true);
                break;
            case FailedLoad:
                a = d.didFinishLoadForFrame(s.url, true, false);
                break;
            case Form:
                a = d.formFilled(s.url.isEmpty(), true);
                break;
            case Pres:
                a = d.preBlocks(s.pres);
                break;
            case Timeout:
                a = d.timedOut();
                break;
            case End:
                // Ending the exchange puts the delegate in Idle, where a load or timeout that
                // arrives late is ignored and does not turn into a failure.
                d.setbOnGoing(false);
                break;
            }
            EXPECT_EQ(a, s.answer) << c.name << ", step " << i;
            EXPECT_EQ(d.state(), s.after) << c.name << ", step " << i;
            ++i;
        }
        // A failure must bring a text along, whichever event caused it.
        if (d.state() == State::Failed) {
            EXPECT_FALSE(d.failure().isEmpty()) << c.name;
        }
        // The pre blocks were "summary" and "CLUSTAL"; the second is the one kept for delivery.
        if (d.state() == State::Done) {
            EXPECT_EQ(d.gMSeqString(), QByteArray("CLUSTAL")) << c.name;
        }
    }
}

TEST(MyWebViewDelegate, ResultIsTheSecondOfSeveralPreOrTheOnlyOne) {
    using L = QStringList;
    // No pre block gives no value at all, which differs from an empty text; the exchange above
    // relies on this to go on waiting.
    EXPECT_FALSE(MyWebViewDelegate::resultText(L{}));
    EXPECT_EQ(MyWebViewDelegate::resultText(L{"lone"}), QStringLiteral("lone"));
    EXPECT_EQ(MyWebViewDelegate::resultText(L{"summary", "aln"}), QStringLiteral("aln"));
    // With three blocks the second is still taken, so the rule is not "the last one".
    EXPECT_EQ(MyWebViewDelegate::resultText(L{"summary", "aln", "tail"}), QStringLiteral("aln"));
}

namespace {
// Three rows: a gapped one with a box, an empty one, a lower-case one with a selection.
struct WebFixture {
    FactorDic dic;
    SequencePtr a = row("alpha", "AC-GT-ACGT");
    SequencePtr empty = row("empty", "---");
    SequencePtr b = row("beta", "acgtacgt", 2);
    WebFixture() {
        dic.gSequenceArray = {a, empty, b};
        dic.gSuperSeqArray = dic.gSequenceArray;
        // Columns count from 1 and include gaps: in AC-GT-ACGT, columns 4 and 5 hold G and T,
        // which are residues 3 and 4 once the gap is left out.
        dic.gBoxArray = {record<BoxDic>(a, 4, 5)};               // residues G and T (3..4)
        // The row has a front space of 2, so columns 3 and 4 are its first two residues.
        dic.gSelectedDicArray = {record<SelectionDic>(b, 3, 4)}; // residues 1..2 behind the front
    }
};

// Puts the title and two empty lines before the body, so a test writes just its blocks. An empty
// body leaves a header without rows, as the "no alignment" case needs.
QByteArray aln(const char* body) {
    return QByteArray("CLUSTAL O(1.2.4) multiple sequence alignment\n\n\n") + body;
}
} // namespace

TEST(WebAlignment, RequestSendsGaplessRowsWithResiduesByIndex) {
    WebFixture f;
    const WebAlignment::Request r = WebAlignment::makeRequest(f.dic);
    EXPECT_TRUE(r.alert.isEmpty());
    // The row of gaps alone is left out but keeps its number: the third row goes as 2, not 1.
    // Renumbering would send its result to the wrong row.
    EXPECT_EQ(r.text, QByteArray(">0\nACGTACGT\n>2\nacgtacgt\n"));
    EXPECT_EQ(r.giType, 1);
    EXPECT_EQ(r.sent, (std::vector<qint64>{0, 2}));
    EXPECT_EQ(f.a->gSequenceName(), QStringLiteral("alpha")); // the live rows keep their names

    // The rows stay the same here, so giType follows the document's gBioProperty and not the
    // letters sent.
    f.dic.gBioProperty = 1;
    EXPECT_EQ(WebAlignment::makeRequest(f.dic).giType, 0);

    // A > among the residues could be taken for the start of another FASTA record, so the request
    // is refused with an alert that names the row.
    f.b->setgSequence("AC>GT");
    const WebAlignment::Request mark = WebAlignment::makeRequest(f.dic);
    EXPECT_TRUE(mark.text.isEmpty());
    EXPECT_TRUE(mark.alert.contains(QStringLiteral("beta")));

    // Now alpha is the one row with residues left, and a single row gives no request but an alert.
    f.b->setgSequence("--");
    const WebAlignment::Request one = WebAlignment::makeRequest(f.dic);
    EXPECT_TRUE(one.text.isEmpty());
    EXPECT_FALSE(one.alert.isEmpty());
}

TEST(WebAlignment, ResultCheckRefusesWhatDoesNotMatchTheRowsSent) {
    // Rows are matched by the exact text of the index: order is free, but 02 is not 2, and the
    // real name beta was not sent. Residues are compared without gaps and case. In the entity and
    // tag cases the other row is padded to the same length (12 and 11 columns), so the refusal
    // comes from the residues and not from uneven rows.
    const struct {
        const char* name;
        const char* body;
        const char* alertHas; // nullptr: accepted
    } cases[] = {
        {"accepted", "0      ACGTACGT--\n2      --ACGTACGT\n", nullptr},
        {"shuffled", "2      --ACGTACGT\n0      ACGTACGT--\n", nullptr},
        {"lower case back", "0      acgtacgt--\n2      --ACGTACGT\n", nullptr},
        {"two blocks", "0      ACGT\n2      --AC\n\n0      ACGT--\n2      GTACGT\n", nullptr},
        {"missing", "0      ACGTACGT\n", "missing"},
        {"extra", "0      ACGTACGT\n2      ACGTACGT\n3      ACGTACGT\n", "not sent"},
        {"the empty row", "0      ACGTACGT\n1      ACGTACGT\n2      ACGTACGT\n", "not sent"},
        {"renamed", "0      ACGTACGT\nbeta   ACGTACGT\n", "not sent"},
        {"leading zero", "0      ACGTACGT\n02     ACGTACGT\n", "not sent"},
        {"repeated", "0      ACGTACGT\n2      ACGTACGT\n0      ACGTACGT\n", "not applied"},
        {"changed residue", "0      ACGTACGA\n2      ACGTACGT\n", "differ"},
        {"a residue short", "0      ACGTACG-\n2      ACGTACGT\n", "differ"},
        {"entities left in", "0      ACGT&amp;CGT\n2      ACGTACGT----\n", "differ"},
        {"a tag left in", "0      <b>ACGTACGT\n2      ACGTACGT---\n", "differ"},
        {"no alignment", "", "no ClustalW"},
    };
    for (const auto& c : cases) {
        WebFixture f;
        const WebAlignment::Request r = WebAlignment::makeRequest(f.dic);
        // The arrays hold pointers to the rows, so a plain copy of the document would share them
        // and the comparison at the end would test a row against itself.
        const FactorDic before = deepCopy(f.dic);
        const WebAlignment::Checked checked = WebAlignment::checkResult(aln(c.body), r, f.dic);
        if (!c.alertHas) {
            EXPECT_TRUE(checked.alert.isEmpty()) << c.name << ": " << checked.alert.toStdString();
            // Two and not three: the empty row was not sent and is not part of the result.
            EXPECT_EQ(checked.rows.size(), 2u) << c.name;
        } else {
            EXPECT_TRUE(checked.alert.contains(QLatin1String(c.alertHas)))
                << c.name << ": " << checked.alert.toStdString();
            // A refusal gives no rows at all, not even those that matched, so nothing half right
            // can be handed on.
            EXPECT_TRUE(checked.rows.empty()) << c.name;
        }
        EXPECT_EQ(f.a->gSequence(), before.gSequenceArray[0]->gSequence()) << c.name; // the check changes nothing
    }
    WebFixture f;
    const WebAlignment::Request r = WebAlignment::makeRequest(f.dic);
    // The document loses its last row after the request was made. Index 2 no longer names a row,
    // so even a matching result must be refused.
    f.dic.gSequenceArray.pop_back();
    EXPECT_TRUE(WebAlignment::checkResult(aln("0  ACGTACGT\n2  ACGTACGT\n"), r, f.dic)
                    .alert.contains(QLatin1String("changed meanwhile")));
}

TEST(WebAlignment, HandOffTakesTheGapsAndKeepsNamesResiduesAndRecords) {
    WebFixture f;
    const WebAlignment::Request r = WebAlignment::makeRequest(f.dic);
    // The header line and the two after it are skipped; an 8-column alignment with a gap before the box.
    const WebAlignment::Checked checked =
        WebAlignment::checkResult(aln("2      -acgtacgt\n0      ACG-TACGT\n        * *  \n"), r, f.dic);
    // The last line of the body has marks but no name and must not count as a row. The hand-off
    // comes after this assertion because it changes the live rows.
    ASSERT_TRUE(checked.alert.isEmpty()) << checked.alert.toStdString();
    WebAlignment::endWebView(f.dic, checked);
    ASSERT_EQ(f.dic.gSequenceArray.size(), 3u);
    // The result lists row 2 first, yet the document keeps its order and the same row object, now
    // edited in place; the box and selection records belong to these objects.
    EXPECT_EQ(f.dic.gSequenceArray[0], f.a);
    EXPECT_EQ(f.a->gSequenceName(), QStringLiteral("alpha"));
    EXPECT_EQ(f.a->gSequence(), QByteArray("ACG-TACGT"));
    EXPECT_EQ(f.a->gFrontSpace(), 0);
    EXPECT_EQ(f.b->gSequenceName(), QStringLiteral("beta"));
    EXPECT_EQ(f.b->gSequence(), QByteArray("acgtacgt")); // its own case
    // "-acgtacgt" is stored as a front space of 1 and eight residues; a leading gap does not stay
    // in the sequence. The row's earlier front of 2 is replaced, not added to.
    EXPECT_EQ(f.b->gFrontSpace(), 1);                    // the result's front
    EXPECT_EQ(f.empty->gSequence(), QByteArray("---"));  // not sent, as it was
    EXPECT_EQ(f.empty->gSequenceName(), QStringLiteral("empty"));
    ASSERT_EQ(f.dic.gBoxArray.size(), 1u);
    // The box stays on residues 3 and 4, not on its old columns 4 and 5: in ACG-TACGT these
    // residues stand in columns 3 and 5.
    EXPECT_EQ(f.dic.gBoxArray[0]->charNo, 3);  // G
    EXPECT_EQ(f.dic.gBoxArray[0]->charNo2, 5); // T, after the new gap
    ASSERT_EQ(f.dic.gSelectedDicArray.size(), 1u);
    // The selection was on columns 3 and 4 behind a front of 2; with a front of 1 the same
    // residues are in 2 and 3.
    EXPECT_EQ(f.dic.gSelectedDicArray[0]->charNo, 2); // residues 1..2 behind the new front
    EXPECT_EQ(f.dic.gSelectedDicArray[0]->charNo2, 3);
}

TEST(WebAlignment, OtherDocumentResiduesComeBackUnchanged) {
    FactorDic dic;
    dic.gBioProperty = 2;
    const SequencePtr x = row("x", "A'\"\\<&B");
    const SequencePtr y = row("y", "A<&B");
    dic.gSequenceArray = {x, y};
    const WebAlignment::Request r = WebAlignment::makeRequest(dic);
    // Quotes, backslash, < and & go out as they are, without entities, and the check compares them
    // with the result in the same raw form.
    EXPECT_EQ(r.text, QByteArray(">0\nA'\"\\<&B\n>1\nA<&B\n"));
    const WebAlignment::Checked checked = WebAlignment::checkResult(aln("0  A'\"\\<&B\n1  A---<&B\n"), r, dic);
    ASSERT_TRUE(checked.alert.isEmpty()) << checked.alert.toStdString();
    WebAlignment::endWebView(dic, checked);
    EXPECT_EQ(x->gSequence(), QByteArray("A'\"\\<&B"));
    EXPECT_EQ(y->gSequence(), QByteArray("A---<&B"));
}

// The hand-off gives the rows exactly the columns of clustalo run on the same text.
TEST(WebAlignment, RowsGetTheColumnsOfClustalo) {
    const QString clustalo = findProgram(QStringLiteral("clustalo"));
    if (clustalo.isEmpty()) GTEST_SKIP() << "clustalo is not installed";
    FactorDic dic;
    // Rows of different residue counts with gaps of their own; the gaps are dropped by
    // makeRequest, so clustalo has to place new ones.
    const char* rows[] = {"ATGGCC-TTAGCATTAGG", "ATGGCTTAG--CATAGG", "ATG-CCTTAGCAGTTAGGA", "TTGGCCTTAGCATTAG"};
    for (int i = 0; i < 4; ++i)
        dic.gSequenceArray.push_back(row(QByteArray("r").append(char('a' + i)).constData(), rows[i]));
    const WebAlignment::Request r = WebAlignment::makeRequest(dic);
    bool ok = false;
    // The program reads the request's text from standard input, so it aligns the same bytes that a
    // request holds.
    const QByteArray out =
        runProgram(clustalo, {"-i", "-", "--outfmt=clu", "--threads=1", "--seqtype=DNA"}, r.text, &ok);
    ASSERT_TRUE(ok);
    const WebAlignment::Checked checked = WebAlignment::checkResult(out, r, dic);
    ASSERT_TRUE(checked.alert.isEmpty()) << checked.alert.toStdString();
    WebAlignment::endWebView(dic, checked);
    const RowsRead direct = readAlnFile(out, 0);
    ASSERT_EQ(direct.rows.size(), 4u);
    for (const SequencePtr& d : direct.rows) {
        // The output's names are the indexes that were sent, so each row is looked up by name and
        // the output's order does not matter.
        const SequencePtr& live = dic.gSequenceArray[size_t(d->gSequenceName().toInt())];
        EXPECT_EQ(live->gSequence(), d->gSequence());
        EXPECT_EQ(live->gFrontSpace(), d->gFrontSpace());
    }
}
