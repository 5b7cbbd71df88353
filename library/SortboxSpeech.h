#pragma once

#include "model/LibraryDic.h"
#include "model/Records.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QTimer;

// The synthesiser as the speech steps see it: one utterance at a time, its end reported through
// didFinishSpeaking, a failure (no engine, no audio) through failed with the engine's own text.
class SpeechEngine {
public:
    virtual ~SpeechEngine() = default;
    virtual void startSpeakingString(const QString& text) = 0;
    virtual void stopSpeaking() = 0;
    std::function<void()> didFinishSpeaking;
    std::function<void(const QString&)> failed;
};

// A one-shot timer: start arms it (again), stop disarms it.
class SpeechTimer {
public:
    virtual ~SpeechTimer() = default;
    virtual void start(qint64 milliseconds, std::function<void()> fired) = 0;
    virtual void stop() = 0;
    virtual bool isActive() const = 0;
};

// One record to speak, copied when the sheet opens: the spoken name, its text and the first and last
// index (0-based) of the characters to speak.
struct SpeechRecord {
    QString name;
    QString text;
    qint64 s = 0, e = -1;
    static SpeechRecord of(const SelectionDic& dic); // _getNameOf: and _getContensAndCharNoOf:...
    static SpeechRecord of(const LibraryDic& item);
};

// The speech of selected residues without its sheet: for each record its name, then its characters
// one at a time, with a pause of the slider's value / 50 seconds between the utterances.
class SortboxSpeech {
public:
    enum Tag { StartStop = 0, Replay = 2, Close = 3 };

    SortboxSpeech(SpeechEngine& engine, SpeechTimer& timer);

    // setSpeechDicArray: copies the records.
    void setSpeechDicArray(const SelectionDicArray& records);
    void setSpeechRecords(std::vector<SpeechRecord> records) { gSpeechDicArray = std::move(records); }
    void setgiSpeech(qint64 position) { giSpeech = position; }
    // The slider's value; read at each pause.
    void setSpeechSpeed(qint64 value) { m_speed = value; }
    qint64 pauseMilliseconds() const;

    // speechMyText: the sheet's buttons; `on` is the start button's new state (tag 0).
    void speechMyText(int tag, bool on = false);
    // mySpeechFired: one step.
    void mySpeechFired();
    // speechSynthesizer:didFinishSpeaking:
    void didFinishSpeaking();

    // The start button follows: on (image "stop.tif") or off ("start.tif").
    std::function<void(bool on)> setStartButton;
    // The speech cannot run: "speechUnavailable" with the engine's text.
    std::function<void(const QString& key, const QString& detail)> alert;

    bool gbSpeech = false, gbSpeechReplay = false;
    qint64 giSpeech = 0, giSpeech2 = 0;
    std::vector<SpeechRecord> gSpeechDicArray;
    bool speaking() const { return m_speaking; } // an utterance is under way

private:
    void button(bool on);
    void schedule();
    void advance();

    SpeechEngine& m_engine;
    SpeechTimer& m_timer;
    qint64 m_speed = 25;
    bool m_speaking = false;
};

// The step timer on the event loop (QTimer, single shot).
class SpeechSingleShot final : public SpeechTimer {
public:
    SpeechSingleShot();
    ~SpeechSingleShot() override;
    void start(qint64 milliseconds, std::function<void()> fired) override;
    void stop() override;
    bool isActive() const override;

private:
    std::unique_ptr<QTimer> m_timer;
    std::function<void()> m_fired;
};
