/*
 * Speaks a list of records step by step: the name, then each chosen character, with a pause before
 * each utterance. The timer calls mySpeechFired, which hands one utterance to the engine; the
 * engine's end report reaches didFinishSpeaking, which arms the timer again while gbSpeech is set.
 * giSpeech2 is the record and giSpeech the step in it, 0 being the name.
 */
#include "library/SortboxSpeech.h"

#include <QTimer>

#include <algorithm>
#include <cmath>

SpeechRecord SpeechRecord::of(const SelectionDic& dic) {
    SpeechRecord r;
    if (!dic.Sequence) return r;
    r.name = dic.Sequence->gSequenceName();
    r.text = QString::fromLatin1(dic.Sequence->gSequence());
    // Columns outside the row's residues are left out; a selected name (columns 0) speaks its name only.
    r.s = std::max<qint64>(0, dic.charNo - 1 - dic.Sequence->gFrontSpace());
    // Both ends are zero-based and inclusive. Columns 5 to 8 with a front space of 2 give s = 2
    // and e = 5, four residues.
    r.e = std::min<qint64>(r.text.size() - 1, dic.charNo2 - 1 - dic.Sequence->gFrontSpace());
    return r;
}

SpeechRecord SpeechRecord::of(const LibraryDic& item) {
    SpeechRecord r;
    r.name = item.Name;
    r.text = item.Contents.value_or(QString());
    r.s = 0;
    // Empty contents give e = -1, so only the name is spoken.
    r.e = r.text.size() - 1;
    return r;
}

SortboxSpeech::SortboxSpeech(SpeechEngine& engine, SpeechTimer& timer) : m_engine(engine), m_timer(timer) {
    // The engine's callbacks hold this object's address and must not be called after its end.
    m_engine.didFinishSpeaking = [this] { didFinishSpeaking(); };
    m_engine.failed = [this](const QString& text) {
        // No engine or no audio: nothing more is spoken.
        m_timer.stop();
        m_speaking = false;
        gbSpeech = gbSpeechReplay = false;
        button(false);
        if (alert) alert(QStringLiteral("speechUnavailable"), text);
    };
}

void SortboxSpeech::setSpeechDicArray(const SelectionDicArray& records) {
    gSpeechDicArray.clear();
    for (const SelectionDicPtr& r : records)
        if (r) gSpeechDicArray.push_back(SpeechRecord::of(*r));
}

qint64 SortboxSpeech::pauseMilliseconds() const {
    // A higher value means a longer pause: 50 gives 1000 ms, 25 gives 500 ms.
    const float seconds = float(m_speed) / 50.0f;
    return qint64(std::lround(double(seconds) * 1000.0));
}

void SortboxSpeech::button(bool on) {
    if (setStartButton) setStartButton(on);
}

void SortboxSpeech::schedule() {
    m_timer.start(pauseMilliseconds(), [this] { mySpeechFired(); });
}

void SortboxSpeech::speechMyText(int tag, bool on) {
    switch (tag) {
    case StartStop:
        gbSpeech = on;
        button(on);
        if (!on) {
            m_timer.stop(); // the armed pause would speak one more character
        } else if (!m_speaking && !m_timer.isActive()) {
            schedule(); // an utterance under way schedules the next step when it ends
        }
        break;
    case Replay:
        gbSpeechReplay = true;
        // Cleared so that didFinishSpeaking gets past its first branch to the restart.
        gbSpeech = false;
        // During an utterance the restart follows its end; otherwise it comes now.
        if (!m_speaking) {
            m_timer.stop();
            didFinishSpeaking();
        }
        break;
    case Close:
        // Cleared before the engine is stopped, so that an end report from it schedules nothing
        // more.
        gbSpeech = gbSpeechReplay = false;
        giSpeech2 = 0;
        m_timer.stop();
        if (m_speaking) m_engine.stopSpeaking();
        m_speaking = false;
        button(false);
        break;
    default:
        break;
    }
}

void SortboxSpeech::advance() {
    giSpeech2 += 1;
    giSpeech = 0;
    if (giSpeech2 >= qint64(gSpeechDicArray.size())) {
        giSpeech2 = 0;
        gbSpeech = false; // the speech ends after this utterance
    }
}

void SortboxSpeech::mySpeechFired() {
    // Characters outside a record's text are skipped without an utterance.
    for (;;) {
        // Also catches an empty list, or one replaced by a shorter list during the speech.
        if (giSpeech2 < 0 || giSpeech2 >= qint64(gSpeechDicArray.size())) {
            giSpeech2 = 0;
            gbSpeech = false;
            didFinishSpeaking();
            return;
        }
        const SpeechRecord& r = gSpeechDicArray[size_t(giSpeech2)];
        QString utterance;
        bool spoken = false;
        if (giSpeech <= 0) {
            utterance = r.name;
            giSpeech = 1;
            spoken = true;
        } else {
            const qint64 index = r.s + giSpeech - 1;
            giSpeech += 1;
            if (index >= 0 && index <= r.e && index < r.text.size()) {
                utterance = r.text.mid(qsizetype(index), 1);
                spoken = true;
            }
            // giSpeech already names the next step. With s = 2 and e = 5, it is 5 after the last
            // residue, and 5 + 2 > 6 moves on to the next record.
            if (giSpeech + r.s > r.e + 1) advance();
        }
        if (spoken) {
            // Set before the call, so that an end reported from within it is not overwritten.
            m_speaking = true;
            m_engine.startSpeakingString(utterance);
            return;
        }
        // advance clears gbSpeech after the last record; without this exit the loop would speak
        // the first name again.
        if (!gbSpeech) {
            didFinishSpeaking();
            return;
        }
    }
}

void SortboxSpeech::didFinishSpeaking() {
    m_speaking = false;
    if (gbSpeech) {
        schedule();
        return;
    }
    button(false);
    if (gbSpeechReplay) {
        gbSpeech = true;
        gbSpeechReplay = false;
        giSpeech = 0;
        giSpeech2 = 0;
        button(true);
        schedule();
    }
}

SpeechSingleShot::SpeechSingleShot() : m_timer(std::make_unique<QTimer>()) {
    m_timer->setSingleShot(true);
    QObject::connect(m_timer.get(), &QTimer::timeout, [this] {
        if (m_fired) m_fired();
    });
}

// Defined where QTimer is a complete type, which unique_ptr needs to delete it.
SpeechSingleShot::~SpeechSingleShot() = default;

void SpeechSingleShot::start(qint64 milliseconds, std::function<void()> fired) {
    m_fired = std::move(fired);
    // Starting again replaces both the callback and any pause still running. The limit of one
    // minute also keeps the value within int.
    m_timer->start(int(std::clamp<qint64>(milliseconds, 0, 60000)));
}

void SpeechSingleShot::stop() {
    m_timer->stop();
}

bool SpeechSingleShot::isActive() const {
    return m_timer->isActive();
}
