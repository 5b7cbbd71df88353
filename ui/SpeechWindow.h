#pragma once

#include "library/SortboxSpeech.h"

#include <QDialog>

class QPushButton;
class QSlider;
class QTextToSpeech;

// The synthesiser: one flite engine for the sheet's life. An utterance ends when the engine is Ready
// again; Error (Qt 6) or BackendError (Qt 5) is a failure with the engine's text.
class FliteSpeechEngine final : public QObject, public SpeechEngine {
    Q_OBJECT
public:
    explicit FliteSpeechEngine(QObject* parent = nullptr);
    void startSpeakingString(const QString& text) override;
    void stopSpeaking() override;

private:
    void fail();

    QTextToSpeech* m_speech = nullptr;
    bool m_utterance = false; // said, and not yet back to Ready
    bool m_started = false;   // the engine left Ready for it
};

// The speech sheet of a document window: start and stop, replay, close and the pause slider.
class SpeechWindow final : public QDialog {
    Q_OBJECT
public:
    // engine: null for the flite engine.
    explicit SpeechWindow(QWidget* parent, SpeechEngine* engine = nullptr);
    ~SpeechWindow() override;

    // showMySpeechWindow: from the first character position, with copies of the records.
    void showMySpeechWindow(const SelectionDicArray& records);
    SortboxSpeech& speech() { return *m_speech; }
    QPushButton* speechStartButton() const { return m_start; }
    QSlider* speechSpeedSlider() const { return m_slider; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    std::unique_ptr<SpeechEngine> m_ownEngine;
    SpeechSingleShot m_timer;
    std::unique_ptr<SortboxSpeech> m_speech;
    QPushButton* m_start = nullptr;
    QSlider* m_slider = nullptr;
};

// The document window's speech command: opens its sheet (made once, kept) on the view's selections.
void showMySpeechWindow(QWidget* window, const SelectionDicArray& selections);
