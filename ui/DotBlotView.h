#pragma once

#include "document/DotBlotJob.h"
#include "views/AlignmentRenderer.h"
#include "views/DotBlotPlot.h"

#include <QDialog>
#include <QImage>
#include <QWidget>

#include <atomic>

class MyDocumentWindow;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class DotBlotView;

// The plot: the framed image of the dots, composed once per change of dots, zoom or size; the zoom
// rectangle is drawn over it while the mouse is down.
class DotBlotCanvas : public QWidget {
    Q_OBJECT
public:
    explicit DotBlotCanvas(DotBlotView* sheet);
    const QImage& framedImage() const { return m_frame; }
    // reDrawRect: the plot image and the framed image again.
    void reDrawRect();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    QPointF plotPoint(QPoint p) const; // y up, letter margins mapped away
    void drawPlot(QImage& image, const DotBlotScale& scale);
    void _drawImage(const QImage& plot, const DotBlotScale& scale);

    DotBlotView* m_sheet;
    QImage m_frame;
};

// The dot-plot sheet "dotBlotWindow" and its view "DotBlotView": two rows, T and W, the forward and the
// complementary plot, zoom, and the shown range pair into selections, hits or boxes.
class DotBlotView : public QDialog {
    Q_OBJECT
public:
    explicit DotBlotView(MyDocumentWindow* window);
    ~DotBlotView() override; // cancels and joins a run

    // showDotBlotWindow: hands the dictionary over, selectSelectors:: with 0 and 0, opens the sheet.
    void showDotBlotWindow();
    void selectSelectors(int x, int y);
    // setSequences: the strings of the chosen rows, the zoom reset, the dots cleared.
    void setSequences();
    // blot: (the start button): T and W checked, then the loops on a worker.
    void blot();
    // endDotBlotWindow: cancels a run, else closes.
    void endDotBlotWindow();
    void cancelAndWait();
    // select:, setFind:, setBox: the shown range pair as records.
    void select();
    void setFind();
    void setBox();
    // The plot as the sheet shows it (the framed image), and its size.
    DrawList picture(QSizeF* size) const;
    // printDotBlotView: the plot shrunk to the page width.
    void printDotBlotView();

    bool gbContinue() const { return m_job.isRunning(); }
    const DotBlotRequest& request() const { return m_request; }
    const DotBlotOutcome& dots() const { return m_dots; }
    DotBlotZoom& zoom() { return m_zoom; }
    bool gbWriteChars() const { return m_gbWriteChars; }
    void setgbWriteChars(bool on) { m_gbWriteChars = on; }
    MyDocumentWindow* documentWindow() const { return m_window; }
    // The labels of the shown (or dragged) ranges and the window title.
    void showRanges(DotRange x, DotRange y);
    // Waits for a run and applies its outcome (tests).
    void waitForRun();
    void setThreads(int threads) { m_threads = threads; }

    QComboBox* dotSeqSelectorX() const { return m_selectorX; }
    QComboBox* dotSeqSelectorY() const { return m_selectorY; }
    QLineEdit* firstText() const { return m_firstText; }
    QLineEdit* secondText() const { return m_secondText; }
    QCheckBox* fwdCheck() const { return m_fwdCheck; }
    QCheckBox* compCheck() const { return m_compCheck; }
    QPushButton* blotButton() const { return m_blot; }
    QLabel* firstSeqText() const { return m_firstSeqText; }
    QLabel* secondSeqText() const { return m_secondSeqText; }
    QLabel* controlText() const { return m_controlText; }
    DotBlotCanvas* canvas() const { return m_canvas; }

public Q_SLOTS:
    void reject() override;

private:
    void buildControls();
    void blotDidEnd(DotBlotOutcome outcome);
    template <class R> void rangesTo(std::vector<std::shared_ptr<R>>& array);
    void setPrintHeaderAndFooter(bool on);

    MyDocumentWindow* m_window;
    DotBlotJob m_job;
    DotBlotRequest m_request;
    DotBlotOutcome m_dots;
    DotBlotZoom m_zoom;
    bool m_gbWriteChars = false;
    bool m_closed = false;
    int m_threads = 0;
    std::atomic<int> m_progressPercent{0};
    std::atomic<bool> m_progressPosted{false};

    QComboBox* m_selectorX = nullptr;
    QComboBox* m_selectorY = nullptr;
    QLineEdit* m_firstText = nullptr;
    QLineEdit* m_secondText = nullptr;
    QCheckBox* m_fwdCheck = nullptr;
    QCheckBox* m_compCheck = nullptr;
    QPushButton* m_blot = nullptr;
    QPushButton* m_close = nullptr;
    QLabel* m_firstSeqText = nullptr;
    QLabel* m_secondSeqText = nullptr;
    QLabel* m_controlText = nullptr;
    QProgressBar* m_progress = nullptr;
    DotBlotCanvas* m_canvas = nullptr;
};
