/*
 * Holds a document's contents together with its file, its defaults and its undo history. Reading
 * has two halves: readDocumentFile or readInsertion fills a separate FactorDic, and applyRead,
 * applyRevert or applyInsertion puts the result into m_factors, so a failed read changes nothing.
 * Saving copies the settings to the defaults, writes the file and then clears the undo history.
 * Changes to the contents are bracketed by changeWillOccur, which stores the undo state and sets
 * the edited mark, and changeHadOccur. takeBackFailedChange works only between those two.
 */
#include "document/MyDocument.h"

#include "document/SnapshotUndo.h"
#include "formats/AlnReader.h"
#include "formats/FileSignature.h"
#include "formats/ReadOldFile.h"
#include "formats/TextReader.h"
#include "formats/TraceReaders.h"
#include "icons/CustomIcon.h"
#include "platform/Messages.h"
#include "platform/UserDefaults.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QVariantMap>

#include <algorithm>
#include <csignal>
#include <unistd.h>
#include <unordered_set>

QVariantMap MyDocument::fallbackDefaults() {
    const FactorDic d; // the built-in values of every key
    QVariantMap m;
// The macros turn the field name into the key text, so renaming a field also renames its key in
// the defaults.
#define ALX_FALLBACK_INT(k, def) m.insert(QStringLiteral(#k), qint64(def));
    ALX_FALLBACK_INT(gCodonTable, 0)
    ALX_FALLBACK_INT(gIdentityMode, 0)
    ALX_FALLBACK_INT(gAppointedNumber, 2)
    ALX_FALLBACK_INT(gAppointedPercent, 50)
    ALX_FALLBACK_INT(bAddColor, 1)
    ALX_FALLBACK_INT(gHMargin, 10)
    ALX_FALLBACK_INT(gVMargin, 10)
    ALX_FALLBACK_INT(gCharPerLine, 50)
    ALX_FALLBACK_INT(gCharSpace, 10)
    ALX_FALLBACK_INT(gLineHeight, 15)
    ALX_FALLBACK_INT(gBoxMargin, 1)
    ALX_FALLBACK_INT(gNameMargin, 10)
    ALX_FALLBACK_INT(gNameLocate, 0)
#undef ALX_FALLBACK_INT
#define ALX_FALLBACK_FLAG(k) m.insert(QStringLiteral(#k), bool(d.k));
    ALX_FALLBACK_FLAG(gb0UnCount)
    ALX_FALLBACK_FLAG(bReplaceDot)
    ALX_FALLBACK_FLAG(bUpperLower)
    ALX_FALLBACK_FLAG(bComplexCode)
    ALX_FALLBACK_FLAG(bRightNumber)
    ALX_FALLBACK_FLAG(bLeftNumber)
    ALX_FALLBACK_FLAG(bHideBoxLock)
    ALX_FALLBACK_FLAG(bIgnoreSpace)
    ALX_FALLBACK_FLAG(bIgnoreNumber)
    ALX_FALLBACK_FLAG(bIgnoreReturn)
    ALX_FALLBACK_FLAG(bIgnoreCReturn)
    ALX_FALLBACK_FLAG(bIgnoreTab)
    ALX_FALLBACK_FLAG(bBoxUnView)
    ALX_FALLBACK_FLAG(bCharColor)
    ALX_FALLBACK_FLAG(bUseCapsLock)
    ALX_FALLBACK_FLAG(bUseHiFnInConsensus)
#undef ALX_FALLBACK_FLAG
    m.insert(QStringLiteral("bBoxCommentUnView"), false);
    // This flag and bBoxCommentUnView are optional in FactorDic, so both get a plain false here
    // instead of a value read from d.
    m.insert(QStringLiteral("bStackArrow"), false);
#define ALX_FALLBACK_COLOR(k, def) m.insert(QStringLiteral(#k), Color(def).toText());
    ALX_COLOR_KEYS(ALX_FALLBACK_COLOR)
#undef ALX_FALLBACK_COLOR
    m.insert(QStringLiteral("gAttributeDic"), UserDefaults::fontText(Font{}));
    // The tables are kept as one text, the form that codonTablesFromText reads back in
    // loadNativeRead.
    m.insert(QStringLiteral("gCodonTableArray"), codonTablesToText(builtInCodonTables()));
    return m;
}

void MyDocument::initialize(UserDefaults& defaults) {
    // Past a file-size limit a write fails with EFBIG and the save says so, instead of the signal
    // ending the program with the unsaved work.
    std::signal(SIGXFSZ, SIG_IGN);
    const QVariantMap fallbacks = fallbackDefaults();
    // A stored array, so that later table edits have one to replace.
    if (!defaults.hasStoredValue(QStringLiteral("gCodonTableArray")))
        defaults.setObject(fallbacks.value(QStringLiteral("gCodonTableArray")), QStringLiteral("gCodonTableArray"));
    defaults.registerDefaults(fallbacks);
}

// Merges by name: the document's tables keep their places, a defaults table replaces each one of
// the same name, and the rest are appended. Document tables A, B with defaults B, C give A, the B
// of the defaults, and C. Since the places are kept, an index into the document's tables still
// leads to a table of the same name.
CodonTableArray MyDocument::_mixArrays(const CodonTableArray& defaultsTables,
                                       const std::optional<CodonTableArray>& documentTables) {
    // No value means that the document brought no table list at all, which is not the same as an
    // empty list.
    if (!documentTables) return defaultsTables;
    if (defaultsTables.empty()) return *documentTables;
    CodonTableArray result = *documentTables;
    for (const CodonTableDic& def : defaultsTables) {
        bool matched = false;
        for (CodonTableDic& t : result) {
            if (t.Name == def.Name) {
                t = def;
                matched = true;
            }
        }
        if (!matched) result.push_back(def);
    }
    return result;
}

// Makes gSuperSeqArray hold every row of gSequenceArray. Rows are compared by address, not by
// content, so two equal rows count as different ones.
void MyDocument::_addSeqTogSuperSeqArray(FactorDic& dic) {
    if (dic.gSuperSeqArray == dic.gSequenceArray) return; // every shown row is held already: the usual case
    std::unordered_set<const Sequence*> held;
    held.reserve(dic.gSuperSeqArray.size() + dic.gSequenceArray.size());
    for (const auto& s : dic.gSuperSeqArray)
        held.insert(s.get());
    // The missing rows are added from the last to the first: with a held and a, b, c shown, the
    // result is a, c, b. The insert both tests and marks a row, so one that is shown twice is
    // added once.
    for (auto it = dic.gSequenceArray.rbegin(); it != dic.gSequenceArray.rend(); ++it)
        if (held.insert(it->get()).second) dic.gSuperSeqArray.push_back(*it);
}

bool MyDocument::checkArray(const QStringList& array, const QString& string) {
    return array.contains(string);
}

MyDocument::MyDocument(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_factors(defaults), m_undo(std::make_unique<SnapshotUndo>()) {
    m_undo->setMemoryBudget(undoMemoryBudget(defaults));
}

qint64 MyDocument::undoMemoryBudget(const UserDefaults& defaults) {
    // The setting in megabytes; without one, a quarter of the machine's memory.
    const qint64 megabytes = defaults.integerForKey(QStringLiteral("UndoMemoryBudget"));
    // The shift turns megabytes into bytes: 512 becomes 536870912.
    if (megabytes > 0) return megabytes << 20;
    const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
    // If the system does not tell its memory size, the budget is 0.
    return pages > 0 && pageSize > 0 ? qint64(pages) * qint64(pageSize) / 4 : 0;
}

MyDocument::~MyDocument() = default;

QString MyDocument::displayName() const {
    if (m_fileName.isEmpty()) return tr("Untitled");
    return QFileInfo(m_fileName).fileName();
}

// ---- files ----

QString MyDocument::typeForPath(const QString& path) {
    const QString ext = QFileInfo(path).suffix().toLower();
    if (ext == QLatin1String("alrx") || ext == QLatin1String("alra") || ext == QLatin1String("alro") ||
        ext == QLatin1String("alrp"))
        return QStringLiteral("ALRX");
    if (ext == QLatin1String("scf")) return QStringLiteral("SCF");
    if (ext == QLatin1String("ab1") || ext == QLatin1String("abi") || ext == QLatin1String("fsa"))
        return QStringLiteral("ABIF");
    if (ext == QLatin1String("aln")) return QStringLiteral("clustalW");
    if (ext == QLatin1String("alcq")) return QStringLiteral("ALCQ");
    if (ext == QLatin1String("txt") || ext == QLatin1String("fas") || ext == QLatin1String("fasta") ||
        ext == QLatin1String("fa"))
        return QStringLiteral("TEXT");
    // An empty type stands for an unknown extension; readDocumentFile and loadDataRepresentation
    // report it as unknownFileType.
    return {};
}

// Weighs the first bytes against the extension. A binary signature wins over any name, while a
// text signature counts only if the name says nothing or claims a trace. Recognised text named
// x.ab1 is thus read by its content, but the same text named x.aln stays clustalW.
QString MyDocument::typeForFile(const QString& path) {
    const FileSignature signature = fileSignature(fileHead(path));
    const QString named = typeForPath(path);
    if (signature.binary) return signature.type;
    const bool namedTrace = named == QLatin1String("SCF") || named == QLatin1String("ABIF");
    if (!signature.type.isEmpty() && (named.isEmpty() || namedTrace)) return signature.type;
    return named;
}

QString MyDocument::extensionForBioProperty(qint64 bioProperty) {
    switch (bioProperty) {
    case 1:
        return QStringLiteral("alra");
    case 2:
        return QStringLiteral("alro");
    case 3:
        return QStringLiteral("alrp");
    default:
        return QStringLiteral("alrx");
    }
}

namespace {
void note(std::vector<Diagnostic>* alerts, const QString& key, const QString& detail = QString(),
          const QString& technical = QString()) {
    // Callers that do not want messages pass null, so notes can be made without a test at each
    // call.
    if (alerts) alerts->push_back({key, detail, technical});
}

// The date of a file for its rows: its creation date, or its modification date when the
// creation date is unknown or lies before 1970.
QString fileDateDescription(const QString& path) {
    const QFileInfo info(path);
    QDateTime when = info.birthTime();
    if (!when.isValid() || when < QDateTime::fromSecsSinceEpoch(0)) when = info.lastModified();
    return Sequence::dateDescription(when);
}

} // namespace

// Appends the rows of one foreign file to dic. Notes from the reader are passed on even if the
// read fails, and *cancelled tells a cancelled read from a failed one.
bool readForeign(const QString& path, const QString& type, FactorDic& dic, std::vector<Diagnostic>* alerts,
                 const ReadProgress& progress, bool* cancelled) {
    if (type == QLatin1String("ALCQ")) {
        // This reader fills dic itself instead of returning rows, and it takes no progress, so
        // *cancelled is left as the caller set it.
        ReadOldFile reader;
        return reader.readOldFile(path, dic, alerts);
    }
    RowsRead r;
    if (type == QLatin1String("TEXT"))
        r = readTextFile(path, dic.gBioProperty, progress);
    else if (type == QLatin1String("clustalW"))
        r = readAlnPath(path, dic.gBioProperty, progress);
    else if (type == QLatin1String("SCF"))
        r = readSCFFile(path);
    else if (type == QLatin1String("ABIF"))
        r = readABIFFile(path);
    else
        r.fail(QStringLiteral("unknownFileType"), path);
    for (const Diagnostic& n : r.alerts)
        note(alerts, n.key, n.detail);
    if (cancelled) *cancelled = r.cancelled;
    // Rows are added only after a complete read, so a failed or cancelled file leaves none of its
    // rows behind.
    if (r.failed) return false;
    dic.gSequenceArray.insert(dic.gSequenceArray.end(), r.rows.begin(), r.rows.end());
    return true;
}

// Does the reading without touching any MyDocument; applyRead or applyRevert takes the result over
// later. A native file fills read.native, any other type fills read.staged, which starts from base
// and so keeps its settings.
DocumentFileRead readDocumentFile(const QString& path, const QString& type, FactorDic base,
                                  const ReadProgress& progress) {
    DocumentFileRead read;
    read.path = path;
    read.type = type;
    if (type == QLatin1String("ALRX")) {
        if (!readFactorDicFile(path, &read.native, progress)) {
            note(&read.alerts, QStringLiteral("cannotRead"), path);
            return read;
        }
        read.cancelled = read.native.cancelled;
        // A cancelled read ends with ok false but without an alert, since nothing went wrong.
        if (!read.native.ok() && !read.cancelled)
            note(&read.alerts, read.native.errorKey, read.native.errorDetail, read.native.error);
        read.ok = read.native.ok();
        return read;
    }
    if (type.isEmpty()) {
        note(&read.alerts, QStringLiteral("unknownFileType"), path);
        return read;
    }
    read.staged = std::move(base);
    read.ok = readForeign(path, type, read.staged, &read.alerts, progress, &read.cancelled);
    if (read.ok)
        read.staged.gSuperSeqArray = read.staged.gSequenceArray;
    else
        read.staged = FactorDic{};
    return read;
}

bool MyDocument::readFromFile(const QString& path, const QString& type, std::vector<Diagnostic>* alerts) {
    return applyRead(readDocumentFile(path, type, readBase()), alerts);
}

FactorDic MyDocument::readBase() const {
    // A foreign file is read into a copy with empty record arrays: a failed read leaves the document as it was.
    FactorDic staged = factorDic();
// Keys outside this list keep the document's present values, so an imported file takes over the
// current settings.
#define ALX_EMPTY(k, type) staged.k.clear();
    ALX_RECORD_ARRAY_KEYS(ALX_EMPTY)
#undef ALX_EMPTY
    return staged;
}

bool MyDocument::applyRead(DocumentFileRead read, std::vector<Diagnostic>* alerts) {
    // The alerts are handed on before the test, so that a failed read can still tell its reason.
    if (alerts) alerts->insert(alerts->end(), read.alerts.begin(), read.alerts.end());
    if (!read.ok) return false;
    const QString path = read.path;
    const QString type = read.type;
    // Keeps the path that was really read. windowDidBecomeKey may change m_fileName later, and
    // revertPath then needs this one.
    m_MyFilePath = path;
    if (type == QLatin1String("ALRX")) {
        loadNativeRead(std::move(read.native), alerts);
    } else {
        m_factors.setFactorDic(std::move(read.staged));
        Q_EMIT changeFileName();
    }
    m_fileName = path;
    m_fileType = type;
    m_nameDerived = false;
    // The stamp describes the file as it was read and is what fileChangedOnDisk compares with.
    m_fileStamp = stampOf(path);
    Q_EMIT fileNameChanged(m_fileName);
    return true;
}

MyDocument::FileStamp MyDocument::stampOf(const QString& path) {
    const QFileInfo info(path);
    // An empty path marks a missing file, which fileChangedOnDisk answers with false.
    if (!info.exists()) return {};
    return {info.absoluteFilePath(), info.size(), info.lastModified().toMSecsSinceEpoch()};
}

bool MyDocument::fileChangedOnDisk() const {
    // A derived name has not been written by this document, so a file found there says nothing
    // about its contents.
    if (m_fileName.isEmpty() || m_nameDerived) return false;
    const FileStamp now = stampOf(m_fileName);
    // After setFileName the stamp still belongs to the former path, so nothing is compared until
    // writeToURL takes a new one.
    if (now.path.isEmpty() || now.path != m_fileStamp.path) return false;
    return now.size != m_fileStamp.size || now.modified != m_fileStamp.modified;
}

bool MyDocument::loadNative(const QByteArray& data, std::vector<Diagnostic>* alerts) {
    FactorDicReadResult r = unarchiveFactorDic(data);
    // The errors are settled here, because loadNativeRead replaces the document without a further
    // test.
    if (!r.ok()) {
        note(alerts, r.errorKey, r.errorDetail, r.error);
        return false;
    }
    loadNativeRead(std::move(r), alerts);
    return true;
}

// Completes a native file's contents before they replace the document's. Arrays missing from the
// file are filled in first, so that the merge of the codon tables and of the rows works on whole
// lists.
void MyDocument::loadNativeRead(FactorDicReadResult r, std::vector<Diagnostic>* alerts) {
    FactorDic& d = r.dic;
    // Older files lack some arrays.
    if (r.missingKeys.contains(QStringLiteral("gSuperSeqArray"))) d.gSuperSeqArray = d.gSequenceArray;
    CodonTableArray stored;
    // Stored tables that cannot be read count as none, and _mixArrays then keeps the document's
    // own.
    if (!codonTablesFromText(m_defaults.stringForKey(QStringLiteral("gCodonTableArray")), &stored)) stored.clear();
    std::optional<CodonTableArray> own;
    // The value is set only if the file has the key, which lets _mixArrays tell a missing list
    // from an empty one.
    if (!r.missingKeys.contains(QStringLiteral("gCodonTableArray"))) own = d.gCodonTableArray;
    d.gCodonTableArray = _mixArrays(stored, own);
    _addSeqTogSuperSeqArray(d);
    for (const Diagnostic& n : r.notes)
        note(alerts, n.key, n.detail);
    m_factors.setFactorDic(std::move(d));
}

bool MyDocument::loadDataRepresentation(const QByteArray& data, const QString& type, std::vector<Diagnostic>* alerts) {
    if (type == QLatin1String("ALRX")) {
        // The current contents stay until the file has been read whole.
        return loadNative(data, alerts);
    }
    if (type.isEmpty()) {
        note(alerts, QStringLiteral("unknownFileType"), m_MyFilePath);
        return false;
    }
    // For these types the bytes in data are not used: the file is read again from m_MyFilePath,
    // which must therefore be set before the call.
    FactorDic staged = readBase();
    if (!readForeign(m_MyFilePath, type, staged, alerts)) return false;
    staged.gSuperSeqArray = staged.gSequenceArray;
    m_factors.setFactorDic(std::move(staged));
    Q_EMIT changeFileName();
    return true;
}

// Makes this document's settings the defaults. The keys are the field names, as in
// fallbackDefaults. If the document has no font, the stored one is removed rather than left from
// another document.
void MyDocument::copySettingsToDefaults() {
    UserDefaults& u = m_defaults;
    const FactorDic& d = factorDic();
#define ALX_TO_DEFAULTS_FLAG(k) u.setBool(d.k, QStringLiteral(#k));
#define ALX_TO_DEFAULTS_INT(k) u.setInteger(d.k, QStringLiteral(#k));
    ALX_TO_DEFAULTS_FLAG(gb0UnCount)
    ALX_TO_DEFAULTS_FLAG(bReplaceDot)
    ALX_TO_DEFAULTS_INT(bAddColor)
    ALX_TO_DEFAULTS_FLAG(bUpperLower)
    ALX_TO_DEFAULTS_FLAG(bComplexCode)
    ALX_TO_DEFAULTS_FLAG(bRightNumber)
    ALX_TO_DEFAULTS_FLAG(bLeftNumber)
    ALX_TO_DEFAULTS_FLAG(bIgnoreSpace)
    ALX_TO_DEFAULTS_FLAG(bIgnoreNumber)
    ALX_TO_DEFAULTS_FLAG(bIgnoreReturn)
    ALX_TO_DEFAULTS_FLAG(bIgnoreCReturn)
    ALX_TO_DEFAULTS_FLAG(bIgnoreTab)
    ALX_TO_DEFAULTS_FLAG(bBoxUnView)
    ALX_TO_DEFAULTS_FLAG(bUseCapsLock)
    ALX_TO_DEFAULTS_FLAG(bUseHiFnInConsensus)
    if (d.bBoxCommentUnView) u.setBool(*d.bBoxCommentUnView, QStringLiteral("bBoxCommentUnView"));
    // An optional flag that the document does not have leaves the stored default as it is.
    if (d.bStackArrow) u.setBool(*d.bStackArrow, QStringLiteral("bStackArrow"));
    ALX_TO_DEFAULTS_INT(gHMargin)
    ALX_TO_DEFAULTS_INT(gVMargin)
    ALX_TO_DEFAULTS_INT(gIdentityMode)
    ALX_TO_DEFAULTS_INT(gAppointedNumber)
    u.setDouble(d.gAppointedPercent, QStringLiteral("gAppointedPercent"));
    ALX_TO_DEFAULTS_INT(gCharPerLine)
    ALX_TO_DEFAULTS_INT(gCharSpace)
    ALX_TO_DEFAULTS_INT(gLineHeight)
    ALX_TO_DEFAULTS_INT(gBoxMargin)
    ALX_TO_DEFAULTS_INT(gNameMargin)
    ALX_TO_DEFAULTS_INT(gNameLocate)
    ALX_TO_DEFAULTS_FLAG(bHideBoxLock)
    ALX_TO_DEFAULTS_FLAG(bCharColor)
#undef ALX_TO_DEFAULTS_FLAG
#undef ALX_TO_DEFAULTS_INT
#define ALX_TO_DEFAULTS_COLOR(k, def) u.setColor(d.k, QStringLiteral(#k));
    ALX_COLOR_KEYS(ALX_TO_DEFAULTS_COLOR)
#undef ALX_TO_DEFAULTS_COLOR
    if (d.gAttributeDic.NSFont)
        u.setFont(*d.gAttributeDic.NSFont, QStringLiteral("gAttributeDic"));
    else
        u.removeObjectForKey(QStringLiteral("gAttributeDic"));
    // These tables are merged by name into the next native document that is opened, where they win
    // over its own of the same name.
    u.setString(codonTablesToText(d.gCodonTableArray), QStringLiteral("gCodonTableArray"));
    u.synchronize();
}

// Writes the document to path and ends the undo history. The name and type stay as they are, so a
// save to another path also needs setFileName.
bool MyDocument::writeToURL(const QString& path, QString* error) {
    // The settings go to the defaults first and stay there even if writing the file then fails.
    copySettingsToDefaults();
    // QSaveFile writes to a temporary file and replaces the target only at commit, so leaving
    // without one keeps the old file.
    QSaveFile file(path);
    QString why;
    // The buffer is flushed and checked before the commit: a commit after a failed flush
    // would put a cut-off file in place of the old one.
    const bool written = file.open(QIODevice::WriteOnly) && writeFactorDic(factorDic(), &file, &why) && file.flush() &&
                         file.error() == QFileDevice::NoError && file.commit();
    if (!written) {
        // The writer's own reason goes first; the file's message is used if opening, flushing or
        // committing failed.
        if (error) *error = why.isEmpty() ? file.errorString() : why;
        return false;
    }
#if defined(ALIGNARIX32)
    saveIconImage(path, factorDic().gBioProperty);
#endif
    // Only a written file ends the history: a failed save keeps it, and the changed mark.
    m_fileStamp = stampOf(path);
    m_undo->clear();
    setEdited(false);
    Q_EMIT undoStateChanged();
    return true;
}

// The icon is an extra: a failure is only logged, and the save still counts as done.
void MyDocument::saveIconImage(const QString& path, qint64 bioProperty) {
    QString why;
    const QString image = CustomIcon::installedImage(bioProperty, &why);
    if (image.isEmpty() || !CustomIcon::setCustomIcon(path, image, &why))
        qInfo("saveIconImage: no custom icon for %s: %s", qPrintable(path), qPrintable(why));
}

bool MyDocument::revertToSaved(std::vector<Diagnostic>* alerts) {
    const QString path = revertPath();
    if (path.isEmpty()) return false;
    return applyRevert(readDocumentFile(path, typeForFile(path), readBase()), alerts);
}

QString MyDocument::revertPath() const {
    // A derived native name has not been written yet: the imported file is read again.
    return m_nameDerived ? m_MyFilePath : m_fileName;
}

// Like applyRead, but for a document that is already open: the undo history and the edited mark go
// too, and the views are told that the contents were replaced.
bool MyDocument::applyRevert(DocumentFileRead read, std::vector<Diagnostic>* alerts) {
    // applyRead sets the name to the file just read and clears m_nameDerived, so both are
    // remembered first.
    const bool derived = m_nameDerived;
    const QString name = m_fileName;
    if (!applyRead(std::move(read), alerts)) return false;
    if (derived) {
        // The derived name comes back. Otherwise the next save would go to the imported file under
        // its foreign extension.
        m_fileName = name;
        m_fileType = QStringLiteral("ALRX");
        m_nameDerived = true;
        Q_EMIT fileNameChanged(m_fileName);
    }
    m_undo->clear();
    setEdited(false);
    Q_EMIT factorDicReplaced();
    Q_EMIT undoStateChanged();
    return true;
}

void MyDocument::setFileName(const QString& path, const QString& type) {
    m_fileName = path;
    m_fileType = type;
    m_nameDerived = false;
    Q_EMIT fileNameChanged(m_fileName);
}

// The user did not choose a derived name: x.fas becomes x.alrx, and a file may already lie there.
bool MyDocument::saveNeedsConfirmation() const {
    return m_nameDerived && QFileInfo::exists(m_fileName);
}

// Patterns for the files that can be inserted. Each extension is listed in lower and upper case
// because readInsertion compares exactly; a mixed spelling such as Fas is skipped there, unless
// the first bytes show a trace.
QStringList MyDocument::insertFilePatterns() {
    QStringList patterns;
    for (const char* ext : {"alrx", "aln", "alcq", "fas", "scf", "ab1", "abi", "fsa"}) {
        const QString lower = QString::fromLatin1(ext);
        patterns << QStringLiteral("*.") + lower << QStringLiteral("*.") + lower.toUpper();
    }
    // Plain text as the insert compares it: "txt" and "TEXT".
    patterns << QStringLiteral("*.txt") << QStringLiteral("*.TEXT");
    return patterns;
}

void MyDocument::insertFiles(const QStringList& paths, std::vector<Diagnostic>* alerts) {
    // The files are read into a copy, so the undo state that applyInsertion takes is the document
    // as it was before the insertion.
    FactorDic staged = factorDic();
    readInsertion(staged, paths, alerts);
    applyInsertion(std::move(staged));
}

void MyDocument::applyInsertion(FactorDic inserted) {
    // This has to run before setFactorDic, or the undo state would already contain the inserted
    // rows.
    changeWillOccur();
    m_factors.setFactorDic(std::move(inserted));
    Q_EMIT factorDicReplaced();
    changeHadOccur();
}

// Adds the contents of all files to d in the order given. A file that cannot be read is noted and
// passed over; false means that the user cancelled. By then d may hold rows of earlier files, so
// the caller has to drop it.
bool MyDocument::readInsertion(FactorDic& d, const QStringList& paths, std::vector<Diagnostic>* alerts,
                               const ReadProgress& progress) {
    qint64 total = 0, passed = 0;
    for (const QString& path : paths)
        total += QFileInfo(path).size();
    bool cancelled = false;
    // Each file's progress counts on from the files before it.
    const ReadProgress inAll = !progress ? ReadProgress() : [&](qint64 done, qint64) {
        // The total of the single file is ignored. With files of 300 and 700 bytes, 350 bytes into
        // the second reports 650 of 1000.
        return progress(passed + done, total);
    };
    for (const QString& path : paths) {
        if (cancelled || (progress && !progress(passed, total))) return false;
        const QString ext = QFileInfo(path).suffix();
        auto is = [&](std::initializer_list<const char*> names) {
            for (const char* n : names)
                if (ext == QLatin1String(n)) return true;
            return false;
        };
        // A trace is known by its first bytes whatever its name.
        QString signature = fileSignature(fileHead(path)).type;
        // Only trace signatures count here; all other files go by their extension.
        if (signature != QLatin1String("SCF") && signature != QLatin1String("ABIF")) signature.clear();
        const bool trace = !signature.isEmpty() || is({"scf", "SCF", "ab1", "AB1", "abi", "ABI", "fsa", "FSA"});
        if (trace) {
            // An index and not an iterator, because adding rows can move the array.
            const qsizetype before = qsizetype(d.gSequenceArray.size());
            QString type = signature;
            if (type.isEmpty())
                type = ext.compare(QLatin1String("scf"), Qt::CaseInsensitive) == 0 ? QStringLiteral("SCF")
                                                                                   : QStringLiteral("ABIF");
            // The trace readers report no progress, so the size is counted at once, ahead of the
            // continue for a failed file.
            passed += QFileInfo(path).size();
            if (!readForeign(path, type, d, alerts)) continue;
            const QString date = fileDateDescription(path);
            for (auto it = d.gSequenceArray.begin() + before; it != d.gSequenceArray.end(); ++it) {
                (*it)->gSequenceDic().direction = 1;
                (*it)->gSequenceDic().date = date;
            }
        } else if (is({"alrx", "ALRX"})) {
            FactorDicReadResult r;
            const bool readable = readFactorDicFile(path, &r, inAll);
            // Counted only after the read, since inAll adds passed to what this file reports.
            passed += QFileInfo(path).size();
            if (readable && r.cancelled) return false;
            if (!readable) {
                note(alerts, QStringLiteral("cannotRead"), path);
                continue;
            }
            if (!r.ok()) {
                note(alerts, r.errorKey, path + QStringLiteral(": ") + r.errorDetail, r.error);
                continue;
            }
            for (const Diagnostic& n : r.notes)
                note(alerts, n.key, n.detail);
            FactorDic inserted = r.dic;
            if (r.missingKeys.contains(QStringLiteral("gSuperSeqArray")))
                inserted.gSuperSeqArray = inserted.gSequenceArray;
            // A native file brings more than rows, so its whole contents are merged instead of its
            // rows being appended.
            Factors::addFactorDic(inserted, d);
        } else if (is({"aln", "ALN"})) {
            readForeign(path, QStringLiteral("clustalW"), d, alerts, inAll, &cancelled);
        } else if (is({"alcq", "ALCQ"})) {
            readForeign(path, QStringLiteral("ALCQ"), d, alerts);
        } else if (is({"txt", "TEXT", "fas", "FAS"})) {
            readForeign(path, QStringLiteral("TEXT"), d, alerts, inAll, &cancelled);
        }
        // Any other extension is skipped.
        if (!trace && !is({"alrx", "ALRX"})) passed += QFileInfo(path).size();
    }
    if (cancelled) return false;
    // The foreign readers add to gSequenceArray only, so their new rows are entered in
    // gSuperSeqArray here.
    _addSeqTogSuperSeqArray(d);
    return true;
}

void MyDocument::windowDidBecomeKey() {
    // Only imported documents are renamed; native ones keep their extension (alra, alro, alrp).
    if (m_fileName.isEmpty() || m_fileType == QLatin1String("ALRX")) return;
    const QFileInfo info(m_fileName);
    // completeBaseName drops only the last extension: run.1.fas becomes run.1.alrx. m_MyFilePath
    // keeps the imported path.
    m_fileName = info.dir().filePath(info.completeBaseName() + QStringLiteral(".alrx"));
    m_fileType = QStringLiteral("ALRX");
    m_nameDerived = true;
    Q_EMIT fileNameChanged(m_fileName);
}

// ---- undo ----

void MyDocument::setEdited(bool edited) {
    // The signal is sent only on a real change of the mark, so calling this repeatedly costs
    // nothing.
    if (m_edited == edited) return;
    m_edited = edited;
    Q_EMIT documentEditedChanged(edited);
}

// Must be called before the contents are touched, and be followed by changeHadOccur or, after a
// failure, by takeBackFailedChange.
void MyDocument::changeWillOccur() {
    m_undo->changeWillOccur(factorDic());
    // The mark is remembered before it is set, so that a change taken back also restores an
    // unedited state.
    m_editedBeforeChange = m_edited;
    m_changeOpen = true;
    setEdited(true);
    Q_EMIT undoStateChanged();
}

// Stores a state taken earlier by the caller, for contents that have already changed. It does not
// open a change, so takeBackFailedChange cannot undo it.
void MyDocument::changeWillOccurFrom(const FactorDic& state) {
    m_undo->changeWillOccur(state);
    setEdited(true);
    Q_EMIT undoStateChanged();
}

void MyDocument::changeHadOccur() {
    // The finisher runs while the change is still open and before listeners hear of it, so they
    // see the finished contents.
    if (m_editFinisher) m_editFinisher();
    m_changeOpen = false;
    Q_EMIT changeOccurred();
}

bool MyDocument::takeBackFailedChange() {
    if (!m_changeOpen) return false;
    // Closing the change first makes a second call do nothing.
    m_changeOpen = false;
    m_undo->takeBack(factorDic());
    setEdited(m_editedBeforeChange);
    Q_EMIT factorDicReplaced();
    Q_EMIT undoStateChanged();
    return true;
}

// Hands factorDic to the history, which puts the earlier state into it. The edited mark is not
// touched, so a document undone back to its saved state still counts as edited.
bool MyDocument::myUndo() {
    if (!m_undo->myUndo(factorDic())) return false;
    Q_EMIT factorDicReplaced();
    Q_EMIT undoStateChanged();
    qInfo("setNeedsDisplay in myUndo");
    return true;
}

bool MyDocument::myRedo() {
    // False means that there was nothing to redo, and no signal is sent.
    if (!m_undo->myRedo(factorDic())) return false;
    Q_EMIT factorDicReplaced();
    Q_EMIT undoStateChanged();
    qInfo("setNeedsDisplay in myRedo");
    return true;
}

qint64 MyDocument::gUndoCounter() const {
    return m_undo->gUndoCounter();
}
qsizetype MyDocument::undoCount() const {
    return m_undo->count();
}
