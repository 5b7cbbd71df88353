#pragma once

#include "model/FactorDic.h"
#include "platform/MappedFile.h"
#include "platform/archive/Decoder.h"

#include <QByteArray>
#include <QSet>
#include <QString>
#include <QStringList>

class QIODevice;

// A diagnostic of a reader, keyed as the system's alert.
struct Diagnostic {
    Diagnostic() = default;
    Diagnostic(QString k, QString d = {}, QString t = {})
        : key(std::move(k)), detail(std::move(d)), technical(std::move(t)) {}
    QString key;
    QString detail;    // in plain words, under the alert's message
    QString technical; // the reader's own account, for the alert's detail text
};

struct FactorDicReadResult {
    FactorDic dic;
    QSet<QString> missingKeys;     // known keys that the file did not hold
    std::vector<Diagnostic> notes; // things the reader mended (the document still opens)
    QString error;                 // non-empty: nothing was read (the decoder's account)
    QString errorDetail;           // the same in plain words
    QString errorKey;              // the alert of the error
    bool cancelled = false;        // the read was stopped before its end (nothing was read)
    bool ok() const { return error.isEmpty(); }
};

// The native document: the archive of the whole document dictionary.
// Rows are written with the record version of this build unless another is given.
QByteArray archiveFactorDic(const FactorDic& dic, int sequenceClassVersion = kSequenceClassVersion);
bool writeFactorDic(const FactorDic& dic, QIODevice* device, QString* error);
// readInPlace false reads every value as an object first (see arc::Decoder::setReadInPlace).
FactorDicReadResult unarchiveFactorDic(const QByteArray& bytes, const arc::Checkpoint& checkpoint = {},
                                       bool readInPlace = true);
// The native document of a file, read from its mapped bytes, which are given back as the rows are made.
// progress hears of the bytes read and may stop the read. False when the file cannot be read, or was cut short
// by another program while it was read.
bool readFactorDicFile(const QString& path, FactorDicReadResult* out, const ReadProgress& progress = {});

// The clipboard's box data: the copied text and the boxes inside it, without their rows.
QByteArray archiveBoxPaste(const QString& pasteString, const BoxDicArray& boxes);
// False when the bytes hold no such data (boxes and text are then untouched).
bool unarchiveBoxPaste(const QByteArray& bytes, QString* pasteString, BoxDicArray* boxes);

// The archive objects of the dictionary and back; used by the clipboard and the defaults too.
arc::ObjectPtr factorDicObject(const FactorDic& dic, int sequenceClassVersion = kSequenceClassVersion);
arc::ObjectPtr codonTablesObject(const CodonTableArray& tables);
bool codonTablesFromObject(const arc::ObjectPtr& object, CodonTableArray* out, QString* error);
