/*
 * Runs the main window of one document: it builds controls and menus, passes commands to the view,
 * the analysis code and helper windows, and keeps what is shown in step with the document. After
 * construction, windowControllerDidLoadNib must run to attach the document to the view and start
 * the cursor timer. The shared state is the document's FactorDic, which setFactorDicToClasses
 * hands out again when it is replaced or when the mode or type changes. Menu state comes from
 * validateMenuItems, which runs after changes and refreshes. closeEvent stops running work, and
 * the destructor removes the views before the document.
 */
#include "ui/MyDocumentWindow.h"

#include "ui/BestPositionButton.h"
#include "ui/CommandGuard.h"

#include "ui/MyViewWidget.h"
#include "ui/SpeechWindow.h"

#include "analysis/BioFunctions.h"
#include "document/FindEngine.h"
#include "document/MyDocument.h"
#include "document/WindowTiling.h"
#include "ui/AminoViewWindow.h"
#include "ui/CompanionViews.h"
#include "ui/DotBlotView.h"
#include "ui/FindWindow.h"
#include "ui/HelpCommand.h"
#include "ui/LayoutPanel.h"
#include "ui/MolWeightSheet.h"
#include "ui/ORFView.h"
#include "ui/OverViewWindow.h"
#include "ui/PlotsWindow.h"
#include "ui/PreferencesSheet.h"
#include "ui/PrimerWindow.h"
#include "ui/TreeWindow.h"
#include "ui/TrimAlignmentSheet.h"
#include "ui/WaveViewWindow.h"
#include "ui/WebAlignmentLink.h"
#include "platform/Messages.h"
#include "ui/Alert.h"
#include "ui/BoxControls.h"
#include "ui/BoxWindow.h"
#include "ui/FindWindow.h"
#include "ui/PlasmidMapWindow.h"
#include "ui/SequenceCommands.h"
#include "ui/library/LibraryFileWindow.h"
#include "ui/library/SortboxWindow.h"

#include <QAction>
#include <QActionGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QFontDialog>
#include <QHBoxLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSet>
#include <QSettings>
#include <QStatusBar>
#include <QThread>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {
// The sequence types of the type menu, by their gBioProperty tags.
const char* const kTypeTitles[] = {
    QT_TRANSLATE_NOOP("MyDocumentWindow", "DNA"), QT_TRANSLATE_NOOP("MyDocumentWindow", "Amino Acid"),
    QT_TRANSLATE_NOOP("MyDocumentWindow", "Other"), QT_TRANSLATE_NOOP("MyDocumentWindow", "Circular DNA")};
// The item data that _setButtonsWithMode looks up in the palindrome combo box; an item there must
// carry this value for the lookup to find it.
constexpr int kAllBoxesTag = 100;
} // namespace

MyDocumentWindow::MyDocumentWindow(std::unique_ptr<MyDocument> document, QWidget* parent)
    : QMainWindow(parent), m_document(std::move(document)), m_bioFunctions(std::make_unique<BioFunctions>()) {
    // Closing hides the window but keeps the object alive, so its owner has to delete it;
    // closeEvent announces the close through windowWillClose.
    setAttribute(Qt::WA_DeleteOnClose, false);
    buildControls();
    // The order matters: SequenceCommands needs the view made by buildControls, and buildMenus
    // connects actions to SequenceCommands.
    m_sequenceCommands = new SequenceCommands(this, m_myView, m_document.get());
    buildMenus();
    // BoxControls is made after the menus, which is why validateMenuItems tests m_boxes before
    // using it.
    m_boxes = new BoxControls(this, m_boxSelectPopUp, m_palindromePopUp, m_deleteAllBOXsButton, m_boxDisplayButton);
    updateTitle();
    connect(m_document.get(), &MyDocument::fileNameChanged, this, &MyDocumentWindow::updateTitle);
    // The modified flag shows through the "[*]" mark that updateTitle puts in the title.
    connect(m_document.get(), &MyDocument::documentEditedChanged, this, &QWidget::setWindowModified);
    connect(m_document.get(), &MyDocument::undoStateChanged, this, &MyDocumentWindow::validateMenuItems);
    connect(m_document.get(), &MyDocument::changeOccurred, this, &MyDocumentWindow::validateMenuItems);
    connect(m_document.get(), &MyDocument::factorDicReplaced, this, &MyDocumentWindow::setFactorDicToClasses);
}

MyDocumentWindow::~MyDocumentWindow() {
    if (m_cursorTimer) m_cursorTimer->stop();
    // The finisher set at load calls into m_myView. It is cleared before the view is deleted, or a
    // later call from the document would reach a dead widget.
    m_document->setEditFinisher({});
    // The sheets and the views end while the document they show is whole; it goes after them.
    delete m_findWindow;
    // takeCentralWidget hands the widget over, so this delete ends the view and the button bar
    // now. Left to Qt, they would be deleted by the base class destructor, which runs after the
    // members, m_document among them, are gone.
    delete takeCentralWidget();
}

void MyDocumentWindow::buildControls() {
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(4, 4, 4, 0);

    auto* bar = new QHBoxLayout;
    m_modeChangeButton = new QToolButton(central);
    m_modeChangeButton->setObjectName(QStringLiteral("modeChangeButton"));
    connect(m_modeChangeButton, &QToolButton::clicked, this, [this] { modeChange(true); });
    bar->addWidget(m_modeChangeButton);

    m_boxOfTexts = new QWidget(central);
    auto* texts = new QHBoxLayout(m_boxOfTexts);
    texts->setContentsMargins(0, 0, 0, 0);
    m_moveText = new QLineEdit(QStringLiteral("1"), m_boxOfTexts);
    // The validator limits typing to 1 to 1000000, but the field can still be empty; slideButton
    // reads that as 0 and does nothing.
    m_moveText->setValidator(new QIntValidator(1, 1000000, m_moveText));
    m_moveText->setMaximumWidth(60);
    m_leftButton = new QPushButton(tr("Left"), m_boxOfTexts);
    m_rightButton = new QPushButton(tr("Right"), m_boxOfTexts);
    m_searchMatrix = new QComboBox(m_boxOfTexts);
    m_searchButton = new QPushButton(tr("Search"), m_boxOfTexts);
    texts->addWidget(m_moveText);
    texts->addWidget(m_leftButton);
    texts->addWidget(m_rightButton);
    texts->addWidget(m_searchMatrix);
    texts->addWidget(m_searchButton);
    bar->addWidget(m_boxOfTexts);

    m_boxControls = new QWidget(central);
    auto* boxes = new QHBoxLayout(m_boxControls);
    boxes->setContentsMargins(0, 0, 0, 0);
    m_palindromePopUp = new QComboBox(m_boxControls);
    m_boxSelectPopUp = new QComboBox(m_boxControls);
    m_deleteAllBOXsButton = new QPushButton(tr("Apply"), m_boxControls);
    m_boxDisplayButton = new QPushButton(tr("Display"), m_boxControls);
    boxes->addWidget(m_palindromePopUp);
    boxes->addWidget(m_boxSelectPopUp);
    boxes->addWidget(m_deleteAllBOXsButton);
    boxes->addWidget(m_boxDisplayButton);
    bar->addWidget(m_boxControls);
    bar->addStretch(1);
    layout->addLayout(bar);

    m_myView = new MyViewWidget(central);
    m_myView->setObjectName(QStringLiteral("alignmentScroll"));
    // A second pointer to the same widget, used at load to reach its scroll bars; it must not be
    // deleted separately.
    m_alignmentScroll = m_myView;
    layout->addWidget(m_myView, 1);
    setCentralWidget(central);

    m_seqText = new QLabel(this);
    m_seqText->setObjectName(QStringLiteral("seqText"));
    m_progress = new QProgressBar(this);
    // The bar counts in thousandths, matching setMyProgressBar, which multiplies a fraction by
    // 1000.
    m_progress->setRange(0, 1000);
    m_progress->setValue(0);
    m_progress->setMaximumWidth(160);
    m_progress->setTextVisible(false);
    statusBar()->addWidget(m_seqText, 1);
    statusBar()->addPermanentWidget(m_progress);
    // The translation window's status field; it is shown with that window.
    m_seqTextAminoView = new QLabel(this);
    m_seqTextAminoView->hide();

    m_cursorTimer = new QTimer(this);
    // A tick every half second drives the cursor. The timer is started at the end of loading, not
    // here, because its slot uses the view with its document attached.
    m_cursorTimer->setInterval(500);
    connect(m_cursorTimer, &QTimer::timeout, this, &MyDocumentWindow::cursorTimer);
    resize(900, 600);
}

// Creates a menu action and files it in m_actions under its name. That name is the key for
// connecting the action and for the enabling rules in validateMenuItems, so a changed spelling
// must be changed in those places too. A second action with the same name would replace the first
// in the map.
QAction* MyDocumentWindow::addCommand(QMenu* menu, const QString& title, const QString& name,
                                      const QKeySequence& shortcut) {
    QAction* a = menu->addAction(title);
    a->setObjectName(name);
    if (!shortcut.isEmpty()) a->setShortcut(shortcut);
    m_actions.insert(name, a);
    return a;
}

// Builds the menus first and connects them afterwards, because action() finds the entries by the
// names that addCommand stored. It also creates the CompanionViews object, which
// validateMenuItems, setViews and the cursor timer use without a null check.
void MyDocumentWindow::buildMenus() {
    QMenuBar* bar = menuBar();
    QMenu* file = bar->addMenu(tr("&File"));
    addCommand(file, tr("&New"), QStringLiteral("newDocument:"), QKeySequence::New);
    addCommand(file, tr("&Open..."), QStringLiteral("openDocument:"), QKeySequence::Open);
    m_recentMenu = file->addMenu(tr("Open &Recent"));
    file->addSeparator();
    addCommand(file, tr("&Close"), QStringLiteral("performClose:"), QKeySequence::Close);
    addCommand(file, tr("&Save"), QStringLiteral("saveDocument:"), QKeySequence::Save);
    addCommand(file, tr("Save &As..."), QStringLiteral("saveDocumentAs:"), QKeySequence::SaveAs);
    addCommand(file, tr("Re&vert to Saved"), QStringLiteral("revertDocumentToSaved:"));
    file->addSeparator();
    addCommand(file, tr("&Insert File..."), QStringLiteral("insertFile:"));
    buildExportMenu(file->addMenu(tr("&Export")));
    addCommand(file, tr("Item &Library..."), QStringLiteral("showItemLibrary:"));
    file->addSeparator();
    addCommand(file, tr("Print Pre&view..."), QStringLiteral("printView:"));
    addCommand(file, tr("&Print..."), QStringLiteral("printDocument:"), QKeySequence::Print);
    file->addSeparator();
    addCommand(file, tr("&Quit"), QStringLiteral("terminate:"), QKeySequence::Quit);

    QMenu* edit = bar->addMenu(tr("&Edit"));
    addCommand(edit, tr("&Undo"), QStringLiteral("myUndo:"), QKeySequence::Undo);
    addCommand(edit, tr("&Redo"), QStringLiteral("myRedo:"), QKeySequence::Redo);
    edit->addSeparator();
    addCommand(edit, tr("Cu&t"), QStringLiteral("cut:"), QKeySequence::Cut);
    addCommand(edit, tr("&Copy"), QStringLiteral("copy:"), QKeySequence::Copy);
    addCommand(edit, tr("&Paste"), QStringLiteral("paste:"), QKeySequence::Paste);
    addCommand(edit, tr("&Delete"), QStringLiteral("delete:"));
    addCommand(edit, tr("Select &All"), QStringLiteral("selectAll:"), QKeySequence::SelectAll);
    addCommand(edit, tr("Select All &Sequences"), QStringLiteral("AllselectAll:"), QKeySequence(tr("Ctrl+Shift+A")));
    edit->addSeparator();
    addCommand(edit, tr("&Upper Case"), QStringLiteral("upperCase:"));
    addCommand(edit, tr("&Lower Case"), QStringLiteral("lowerCase:"));
    addCommand(edit, tr("&Font..."), QStringLiteral("orderFrontFontPanel:"), QKeySequence(tr("Ctrl+T")));
    edit->addSeparator();
    addCommand(edit, tr("&Find..."), QStringLiteral("showFindWindow:"), QKeySequence::Find);
    addCommand(edit, tr("Find &Next"), QStringLiteral("nextFound:"), QKeySequence::FindNext);
    addCommand(edit, tr("&Clear Find Results"), QStringLiteral("clearFindResults:"));
    edit->addSeparator();
    addCommand(edit, tr("Pre&ferences..."), QStringLiteral("preferences:"), QKeySequence::Preferences);

    QMenu* view = bar->addMenu(tr("&View"));
    addCommand(view, tr("Switch &Mode"), QStringLiteral("modeChange:"), QKeySequence(QStringLiteral("Ctrl+M")));
    addCommand(view, tr("&Overview"), QStringLiteral("overView:"));
    addCommand(view, tr("&Scheme"), QStringLiteral("schemeView:"));
    addCommand(view, tr("&Translation"), QStringLiteral("aminoView:"));
    addCommand(view, tr("&Back-translation"), QStringLiteral("NtView:"));
    addCommand(view, tr("T&race"), QStringLiteral("waveView:"));
    addCommand(view, tr("&Layout..."), QStringLiteral("editLayout:"));
    addCommand(view, tr("&Codon Table..."), QStringLiteral("editCodonTable:"));

    // The fourth menu: its first item holds the sequence types.
    QMenu* sequence = bar->addMenu(tr("&Sequence"));
    QMenu* types = sequence->addMenu(tr("Sequence &Type"));
    // The four type actions share one object name, so they are kept in this group and not in
    // m_actions. validateMenuItems therefore enables them in a separate step.
    m_typeGroup = new QActionGroup(this);
    m_typeGroup->setExclusive(true);
    for (int tag = 0; tag < 4; ++tag) {
        QAction* a = types->addAction(tr(kTypeTitles[tag]));
        a->setObjectName(QStringLiteral("setProperty:"));
        // setProperty compares this tag with the type that BioFunctions reports, to decide which
        // action is checked.
        a->setData(tag);
        a->setCheckable(true);
        m_typeGroup->addAction(a);
        connect(a, &QAction::triggered, this, [this, tag] { setProperty(tag, true); });
    }
    sequence->addSeparator();
    addCommand(sequence, tr("&Insert Sequence..."), QStringLiteral("insertSequence:"));
    addCommand(sequence, tr("&Select Sequences..."), QStringLiteral("selectSequence:"));
    addCommand(sequence, tr("&Delete Sequence"), QStringLiteral("deleteSequence:"));
    addCommand(sequence, tr("Delete &Hidden Sequences"), QStringLiteral("deleteInvSeq:"));
    addCommand(sequence, tr("Add &Consensus"), QStringLiteral("addConsensus:"));
    addCommand(sequence, tr("&Reverse Complement"), QStringLiteral("revAndComp:"));

    QMenu* analysis = bar->addMenu(tr("&Analysis"));
    addCommand(analysis, tr("&Trim and Align Reads..."), QStringLiteral("alignment:"));
    addCommand(analysis, tr("&Web Alignment..."), QStringLiteral("clustalW:"));
    addCommand(analysis, tr("&Molecular Weight"), QStringLiteral("molWeight:"));
    addCommand(analysis, tr("&Open Reading Frames..."), QStringLiteral("ORF:"));
    addCommand(analysis, tr("&Dot Plot..."), QStringLiteral("dotBlot:"));
    addCommand(analysis, tr("Degenerate &Primers..."), QStringLiteral("degeneratePrimer:"));
    addCommand(analysis, tr("T&ree..."), QStringLiteral("treeView:"));
    addCommand(analysis, tr("P&lots..."), QStringLiteral("plots:"));
    addCommand(analysis, tr("&Speak Selection..."), QStringLiteral("showMySpeechWindow:"));

    QMenu* window = m_windowMenu = bar->addMenu(tr("&Window"));
    addCommand(window, tr("&Tile Windows"), QStringLiteral("setViews:"));

    QMenu* help = bar->addMenu(tr("&Help"));
    addCommand(help, tr("Alignarix &Help"), QStringLiteral("showHelp:"), QKeySequence::HelpContents);

    // State can change without a signal to this window, for example when a companion window is
    // closed, so the commands are checked again just before a menu opens.
    for (QMenu* m : {file, edit, view, sequence, analysis, window, help})
        connect(m, &QMenu::aboutToShow, this, &MyDocumentWindow::validateMenuItems);

    connect(action(QStringLiteral("myUndo:")), &QAction::triggered, this, [this] {
        // While the sort box is up, undo belongs to it and the document's history is left alone;
        // redo below does the same.
        if (m_sequenceCommands->sortboxVisible()) return m_sequenceCommands->sortboxWindow()->myUndo();
        // The mode is read before the undo, and the controls are set from this value afterwards,
        // so the undo does not switch the button bar between text and box mode.
        const qint64 mode = m_document->factorDic().gTheMode;
        // The dictionary is fetched again after this call, since an undo may replace it and a
        // reference taken earlier could then point to the old one.
        if (!m_document->myUndo()) return;
        // Undo clears the alignment view's selections; redo keeps them.
        FactorDic& d = m_document->factorDic();
        d.gSelectedDicArray.clear();
        for (const auto& s : d.gSequenceArray)
            s->setNameSelected(false);
        _setButtonsWithMode(mode);
        validateMenuItems();
    });
    connect(action(QStringLiteral("myRedo:")), &QAction::triggered, this, [this] {
        if (m_sequenceCommands->sortboxVisible()) return m_sequenceCommands->sortboxWindow()->myRedo();
        const qint64 mode = m_document->factorDic().gTheMode;
        if (!m_document->myRedo()) return;
        _setButtonsWithMode(mode);
        validateMenuItems();
    });
    connect(action(QStringLiteral("modeChange:")), &QAction::triggered, this, [this] { modeChange(true); });
    connect(action(QStringLiteral("performClose:")), &QAction::triggered, this, &QWidget::close);
    connect(action(QStringLiteral("showFindWindow:")), &QAction::triggered, this, &MyDocumentWindow::showFindWindow);
    connect(action(QStringLiteral("treeView:")), &QAction::triggered, this, &MyDocumentWindow::showTreeWindow);
    connect(action(QStringLiteral("showMySpeechWindow:")), &QAction::triggered, this,
            [this] { showMySpeechWindow(this, m_document->factorDic().gSelectedDicArray); });
    connect(action(QStringLiteral("nextFound:")), &QAction::triggered, this, [this] { nextFound(0); });
    connect(action(QStringLiteral("clearFindResults:")), &QAction::triggered, this,
            &MyDocumentWindow::clearFindResults);
    connectViewCommands();
    connectExportCommands();
    connect(action(QStringLiteral("ORF:")), &QAction::triggered, this, &MyDocumentWindow::showORFWindow);
    connect(action(QStringLiteral("dotBlot:")), &QAction::triggered, this, &MyDocumentWindow::showDotBlotWindow);
    connect(action(QStringLiteral("setViews:")), &QAction::triggered, this, &MyDocumentWindow::setViews);
    connect(action(QStringLiteral("showHelp:")), &QAction::triggered, this,
            [this] { showHelp(this, m_document->defaults()); });
    // The hooks let the companion windows ask for a new tiling, a menu check or a status text
    // without knowing this class. They capture this window, so the companions must not outlive it.
    m_companions = std::make_unique<CompanionViews>(
        this, m_document.get(), m_myView, m_bioFunctions.get(),
        CompanionViews::Hooks{[this] { setViews(); }, [this] { validateMenuItems(); },
                              [this](const QString& text) { setNumAndName(text, StatusSender::TranslationView); }});
    connect(action(QStringLiteral("waveView:")), &QAction::triggered, this, [this] { m_companions->waveView(); });
    connect(action(QStringLiteral("aminoView:")), &QAction::triggered, this, [this] { m_companions->aminoView(); });
    connect(action(QStringLiteral("NtView:")), &QAction::triggered, this, [this] { m_companions->NtView(); });
    connect(action(QStringLiteral("alignment:")), &QAction::triggered, this, &MyDocumentWindow::alignment);
    connect(action(QStringLiteral("clustalW:")), &QAction::triggered, this, &MyDocumentWindow::clustalW);
    connect(action(QStringLiteral("revAndComp:")), &QAction::triggered, this, [this] { revAndComp(this); });
    // The row commands name SequenceCommands as receiver, so Qt drops these connections if that
    // object is destroyed.
    SequenceCommands* rows = m_sequenceCommands;
    connect(action(QStringLiteral("insertSequence:")), &QAction::triggered, rows, &SequenceCommands::insertSequence);
    connect(action(QStringLiteral("selectSequence:")), &QAction::triggered, rows, &SequenceCommands::selectSequence);
    connect(action(QStringLiteral("deleteSequence:")), &QAction::triggered, rows, &SequenceCommands::deleteSequence);
    connect(action(QStringLiteral("deleteInvSeq:")), &QAction::triggered, rows, &SequenceCommands::deleteInvSeq);
    connect(action(QStringLiteral("showItemLibrary:")), &QAction::triggered, this,
            [] { (new LibraryFileWindow)->show(); });
    connect(action(QStringLiteral("editLayout:")), &QAction::triggered, this, [this] { layoutPanel()->showWindow(); });
    connect(action(QStringLiteral("editCodonTable:")), &QAction::triggered, this,
            [this] { layoutPanel()->editCodonTable(); });
    connect(action(QStringLiteral("preferences:")), &QAction::triggered, this,
            [this] { preferencesSheet()->preferences(); });
    connect(action(QStringLiteral("molWeight:")), &QAction::triggered, this, [this] { molWeightSheet()->molWeight(); });
}

// This getter and the similar ones below make their window on first use and return the same one
// later. The window is a Qt child of this one and is deleted with it.
LayoutPanel* MyDocumentWindow::layoutPanel() {
    if (!m_layoutPanel) m_layoutPanel = new LayoutPanel(this);
    return m_layoutPanel;
}

PreferencesSheet* MyDocumentWindow::preferencesSheet() {
    if (!m_preferencesSheet) m_preferencesSheet = new PreferencesSheet(this);
    return m_preferencesSheet;
}

MolWeightSheet* MyDocumentWindow::molWeightSheet() {
    if (!m_molWeightSheet) m_molWeightSheet = new MolWeightSheet(this);
    return m_molWeightSheet;
}

void MyDocumentWindow::alignment() {
    if (!m_trimAlignmentSheet) m_trimAlignmentSheet = new TrimAlignmentSheet(this);
    m_trimAlignmentSheet->showSheet();
}

PlasmidMapWindow* MyDocumentWindow::plasmidMapWindow() {
    if (!m_plasmidMapWindow) m_plasmidMapWindow = new PlasmidMapWindow(this);
    return m_plasmidMapWindow;
}

WaveViewWindow* MyDocumentWindow::waveWindow() const {
    return m_companions->waveWindow();
}
AminoViewWindow* MyDocumentWindow::aminoWindow() const {
    return m_companions->aminoWindow();
}
NtViewSheet* MyDocumentWindow::ntView() const {
    return m_companions->ntView();
}

// maker() is empty in a program without the web engine part. No sheet is made then and the command
// does nothing, in line with notYetAvailable, which keeps it disabled.
void MyDocumentWindow::clustalW() {
    if (!m_webAlignmentSheet && WebAlignmentLink::maker()) m_webAlignmentSheet = WebAlignmentLink::maker()(this);
    if (m_webAlignmentSheet) m_webAlignmentSheet->clustalW();
}

// Places the alignment window and whichever of the trace and translation windows are visible. The
// free function of the same name computes the frames from the available size, the view's frame
// size and the two visibility flags; the frames it leaves unset are skipped.
void MyDocumentWindow::setViews() {
    const QScreen* screen = this->screen();
    if (!screen) return;
    const QRect avail = screen->availableGeometry();
    // The tiling works with y up from the screen's lower left corner.
    const TileFrames f = ::setViews(QRectF(0, 0, avail.width(), avail.height()), m_myView->view().frameSize(),
                                    m_companions->traceWindowVisible(), m_companions->translationWindowVisible());
    auto place = [&avail](QWidget* w, const QRectF& r) {
        // Turns a frame measured up from the bottom into Qt's measure down from the top. With an
        // available area of height 1000 starting at 30, a frame with y 0 and height 400 gets its
        // top at 30 + 1000 - 0 - 400 = 630, so it ends at the lower edge.
        w->setGeometry(QRect(avail.x() + int(r.x()), avail.top() + int(avail.height() - r.y() - r.height()),
                             int(r.width()), int(r.height())));
        w->raise();
    };
    if (f.trace) place(waveWindow(), *f.trace);
    if (f.translation) place(aminoWindow(), *f.translation);
    // This window is placed last, so its raise() comes after those of the companions.
    place(this, f.alignment);
}

void MyDocumentWindow::alertKey(const QString& key) {
    AlertRequest r;
    r.parent = this;
    r.message = Messages::text(key);
    runAlert(r);
}

// The alignment view's edit commands.
void MyDocumentWindow::connectViewCommands() {
    // Binds a command name to a function that runs through runCommand and is followed by a
    // refresh, even if the command changed nothing. The function is captured by value because the
    // connection outlives this call.
    auto on = [this](const char* name, std::function<void()> run) {
        connect(action(QString::fromLatin1(name)), &QAction::triggered, this, [this, run] {
            runCommand(run);
            m_myView->refresh();
        });
    };
    // The mouse code cannot open dialogs on its own; these callbacks let it reach the alert, the
    // box window and the row dialogs that this window owns.
    m_myView->mouse().alert = [this](const QString& key) { alertKey(key); };
    m_myView->mouse().showBoxWindow = [this](const SequenceArray& rows, const BoxDicArray& boxes) {
        m_boxes->boxWindow()->showBoxWindow(rows, boxes);
    };
    m_myView->mouse().nameInput = [this](const SequencePtr& row) { m_sequenceCommands->nameInput(row); };
    m_myView->mouse().numSetWindow = [this](const SequencePtr& row, qint64 column) {
        m_sequenceCommands->numSetWindow(row, column);
    };
    // The lambdas below keep this reference, so the clipboard object has to stay in place for as
    // long as the connections can fire.
    MyViewClipboard& clip = m_myView->clipboard();
    on("cut:", [&clip] { clip.cut(); });
    on("copy:", [&clip] { clip.copy(); });
    on("delete:", [this] { m_myView->keyboard().delete_(); });
    // paste returns a message key when there is something to tell the user, and an empty string
    // otherwise.
    on("paste:", [this, &clip] {
        const QString alert = clip.paste(true);
        if (!alert.isEmpty()) alertKey(alert);
    });
    on("selectAll:", [&clip] { clip.selectAll(); });
    on("AllselectAll:", [&clip] { clip.AllselectAll(); });
    on("upperCase:", [&clip] { clip.upperCase(); });
    on("lowerCase:", [&clip] { clip.lowerCase(); });
    // The dialog starts from the font in the attributes, or from a default Font when none is set.
    // If it is cancelled, ok stays false and the rows keep their font.
    on("orderFrontFontPanel:", [this, &clip] {
        bool ok = false;
        const QFont current = qFontFromFont(m_document->factorDic().gAttributeDic.NSFont.value_or(Font{}));
        const QFont chosen = QFontDialog::getFont(&ok, current, this);
        if (ok) clip.changeFont(fontFromQFont(chosen));
    });
}

namespace {
// Commands whose sheets and windows are not built yet stay disabled.
bool notYetAvailable(const QString& action) {
    static const QSet<QString> names = {};
    // The web alignment needs the browser engine's library, which not every program links.
    if (action == QLatin1String("clustalW:") && !WebAlignmentLink::maker()) return true;
    return names.contains(action);
}
} // namespace

// Sets the enabled state of the menu commands. A command is enabled when it is available in this
// program, the document's rules accept it for the current state, and the view accepts it too; one
// refusal is enough to disable it.
void MyDocumentWindow::validateMenuItems() {
    // Loading sets this flag because several of its steps end here while the window is only partly
    // set up; it validates once at its end.
    if (m_holdValidation) return;
    MenuState state = m_document->menuState();
    state.sortboxVisible = m_sequenceCommands->sortboxVisible();
    state.translationWindowVisible = m_companions->translationWindowVisible();
    state.traceWindowVisible = m_companions->traceWindowVisible();
    for (auto it = m_actions.constBegin(); it != m_actions.constEnd(); ++it)
        it.value()->setEnabled(!notYetAvailable(it.key()) && MyDocument::validateMenuItem(it.key(), state) &&
                               m_myView->view().validateMenuItem(it.key()));
    // This must come after the loop, which has just set both actions from the document's state.
    if (state.sortboxVisible) { // undo and redo are the library's while its sheet is up
        action(QStringLiteral("myUndo:"))->setEnabled(m_sequenceCommands->sortbox().canUndo());
        action(QStringLiteral("myRedo:"))->setEnabled(m_sequenceCommands->sortbox().canRedo());
    }
    // The type actions are not in m_actions, so the loop above has not reached them; one answer
    // applies to the whole group.
    const bool types = MyDocument::validateMenuItem(QStringLiteral("setProperty:"), state);
    for (QAction* a : m_typeGroup->actions())
        a->setEnabled(types);
    if (m_boxes) m_boxes->validateFilters(MyDocument::validateMenuItem(QStringLiteral("palindromeMenu:"), state));
}

// The window is created once and then kept. If it is already visible the command does nothing, so
// its current content is not started over; the dot plot and find windows work the same way.
void MyDocumentWindow::showORFWindow() {
    if (!m_orfView) m_orfView = new ORFView(this);
    if (!m_orfView->isVisible()) m_orfView->showORFWindow();
}

void MyDocumentWindow::showDotBlotWindow() {
    if (!m_dotBlotView) m_dotBlotView = new DotBlotView(this);
    if (!m_dotBlotView->isVisible()) m_dotBlotView->showDotBlotWindow();
}

void MyDocumentWindow::showFindWindow() {
    if (!m_findWindow) m_findWindow = new FindWindow(this);
    if (!m_findWindow->isVisible()) m_findWindow->showFindWindow();
}

// Moves to another find result and scrolls to it. The forward and reverse hits are two lists
// addressed by one running number, which the document keeps; tag is passed on to FindEngine to
// pick the next number. With no position to go to, nothing changes.
void MyDocumentWindow::nextFound(int tag) {
    const FactorDic& d = m_document->factorDic();
    const std::optional<qint64> position = FindEngine::nextFound(
        m_document->gFoundNum(), tag, qint64(d.gFindDicArrayF.size()), qint64(d.gFindDicArrayR.size()));
    if (!position) return;
    m_document->setgFoundNum(*position);
    const FindDicPtr hit = FindEngine::foundAt(d, *position);
    // A hit keeps its row alive even after that row has left the document, so the row is looked up
    // before its position is asked for. The found number has already moved on, so the next call
    // starts from there and does not stick at this hit.
    if (!hit || std::find(d.gSequenceArray.begin(), d.gSequenceArray.end(), hit->Sequence) == d.gSequenceArray.end())
        return;
    const MyView& view = m_myView->view();
    const QPointF point = view.getPointOf(hit->Sequence.get(), hit->charNo);
    // The view's visible size goes into the calculation, so the target depends on the current
    // window size as well as on the hit.
    m_myView->scrollPoint(MyView::getArcCenterPoint(point, m_myView->visibleRect().size()));
}

void MyDocumentWindow::clearFindResults() {
    FindEngine::clearFindResults(m_document->factorDic());
    // The view is told of the change before the refresh, the same order as in the
    // boxDisplayChanged handler.
    m_myView->view().noteChange();
    m_myView->refresh();
    validateMenuItems();
}

// Second stage of the setup: attaches the document to the view and helpers, connects what depends
// on them, applies the stored type and mode, and ends with a single refresh and menu check. The
// steps build on each other, so a new one has to go after whatever it uses.
void MyDocumentWindow::windowControllerDidLoadNib() {
    // A second call would double the connections and tidy the document again, so it returns at
    // once.
    if (m_wired) return;
    m_wired = true;
    if (m_document->factorDic().gSequenceArray.empty()) {
        AlertRequest r;
        r.parent = this;
        r.message = Messages::text(QStringLiteral("startString"));
        runAlert(r);
    }
    restoreGeometrySetting();
    // setFactorDicToClasses, setProperty, modeChange and the refreshed signal all lead to
    // validateMenuItems. Holding it back avoids repeated checks of a half-built window; the flag
    // is released just before the last call.
    m_holdValidation = true;
    m_bioFunctions->setMyDocument(m_document.get());
    m_myView->view().setMyDocument(m_document.get());
    m_myView->view().setMyBioFunctions(m_bioFunctions.get());
    m_myView->setStatusHandler([this](const QString& text) { setNumAndName(text, StatusSender::AlignmentView); });
    // The handler gets true while a range is selected; sliding and the matrix search are enabled
    // only then.
    m_myView->setRangeSelectionHandler([this](bool any) {
        setMyLeftButton(any);
        setMyRightButton(any);
        setMySearchButton(any);
    });
    // Lets the document have the view complete an edit without knowing the view's class. The
    // destructor clears it again.
    m_document->setEditFinisher([this] { m_myView->view().finishEdit(); });
    // The edit's end laid the view out already (the edit finisher): only the widget follows.
    connect(m_document.get(), &MyDocument::changeOccurred, m_myView, &MyViewWidget::afterLayout);
    connect(m_myView, &MyViewWidget::refreshed, this, &MyDocumentWindow::validateMenuItems);
    connect(m_myView, &MyViewWidget::refreshed, m_boxes, &BoxControls::updateApplyButton);
    // The document is captured as a plain pointer, which holds because the destructor deletes the
    // view while the document still exists.
    m_myView->view().setBoxDisplayMatrix([doc = m_document.get()](qint64 p) { return doc->boxDisplayMatrix(p); });
    connect(m_document.get(), &MyDocument::boxDisplayChanged, this, [this] {
        m_myView->view().noteChange();
        m_myView->refresh();
        // The sheets that draw boxes follow while they show (the plasmid map follows by itself).
        if (m_overViewWindow && m_overViewWindow->isVisible()) m_overViewWindow->reloadData();
        if (m_plotsWindow && m_plotsWindow->isVisible()) m_plotsWindow->upDate();
        if (m_primerWindow && m_primerWindow->isVisible()) m_primerWindow->redrawMap();
    });
    wireKeyboard();
    // The dictionary goes out before the type and mode are applied. m_loaded is still false, so
    // this call and the one inside modeChange do not refresh the view.
    setFactorDicToClasses();
    // With false as the second argument the tag is not used: BioFunctions gets no new type and the
    // menu is checked from the value it returns.
    setProperty(0, false);
    // Nothing is selected yet, so the buttons start disabled; the range selection handler enables
    // these three later.
    setMyLeftButton(false);
    setMyRightButton(false);
    setMySearchButton(false);
    setMyDeleteAllBOXs(false);
    m_cursorTimer->start();
    // Applies the mode stored in the document without switching it.
    modeChange(false);
    // The rows as opened: rows without residues leave the shown rows, common leading space and
    // boxes off their residues go; none of it is an edit of the user's.
    m_myView->view().tidyDocument();
    // From here on setFactorDicToClasses refreshes the view itself.
    m_loaded = true;
    m_myView->refresh();
    m_myView->setScrollPointToTop();
    // Connected after the first layout and the jump to the top, so those scroll bar movements do
    // not trigger scrolled.
    for (QScrollBar* b : {m_alignmentScroll->horizontalScrollBar(), m_alignmentScroll->verticalScrollBar()})
        connect(b, &QScrollBar::valueChanged, this, &MyDocumentWindow::scrolled);
    m_holdValidation = false;
    validateMenuItems();
}

// Gives the current dictionary to the objects that hold a pointer to it. It must run whenever the
// document swaps its dictionary, or they would go on reading the old one. A panel that has not
// been created yet is skipped.
void MyDocumentWindow::setFactorDicToClasses() {
    // The views and helpers that exist take the dictionary, in this order.
    m_bioFunctions->setFactorDic(m_document->sharedFactorDic());
    m_myView->view().setFactorDic(m_document->sharedFactorDic());
    m_companions->setFactorDic();
    if (m_layoutPanel) m_layoutPanel->setFactorDic();
    if (m_loaded) m_myView->refresh(); // while the window loads, its last step lays out once
    validateMenuItems();
}

void MyDocumentWindow::setNumAndName(const QString& text, StatusSender sender) {
    QLabel* field = m_seqText;
    // The translation window's field, once the window exists.
    if (sender == StatusSender::TranslationView)
        field = aminoWindow() ? aminoWindow()->seqTextAminoView() : m_seqTextAminoView;
    field->setText(text);
    // repaint draws at once instead of waiting for the event loop, so the text also appears while
    // the main thread is busy.
    field->repaint();
}

// Controls are touched on the main thread only: calls from workers are handed over.
bool MyDocumentWindow::onMainThread(std::function<void()> call) {
    // A true result means the caller is on the window's own thread and may go on. Otherwise the
    // call is queued and the caller must return, because the queued copy does the work later.
    if (QThread::currentThread() == thread()) return true;
    // The worker does not wait for the queued call. With this window as context, Qt discards the
    // call if the window is destroyed first.
    QMetaObject::invokeMethod(this, std::move(call), Qt::QueuedConnection);
    return false;
}

// Takes a fraction from 0 to 1. From a worker thread it queues itself, and the second run passes
// the thread check.
void MyDocumentWindow::setMyProgressBar(double fraction) {
    if (!onMainThread([this, fraction] { setMyProgressBar(fraction); })) return;
    // Values outside the range are clamped: 0.25 gives 250 and 1.3 gives 1000. The cast cuts off
    // the rest, so 0.9996 shows as 999.
    m_progress->setValue(int(qBound(0.0, fraction, 1.0) * 1000));
    m_progress->repaint();
}

// Common path of the four setters below, which makes them usable from worker threads. The queued
// lambda keeps the button pointer, so the button has to exist when it runs.
void MyDocumentWindow::setButtonEnabled(QPushButton* button, bool enabled) {
    if (!onMainThread([button, enabled] { button->setEnabled(enabled); })) return;
    button->setEnabled(enabled);
}

void MyDocumentWindow::setMyLeftButton(bool enabled) {
    setButtonEnabled(m_leftButton, enabled);
}
void MyDocumentWindow::setMyRightButton(bool enabled) {
    setButtonEnabled(m_rightButton, enabled);
}
void MyDocumentWindow::setMySearchButton(bool enabled) {
    setButtonEnabled(m_searchButton, enabled);
}
void MyDocumentWindow::setMyDeleteAllBOXs(bool enabled) {
    setButtonEnabled(m_deleteAllBOXsButton, enabled);
}

// Switches between text mode 0 and box mode 1 when fromSender is true; otherwise it applies the
// current mode. It writes to the dictionary directly and then hands it out again, which also
// refreshes the view once loading is done.
void MyDocumentWindow::modeChange(bool fromSender) {
    FactorDic& d = m_document->factorDic();
    // Subtracting from 1 flips the value: 0 becomes 1 and 1 becomes 0. It relies on the mode being
    // one of these two.
    if (fromSender) d.gTheMode = 1 - d.gTheMode; // not an undo step
    _setButtonsWithMode(d.gTheMode);
    setFactorDicToClasses();
    qInfo("setNeedsDisplay in modeChange");
}

// Shows the text tools or the box tools, one group at a time. The mode is a parameter, not read
// from the dictionary, so undo and redo can pass the mode that was in force before them.
void MyDocumentWindow::_setButtonsWithMode(qint64 mode) {
    const bool boxMode = mode == 1;
    m_modeChangeButton->setText(boxMode ? QStringLiteral("B") : QStringLiteral("TEXT"));
    m_boxOfTexts->setVisible(!boxMode);
    m_boxControls->setVisible(boxMode);
    const qint64 type = m_document->factorDic().gBioProperty;
    // For types 1 and 2, amino acid and other, the palindrome choice is set to the item tagged
    // 100. The DNA types 0 and 3 keep the current choice.
    if (boxMode && (type == 1 || type == 2))
        m_palindromePopUp->setCurrentIndex(m_palindromePopUp->findData(kAllBoxesTag));
}

// Sets the sequence type on a menu choice, or just brings the check marks up to date when
// fromSender is false. The mark follows the type that BioFunctions returns, not the tag that was
// asked for.
void MyDocumentWindow::setProperty(int tag, bool fromSender) {
    const qint64 checked = m_bioFunctions->setProperty(fromSender ? std::optional<qint64>(tag) : std::nullopt);
    // setChecked does not emit triggered, so this loop cannot call setProperty again.
    for (QAction* a : m_typeGroup->actions())
        a->setChecked(a->data().toInt() == checked);
    if (fromSender) setFactorDicToClasses();
    validateMenuItems();
}

void MyDocumentWindow::cursorTimer() {
    ++m_cursorTicks;
    // The trace window counts as key (its keys move this cursor); a tick after a scroll only redraws.
    const bool scrolledOnly = m_myView->view().gScrolled;
    // The scroll flag was copied before this call, so the companions are judged by the state at
    // the start of the tick, whatever the view does with the flag.
    m_myView->cursorTimer(isActiveWindow() || m_companions->traceWindowIsKey());
    if (!scrolledOnly) m_companions->cursorTimer();
}

void MyDocumentWindow::showTreeWindow() {
    if (!m_treeWindow) m_treeWindow = new TreeWindow(this);
    // The tree window gets the current dictionary on each command, even when it is already
    // visible, unlike the find and plot windows opened above.
    m_treeWindow->setgSeqArray(m_document->factorDic());
    if (!m_treeWindow->isVisible()) m_treeWindow->open();
}

void MyDocumentWindow::updateTitle() {
    // Qt replaces "[*]" with a modified mark while windowModified is set and hides it otherwise;
    // without this placeholder the mark could not be shown.
    setWindowTitle(m_document->displayName() + QStringLiteral("[*]"));
    setWindowFilePath(m_document->fileName());
}

// One key serves all document windows, so the window closed last decides the geometry with which
// the next one opens.
void MyDocumentWindow::saveGeometrySetting() {
    QSettings settings;
    settings.setValue(QStringLiteral("MyDocument/geometry"), saveGeometry());
}

void MyDocumentWindow::restoreGeometrySetting() {
    QSettings settings;
    const QByteArray g = settings.value(QStringLiteral("MyDocument/geometry")).toByteArray();
    // With nothing saved yet, the 900 by 600 size from buildControls stays.
    if (!g.isEmpty()) restoreGeometry(g);
}

// Asks the close guard first and, if it agrees, stops work, saves the geometry and announces the
// close. A refusal returns before anything has been stopped, so the window goes on as before.
void MyDocumentWindow::closeEvent(QCloseEvent* event) {
    if (m_closeGuard && !m_closeGuard()) {
        event->ignore();
        return;
    }
    // windowWillClose: the trace and translation windows go with it, the cursor stops and a running
    // find is cancelled.
    if (m_findWindow) m_findWindow->cancelAndWait();
    // Each helper is cancelled only if it was ever created. The waiting calls come before the
    // windows are closed and the close is announced, so receivers of windowWillClose find that
    // work ended.
    if (m_trimAlignmentSheet) m_trimAlignmentSheet->cancelAndWait();
    if (m_orfView) m_orfView->cancelAndWait();
    if (m_dotBlotView) m_dotBlotView->cancelAndWait();
    if (m_treeWindow) m_treeWindow->cancelAndWait();
    if (m_webAlignmentSheet) m_webAlignmentSheet->cancelExchange();
    cancelOutputJobs();
    m_cursorTimer->stop();
    m_companions->closeWindows();
    if (m_layoutPanel) m_layoutPanel->hide();
    saveGeometrySetting();
    // Keeps changeEvent from treating a late activation as the window becoming the active
    // document.
    m_closed = true;
    event->accept();
    Q_EMIT windowWillClose(this);
}

// Tells the document and listeners when this window becomes active. Qt sends the same event on
// deactivation, so isActiveWindow tells the two apart.
void MyDocumentWindow::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && !m_closed) {
        m_document->windowDidBecomeKey();
        // Brings the type check marks up to date without changing the type.
        setProperty(0, false);
        Q_EMIT windowDidBecomeKey(this);
    }
}

// ---- keyboard and slide buttons ----

void MyDocumentWindow::wireKeyboard() {
    MyViewKeyboard& keys = m_myView->keyboard();
    keys.alert = [this](const QString& key) {
        AlertRequest r;
        r.parent = this;
        r.message = Messages::text(key);
        runAlert(r);
    };
    // Going through the menu action makes the key use the same connection as the menu item.
    keys.showMySpeechWindow = [this] { action(QStringLiteral("showMySpeechWindow:"))->trigger(); };
    // Both buttons share one method; the sign gives the direction, -1 for left and 1 for right.
    connect(m_leftButton, &QPushButton::clicked, this, [this] { slideButton(-1); });
    connect(m_rightButton, &QPushButton::clicked, this, [this] { slideButton(1); });
    connectBestPosition(this, m_myView, m_searchButton, m_searchMatrix);
}

// Slides the selection by the number in the field times the sign: "5" with the left button gives
// -5. Empty or unreadable text converts to 0, which ends the call before the keyboard's sliding
// code is reached.
void MyDocumentWindow::slideButton(qint64 sign) {
    const qint64 n = m_moveText->text().toLongLong() * sign;
    if (n == 0) return;
    // One undo step when anything moved; the document's change signal redraws.
    m_myView->keyboard().sliding().slideButton(n);
}
