#pragma once

#include "document/FindEngine.h"
#include "document/LibraryFind.h"
#include "document/ReplacePlan.h"
#include "library/Logic.h"

#include <QDialog>

#include <atomic>
#include <functional>

class FindViewWindow;
class LogicWindow;
class MyDocumentWindow;
class QAbstractButton;
class QButtonGroup;
class QCheckBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;

// The find sheet "findWindow": one or two terms with their thresholds and switches. The find runs on a
// worker thread; its outcome is recorded on the main thread in one undo step, followed by what the
// "Found" alert offers (boxes, trimming) or, in find and replace, by the replacement.
class FindWindow : public QDialog {
    Q_OBJECT
public:
    explicit FindWindow(MyDocumentWindow* window);
    ~FindWindow() override; // cancels and joins a running find

    // showFindWindow: fills the sheet from the document and opens it on the window.
    void showFindWindow();
    // The fields and switches as they stand, and back.
    FindSheetValues values() const;
    void setValues(const FindSheetValues& values);

    // findMatrixSelected: the fields of a mode.
    void findMatrixSelected(int tag);
    // The library-group cell: a library file is chosen, then a group of it through the document's Logic.
    void chooseLibraryGroup();
    // logicDicWasCreated: the group chosen in the Logic window becomes the group searched.
    void logicDicWasCreated();
    const LibraryDicPtr& gRootDic() const { return m_gRootDic; }
    const LibraryDicPtr& gCurrentDic() const { return m_gCurrentDic; }
    Logic& myLogic() { return m_myLogic; }
    LogicWindow* logicWindow() const { return m_logicWindow; }
    // The results sheet of library and repeat finds, once made.
    FindViewWindow* findView() const { return m_findView; }
    // Tests: the file panel of the library cell (a path, or empty for cancel).
    void setOpenPanel(std::function<QString()> panel) { m_openPanel = std::move(panel); }

    // findCodesSetHidden: the code list and the code-only switch follow findWithCode.
    void findCodesSetHidden();
    // findPercentAndNum: count and percent fields kept consistent; a count over the term's length is reset.
    void findPercentAndNum(FindSender sender);
    // endFindWindow: findOK starts a find; any other button cancels a running find, or else closes.
    void endFindWindow(QAbstractButton* sender);
    // clearFindResults: the recorded hits go; the clear button is disabled.
    void clearFindResults();

    // A find was started and its outcome is not handled yet.
    bool isFinding() const { return m_busy; }
    // Cancels a running find and waits for its worker (the document closes).
    void cancelAndWait();

    // Rows searched at once (0: one per processor).
    void setThreads(int threads) { m_threads = threads; }
    // Tests: called on the worker thread with every progress report.
    void setWorkerProgressHook(std::function<void(double)> hook) { m_workerHook = std::move(hook); }

    QLineEdit* findTerm1() const { return m_findTerm1; }
    QLineEdit* findTerm2() const { return m_findTerm2; }
    QLineEdit* fingPercent1() const { return m_fingPercent1; }
    QLineEdit* fingPercent2() const { return m_fingPercent2; }
    QLineEdit* findNum1() const { return m_findNum1; }
    QLineEdit* findNum2() const { return m_findNum2; }
    QLineEdit* use3Text() const { return m_use3Text; }
    QButtonGroup* findMatrix() const { return m_findMatrix; }
    QCheckBox* findWithX() const { return m_findWithX; }
    QCheckBox* findHiFn() const { return m_findHiFn; }
    QCheckBox* findWithCode() const { return m_findWithCode; }
    QCheckBox* findWithCodeOnlyTerm() const { return m_findWithCodeOnlyTerm; }
    QCheckBox* findComp() const { return m_findComp; }
    QCheckBox* findUse3() const { return m_findUse3; }
    QLabel* findCodes() const { return m_findCodes; }
    QPushButton* findOK() const { return m_findOK; }
    QPushButton* findClose() const { return m_findClose; }
    QPushButton* findDelete() const { return m_findDelete; }
    QProgressBar* findProgress() const { return m_progress; }

Q_SIGNALS:
    // A find's outcome was handled (recorded, not found, or cancelled).
    void findEnded();

public Q_SLOTS:
    void reject() override; // Escape: as the close button

private:
    void buildControls();
    void startFind();
    // doFind for modes 2 and 4: the items, the workers, and the results sheet when they have finished.
    void startLibraryFind();
    void sortboxFindWasFinished(const LibraryFind::Outcome& outcome);
    void modeClicked(int tag);
    void findDidEnd(const FindOutcome& outcome);
    void followUpFound(const FindResult& hits);
    // Starts the replacement on a worker; false when nothing is to be replaced.
    bool replaceFound(const FindResult& hits);
    void replaceDidEnd(const std::optional<std::vector<RowReplaced>>& rows);
    std::function<void(double)> workerProgress();
    void showProgress(int permille);
    int alert(const QString& key, const QStringList& buttons = {}, qint64 count = -1);

    MyDocumentWindow* m_window;
    FindJob m_job;
    ReplaceJob m_replaceJob;
    ReplacePlan m_replacePlan; // the replacement under way
    FindRequest m_request;     // the find under way
    LibraryFindJob m_libraryJob;
    LibraryFind::Request m_libraryRequest; // the library or repeat find under way
    Logic m_myLogic;
    LogicWindow* m_logicWindow = nullptr;
    LibraryDicPtr m_gRootDic, m_gCurrentDic;
    FindViewWindow* m_findView = nullptr;
    std::function<QString()> m_openPanel;
    int m_modeBefore = 0; // the mode before the library cell was clicked
    bool m_busy = false;
    bool m_cancelled = false;
    bool m_closed = false; // the document closes: outcomes still on their way are dropped
    bool m_inPercentAndNum = false;
    bool m_codesEnabled = true;
    int m_threads = 0;
    std::function<void(double)> m_workerHook;
    std::atomic<int> m_progressPermille{0};
    std::atomic<bool> m_progressPosted{false};

    QLineEdit* m_findTerm1 = nullptr;
    QLineEdit* m_findTerm2 = nullptr;
    QLineEdit* m_fingPercent1 = nullptr;
    QLineEdit* m_fingPercent2 = nullptr;
    QLineEdit* m_findNum1 = nullptr;
    QLineEdit* m_findNum2 = nullptr;
    QLineEdit* m_use3Text = nullptr;
    QLabel* m_term2Label = nullptr;
    QLabel* m_percentLabel = nullptr;
    QLabel* m_countLabel = nullptr;
    QButtonGroup* m_findMatrix = nullptr;
    QCheckBox* m_findWithX = nullptr;
    QCheckBox* m_findHiFn = nullptr;
    QCheckBox* m_findWithCode = nullptr;
    QCheckBox* m_findWithCodeOnlyTerm = nullptr;
    QCheckBox* m_findComp = nullptr;
    QCheckBox* m_findUse3 = nullptr;
    QLabel* m_findCodes = nullptr;
    QPushButton* m_findOK = nullptr;
    QPushButton* m_findClose = nullptr;
    QPushButton* m_findDelete = nullptr;
    QProgressBar* m_progress = nullptr;
};
