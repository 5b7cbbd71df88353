#pragma once

#include <QHash>
#include <QMainWindow>
#include <QPointer>

#include <functional>
#include <memory>

class AminoViewWindow;
class BioFunctions;
class BoxControls;
class CompanionViews;
class NtViewSheet;
class WaveViewWindow;
class FindWindow;
class SchemeWindow;
class PlotsWindow;
class PrimerWindow;
class OverViewWindow;
class PrintWindow;
class TrimAlignmentSheet;
class DotBlotView;
class FindWindow;
class ORFView;
class TreeWindow;
class WebAlignmentLink;
class AlignmentOutputJob;
class MyDocument;
class PlasmidMapWindow;
class LayoutPanel;
class MolWeightSheet;
class PreferencesSheet;
class QAbstractScrollArea;
class QAction;
class QActionGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QProgressBar;
class QPushButton;
class QTimer;
class QToolButton;
class QWidget;
class MyViewWidget;
class SequenceCommands;

// Who shows a status text: the alignment view writes to the alignment window's field,
// the translation view (its subclass) to the translation window's.
enum class StatusSender { AlignmentView, TranslationView };

// The document window "MyDocument": the alignment area, its controls and the menus.
// Commands are QActions named by the document's action names ("alignment:", ...).
class MyDocumentWindow : public QMainWindow {
    Q_OBJECT
public:
    // The window holds its document: the views over it end first, the document with the window.
    explicit MyDocumentWindow(std::unique_ptr<MyDocument> document, QWidget* parent = nullptr);
    ~MyDocumentWindow() override;

    MyDocument* document() const { return m_document.get(); }
    BioFunctions* bioFunctions() const { return m_bioFunctions.get(); }
    QAction* action(const QString& name) const { return m_actions.value(name); }
    QMenu* recentMenu() const { return m_recentMenu; }
    // The Window menu; the document controller lists the open windows in it.
    QMenu* windowMenu() const { return m_windowMenu; }

    // windowControllerDidLoadNib: the wiring, once, before the window is shown.
    void windowControllerDidLoadNib();
    // setFactorDicToClasses: hands the dictionary to the views and helpers.
    void setFactorDicToClasses();

    void setNumAndName(const QString& text, StatusSender sender);
    void setMyProgressBar(double fraction);
    void setMyLeftButton(bool enabled);
    void setMyRightButton(bool enabled);
    void setMySearchButton(bool enabled);
    void setMyDeleteAllBOXs(bool enabled);
    // modeChange: with a sender switches the mode; without one only sets the controls.
    void modeChange(bool fromSender);
    void _setButtonsWithMode(qint64 mode);
    // setProperty: the sequence-type menu's check mark, and with an item its type.
    void setProperty(int tag, bool fromSender);

    // Enables every command by the document's rules.
    void validateMenuItems();

    // showFindWindow: the find sheet on this window.
    void showFindWindow();
    FindWindow* findWindow() const { return m_findWindow; }
    // schemeView: the schematic sheet (linear documents).
    void schemeView();
    SchemeWindow* schemeWindow() const { return m_schemeWindow; }
    // overView: the overview sheet.
    void overView();
    OverViewWindow* overViewWindow() const { return m_overViewWindow; }
    // plots: the window plots sheet.
    void plots();
    PlotsWindow* plotsWindow() const { return m_plotsWindow; }
    // degeneratePrimer: the degenerate-primer sheet.
    void degeneratePrimer();
    PrimerWindow* primerWindow() const { return m_primerWindow; }
    // printView:, printDocument: the print layout sheet, or the print panel straight away.
    PrintWindow* printWindow();
    // The alignment picture as EPS on a worker under its progress sheet; false when one is being written.
    bool writeAlignmentPicture(const QString& path);
    AlignmentOutputJob* epsJob();
    // A print or picture under way stops and is joined.
    void cancelOutputJobs();
    // alignment: the Trim & Alignment sheet on this window.
    void alignment();
    TrimAlignmentSheet* trimAlignmentSheet() const { return m_trimAlignmentSheet; }
    // ORF:, dotBlot: their sheets on this window.
    void showORFWindow();
    void showDotBlotWindow();
    ORFView* orfView() const { return m_orfView; }
    DotBlotView* dotBlotView() const { return m_dotBlotView; }
    // treeView: the tree sheet of the shown rows.
    void showTreeWindow();
    TreeWindow* treeWindow() const { return m_treeWindow; }
    // insertSequence:, selectSequence:, deleteSequence:, deleteInvSeq: and the view's rename and renumber requests.
    SequenceCommands* sequenceCommands() const { return m_sequenceCommands; }
    // clustalW: the web alignment sheet on this window (programs that link the browser engine only).
    void clustalW();
    WebAlignmentLink* webAlignmentSheet() const { return m_webAlignmentSheet; }
    // nextFound: the alignment view centred on the next hit (tag 0) or the previous one (any other tag).
    void nextFound(int tag);
    // clearFindResults: both hit arrays emptied, no undo step.
    void clearFindResults();

    // editLayout:, editCodonTable:, preferences:, molWeight: their panel and sheets, made at first use.
    LayoutPanel* layoutPanel();
    PreferencesSheet* preferencesSheet();
    MolWeightSheet* molWeightSheet();

    // What decides whether the window may close (the unsaved-changes prompt); yes when unset.
    void setCloseGuard(std::function<bool()> guard) { m_closeGuard = std::move(guard); }

    // For the alignment view once it exists, and for tests.
    MyViewWidget* myView() const { return m_myView; }
    QTimer* gCursorTimer() const { return m_cursorTimer; }
    int cursorTicks() const { return m_cursorTicks; }
    QLabel* seqText() const { return m_seqText; }
    QLabel* seqTextAminoView() const { return m_seqTextAminoView; }
    QProgressBar* myProgress() const { return m_progress; }
    QPushButton* leftButton() const { return m_leftButton; }
    QPushButton* rightButton() const { return m_rightButton; }
    QPushButton* searchButton() const { return m_searchButton; }
    QPushButton* deleteAllBOXsButton() const { return m_deleteAllBOXsButton; }
    QToolButton* modeChangeButton() const { return m_modeChangeButton; }
    QWidget* boxOfTexts() const { return m_boxOfTexts; }
    QWidget* boxControls() const { return m_boxControls; }
    QComboBox* palindromePopUp() const { return m_palindromePopUp; }
    QComboBox* boxSelectPopUp() const { return m_boxSelectPopUp; }
    QPushButton* boxDisplayButton() const { return m_boxDisplayButton; }
    // The bulk box action, the box display drawer, the box sheet and the colour panel.
    BoxControls* boxActions() const { return m_boxes; }
    // schemeView: the plasmid map sheet of a circular document, made at its first opening.
    PlasmidMapWindow* plasmidMapWindow();
    // The trace and translation windows and the back-translation sheet, once opened.
    WaveViewWindow* waveWindow() const;
    AminoViewWindow* aminoWindow() const;
    NtViewSheet* ntView() const;

Q_SIGNALS:
    void windowWillClose(MyDocumentWindow* window);
    void windowDidBecomeKey(MyDocumentWindow* window);
    void scrolled();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildControls();
    void buildMenus();
    void connectViewCommands();
    // The Export submenu (its items carry the export tags) and the consensus command.
    void buildExportMenu(QMenu* menu);
    void connectExportCommands();
    // An alert by its message key.
    void alertKey(const QString& key);
    // setViews: tiles the document's windows.
    void setViews();
    QAction* addCommand(QMenu* menu, const QString& title, const QString& name, const QKeySequence& shortcut = {});
    void cursorTimer();
    bool onMainThread(std::function<void()> call);
    void setButtonEnabled(QPushButton* button, bool enabled);
    void updateTitle();
    void saveGeometrySetting();
    void restoreGeometrySetting();
    // ---- keyboard and slide buttons ----
    void wireKeyboard();
    // leftButton:, rightButton: the selections slide by the move field's count (negative: left).
    void slideButton(qint64 sign);

    std::unique_ptr<MyDocument> m_document;
    std::unique_ptr<BioFunctions> m_bioFunctions;
    QHash<QString, QAction*> m_actions;
    QMenu* m_recentMenu = nullptr;
    QMenu* m_windowMenu = nullptr;
    QActionGroup* m_typeGroup = nullptr;
    QAbstractScrollArea* m_alignmentScroll = nullptr;
    MyViewWidget* m_myView = nullptr;
    QLabel* m_seqText = nullptr;
    QLabel* m_seqTextAminoView = nullptr;
    QProgressBar* m_progress = nullptr;
    QPushButton* m_leftButton = nullptr;
    QPushButton* m_rightButton = nullptr;
    QPushButton* m_searchButton = nullptr;
    QPushButton* m_deleteAllBOXsButton = nullptr;
    QPushButton* m_boxDisplayButton = nullptr;
    QToolButton* m_modeChangeButton = nullptr;
    QWidget* m_boxOfTexts = nullptr;
    QWidget* m_boxControls = nullptr;
    QLineEdit* m_moveText = nullptr;
    QComboBox* m_searchMatrix = nullptr;
    QComboBox* m_palindromePopUp = nullptr;
    QComboBox* m_boxSelectPopUp = nullptr;
    FindWindow* m_findWindow = nullptr;
    SchemeWindow* m_schemeWindow = nullptr;
    OverViewWindow* m_overViewWindow = nullptr;
    PlotsWindow* m_plotsWindow = nullptr;
    PrimerWindow* m_primerWindow = nullptr;
    PrintWindow* m_printWindow = nullptr;
    AlignmentOutputJob* m_epsJob = nullptr;
    TrimAlignmentSheet* m_trimAlignmentSheet = nullptr;
    BoxControls* m_boxes = nullptr;
    PlasmidMapWindow* m_plasmidMapWindow = nullptr;
    ORFView* m_orfView = nullptr;
    DotBlotView* m_dotBlotView = nullptr;
    std::unique_ptr<CompanionViews> m_companions;
    TreeWindow* m_treeWindow = nullptr;
    SequenceCommands* m_sequenceCommands = nullptr;
    WebAlignmentLink* m_webAlignmentSheet = nullptr;
    LayoutPanel* m_layoutPanel = nullptr;
    PreferencesSheet* m_preferencesSheet = nullptr;
    MolWeightSheet* m_molWeightSheet = nullptr;
    QTimer* m_cursorTimer = nullptr;
    int m_cursorTicks = 0;
    bool m_wired = false;
    bool m_loaded = false;
    bool m_holdValidation = false; // while the window loads, its last step validates once
    bool m_closed = false;
    std::function<bool()> m_closeGuard;
};
