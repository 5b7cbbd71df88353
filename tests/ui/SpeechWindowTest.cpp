// The speech sheet: its controls, a run on a fake engine, and the flite engine itself (run by
// tests/ui/speech_flite.sh under a PulseAudio null sink, and with no sound server at all).
#include "ui/SpeechWindow.h"
#include "WindowFixture.h"
#include "library/SortboxMessages.h"

#include <QAction>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>

using namespace alxtest;

namespace {

// Tests write selection records straight into the document, show the sheet, press its start button
// and run the event loop until that button goes off, which marks the end of a run. What was spoken
// is read from a recording engine, or counted by wrapping the flite engine's finish callback. The
// two flite tests are skipped unless their environment variables are set.
class SpeechWindowTest : public WindowFixture {
protected:
    // Selects columns 3 to 5 of P (G, T, A) and column 10 of Q (G); positions count from 1. Null
    // means no window opened, so callers assert on it first.
    MyDocumentWindow* withSelections() {
        MyDocumentWindow* w = open(">P\nACGTACGTAC\n>Q\nTTTTTTTTTG\n");
        if (!w) return nullptr;
        FactorDic& d = w->document()->factorDic();
        d.gSelectedDicArray = {record<SelectionDic>(d.gSequenceArray[0], 3, 5),
                               record<SelectionDic>(d.gSequenceArray[1], 10, 10)};
        // The records were assigned directly, so the actions must be validated again before a test
        // reads their enabled state.
        w->validateMenuItems();
        return w;
    }
    // Runs the event loop in 10 ms slices until the condition holds or the time is up. A plain
    // sleep would stall the timers that end the utterances. The condition is tested once more at
    // the end, so the result is its latest state.
    static bool waitFor(const std::function<bool()>& done, int ms) {
        QElapsedTimer clock;
        clock.start();
        while (!done() && clock.elapsed() < ms)
            QTest::qWait(10);
        return done();
    }
};

// Utterances end a moment after they start, through the event loop.
struct QuickEngine : SpeechEngine {
    QStringList said;
    void startSpeakingString(const QString& text) override {
        said << text;
        // Finishing from the event loop lets the caller return before the next utterance starts.
        // The timer keeps a bare pointer to the engine, so the engine must still exist when it
        // fires.
        QTimer::singleShot(5, [this] { didFinishSpeaking(); });
    }
    void stopSpeaking() override {}
};

TEST_F(SpeechWindowTest, TheCommandOpensTheSheetOnTheSelections) {
    MyDocumentWindow* w = withSelections();
    ASSERT_TRUE(w);
    QAction* speak = w->action(QStringLiteral("showMySpeechWindow:"));
    ASSERT_TRUE(speak->isEnabled());
    speak->trigger();
    auto* sheet = w->findChild<SpeechWindow*>();
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(sheet->speechSpeedSlider()->value(), 25);
    EXPECT_EQ(sheet->speechSpeedSlider()->minimum(), 0);
    EXPECT_EQ(sheet->speechSpeedSlider()->maximum(), 100);
    EXPECT_FALSE(sheet->speechStartButton()->isChecked());
    ASSERT_EQ(sheet->speech().gSpeechDicArray.size(), 2u);
    EXPECT_EQ(sheet->speech().gSpeechDicArray[0].name, QStringLiteral("P"));
    // The records were copied: the document's may change meanwhile.
    w->document()->factorDic().gSelectedDicArray.clear();
    EXPECT_EQ(sheet->speech().gSpeechDicArray.size(), 2u);
    if (qEnvironmentVariableIsSet("ALIGNARIX_SHOTS"))
        sheet->grab().save(qEnvironmentVariable("ALIGNARIX_SHOTS") + "/speech.png");
    sheet->findChild<QPushButton*>(QStringLiteral("speechCloseButton"))->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(sheet->result(), 3);
}

TEST_F(SpeechWindowTest, StartSpeaksEverySelectedResidueAndTurnsTheButtonOff) {
    MyDocumentWindow* w = withSelections();
    ASSERT_TRUE(w);
    QuickEngine engine;
    SpeechWindow sheet(w, &engine);
    sheet.showMySpeechWindow(w->document()->factorDic().gSelectedDicArray);
    sheet.speechSpeedSlider()->setValue(1); // 20 ms pauses
    sheet.speechStartButton()->click();
    EXPECT_TRUE(sheet.speechStartButton()->isChecked());
    EXPECT_TRUE(waitFor([&] { return !sheet.speechStartButton()->isChecked(); }, 5000));
    // A selection gives its name first and then its residues one by one: P with G, T, A, then Q
    // with G.
    EXPECT_EQ(engine.said, (QStringList{"P", "G", "T", "A", "Q", "G"}));
    sheet.findChild<QPushButton*>(QStringLiteral("speechCloseButton"))->click();
}

// Three residues under the flite engine: four utterances (the name and each residue), then idle.
TEST_F(SpeechWindowTest, FliteSpeaksFourUtterances) {
    if (!qEnvironmentVariableIsSet("ALIGNARIX_FLITE_TEST")) GTEST_SKIP() << "run by tests/ui/speech_flite.sh";
    MyDocumentWindow* w = open(">P\nACGTACGTAC\n");
    ASSERT_TRUE(w);
    FactorDic& d = w->document()->factorDic();
    d.gSelectedDicArray = {record<SelectionDic>(d.gSequenceArray[0], 3, 5)};
    SpeechWindow sheet(w);
    int utterances = 0;
    auto* engine = sheet.findChild<FliteSpeechEngine*>();
    ASSERT_TRUE(engine);
    // Keeps the callback that was already installed. The wrapper counts and then passes the call
    // on; without that the sheet would not hear that an utterance had ended.
    const auto finished = engine->didFinishSpeaking;
    engine->didFinishSpeaking = [&utterances, finished] {
        ++utterances;
        finished();
    };
    sheet.showMySpeechWindow(d.gSelectedDicArray);
    sheet.speechSpeedSlider()->setValue(5);
    sheet.speechStartButton()->click();
    EXPECT_TRUE(waitFor([&] { return !sheet.speechStartButton()->isChecked(); }, 30000));
    EXPECT_EQ(utterances, 4);
    EXPECT_TRUE(alerts.isEmpty()) << alerts.join(QLatin1Char(' ')).toStdString();
    // Runs the event loop half a second longer, so that a surplus fifth utterance would be
    // counted.
    QTest::qWait(500);
    EXPECT_EQ(utterances, 4); // idle
}

// No sound server: the alert comes within a second and the button goes off.
TEST_F(SpeechWindowTest, FliteWithoutAudioAlertsWithinASecond) {
    if (!qEnvironmentVariableIsSet("ALIGNARIX_FLITE_NOSERVER")) GTEST_SKIP() << "run by tests/ui/speech_flite.sh";
    MyDocumentWindow* w = open(">P\nACGTACGTAC\n");
    ASSERT_TRUE(w);
    FactorDic& d = w->document()->factorDic();
    d.gSelectedDicArray = {record<SelectionDic>(d.gSequenceArray[0], 3, 5)};
    SpeechWindow sheet(w);
    sheet.showMySpeechWindow(d.gSelectedDicArray);
    sheet.speechSpeedSlider()->setValue(0);
    QElapsedTimer clock;
    clock.start();
    sheet.speechStartButton()->click();
    // Waits longer than the allowed second, so a late alert fails on the measured time and not as
    // a missing one.
    EXPECT_TRUE(waitFor([&] { return !alerts.isEmpty(); }, 3000));
    EXPECT_LT(clock.elapsed(), 1000);
    ASSERT_FALSE(alerts.isEmpty());
    EXPECT_EQ(alerts[0], sortboxText(QStringLiteral("speechUnavailable")));
    EXPECT_FALSE(sheet.speechStartButton()->isChecked());
}

} // namespace
