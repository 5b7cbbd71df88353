/*
 * Moves two preference flags from a dictionary into the sheet's state and, on OK, back into the
 * document as one undo step.
 */
#include "document/Preferences.h"

#include "document/MyDocument.h"

void Preferences::setFactorDic(const FactorDic& dic) {
    gbUseCapsLock = useCapsLockButton = dic.bUseCapsLock;
    gbUseHiFnInConsensus = useHiFnInConsensusButton = dic.bUseHiFnInConsensus;
}

void Preferences::preferenceOkButton(MyDocument& document, const std::function<void()>& setFactorDicToClasses) const {
    document.changeWillOccur();
    FactorDic& d = document.factorDic();
    d.bUseCapsLock = bUseCapsLock();
    d.bUseHiFnInConsensus = bUseHiFnInConsensus();
    // Called after both flags are stored, so the callback finds the new values.
    if (setFactorDicToClasses) setFactorDicToClasses();
    document.changeHadOccur();
}
