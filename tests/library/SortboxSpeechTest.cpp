// The speech steps over a fake engine and a fake timer.
#include "library/SortboxSpeech.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace alxtest;

namespace {

// Makes no sound: it records the text and stays busy until the test calls finish, so the test
// decides when an utterance ends.
struct FakeEngine : SpeechEngine {
    QStringList said;
    bool busy = false;
    int stops = 0;
    void startSpeakingString(const QString& text) override {
        ASSERT_FALSE(busy) << "two utterances at once";
        said << text;
        busy = true;
    }
    // Stopping does not call didFinishSpeaking, so code that waits for that call after a stop gets
    // none.
    void stopSpeaking() override {
        busy = false;
        ++stops;
    }
    void finish() {
        ASSERT_TRUE(busy);
        // Cleared before the callback, because the callback may lead to the next start, which
        // insists on an idle engine.
        busy = false;
        didFinishSpeaking();
    }
};

// A one-shot timer that runs only when the test calls fire. ms keeps the last pause asked for and
// starts counts them, also after the pause has ended.
struct FakeTimer : SpeechTimer {
    std::function<void()> armed;
    qint64 ms = -1;
    int starts = 0;
    void start(qint64 milliseconds, std::function<void()> fired) override {
        // Two pending pauses would mean two chains of steps speaking over each other.
        ASSERT_FALSE(armed) << "a second chain";
        armed = std::move(fired);
        ms = milliseconds;
        ++starts;
    }
    void stop() override { armed = {}; }
    bool isActive() const override { return bool(armed); }
    void fire() {
        ASSERT_TRUE(armed);
        // The callback is taken out and armed emptied before the call, since the callback may arm
        // the next pause. A moved-from std::function has no specified state, hence the explicit
        // reset.
        auto f = std::move(armed);
        armed = {};
        f();
    }
};

// The engine and the timer stand before speech because members are built in this order and speech
// takes references to both.
struct Speech {
    FakeEngine engine;
    FakeTimer timer;
    SortboxSpeech speech{engine, timer};
    std::vector<bool> button;
    QStringList alerts;
    Speech() {
        speech.setStartButton = [this](bool on) { button.push_back(on); };
        speech.alert = [this](const QString& key, const QString& detail) { alerts << key + ": " + detail; };
    }
    // Each armed pause fires and each utterance ends, until the speech stops by itself.
    void runToTheEnd() {
        // The guard ends the loop after 100 steps, so a speech that repeats itself fails the later
        // checks instead of hanging the test.
        for (int guard = 0; guard < 100 && (timer.armed || engine.busy); ++guard) {
            if (timer.armed)
                timer.fire();
            else
                engine.finish();
        }
    }
};

// P: columns 3 to 5 of a row without leading gaps; Q: column 10.
SelectionDicArray twoSelections() {
    auto p = std::make_shared<Sequence>(), q = std::make_shared<Sequence>();
    p->gSequenceName() = QStringLiteral("P");
    p->setgSequence("ACGTACGTAC");
    q->gSequenceName() = QStringLiteral("Q");
    q->setgSequence("TTTTTTTTTG");
    // Columns count from 1 with both ends included: 3 to 5 of ACGTACGTAC is G, T, A, and column 10
    // of Q is its only G.
    return {record<SelectionDic>(p, 3, 5), record<SelectionDic>(q, 10, 10)};
}

TEST(SortboxSpeech, TwoSelectionsSpeakNamesAndResiduesThenStop) {
    Speech s;
    s.speech.setgiSpeech(0);
    s.speech.setSpeechDicArray(twoSelections());
    s.speech.speechMyText(SortboxSpeech::StartStop, true);
    // Starting says nothing yet; it arms a pause, and the first name comes when that pause fires.
    EXPECT_EQ(s.timer.ms, 500); // slider 25: half a second
    s.runToTheEnd();
    EXPECT_EQ(s.engine.said, (QStringList{"P", "G", "T", "A", "Q", "G"}));
    EXPECT_FALSE(s.speech.gbSpeech);
    EXPECT_FALSE(s.timer.armed);
    ASSERT_FALSE(s.button.empty());
    EXPECT_FALSE(s.button.back());
    // One pause comes before each of the six utterances and none after the last.
    EXPECT_EQ(s.timer.starts, 6);
}

TEST(SortboxSpeech, ReplayRestartsAtTheFirstName) {
    struct Case {
        const char* what;
        bool inPause;
    } cases[] = {{"during an utterance: after it", false}, {"in a pause: at once", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Speech s;
        s.speech.setSpeechDicArray(twoSelections());
        s.speech.speechMyText(SortboxSpeech::StartStop, true);
        for (int i = 0; i < 4; ++i) { // P and its three residues
            s.timer.fire();
            s.engine.finish();
        }
        s.timer.fire(); // Q's name is under way
        // Ending the name arms the pause before Q's residue, so the replay arrives while the timer
        // is pending.
        if (c.inPause) s.engine.finish();
        s.speech.speechMyText(SortboxSpeech::Replay);
        if (!c.inPause) {
            // The running utterance is not cut off, and no pause may be armed beside it; its end
            // arms the one that leads to P.
            EXPECT_FALSE(s.timer.armed);
            s.engine.finish();
        }
        EXPECT_TRUE(s.button.back());
        s.timer.fire();
        EXPECT_EQ(s.engine.said.back(), QStringLiteral("P"));
        // P, G, T, A and Q were said before the replay, so the new P is the sixth. The five that
        // follow it make eleven.
        EXPECT_EQ(s.engine.said.size(), 6);
        s.runToTheEnd();
        EXPECT_EQ(s.engine.said.size(), 11);
    }
}

TEST(SortboxSpeech, StopAndCloseCancelThePauseAndStartMakesOneChain) {
    Speech s;
    s.speech.setSpeechDicArray(twoSelections());
    s.speech.speechMyText(SortboxSpeech::StartStop, true);
    s.timer.fire();
    s.engine.finish(); // a pause is armed
    s.speech.speechMyText(SortboxSpeech::StartStop, false);
    EXPECT_FALSE(s.timer.armed); // no further character
    EXPECT_EQ(s.engine.said.size(), 1);

    // Stop during an utterance, start before it ends: the end schedules the one next step.
    s.speech.speechMyText(SortboxSpeech::StartStop, true);
    s.timer.fire();
    s.speech.speechMyText(SortboxSpeech::StartStop, false);
    s.speech.speechMyText(SortboxSpeech::StartStop, true);
    // The first utterance is still running. A pause armed now would give a second chain once that
    // utterance ends.
    EXPECT_FALSE(s.timer.armed);
    s.engine.finish();
    EXPECT_TRUE(s.timer.armed);

    s.speech.speechMyText(SortboxSpeech::Close);
    EXPECT_FALSE(s.timer.armed);
    EXPECT_EQ(s.speech.giSpeech2, 0);
    EXPECT_FALSE(s.button.back());
    s.speech.speechMyText(SortboxSpeech::StartStop, true);
    s.timer.fire();
    EXPECT_TRUE(s.engine.busy);
    s.speech.speechMyText(SortboxSpeech::Close); // the engine stops, nothing follows
    // One stop in the whole test: switching off lets a running utterance end by itself, and the
    // earlier Close came in a pause with nothing to stop.
    EXPECT_EQ(s.engine.stops, 1);
    EXPECT_FALSE(s.timer.armed);
}

TEST(SortboxSpeech, RecordsEdgeCases) {
    auto row = std::make_shared<Sequence>();
    row->gSequenceName() = QStringLiteral("R");
    row->setgSequence("A-C");
    // Two leading gaps put A, the gap and C in columns 3, 4 and 5; column 0 stands for the name. A
    // range of 1 to 40 is thus cut to 3 to 5, and 9 to 12 keeps nothing but the name.
    row->setgFrontSpace(2);
    struct Case {
        const char* what;
        SelectionDicArray records;
        QStringList said;
    } cases[] = {
        {"a gap is spoken", {record<SelectionDic>(row, 3, 5)}, {"R", "A", "-", "C"}},
        {"a selected name speaks the name only", {record<SelectionDic>(row, 0, 0)}, {"R"}},
        {"columns outside the row are left out", {record<SelectionDic>(row, 1, 40)}, {"R", "A", "-", "C"}},
        {"a range wholly outside speaks the name", {record<SelectionDic>(row, 9, 12)}, {"R"}},
        {"no records", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Speech s;
        s.speech.setSpeechDicArray(c.records);
        s.speech.speechMyText(SortboxSpeech::StartStop, true);
        s.runToTheEnd();
        EXPECT_EQ(s.engine.said, c.said);
        // This holds without records too: the button is switched off although nothing was said.
        EXPECT_FALSE(s.button.back());
        EXPECT_FALSE(s.speech.gbSpeech);
    }
}

TEST(SortboxSpeech, AnItemSpeaksItsNameAndContents) {
    Speech s;
    LibraryDic item;
    item.Name = QStringLiteral("primer");
    item.Contents = QStringLiteral("AC");
    s.speech.setSpeechRecords({SpeechRecord::of(item)});
    s.speech.speechMyText(SortboxSpeech::StartStop, true);
    s.runToTheEnd();
    EXPECT_EQ(s.engine.said, (QStringList{"primer", "A", "C"}));
}

TEST(SortboxSpeech, PausesAndFailures) {
    Speech s;
    // The pause is 20 ms for each step of the slider: 37 gives 740.
    for (auto [value, ms] : {std::pair{0, 0}, {25, 500}, {37, 740}, {100, 2000}}) {
        s.speech.setSpeechSpeed(value);
        EXPECT_EQ(s.speech.pauseMilliseconds(), ms);
    }
    s.speech.setSpeechDicArray(twoSelections());
    s.speech.speechMyText(SortboxSpeech::StartStop, true);
    s.timer.fire();
    // A failed utterance ends without didFinishSpeaking, so the fake is set idle by hand before
    // the failure is reported.
    s.engine.busy = false;
    s.engine.failed(QStringLiteral("no audio"));
    EXPECT_EQ(s.alerts, QStringList{"speechUnavailable: no audio"});
    EXPECT_FALSE(s.button.back());
    EXPECT_FALSE(s.timer.armed);
    EXPECT_FALSE(s.speech.gbSpeech);
}

} // namespace
