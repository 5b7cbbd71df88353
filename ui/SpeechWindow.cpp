/*
 * Reads records aloud through the flite engine of Qt's text to speech, steered by a small sheet
 * with start, replay, close and a slider for the pause. The sheet passes its buttons to
 * SortboxSpeech, which drives a SpeechEngine and calls back to set the start button or show an
 * alert. The engine reports the end of an utterance through callbacks, which it derives from the
 * state changes of QTextToSpeech. The sheet is kept as a child of its window and reused.
 */
#include "ui/SpeechWindow.h"

#include "library/SortboxMessages.h"
#include "ui/Alert.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QStyle>
#include <QTextToSpeech>
#include <QTimer>
#include <QVBoxLayout>
#if QT_VERSION_MAJOR < 6
#include <QAudioDeviceInfo>
#endif

namespace {
#if QT_VERSION_MAJOR >= 6
// The state for a failed engine has a different name in Qt 5 and Qt 6.
constexpr QTextToSpeech::State kFailed = QTextToSpeech::Error;
#else
constexpr QTextToSpeech::State kFailed = QTextToSpeech::BackendError;
#endif
} // namespace

FliteSpeechEngine::FliteSpeechEngine(QObject* parent) : QObject(parent) {
    // errorReason() right after construction reads Initialization even with working audio: only the
    // state after an utterance tells.
    m_speech = new QTextToSpeech(QStringLiteral("flite"), this);
    connect(m_speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) {
        // State changes count only while an utterance is awaited, so the Ready that follows
        // stopSpeaking is not reported as an end.
        if (!m_utterance) return;
        if (state == kFailed) return fail();
        if (state == QTextToSpeech::Speaking) m_started = true;
        // Ready ends the utterance only once Speaking was seen; a Ready from before it began is
        // passed over.
        if (state == QTextToSpeech::Ready && m_started) {
            // Cleared before the callback, since the callback may start the next string, which
            // sets it again.
            m_utterance = false;
            if (didFinishSpeaking) didFinishSpeaking();
        }
    });
}

void FliteSpeechEngine::fail() {
    m_utterance = false;
#if QT_VERSION_MAJOR >= 6
    const QString text = m_speech->errorString();
#else
    const QString text = tr("The speech engine \"flite\" could not speak.");
#endif
    // The callback gets a text in every case: when the engine's own is empty, the general sentence
    // stands in.
    if (failed) failed(text.isEmpty() ? tr("The speech engine \"flite\" could not speak.") : text);
}

void FliteSpeechEngine::startSpeakingString(const QString& text) {
    m_utterance = true;
    m_started = false;
    // Every utterance ends through the event loop, also one the engine cannot or need not speak.
    bool failed = m_speech->state() == kFailed;
#if QT_VERSION_MAJOR < 6
    // Qt 5's flite ends each utterance at once, without an error, when there is no audio output.
    failed = failed || QAudioDeviceInfo::defaultOutputDevice().isNull();
#endif
    if (failed) {
        // Runs once the caller has returned, so the caller never gets its failure in the middle of
        // startSpeakingString. With this as context, the call is dropped if the engine is
        // destroyed first.
        QTimer::singleShot(0, this, [this] { fail(); });
        return;
    }
    // Blank text counts as spoken: waiting for Speaking might never end, so the finish is reported
    // directly.
    if (text.trimmed().isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            m_utterance = false;
            if (didFinishSpeaking) didFinishSpeaking();
        });
        return;
    }
    m_speech->say(text);
}

void FliteSpeechEngine::stopSpeaking() {
    // Cleared before stop, which may change the state while it is still running.
    m_utterance = false;
    m_speech->stop();
}

SpeechWindow::SpeechWindow(QWidget* parent, SpeechEngine* engine) : QDialog(parent) {
    setObjectName(QStringLiteral("speechWindow"));
    setWindowTitle(tr("Speech"));
    setWindowModality(Qt::WindowModal);
    if (!engine) {
        // An engine made here is a child of the sheet; one passed in stays with its caller and
        // must outlive the sheet.
        auto* flite = new FliteSpeechEngine(this);
        engine = flite;
    }
    m_speech = std::make_unique<SortboxSpeech>(*engine, m_timer);

    m_start = new QPushButton(this);
    m_start->setObjectName(QStringLiteral("speechStartButton"));
    m_start->setCheckable(true);
    auto* replay = new QPushButton(style()->standardIcon(QStyle::SP_MediaSkipBackward), tr("Replay"), this);
    replay->setObjectName(QStringLiteral("speechReplayButton"));
    auto* close = new QPushButton(tr("Close"), this);
    close->setObjectName(QStringLiteral("speechCloseButton"));
    m_slider = new QSlider(Qt::Horizontal, this);
    m_slider->setObjectName(QStringLiteral("speechSpeedSlider"));
    m_slider->setRange(0, 100);
    m_slider->setValue(25);
    m_slider->setMinimumWidth(220);
    auto* pause = new QLabel(this);

    auto showButton = [this](bool on) {
        m_start->setChecked(on);
        m_start->setIcon(style()->standardIcon(on ? QStyle::SP_MediaStop : QStyle::SP_MediaPlay));
        m_start->setText(on ? tr("Stop") : tr("Start"));
    };
    // The slider's value goes to SortboxSpeech, and the label shows the pause that comes back:
    // 1250 ms reads as 1.25 s.
    auto showPause = [this, pause](int v) {
        m_speech->setSpeechSpeed(v);
        pause->setText(tr("Pause %1 s").arg(double(m_speech->pauseMilliseconds()) / 1000.0, 0, 'f', 2));
    };
    showButton(false);
    // Called by hand once, as the slider's first value was set before its signal was connected.
    showPause(m_slider->value());
    m_speech->setStartButton = showButton;
    m_speech->alert = [this](const QString& key, const QString& detail) {
        AlertRequest r;
        r.parent = this;
        r.title = sortboxText(QStringLiteral("Sortbox"));
        r.message = sortboxText(key);
        r.detail = detail;
        runAlert(r);
    };
    connect(m_slider, &QSlider::valueChanged, this, showPause);
    // Connected to clicked rather than toggled: showButton also checks the button from code, and
    // that must not start or stop the speech again.
    connect(m_start, &QPushButton::clicked, this,
            [this](bool on) { m_speech->speechMyText(SortboxSpeech::StartStop, on); });
    connect(replay, &QPushButton::clicked, this, [this] { m_speech->speechMyText(SortboxSpeech::Replay); });
    connect(close, &QPushButton::clicked, this, [this] {
        m_speech->speechMyText(SortboxSpeech::Close);
        done(SortboxSpeech::Close);
    });

    auto* layout = new QVBoxLayout(this);
    auto* speed = new QHBoxLayout;
    speed->addWidget(new QLabel(tr("Fast"), this));
    speed->addWidget(m_slider, 1);
    speed->addWidget(new QLabel(tr("Slow"), this));
    layout->addLayout(speed);
    layout->addWidget(pause, 0, Qt::AlignHCenter);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_start);
    buttons->addWidget(replay);
    buttons->addStretch(1);
    buttons->addWidget(close);
    layout->addLayout(buttons);
}

SpeechWindow::~SpeechWindow() {
    // Stops the speech while the engine is still there; QObject deletes child objects only after
    // this destructor has run.
    m_speech->speechMyText(SortboxSpeech::Close);
}

void SpeechWindow::showMySpeechWindow(const SelectionDicArray& records) {
    // The sheet is reused, so the value left by the last showing is set back before the new
    // records arrive.
    m_speech->setgiSpeech(0);
    m_speech->setSpeechDicArray(records);
    open();
}

void SpeechWindow::closeEvent(QCloseEvent* event) {
    // The window's close box ends the sheet as its Close button does.
    m_speech->speechMyText(SortboxSpeech::Close);
    QDialog::closeEvent(event);
}

// The window must not be null. Its one sheet is found by type among its direct children, or made
// the first time. If it is already visible, it keeps its records and the new selections are
// ignored.
void showMySpeechWindow(QWidget* window, const SelectionDicArray& selections) {
    auto* sheet = window->findChild<SpeechWindow*>(QString(), Qt::FindDirectChildrenOnly);
    if (!sheet) sheet = new SpeechWindow(window);
    if (!sheet->isVisible()) sheet->showMySpeechWindow(selections);
}
