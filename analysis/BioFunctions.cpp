/*
 * Keeps a document's codon translator and matching settings ready for use. setFactorDic caches
 * them from the dictionary, and codeCheckSwitches hands the cached settings out. setProperty
 * writes the sequence type to the dictionary only, so a change takes effect after the next
 * setFactorDic.
 */
#include "analysis/BioFunctions.h"

#include "analysis/MolecularWeight.h"

BioFunctions::BioFunctions() : m_translator(std::make_shared<const CodonTranslator>()) {}

void BioFunctions::setFactorDic(std::shared_ptr<FactorDic> dic) {
    m_factorDic = std::move(dic);
    const CodonTableDic* active = m_factorDic ? m_factorDic->activeCodonTable() : nullptr;
    const CodonTableDic* cached = m_translator->table();
    const bool same = active ? (cached && *cached == *active) : !cached;
    // Tables are compared by value, so an equal table keeps the compiled translator. A changed
    // table gets a new object, and a thread holding the old pointer goes on with the old table.
    if (!same) m_translator = std::make_shared<const CodonTranslator>(active);
    m_gbFindWithCodeOT = m_factorDic && m_factorDic->findWithCodeOnlyTerm.value_or(false);
    m_giBioProperty = m_factorDic ? m_factorDic->gBioProperty : 0;
}

qint64 BioFunctions::setProperty(std::optional<qint64> senderTag) {
    if (!m_factorDic) return BioProperty::DNA;
    const bool isTypeItem = senderTag && *senderTag >= BioProperty::DNA && *senderTag <= BioProperty::CircularDNA;
    if (isTypeItem) {
        if (m_myDocument) m_myDocument->changeWillOccur();
        m_factorDic->gBioProperty = *senderTag;
        if (m_myDocument) m_myDocument->changeHadOccur();
    }
    return m_factorDic->gBioProperty;
}

NucleotideCode::CodeCheckSwitches BioFunctions::codeCheckSwitches() const {
    NucleotideCode::CodeCheckSwitches s;
    s.bioProperty = m_giBioProperty;
    s.bUpperLower = m_factorDic && m_factorDic->bUpperLower;
    s.findWithCodeOnlyTerm = m_gbFindWithCodeOT;
    return s;
}

QByteArray BioFunctions::molWeight(const SelectionDicArray& selections) const {
    return m_factorDic ? MolecularWeight::molWeight(*m_factorDic, selections) : QByteArray();
}
