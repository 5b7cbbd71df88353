#pragma once

#include "analysis/CodonTranslator.h"
#include "analysis/NucleotideCode.h"
#include "analysis/ResidueProperties.h"
#include "model/FactorDic.h"

#include <atomic>
#include <memory>
#include <optional>

// Values of gBioProperty.
namespace BioProperty {
constexpr qint64 DNA = 0;
constexpr qint64 AminoAcid = 1;
constexpr qint64 Other = 2;
constexpr qint64 CircularDNA = 3;
constexpr bool isNucleotide(qint64 type) {
    return type == DNA || type == CircularDNA;
}
} // namespace BioProperty

// The sequence chemistry of one document: the nucleotide code, matching, translation with the
// active codon table, back-translation, start and stop codons and the residue properties.
//
// The conversions read only what the last setFactorDic() cached (and bUpperLower). Worker threads
// take value snapshots before they start: translator() and codeCheckSwitches().
class BioFunctions {
public:
    // What BioFunctions asks of its document.
    class Document {
    public:
        virtual void changeWillOccur() = 0;
        virtual void changeHadOccur() = 0;

    protected:
        ~Document() = default;
    };

    BioFunctions(); // init

    void setMyDocument(Document* document) { m_myDocument = document; }
    // Keeps the dictionary and caches the active codon table, findWithCodeOnlyTerm and gBioProperty.
    void setFactorDic(std::shared_ptr<FactorDic> dic);
    const std::shared_ptr<FactorDic>& factorDic() const { return m_factorDic; }

    // The sequence-type command. With the tag of a sequence-type menu item, stores it as gBioProperty
    // inside the document's change bracket; with none, leaves the dictionary as it is. Answers the tag
    // of the item to check. The cache follows at the next setFactorDic().
    qint64 setProperty(std::optional<qint64> senderTag);

    static NucleotideCode::Code DNAtoNum(char16_t c) noexcept { return NucleotideCode::DNAtoNum(c); }
    static NucleotideCode::Code DNAtoNum(char c) noexcept { return NucleotideCode::DNAtoNum(c); }
    static NucleotideCode::Code DNAtoNum(QChar c) noexcept { return NucleotideCode::DNAtoNum(c); }
    static char NumtoDNA(unsigned code) noexcept { return NucleotideCode::NumtoDNA(code); } // '\0': nothing
    static NucleotideCode::Code complementCore(unsigned code) noexcept { return NucleotideCode::complementCore(code); }
    static QByteArray setComplement(const QByteArray& s) { return NucleotideCode::setComplement(s); }
    static QString setComplement(const QString& s) { return NucleotideCode::setComplement(s); }

    // The matching settings as they stand: the cached type and term flag, the dictionary's bUpperLower.
    NucleotideCode::CodeCheckSwitches codeCheckSwitches() const;
    bool CodeCheck(char16_t p, char16_t t) const { return NucleotideCode::CodeCheck(p, t, codeCheckSwitches()); }
    bool CodeCheck(QChar p, QChar t) const { return NucleotideCode::CodeCheck(p, t, codeCheckSwitches()); }

    // The active codon table as cached at hand-over; never null.
    const std::shared_ptr<const CodonTranslator>& translator() const { return m_translator; }
    // gCodonTableDic: the cached active table, or null when gCodonTable named none.
    const CodonTableDic* gCodonTableDic() const { return m_translator->table(); }

    char translation(char16_t c1, char16_t c2, char16_t c3) const { return m_translator->translation(c1, c2, c3); }
    char translation(char c1, char c2, char c3) const { return m_translator->translation(c1, c2, c3); }
    std::vector<NtDic> NtDicArrayFromAA(const QString& aa) const { return m_translator->NtDicArrayFromAA(aa); }
    QByteArray NtStringFromAA(const QString& aa) const { return m_translator->NtStringFromAA(aa); }
    QStringList getStartArray() const { return m_translator->getStartArray(); }
    QStringList getStopArray() const { return m_translator->getStopArray(); }

    // molWeight: the molecular-weight report of the selection records given (copies of the view's), or
    // of every shown row when there are none.
    QByteArray molWeight(const SelectionDicArray& selections) const;

    static void AminoChar(quint32 letter, PropertyReal& basicity, PropertyReal& hydrophobicity) noexcept {
        ::AminoChar(letter, basicity, hydrophobicity);
    }

    // The running flag of the read alignment.
    bool gbContinue() const { return m_gbContinue.load(); }
    void setgbContinue(bool on) { m_gbContinue.store(on); }

    bool gbFindWithCodeOT() const { return m_gbFindWithCodeOT; }
    qint64 giBioProperty() const { return m_giBioProperty; }

private:
    Document* m_myDocument = nullptr;
    std::shared_ptr<FactorDic> m_factorDic;
    std::shared_ptr<const CodonTranslator> m_translator;
    bool m_gbFindWithCodeOT = false;
    qint64 m_giBioProperty = 0;
    std::atomic<bool> m_gbContinue{false};
};
