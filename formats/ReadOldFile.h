#pragma once

#include "formats/ReaderSupport.h"

// Reader of the older binary documents (type "ALCQ"): a header of 100 big-endian words, the
// rows, the box ranges, two find terms and, by the file's version, start numbers and box
// comments. The rows, ranges and the layout derived from the header go into a document
// dictionary, only when the whole file was read.
class ReadOldFile {
public:
    ReadOldFile() = default; // init

    // readOldFile:dic: false (with the alert in *alerts, dic unchanged) when the file cannot be
    // read or ends before what its counts promise.
    bool readOldFile(const QString& path, FactorDic& dic, std::vector<Diagnostic>* alerts);
    bool readOldData(const QByteArray& bytes, FactorDic& dic, std::vector<Diagnostic>* alerts);

    // _ReadBuffer: keeps the header words.
    void _ReadBuffer(const quint32 words[100]);
    // _removeSpaces: moves the row's leading spaces into its gFrontSpace.
    static void _removeSpaces(Sequence& row);

    // The header words the reader uses.
    qint64 gFontSize = 0; // word 4, a signed 16-bit value
    qint64 gDataNumber = 0;
    qint64 gBoxNumber = 0;
    qint64 gCharWide = 0;
    qint64 gN = 0;
    qint64 gLineSpace = 0;
    qint64 gSpace = 0;
    int aVersion1 = 0; // signed 8-bit
    int aVersion2 = 0;
    quint32 words[100] = {}; // the header as read

    bool hasStartNumbers() const { return aVersion1 > 3 || (aVersion1 == 3 && aVersion2 >= 2); }
    bool hasBoxComments() const {
        return aVersion1 <= 9 && aVersion2 <= 9 && (aVersion1 >= 4 || (aVersion1 == 3 && aVersion2 >= 3));
    }
};
