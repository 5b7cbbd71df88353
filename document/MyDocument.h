#pragma once

#include "analysis/BioFunctions.h"
#include "analysis/Consensus.h"
#include "formats/DocumentArchive.h"
#include "model/Factors.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SnapshotUndo;
class UserDefaults;

// What the menu enabling rules look at.
struct MenuState {
    qint64 shownRows = 0; // gSequenceArray
    qint64 allRows = 0;   // gSuperSeqArray
    qint64 bioProperty = 0;
    qint64 undoCounter = -1;
    qint64 undoCount = 0;
    bool hasHits = false;          // gFindDicArrayF or gFindDicArrayR
    qint64 selectionCount = 0;     // gSelectedDicArray
    bool viewHasSelection = false; // the alignment view's selections
    bool nameSelected = false;     // some shown row's name is selected
    bool hasTraceRow = false;      // some shown row has trace data
    bool sortboxVisible = false;
    bool translationWindowVisible = false;
    bool traceWindowVisible = false;
};

// Reads a foreign file of a document type into dic: its rows are appended to gSequenceArray
// (the older format also adds its box ranges and sets the layout). False, with dic unchanged,
// when the file could not be read or is not of its type.
// progress hears of the bytes read and may stop the read (*cancelled is then set, with no alert).
bool readForeign(const QString& path, const QString& type, FactorDic& dic, std::vector<Diagnostic>* alerts,
                 const ReadProgress& progress = {}, bool* cancelled = nullptr);

// A document file read over the file alone, so that it may be read on a worker; applyRead makes it the
// document's. Nothing in it touches a live document.
struct DocumentFileRead {
    QString path;
    QString type;
    bool ok = false;
    bool cancelled = false;
    FactorDicReadResult native; // the native document
    FactorDic staged;           // other files: readBase() with the file's rows
    std::vector<Diagnostic> alerts;
};
DocumentFileRead readDocumentFile(const QString& path, const QString& type, FactorDic base,
                                  const ReadProgress& progress = {});

// The alignment document: its dictionary, file, undo and the work of its commands that
// needs no window. The window (ui/MyDocumentWindow) shows it and routes the commands here.
class MyDocument : public QObject, public BioFunctions::Document {
    Q_OBJECT
public:
    // init: a new document's dictionary from the defaults.
    explicit MyDocument(UserDefaults& defaults, QObject* parent = nullptr);
    ~MyDocument() override;

    // Class initialisation: registers the fallback defaults and stores the built-in codon
    // tables when the defaults hold none.
    static void initialize(UserDefaults& defaults);
    static QVariantMap fallbackDefaults();
    // The bytes the undo history may hold: the setting "UndoMemoryBudget" (megabytes), else a quarter
    // of the machine's memory.
    static qint64 undoMemoryBudget(const UserDefaults& defaults);

    // Merges codon tables by name: the defaults' tables replace the document's tables of the
    // same name, and are appended when the document has none of that name.
    static CodonTableArray _mixArrays(const CodonTableArray& defaultsTables,
                                      const std::optional<CodonTableArray>& documentTables);
    // Appends to gSuperSeqArray the shown rows it does not hold, from the last shown row to the first.
    static void _addSeqTogSuperSeqArray(FactorDic& dic);
    // checkArray:contains:
    static bool checkArray(const QStringList& array, const QString& string);

    Factors& gFactors() { return m_factors; }
    FactorDic& factorDic() { return m_factors.factorDic(); }
    const FactorDic& factorDic() const { return m_factors.factorDic(); }
    const std::shared_ptr<FactorDic>& sharedFactorDic() const { return m_factors.sharedFactorDic(); }
    UserDefaults& defaults() { return m_defaults; }

    // ---- files ----
    // The document type of a path, by its extension in any case: "ALRX", "SCF", "ABIF",
    // "clustalW", "ALCQ", "TEXT"; empty for files of no known type.
    static QString typeForPath(const QString& path);
    // The document type of a file: a trace or native signature in its first bytes decides whatever the
    // name says; a file whose name says trace but whose bytes are FASTA or ClustalW text is read as text;
    // otherwise the extension decides.
    static QString typeForFile(const QString& path);
    // The extension of a saved document by gBioProperty.
    static QString extensionForBioProperty(qint64 bioProperty);
#if defined(ALIGNARIX32)
    // The 32-bit build always saves "alrx"; the custom file icon tells the sequence types apart.
    QString saveExtension() const { return QStringLiteral("alrx"); }
#else
    QString saveExtension() const { return extensionForBioProperty(factorDic().gBioProperty); }
#endif

    QString fileName() const { return m_fileName; } // the file the document refers to; empty when new
    QString fileType() const { return m_fileType; }
    QString MyFilePath() const { return m_MyFilePath; }
    QString displayName() const;

    // readFromFile:ofType: Reads the file into the document. False (and the document as
    // before) when nothing could be opened; the alerts to show are in *alerts either way.
    bool readFromFile(const QString& path, const QString& type, std::vector<Diagnostic>* alerts);
    // The two halves of readFromFile: the dictionary a foreign file's rows are read into (a copy, taken on
    // the main thread), and the read made the document's. False (the document as it was) when it failed.
    FactorDic readBase() const;
    bool applyRead(DocumentFileRead read, std::vector<Diagnostic>* alerts);
    // loadDataRepresentation:ofType:
    bool loadDataRepresentation(const QByteArray& data, const QString& type, std::vector<Diagnostic>* alerts);

    // writeToURL:ofType:error: The save: settings to the defaults, the archive written atomically,
    // then the history emptied and the document marked unchanged. A failed write changes nothing.
    bool writeToURL(const QString& path, QString* error);
    // saveIconImage:property: Gives the written native file at path the custom icon of its sequence type
    // (32-bit build). A failure is one trace line: the save stands and nothing is shown.
    static void saveIconImage(const QString& path, qint64 bioProperty);
    // Copies the layout settings, colours, font and codon tables into the defaults.
    void copySettingsToDefaults();
    // Reads the document's file again; the history and the changed mark go.
    bool revertToSaved(std::vector<Diagnostic>* alerts);
    // The two halves of revertToSaved: the file it reads again (empty when there is none), and that file's
    // read, read over the file alone from readBase(), made the document's. A failed read changes nothing.
    QString revertPath() const;
    bool applyRevert(DocumentFileRead read, std::vector<Diagnostic>* alerts);
    // After a Save As: the document refers to the written file.
    void setFileName(const QString& path, const QString& type = QStringLiteral("ALRX"));
    // Whether a plain save must ask before it replaces a file it did not write.
    bool saveNeedsConfirmation() const;

    // Whether the document's file was changed by another program since it was read or last saved (its size or
    // modification time differ); false when the document has no file of its own yet.
    bool fileChangedOnDisk() const;

    // The name patterns of the files that insertFiles reads, each extension in the lower and the upper case
    // that it compares.
    static QStringList insertFilePatterns();
    // insertFileSheetDidEnd: appends the contents of files to the document as one undo step.
    void insertFiles(const QStringList& paths, std::vector<Diagnostic>* alerts);
    // The two halves of insertFiles: the files' rows added to a copy of the dictionary (over the files alone;
    // false when progress stopped the read), and the copy made the document's in one undo step.
    static bool readInsertion(FactorDic& d, const QStringList& paths, std::vector<Diagnostic>* alerts,
                              const ReadProgress& progress = {});
    void applyInsertion(FactorDic inserted);

    // windowDidBecomeKey: an imported document takes the name of a native document beside its file.
    void windowDidBecomeKey();

    // ---- undo ----
    void changeWillOccur() override;
    // The undo step of a change that began from an earlier state than the live one (a sheet that
    // showed its work in the document before it was applied).
    void changeWillOccurFrom(const FactorDic& state);
    void changeHadOccur() override;
    // A command that failed between changeWillOccur and changeHadOccur (out of memory): the document
    // goes back to the state the change began from. False when no change was under way.
    bool takeBackFailedChange();
    // What every edit ends with inside its undo step (the view's tidy-up and layout).
    void setEditFinisher(std::function<void()> finisher) { m_editFinisher = std::move(finisher); }
    bool myUndo(); // false when nothing was restored
    bool myRedo();
    qint64 gUndoCounter() const;
    qsizetype undoCount() const;
    bool isDocumentEdited() const { return m_edited; }

    // ---- find ----
    // The place of the hit shown last in the joined hit list (forward hits, then complementary ones);
    // -1 after each find, so that the first step forward shows the first hit.
    qint64 gFoundNum() const { return m_gFoundNum; }
    void setgFoundNum(qint64 position) { m_gFoundNum = position; }

    // ---- consensus ----
    // _getConsensusSequence: the consensus of the shown rows, from the smallest front space on.
    Consensus _getConsensusSequence() const;
    // addConsensus: the consensus as a new first row carrying a copy of every residue box, as one
    // undo step; false (nothing done) without shown rows.
    bool addConsensus();
    // ---- boxes (document/BoxActions.cpp) ----
    // boxDisplayMatrix: whether boxes of a shape are displayed: YES when the display switch of that
    // Property is on, NO when it is off or no switch carries it.
    bool boxDisplayMatrix(qint64 property) const;
    // boxDisplayChanged: sets one switch; every view that draws boxes follows boxDisplayChanged().
    void setBoxDisplay(qint64 property, bool on);
    // The Property values that have a display switch, in the drawer's order.
    static const std::vector<qint64>& boxDisplayTags();
    // deleteAllBOXs: the bulk action (97 colour, 98 no colour, 99 delete, any other tag: that Property)
    // on every box of the shown rows that passes the filter (100 all, 101 palindromic, 102 not
    // palindromic, below 100 that Property). One undo step, none when nothing changed.
    bool deleteAllBOXs(qint64 action, qint64 filter, const Color& panelColor);

    // ---- menus ----
    MenuState menuState() const;
    static bool validateMenuItem(const QString& action, const MenuState& state);

Q_SIGNALS:
    // setFactorDicToClasses: the dictionary's contents were replaced (open, undo, redo, insert).
    void factorDicReplaced();
    void documentEditedChanged(bool edited);
    void fileNameChanged(const QString& path);
    void undoStateChanged();
    // QDChangeFileNameNotification, after a foreign file was opened.
    void changeFileName();
    // changeHadOccur
    void changeOccurred();
    // A box display switch changed.
    void boxDisplayChanged();
    // QDWaveDataWasEdited: rows or trace data may show otherwise; the trace viewer redraws.
    void waveDataWasEdited();

private:
    void setEdited(bool edited);
    bool loadNative(const QByteArray& data, std::vector<Diagnostic>* alerts);
    void loadNativeRead(FactorDicReadResult r, std::vector<Diagnostic>* alerts);

    UserDefaults& m_defaults;
    Factors m_factors;
    std::unique_ptr<SnapshotUndo> m_undo;
    QString m_MyFilePath;
    QString m_fileName;
    QString m_fileType;
    bool m_edited = false;
    bool m_changeOpen = false; // between changeWillOccur and changeHadOccur
    bool m_editedBeforeChange = false;
    std::function<void()> m_editFinisher;
    qint64 m_gFoundNum = -1;
    bool m_nameDerived = false; // the file name was made from an imported file's, not yet written
    struct FileStamp {
        QString path;
        qint64 size = -1;
        qint64 modified = 0; // ms since the epoch
    };
    static FileStamp stampOf(const QString& path);
    FileStamp m_fileStamp; // of the document's file as read or last written
    quint32 m_boxDisplayOff = 0; // bit k: the switch of boxDisplayTags()[k] is off
};
