#pragma once

#include "model/FactorDic.h"

#include <memory>

class UserDefaults;

// Owns the document dictionary. Holders keep the same FactorDic object; replacing the
// dictionary replaces its contents, never the object.
class Factors {
public:
    // init: a new document's dictionary from the user's defaults.
    explicit Factors(const UserDefaults& defaults);

    FactorDic& factorDic() { return *m_factorDic; }
    const FactorDic& factorDic() const { return *m_factorDic; }
    const std::shared_ptr<FactorDic>& sharedFactorDic() const { return m_factorDic; }
    void setFactorDic(FactorDic dic) { *m_factorDic = std::move(dic); }

    // addFactorDic:toDic: appends the ten record arrays of source to those of target.
    static void addFactorDic(const FactorDic& source, FactorDic& target);
    // Empties the ten record arrays in place; the settings stay.
    void deleteFactorDic();

    // The dictionary of a new document.
    static FactorDic newFactorDic(const UserDefaults& defaults);

private:
    std::shared_ptr<FactorDic> m_factorDic;
};
