#pragma once

#include "model/FactorDic.h"

#include <QString>

// Numbers typed into a field, read the same in every locale: leading blanks, a sign, digits, a point and
// digits, an exponent; whatever follows is ignored and a field without a number reads 0.
double readFloatValue(const QString& text);
qint64 readIntegerValue(const QString& text); // the integer part, saturated
// A number written into a field, the same in every locale.
QString floatFieldText(double value);

// What the find sheet holds: its fields as typed and its switches.
struct FindSheetValues {
    QString findTerm1, findTerm2;
    QString fingPercent1, fingPercent2; // percent of a term's residues that must match
    QString findNum1, findNum2;         // number of a term's residues that must match
    qint64 findMatrix = 0;              // find mode 0-4
    bool findWithX = false;
    bool findHiFn = true;
    bool findWithCode = true;
    bool findWithCodeOnlyTerm = false;
    bool findComp = true;
    bool findUse3 = false; // only the last use3Text residues of each term
    QString use3Text;
    // Whether findWithCode, findWithCodeOnlyTerm and findComp can be used (nucleotide documents only).
    bool codesEnabled = true;

    // showFindWindow: the sheet as it opens on a document: terms, switches and thresholds of the last find,
    // the 3' end off; the count fields follow the percent fields.
    static FindSheetValues fromFactorDic(const FactorDic& dic);
};

// Which field sent findPercentAndNum:.
enum class FindSender { Other, Num1, Num2 };

// findPercentAndNum: keeps the count and percent fields of both terms consistent; a count typed into the
// sender that exceeds the term's effective length is reset. Answers the key of the alert to show, or empty.
QString findPercentAndNum(FindSheetValues& sheet, FindSender sender);
