/*
 * Keeps the user's settings in a QSettings store, with an in-memory map of registered fallbacks
 * behind it. The typed getters read through objectForKey(), which prefers a stored value, then
 * convert what they get; colours and fonts pass through text in both directions. One shared
 * instance is made on first use unless another is installed before.
 */
#include "platform/UserDefaults.h"

#include "platform/Numeric.h"

#include <QSettings>

namespace {
// The static sits inside a function so that it exists by the first call, whichever of standard()
// and setStandard() comes first.
std::unique_ptr<UserDefaults>& standardSlot() {
    static std::unique_ptr<UserDefaults> slot;
    return slot;
}
} // namespace

UserDefaults::UserDefaults()
    : m_settings(std::make_unique<QSettings>(QStringLiteral("Alignarix"), QStringLiteral("Alignarix"))) {}

UserDefaults::UserDefaults(const QString& iniPath)
    : m_settings(std::make_unique<QSettings>(iniPath, QSettings::IniFormat)) {}

UserDefaults::~UserDefaults() = default;

UserDefaults& UserDefaults::standard() {
    auto& slot = standardSlot();
    if (!slot) slot = std::make_unique<UserDefaults>();
    return *slot;
}

// The former instance is destroyed here, so references taken earlier from standard() must not be
// used afterwards. After a null pointer, the next standard() makes a fresh instance.
void UserDefaults::setStandard(std::unique_ptr<UserDefaults> defaults) {
    standardSlot() = std::move(defaults);
}

void UserDefaults::registerDefaults(const QVariantMap& fallbacks) {
    // A key registered twice keeps the later value; other keys stay.
    for (auto it = fallbacks.constBegin(); it != fallbacks.constEnd(); ++it)
        m_registered.insert(it.key(), it.value());
}

bool UserDefaults::hasStoredValue(const QString& key) const {
    return m_settings->contains(key);
}

QVariant UserDefaults::objectForKey(const QString& key) const {
    if (m_settings->contains(key)) return m_settings->value(key);
    return m_registered.value(key);
}

// An INI file gives flags back as text, so words and numbers both count: "yes" and "2" are true,
// "0.0" and "no" are false.
bool UserDefaults::boolForKey(const QString& key) const {
    const QVariant v = objectForKey(key);
    if (!v.isValid()) return false;
#if QT_VERSION_MAJOR >= 6
    const bool isBool = v.typeId() == QMetaType::Bool;
#else
    const bool isBool = v.type() == QVariant::Bool;
#endif
    if (isBool) return v.toBool();
    const QString s = v.toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("yes")) return true;
    bool ok = false;
    const double d = s.toDouble(&ok);
    return ok && d != 0.0;
}

qint64 UserDefaults::integerForKey(const QString& key) const {
    // Stored values come back as text: "75.5" reads 75 (truncated, never rounded).
    const QString s = objectForKey(key).toString().trimmed().toLower();
    if (s == QLatin1String("true") || s == QLatin1String("yes")) return 1;
    bool ok = false;
    const qint64 i = s.toLongLong(&ok);
    if (ok) return i;
    // Text such as "1e3" is no integer to toLongLong() and reads 1000 here.
    const double d = s.toDouble(&ok);
    return ok ? saturatingInt64(d) : 0;
}

double UserDefaults::doubleForKey(const QString& key) const {
    bool ok = false;
    const double d = objectForKey(key).toDouble(&ok);
    return ok ? d : 0.0;
}

QString UserDefaults::stringForKey(const QString& key) const {
    return objectForKey(key).toString();
}

std::optional<Color> UserDefaults::colorForKey(const QString& key) const {
    Color c;
    if (Color::fromText(stringForKey(key), &c)) return c;
    return std::nullopt;
}

std::optional<Font> UserDefaults::fontForKey(const QString& key) const {
    return fontFromText(stringForKey(key));
}

void UserDefaults::setObject(const QVariant& value, const QString& key) {
    m_settings->setValue(key, value);
}

void UserDefaults::removeObjectForKey(const QString& key) {
    m_settings->remove(key);
}

void UserDefaults::synchronize() {
    m_settings->sync();
}

QString UserDefaults::fontText(const Font& f) {
    return f.name + QLatin1Char(' ') + QString::number(double(f.size));
}

std::optional<Font> UserDefaults::fontFromText(const QString& text) {
    const QString t = text.trimmed();
    // The last space splits name and size, so "Times New Roman 12" gives "Times New Roman" and 12.
    const int space = t.lastIndexOf(QLatin1Char(' '));
    if (space <= 0) return std::nullopt;
    bool ok = false;
    const float size = t.mid(space + 1).toFloat(&ok);
    if (!ok || size <= 0) return std::nullopt;
    Font f;
    f.name = t.left(space);
    f.size = size;
    return f;
}
