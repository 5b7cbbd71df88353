#pragma once

#include "document/ReadAlignmentJob.h"

#include <QDialog>

#include <memory>

class MyDocumentWindow;
class QCheckBox;
class QLabel;
class QPushButton;
class QSlider;

// The read-trimming and alignment sheet. Its buttons end it through endAlignment: by their tags:
// 0 trims (when the check box is on) and starts the alignment, 1 trims only, 2 closes or cancels.
class TrimAlignmentSheet : public QDialog {
    Q_OBJECT
public:
    enum Tag { TrimAndAlignment = 0, TrimOnly = 1, Close = 2 };

    explicit TrimAlignmentSheet(MyDocumentWindow* window);
    ~TrimAlignmentSheet() override; // cancels and joins a running alignment

    // alignment: opens the sheet on the window.
    void showSheet();
    // endAlignment: by the sender's tag; none (the finished alignment) closes.
    void endAlignment(std::optional<int> tag);
    // upDateAlignment: the start button's title and the trim-only button follow the check box.
    void upDateAlignment();
    // Cancels a running alignment and waits for its worker (the document closes).
    void cancelAndWait();
    bool isAligning() const { return m_busy; }

    QCheckBox* trimButton() const { return m_trimButton; }
    QPushButton* trimOnly() const { return m_trimOnly; }
    QPushButton* trimAndAlignment() const { return m_trimAndAlignment; }
    QPushButton* closeButton() const { return m_close; }
    QSlider* windowLength() const { return m_windowLength; }
    QLabel* alignmentText() const { return m_alignmentText; }
    QCheckBox* useReference() const { return m_useReference; }

Q_SIGNALS:
    // The alignment's outcome was handled (applied, or cancelled).
    void alignmentEnded();

public Q_SLOTS:
    void reject() override; // Escape: as the close button

private:
    void buildControls();
    void showWindowLength();
    bool trim(AlignmentRequest& request);
    bool deleteAllTrimedSequence(const SequencePtr& liveRow);
    void startAlignment(std::shared_ptr<AlignmentRequest> request, bool trimmed);
    void alignmentDidEnd(const AlignmentOutcome& outcome);
    void setButtonsEnabled(bool enabled);
    void closeSheet();

    MyDocumentWindow* m_window;
    ReadAlignmentJob m_job;
    std::shared_ptr<AlignmentRequest> m_request;
    bool m_busy = false;
    bool m_closed = false;
    QCheckBox* m_trimButton = nullptr;
    QPushButton* m_trimOnly = nullptr;
    QPushButton* m_trimAndAlignment = nullptr;
    QPushButton* m_close = nullptr;
    QSlider* m_windowLength = nullptr;
    QLabel* m_windowLengthText = nullptr;
    QLabel* m_alignmentText = nullptr;
    QCheckBox* m_useReference = nullptr;
};

// revAndComp: the selected ranges reverse-complemented with their traces and records, one undo step.
void revAndComp(MyDocumentWindow* window);
