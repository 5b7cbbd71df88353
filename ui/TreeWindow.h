#pragma once

#include "document/TreeJob.h"

#include <QDialog>

#include <atomic>

class MyDocumentWindow;
class QComboBox;
class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QScrollArea;
class QSlider;
class TreeViewWidget;

// The tree sheet: the method, zoom and spread, the picture and the tree text. The distances and the joining run
// on a worker thread; the matrix stays while the sheet is open, so a change of method only joins again, and the
// sliders only lay the picture out anew.
class TreeWindow : public QDialog {
    Q_OBJECT
public:
    explicit TreeWindow(MyDocumentWindow* window);
    ~TreeWindow() override; // cancels and joins a running job

    // setgSeqArray: the tree of the document's shown rows, computed at once.
    void setgSeqArray(const FactorDic& dic);
    // upDate: the tree by the selected method (a new one joins the kept matrix again).
    void upDate();
    // reDrawRect: the picture laid out anew, the tree unchanged.
    void reDrawRect();
    // endTreeWindow: cancels a running job, or else closes the sheet.
    void endTreeWindow();
    // The document closes.
    void cancelAndWait();
    bool isComputing() const { return m_busy; }

    // Rows taken at once (0: one per processor).
    void setThreads(int threads) { m_threads = threads; }

    QComboBox* gMethodButton() const { return m_method; }
    QSlider* gZoomSlider() const { return m_zoom; }
    QSlider* gSakuraSlider() const { return m_sakura; }
    QPlainTextEdit* gTreeText() const { return m_text; }
    QLabel* statusText() const { return m_status; }
    QProgressBar* progress() const { return m_progress; }
    QPushButton* closeButton() const { return m_close; }
    QScrollArea* scrollArea() const { return m_scroll; }
    TreeViewWidget* treeView() const { return m_treeView; }

    // Slider values as the layout takes them.
    static double zoomOf(int slider) { return slider / 10.0; }
    static double sakuraOf(int slider) { return slider / 100.0; }

Q_SIGNALS:
    // A computation's outcome was handled (a tree, an alert or a cancel).
    void treeEnded();

public Q_SLOTS:
    void reject() override; // Escape: as the close button

private:
    void buildControls();
    void begin(bool rejoin);
    void treeDidEnd(const TreeOutcome& outcome);
    void clearTree();
    void showProgress(int permille);

    MyDocumentWindow* m_window;
    TreeJob m_job;
    TreeRequest m_request; // the rows of the kept matrix
    bool m_busy = false;
    bool m_closed = false;
    quint64 m_generation = 0; // of the computation whose outcome counts
    Color m_foreColor = Color::black();
    int m_threads = 0;
    std::atomic<int> m_progressPermille{0};
    std::atomic<bool> m_progressPosted{false};

    QComboBox* m_method = nullptr;
    QSlider* m_zoom = nullptr;
    QSlider* m_sakura = nullptr;
    QScrollArea* m_scroll = nullptr;
    TreeViewWidget* m_treeView = nullptr;
    QPlainTextEdit* m_text = nullptr;
    QLabel* m_status = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_close = nullptr;
};
