#pragma once

#include "platform/Color.h"
#include "platform/Font.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <optional>

class QSettings;

// The user's defaults: values the user stored, over fallback values registered by the program.
// Typed getters read a missing or unreadable flag as NO and a missing number as 0.
class UserDefaults {
public:
    // The user's own settings (organisation and application "Alignarix").
    UserDefaults();
    // A private settings file, for tests.
    explicit UserDefaults(const QString& iniPath);
    ~UserDefaults();
    UserDefaults(const UserDefaults&) = delete;
    UserDefaults& operator=(const UserDefaults&) = delete;

    // The program-wide defaults; tests replace them with a private file.
    static UserDefaults& standard();
    static void setStandard(std::unique_ptr<UserDefaults> defaults);

    void registerDefaults(const QVariantMap& fallbacks);
    const QVariantMap& registeredDefaults() const { return m_registered; }

    bool hasStoredValue(const QString& key) const;
    QVariant objectForKey(const QString& key) const; // stored, else registered, else invalid

    bool boolForKey(const QString& key) const;
    qint64 integerForKey(const QString& key) const;
    double doubleForKey(const QString& key) const;
    QString stringForKey(const QString& key) const;
    std::optional<Color> colorForKey(const QString& key) const;
    std::optional<Font> fontForKey(const QString& key) const;

    void setObject(const QVariant& value, const QString& key);
    void setBool(bool v, const QString& key) { setObject(v, key); }
    void setInteger(qint64 v, const QString& key) { setObject(v, key); }
    void setDouble(double v, const QString& key) { setObject(v, key); }
    void setString(const QString& v, const QString& key) { setObject(v, key); }
    void setColor(const Color& c, const QString& key) { setObject(c.toText(), key); }
    void setFont(const Font& f, const QString& key) { setObject(fontText(f), key); }
    void removeObjectForKey(const QString& key);
    void synchronize();

    // Readable forms of fonts: "Helvetica 12".
    static QString fontText(const Font& f);
    static std::optional<Font> fontFromText(const QString& text);

private:
    std::unique_ptr<QSettings> m_settings;
    QVariantMap m_registered;
};
