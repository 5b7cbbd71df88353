/*
 * Turns a short key into a message sentence by one lookup in a hash that is built on first use and
 * then only read. Messages::text is the way in: it asks texts() for the table and hands back
 * either the sentence found there or the key it was given. The lookup does not depend on the
 * locale and reports no error, so a misspelt key simply comes back as itself. Placeholders inside
 * a sentence pass through unfilled, and the caller has to put the values in.
 */
#include "platform/Messages.h"

#include <QHash>

namespace {
// The table is a static inside the function, so it is built when the first text is asked for and
// not at program start, where its order against statics of other source files would be
// unspecified. The language runs that initialisation once even if several threads arrive together,
// and the table is const afterwards, so lookups need no lock. Callers get a reference and not a
// copy of the whole hash; it must not be used once static objects are being destroyed at exit.
const QHash<QString, QString>& texts() {
    // Keys match exactly, with case, spaces and punctuation counting: "chage space" and "Name!nil"
    // must be asked for in just that spelling. Renaming a key here means renaming it at its
    // callers too, or they get the key instead of the sentence. Keep keys unique, since of two
    // equal keys the hash keeps the later entry. Placeholders come in three forms: %1, as in
    // "helpUnavailable", suits QString::arg, while %d in "Found" and %@ in "deleteTrimedSequence"
    // are not markers that arg replaces, so a caller must fill them another way.
    static const QHash<QString, QString> t = {
        {QStringLiteral("startString"),
         QStringLiteral("This document holds no sequence yet. Insert sequences or files, or open a document.")},
        {QStringLiteral("badDocument"), QStringLiteral("This file could not be read as an Alignarix document.")},
        {QStringLiteral("notDocument"), QStringLiteral("This file does not hold an Alignarix document.")},
        {QStringLiteral("droppedRecords"),
         QStringLiteral("Some selections, boxes or hits of this file belonged to no sequence and were left out.")},
        {QStringLiteral("noSCFFile"), QStringLiteral("This file could not read as the SCF file format.")},
        {QStringLiteral("noABIFFile"), QStringLiteral("Could not read this file as the ABIF file format.")},
        {QStringLiteral("tooNew"), QStringLiteral("The version of this file may be unsupported !")},
        {QStringLiteral("alnCutShort"), QStringLiteral("This ClustalW file is cut short, so it was not read.")},
        {QStringLiteral("noOldFile"), QStringLiteral("This file could not be read as a document of the older format.")},
        {QStringLiteral("replacedBases"), QStringLiteral("Base calls that are no residues were read as N.")},
        {QStringLiteral("unknownFileType"), QStringLiteral("Alignarix does not know files of this kind.")},
        {QStringLiteral("cannotRead"), QStringLiteral("The file could not be read.")},
        {QStringLiteral("cannotSave"), QStringLiteral("The document could not be saved.")},
        {QStringLiteral("notEnoughMemory"),
         QStringLiteral("There was not enough memory for this command. The document is as it was before it.")},
        {QStringLiteral("notText"), QStringLiteral("This file does not hold text, so nothing was read.")},
        {QStringLiteral("nonResidues"), QStringLiteral("Characters that are no residues were left out.")},
        {QStringLiteral("pasteNotResidues"),
         QStringLiteral("The clipboard holds characters that are no residues, so nothing was pasted.")},
        {QStringLiteral("changedOnDisk"),
         QStringLiteral("The file has been changed by another program since it was opened or last saved.")},
        {QStringLiteral("replaceExisting"), QStringLiteral("A file with this name already exists. Replace it?")},
        {QStringLiteral("Found"), QStringLiteral("Found %d terms.")},
        {QStringLiteral("Found2"), QStringLiteral("Found %d terms. Do you replace words?")},
        {QStringLiteral("notFound"), QStringLiteral("The term was not found.")},
        {QStringLiteral("tooSmallN"), QStringLiteral("Needs at least 3 sequences.")},
        {QStringLiteral("noOverlap"), QStringLiteral("Sequences must overlap each other.")},
        {QStringLiteral("treeTooLarge"),
         QStringLiteral("Too many sequences for a tree: their distance matrix would need more than 2 GB.")},
        {QStringLiteral("andString"), QStringLiteral("Both terms must have the same length to be found together.")},
        {QStringLiteral("using3"), QStringLiteral("Use last characters is on state!")},
        {QStringLiteral("countOverLength"), QStringLiteral("The number of matches cannot exceed the term's length.")},
        {QStringLiteral("Trimming"),
         QStringLiteral("If there are more than two search terms in a dirty (N >= 10) sequence, the both outer "
                        "strings of search terms will be trimmed.")},
        {QStringLiteral("replaceNotResidues"),
         QStringLiteral("The replacement holds characters that are no residues.")},
        {QStringLiteral("helpUnavailable"), QStringLiteral("The help page %1 could not be opened.")},
        {QStringLiteral("repeatTooMany"), QStringLiteral("A repeat notation may give at most 10,000 terms.")},
        {QStringLiteral("repeatTooLong"), QStringLiteral("A term of a repeat notation may hold at most 100,000 characters.")},
        {QStringLiteral("noSearchItems"), QStringLiteral("There is no item to search.")},
        {QStringLiteral("csvNotShiftJIS"),
         QStringLiteral("Some characters of the table cannot be written in Shift JIS. Save the table as UTF-8?")},
        {QStringLiteral("csvNotWritten"), QStringLiteral("The table could not be written.")},
        {QStringLiteral("CapsLockAlert"),
         QStringLiteral("Now, caps lock has been using for 'Right-locked edit' function. If you do not want to use this "
                        "function, you should change the 'Preferences' in the 'Alignarix' menu.")},
        {QStringLiteral("Never delete last charactor."), QStringLiteral("Never delete last charactor.")},
        {QStringLiteral("Name!nil"), QStringLiteral("Input name !")},
        {QStringLiteral("dpNoRange"), QStringLiteral("There are no residues to draw.")},
        {QStringLiteral("dpNoSelected"), QStringLiteral("Choose at least one direction.")},
        {QStringLiteral("dpNSeq"), QStringLiteral("The unique 3' end must be longer than the longest run of N (%1).")},
        {QStringLiteral("dpFinish"), QStringLiteral("The search has finished.")},
        {QStringLiteral("dpBadValue"), QStringLiteral("The value of \"%1\" cannot be used.")},
        {QStringLiteral("noBoxAtFasta"), QStringLiteral("There is no BOX.")},
        {QStringLiteral("FASTA has space"),
         QStringLiteral("Some names hold spaces, which many programs read as the end of the name. Keep the spaces, "
                        "or change them to \"_\"?")},
        {QStringLiteral("goFASTA"), QStringLiteral("Keep Spaces")},
        {QStringLiteral("chage space"), QStringLiteral("Change to _")},
        {QStringLiteral("cancelFASTA"), QStringLiteral("Cancel")},
        {QStringLiteral("FASTA has >"),
         QStringLiteral("A sequence holds \">\", which FASTA readers take for the start of a new sequence.")},
        {QStringLiteral("noShiftJIS"),
         QStringLiteral("\"%1\" cannot be written in Shift JIS. Write the file in UTF-8 instead?")},
        {QStringLiteral("cannotExport"), QStringLiteral("The file could not be written.")},
        {QStringLiteral("RevComChange"), QStringLiteral("A part of data will be changed.")},
        {QStringLiteral("WaveDataChange"), QStringLiteral("Wave data will be changed.")},
        {QStringLiteral("deleteTrimedSequence"),
         QStringLiteral("%@ will be deleted all sequence by trimming. Do you delete this sequence ?")},
        {QStringLiteral("Horizontal_Line"), QStringLiteral("Horizontal Line Below")},
        {QStringLiteral("searchParadox"),
         QStringLiteral("Under the identity rule of the first sequence, a segment of the first sequence has no best "
                        "position. Select a segment of another sequence.")},
        {QStringLiteral("searchParadox2"),
         QStringLiteral("Fewer sequences are shown than the identity rule asks to be equal, so no position scores.")},
        {QStringLiteral("manySearched"),
         QStringLiteral("%1 positions score equally well. Search again for the next one.")},
        {QStringLiteral("developerMode"),
         QStringLiteral("This is developer mode. This function is now building. Please escape from this function.")},
    };
    // The reference outlives this call only because the table is static; a plain local would leave
    // it dangling.
    return t;
}
} // namespace

// With the entries above, "notFound" gives "The term was not found.", while a key such as "abc"
// gives "abc". An empty key has no entry and so gives an empty string. A caller that must tell a
// missing entry from a found one cannot do so by comparing the result with the key, because "Never
// delete last charactor." is its own text in the table.
QString Messages::text(const QString& key) {
    // The second argument is what value() returns for a missing key. Unlike operator[] on a
    // non-const hash, value() inserts nothing, so unknown keys do not make the table grow.
    return texts().value(key, key);
}
