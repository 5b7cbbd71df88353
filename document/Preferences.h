#pragma once

#include <functional>

class MyDocument;
struct FactorDic;

// The Preferences sheet without its window: the two editing and consensus preferences.
class Preferences {
public:
    // setFactorDic: the flags and the checkboxes from the dictionary.
    void setFactorDic(const FactorDic& dic);
    // The checkbox states.
    bool bUseCapsLock() const { return useCapsLockButton; }
    bool bUseHiFnInConsensus() const { return useHiFnInConsensusButton; }
    // useCapsLockButton: does nothing.
    void useCapsLockButtonAction() {}
    // preferenceOkButton: one undo step writing the two checkbox states; the dictionary is handed out again.
    void preferenceOkButton(MyDocument& document, const std::function<void()>& setFactorDicToClasses) const;

    bool useCapsLockButton = false;
    bool useHiFnInConsensusButton = false;
    bool gbUseCapsLock = false;
    bool gbUseHiFnInConsensus = false;
};
