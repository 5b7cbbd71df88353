// Every menu command and button of the document window, walked on three documents: each enabled one runs,
// what it opens closes with Escape or its close button, and the document changes only by the edits; each
// disabled one is disabled by a rule named here.
#include "document/HelpPage.h"
#include "ui/AminoViewWindow.h"
#include "ui/HelpCommand.h"
#include "ui/MyViewWidget.h"
#include "ui/WaveViewWindow.h"
#include "ui/WindowFixture.h"

#include "views/MyView.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolButton>

#include <functional>
#include <map>
#include <vector>

namespace {

const char* const kAbiFolder = "/usr/share/doc/python-biopython-doc/Tests/Abi";

void settle(int rounds = 3) {
    for (int i = 0; i < rounds; ++i) {
        QApplication::processEvents();
        QThread::msleep(5);
    }
}

// What the enabling rules read, taken from the document and the windows.
struct Facts {
    qint64 shown = 0, all = 0, property = 0, selections = 0;
    bool hits = false, nameSelected = false, traceRow = false, canUndo = false, canRedo = false;
    bool translationShown = false, traceShown = false, textMode = true, viewCursor = false;
    bool nucleotide() const { return property == 0 || property == 3; }
};

struct Rule {
    const char* name;
    std::function<bool(const Facts&)> enabled;
};

// The rules, as the menus are meant to follow them; a command not listed is always enabled.
const std::map<QString, Rule>& rules() {
    static const std::map<QString, Rule> r = {
        {QStringLiteral("saveOtherFormat:"), {"at least one shown row", [](const Facts& f) { return f.shown >= 1; }}},
        {QStringLiteral("schemeView:"), {"at least one shown row", [](const Facts& f) { return f.shown >= 1; }}},
        {QStringLiteral("dotBlot:"), {"at least one shown row", [](const Facts& f) { return f.shown >= 1; }}},
        {QStringLiteral("myUndo:"), {"a step to undo", [](const Facts& f) { return f.canUndo; }}},
        {QStringLiteral("myRedo:"), {"a step to redo", [](const Facts& f) { return f.canRedo; }}},
        {QStringLiteral("nextFound:"), {"at least one hit", [](const Facts& f) { return f.hits; }}},
        {QStringLiteral("deleteSequence:"), {"a row's name selected", [](const Facts& f) { return f.nameSelected; }}},
        {QStringLiteral("deleteInvSeq:"), {"hidden rows", [](const Facts& f) { return f.shown < f.all; }}},
        {QStringLiteral("showMySpeechWindow:"), {"a selection", [](const Facts& f) { return f.selections > 0; }}},
        {QStringLiteral("alignment:"),
         {"two shown rows of nucleotides", [](const Facts& f) { return f.shown >= 2 && f.nucleotide(); }}},
        {QStringLiteral("revAndComp:"),
         {"a selection of nucleotides", [](const Facts& f) { return f.selections > 0 && f.nucleotide(); }}},
        {QStringLiteral("molWeight:"), {"not other sequences", [](const Facts& f) { return f.property != 2; }}},
        {QStringLiteral("degeneratePrimer:"), {"not other sequences", [](const Facts& f) { return f.property != 2; }}},
        {QStringLiteral("ORF:"), {"nucleotides", [](const Facts& f) { return f.nucleotide(); }}},
        {QStringLiteral("aminoView:"), {"nucleotides", [](const Facts& f) { return f.nucleotide(); }}},
        {QStringLiteral("NtView:"),
         {"amino acids with exactly one selection",
          [](const Facts& f) { return f.property == 1 && f.selections == 1; }}},
        {QStringLiteral("waveView:"), {"a shown row with a trace", [](const Facts& f) { return f.traceRow; }}},
        {QStringLiteral("setViews:"),
         {"the translation or trace window shown", [](const Facts& f) { return f.translationShown || f.traceShown; }}},
        {QStringLiteral("selectAll:"),
         {"text mode with a cursor or a selection",
          [](const Facts& f) { return f.textMode && (f.viewCursor || f.selections > 0); }}},
#ifndef ALIGNARIX_WEBENGINE
        {QStringLiteral("clustalW:"), {"a build with the browser engine", [](const Facts&) { return false; }}},
#endif
    };
    return r;
}

// Commands that change the document by design; everything else leaves it as it was.
bool isEdit(const QString& command) {
    static const QSet<QString> edits = {
        QStringLiteral("myUndo:"),
        QStringLiteral("myRedo:"),
        QStringLiteral("cut:"),
        QStringLiteral("paste:"),
        QStringLiteral("delete:"),
        QStringLiteral("upperCase:"),
        QStringLiteral("lowerCase:"),
        QStringLiteral("setProperty:"),
        QStringLiteral("deleteSequence:"),
        QStringLiteral("deleteInvSeq:"),
        QStringLiteral("addConsensus:"),
        QStringLiteral("revAndComp:"),
        QStringLiteral("modeChange:"),
        QStringLiteral("clearFindResults:"),
        QStringLiteral("Left"),
        QStringLiteral("Right"),
        QStringLiteral("Search"),
        QStringLiteral("Apply"),
        QStringLiteral("modeChangeButton"),
    };
    return edits.contains(command);
}

// Commands that open a window, sheet or panel (the file panels of the controller are answered in the test).
bool opensWindow(const QString& command) {
    static const QSet<QString> opens = {
        QStringLiteral("newDocument:"),
        QStringLiteral("showItemLibrary:"),
        QStringLiteral("printView:"),
        QStringLiteral("printDocument:"),
        QStringLiteral("orderFrontFontPanel:"),
        QStringLiteral("showFindWindow:"),
        QStringLiteral("preferences:"),
        QStringLiteral("overView:"),
        QStringLiteral("schemeView:"),
        QStringLiteral("aminoView:"),
        QStringLiteral("NtView:"),
        QStringLiteral("waveView:"),
        QStringLiteral("editLayout:"),
        QStringLiteral("editCodonTable:"),
        QStringLiteral("insertSequence:"),
        QStringLiteral("selectSequence:"),
        QStringLiteral("alignment:"),
        QStringLiteral("clustalW:"),
        QStringLiteral("molWeight:"),
        QStringLiteral("ORF:"),
        QStringLiteral("dotBlot:"),
        QStringLiteral("degeneratePrimer:"),
        QStringLiteral("treeView:"),
        QStringLiteral("plots:"),
        QStringLiteral("showMySpeechWindow:"),
        QStringLiteral("saveOtherFormat:"),
        QStringLiteral("Display"),
    };
    return opens.contains(command);
}

// What the walk compares before and after a command: rows, residues, boxes, hits, type, undo and mark.
QString fingerprint(MyDocument* doc) {
    const FactorDic& d = doc->factorDic();
    // The marks first, then the content line by line.
    QString s = QStringLiteral("undo%1 edited%2\nP%3 n%4 boxes%5 hits%6/%7\n")
                    .arg(doc->menuState().undoCount)
                    .arg(doc->isDocumentEdited())
                    .arg(d.gBioProperty)
                    .arg(d.gSequenceArray.size())
                    .arg(d.gBoxArray.size())
                    .arg(d.gFindDicArrayF.size())
                    .arg(d.gFindDicArrayR.size());
    for (const SequencePtr& r : d.gSuperSeqArray)
        s += r->gSequenceName() + QLatin1Char(' ') + QString::number(r->gFrontSpace()) + QLatin1Char(' ') +
             QString::fromLatin1(r->gSequence()) + QLatin1Char('\n');
    return s;
}

// The first content line (after the marks) where two fingerprints differ, both shown; empty when equal.
std::string firstDifference(const QString& now, const QString& was) {
    const QStringList a = now.split(QLatin1Char('\n')), b = was.split(QLatin1Char('\n'));
    for (int i = 1; i < std::max(a.size(), b.size()); ++i) {
        const QString x = a.value(i), y = b.value(i);
        if (x != y)
            return QString(QStringLiteral("now: ") + x.left(120) + QStringLiteral("\nwas: ") + y.left(120))
                .toStdString();
    }
    return {};
}

class MenuWalk : public alxtest::WindowFixture {
protected:
    void SetUp() override {
        WindowFixture::SetUp();
        press = QStringList{QStringLiteral("Cancel"), QStringLiteral("Don't Save")};
        controller->setPanels([](QWidget*, const QString&) { return QStringList(); },
                              [](QWidget*, const QString&, const QString&) { return QString(); });
        setUrlOpener([this](const QUrl&) {
            ++helpOpened;
            return true;
        });
        defaults->setObject(QStringLiteral("https://help.example.org/"), HelpPage::addressKey);
        // The web alignment's sheet opens on a local port that refuses: nothing leaves the machine.
        defaults->setObject(QStringLiteral("http://127.0.0.1:9"), QStringLiteral("WebAlignmentAddress"));
        // Panels that block (file, font, colour and print dialogs) are cancelled as soon as they show.
        QObject::connect(&closer, &QTimer::timeout, [this] {
            QWidget* m = QApplication::activeModalWidget();
            if (!m || before.contains(m)) return;
            if (auto* d = qobject_cast<QDialog*>(m))
                d->reject();
            else
                m->close();
            ++blockingClosed;
        });
        closer.setInterval(10);
    }
    void TearDown() override {
        setUrlOpener({});
        WindowFixture::TearDown();
    }

    QString copyOf(const QString& path, const QString& name) {
        const QString to = dir.filePath(name);
        QFile::remove(to);
        EXPECT_TRUE(QFile::copy(path, to));
        QFile(to).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
        return to;
    }
    QString example(const QString& name) {
        return copyOf(QStringLiteral(ALX_TEST_DATA_DIR "/../../resources/examples/example.alrx"), name);
    }
    QString trace() {
        bool ok = false;
        const QByteArray bytes = alxtest::runProgram(
            QStringLiteral("gzip"),
            {QStringLiteral("-dc"), QString::fromLatin1(kAbiFolder) + QStringLiteral("/310.ab1.gz")}, {}, &ok);
        EXPECT_TRUE(ok && !bytes.isEmpty());
        const QString p = dir.filePath(QStringLiteral("310.ab1"));
        QFile f(p);
        f.open(QIODevice::WriteOnly);
        f.write(bytes);
        return p;
    }

    Facts facts(MyDocumentWindow* w) {
        MyDocument* doc = w->document();
        const FactorDic& d = doc->factorDic();
        const MenuState s = doc->menuState();
        Facts f;
        f.shown = qint64(d.gSequenceArray.size());
        f.all = qint64(d.gSuperSeqArray.size());
        f.property = d.gBioProperty;
        f.selections = qint64(d.gSelectedDicArray.size());
        f.hits = !d.gFindDicArrayF.empty() || !d.gFindDicArrayR.empty();
        for (const SequencePtr& r : d.gSequenceArray) {
            f.nameSelected = f.nameSelected || r->bNameSelected();
            f.traceRow = f.traceRow || r->hasTrace();
        }
        f.canUndo = s.undoCounter != 0 && s.undoCount > 0;
        f.canRedo = s.undoCounter >= 0 && s.undoCounter < s.undoCount - 1;
        f.translationShown = w->aminoWindow() && w->aminoWindow()->isVisible();
        f.traceShown = w->waveWindow() && w->waveWindow()->isVisible();
        f.textMode = d.gTheMode == 0;
        f.viewCursor = w->myView()->view().bCursor;
        return f;
    }

    QSet<QWidget*> shownWindows() const {
        QSet<QWidget*> s;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible()) s.insert(t);
        return s;
    }

    // Closes what a command opened: dialogs with Escape, else their Close or Cancel button; windows with
    // their close button. Returns how many there were.
    int closeOpened(const QString& command) {
        settle();
        int opened = 0;
        // Closing one may delete it or others: each is held weakly.
        QList<QPointer<QWidget>> shown;
        for (QWidget* t : QApplication::topLevelWidgets())
            if (t->isVisible() && !before.contains(t) && !qobject_cast<QMenu*>(t)) shown << t;
        for (const QPointer<QWidget>& t : shown) {
            if (!t || !t->isVisible()) continue;
            ++opened;
            if (auto* other = qobject_cast<MyDocumentWindow*>(t)) {
                other->close(); // File > New
                continue;
            }
            if (qobject_cast<QDialog*>(t)) {
                QTest::keyClick(t, Qt::Key_Escape);
                settle();
                for (QPushButton* b : t->findChildren<QPushButton*>()) {
                    if (!t || !t->isVisible()) break;
                    const QString text = b->text().remove(QLatin1Char('&'));
                    if (b->isVisible() && b->isEnabled() &&
                        (text == QLatin1String("Close") || text == QLatin1String("Cancel")))
                        b->click();
                    settle();
                }
            } else {
                t->close(); // the window's close button
            }
            settle();
            if (t && t->isVisible()) {
                ADD_FAILURE() << command.toStdString() << " left " << t->metaObject()->className() << " \""
                              << t->windowTitle().toStdString() << "\" open";
                t->hide();
            }
        }
        return opened;
    }

    // Runs one command or button and checks what it did; the edits are taken back by undo.
    void run(MyDocumentWindow* w, const QString& command, const std::function<void()>& trigger) {
        SCOPED_TRACE(command.toStdString());
        before = shownWindows();
        const QString was = fingerprint(w->document());
        const MenuState undo = w->document()->menuState();
        const qint64 mode = w->document()->factorDic().gTheMode;
        const int blocking = blockingClosed;
        const bool alreadyShown = (command == QLatin1String("waveView:") && facts(w).traceShown) ||
                                  (command == QLatin1String("aminoView:") && facts(w).translationShown);
        closer.start();
        trigger();
        closer.stop();
        const int opened = closeOpened(command) + blockingClosed - blocking;
        before.clear();
        if (opensWindow(command) && !alreadyShown) {
            EXPECT_GT(opened, 0) << command.toStdString() << " opened nothing";
        }
        if (!isEdit(command)) {
            EXPECT_EQ(fingerprint(w->document()).toStdString(), was.toStdString())
                << command.toStdString() << " changed the document";
            return;
        }
        if (w->document()->factorDic().gTheMode != mode) w->modeChange(true);
        if (command == QLatin1String("myUndo:") || command == QLatin1String("myRedo:")) return;
        // A new step: the counter leaves a restored state, or one more snapshot is kept.
        const MenuState after = w->document()->menuState();
        if (after.undoCounter != undo.undoCounter || after.undoCount != undo.undoCount)
            w->action(QStringLiteral("myUndo:"))->trigger();
        settle();
        // Undo brings the rows back (the undo history and the changed mark may differ).
        if (command != QLatin1String("clearFindResults:")) {
            EXPECT_EQ(firstDifference(fingerprint(w->document()), was), std::string())
                << command.toStdString() << " was not taken back by undo";
        }
        ++edits;
    }

    // Every action of the menu bar, submenus included; the Window menu's list of windows too.
    static QList<QAction*> menuActions(QMenu* menu) {
        QList<QAction*> out;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            if (a->menu()) {
                if (!a->objectName().isEmpty()) out << a; // a submenu that stands for a command
                out << menuActions(a->menu());
            } else {
                out << a;
            }
        }
        return out;
    }

    // With `reselect`, the range selection is made again before each command that finds none (undo drops it).
    void walk(MyDocumentWindow* w, bool reselect = false) {
        ASSERT_NE(w, nullptr);
        w->show();
        settle();
        const QSet<QString> last = {QStringLiteral("performClose:"), QStringLiteral("terminate:")};
        int ran = 0, disabled = 0;
        QList<QAction*> all;
        for (QAction* top : w->menuBar()->actions())
            if (top->menu()) {
                Q_EMIT top->menu()->aboutToShow(); // the recent and window lists fill as the menu opens
                all << menuActions(top->menu());
            }
        for (QAction* a : all) {
            const QString command = a->objectName().isEmpty() ? QStringLiteral("window list") : a->objectName();
            if (last.contains(command)) continue;
            if (reselect && w->document()->factorDic().gSelectedDicArray.empty()) selectRange(w);
            w->validateMenuItems();
            const auto rule = rules().find(command);
            const bool expected = rule == rules().end() ? true : rule->second.enabled(facts(w));
            EXPECT_EQ(a->isEnabled(), expected)
                << command.toStdString() << " (" << a->text().toStdString() << "): rule \""
                << (rule == rules().end() ? "always" : rule->second.name) << "\"";
            if (!a->isEnabled()) {
                ++disabled;
                continue;
            }
            if (a->menu()) continue; // the submenu's items run on their own
            run(w, command, [a] { a->trigger(); });
            ++ran;
        }
        walkButtons(w);
        EXPECT_GT(ran, 30);
        RecordProperty("disabled", disabled);
    }

    void walkButtons(MyDocumentWindow* w) {
        for (int mode = 0; mode < 2; ++mode) {
            const Facts f = facts(w);
            const bool range = f.selections > 0 && f.textMode;
            struct Button {
                QAbstractButton* button;
                const char* command;
                const char* rule;
                bool expected;
            } buttons[] = {
                {w->modeChangeButton(), "modeChangeButton", "always", true},
                {w->leftButton(), "Left", "a selected range", range},
                {w->rightButton(), "Right", "a selected range", range},
                {w->searchButton(), "Search", "a selected range", range},
                {w->deleteAllBOXsButton(), "Apply", "boxes, drawn or in BOX mode",
                 !w->document()->factorDic().gBoxArray.empty() &&
                     (!f.textMode || !w->document()->factorDic().bBoxUnView)},
                {w->boxDisplayButton(), "Display", "always", true},
            };
            for (const Button& b : buttons) {
                if (!b.button->isVisibleTo(w)) continue; // the other mode's control
                EXPECT_EQ(b.button->isEnabled(), b.expected) << b.command << ": rule \"" << b.rule << "\"";
                if (!b.button->isEnabled() || QLatin1String(b.command) == QLatin1String("modeChangeButton")) continue;
                run(w, QString::fromLatin1(b.command), [&b] { b.button->click(); });
            }
            w->modeChange(true);
            settle();
        }
    }

    // A drag over columns 3 to 8 of the first shown row, through the view.
    void selectRange(MyDocumentWindow* w) {
        MyViewWidget* v = w->myView();
        const MyView& view = v->view();
        const SequencePtr row = w->document()->factorDic().gSequenceArray.front();
        auto at = [&](qint64 column) {
            const QPointF p(double(view._getXofCharNo(column)) + 0.75 * view.gCharSpace,
                            double(view._getYatOtherBoxOf(row.get(), column, 0)) + double(view.gLineHeight) / 2);
            return v->widgetPointOf(p).toPoint();
        };
        QTest::mousePress(v->viewport(), Qt::LeftButton, {}, at(3));
        for (QPoint p : {at(3) + QPoint(1, 0), at(8)}) {
            QMouseEvent move(QEvent::MouseMove, QPointF(p), QPointF(v->viewport()->mapToGlobal(p)), Qt::NoButton,
                             Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(v->viewport(), &move);
        }
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, at(8));
        settle();
        ASSERT_FALSE(w->document()->factorDic().gSelectedDicArray.empty());
    }

    QTimer closer;
    QSet<QWidget*> before;
    int blockingClosed = 0, helpOpened = 0, edits = 0;
};

TEST_F(MenuWalk, BundledExample) {
    MyDocumentWindow* w = controller->openDocument(example(QStringLiteral("example.alrx")));
    walk(w);
    EXPECT_EQ(helpOpened, 1);
    EXPECT_GT(blockingClosed, 0); // the open, font and print panels were cancelled
    // Closing the window is the last command.
    w->action(QStringLiteral("performClose:"))->trigger();
    settle();
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(MenuWalk, TranslatedAminoAcidDocumentWithOneSelection) {
    MyDocumentWindow* dna = controller->openDocument(example(QStringLiteral("source.alrx")));
    ASSERT_NE(dna, nullptr);
    dna->action(QStringLiteral("aminoView:"))->trigger();
    settle();
    ASSERT_NE(dna->aminoWindow(), nullptr);
    // The translation's own extension is added (Alignarix32 saves every document as .alrx).
    ASSERT_TRUE(dna->aminoWindow()->writeAminoFile(dir.filePath(QStringLiteral("source-AA"))));
#ifdef ALIGNARIX32
    const QString aa = dir.filePath(QStringLiteral("source-AA.alrx"));
#else
    const QString aa = dir.filePath(QStringLiteral("source-AA.alra"));
#endif
    dna->close();
    settle();
    MyDocumentWindow* w = controller->openDocument(aa);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(w->document()->factorDic().gBioProperty, 1);
    w->show();
    selectRange(w);
    walk(w, true);
    // Quitting closes every window.
    w->action(QStringLiteral("terminate:"))->trigger();
    settle();
    EXPECT_TRUE(controller->windows().empty());
}

TEST_F(MenuWalk, CircularDocumentWithBoxesAndTraces) {
    const QString path = example(QStringLiteral("circular.alrx"));
    MyDocumentWindow* w = controller->openDocument(path);
    ASSERT_NE(w, nullptr);
    std::vector<Diagnostic> notes;
    w->document()->insertFiles({trace()}, &notes);
    for (QAction* a : w->findChildren<QAction*>(QStringLiteral("setProperty:")))
        if (a->data().toInt() == 3) a->trigger();
    ASSERT_EQ(w->document()->factorDic().gBioProperty, 3);
    int shape = 0;
    for (qint64 p : {0, 1, 2, 3, 4})
        addBox(w, shape++ % 3, 5 + 10 * p, 12 + 10 * p, p, QStringLiteral("box %1").arg(p), p % 2 == 0, p == 3);
    // Saved as it is now, so that the walk starts from a document without changes.
    const QString circular = dir.filePath(QStringLiteral("circular.alrp"));
    controller->setPanels({}, [&](QWidget*, const QString&, const QString&) { return circular; });
    ASSERT_TRUE(controller->saveDocumentAs(w));
    controller->setPanels([](QWidget*, const QString&) { return QStringList(); },
                          [](QWidget*, const QString&, const QString&) { return QString(); });
    ASSERT_FALSE(w->document()->isDocumentEdited());
    ASSERT_TRUE(facts(w).traceRow);
    w->action(QStringLiteral("waveView:"))->trigger(); // the trace window stays open: tiling is enabled
    settle();
    selectRange(w);
    walk(w, true);
}

// The menus of a window just opened, before any event reaches it, are those a fresh validation gives.
TEST_F(MenuWalk, MenusAreValidatedWhenTheWindowHasOpened) {
    for (const char* file : {"example.alrx", "source.alrx"}) {
        SCOPED_TRACE(file);
        MyDocumentWindow* w = controller->openDocument(example(QString::fromLatin1(file)));
        ASSERT_NE(w, nullptr);
        // Nothing is found in a document just opened: a menu never validated would leave it on.
        EXPECT_FALSE(w->action(QStringLiteral("nextFound:"))->isEnabled());
        std::vector<std::pair<QPointer<QAction>, bool>> opened;
        for (QAction* a : w->findChildren<QAction*>())
            opened.emplace_back(a, a->isEnabled());
        w->validateMenuItems();
        for (const auto& [a, enabled] : opened) {
            ASSERT_FALSE(a.isNull());
            EXPECT_EQ(a->isEnabled(), enabled) << qPrintable(a->objectName() + a->text());
        }
        w->close();
        settle();
    }
}

} // namespace
