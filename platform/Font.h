#pragma once

#include <QByteArray>
#include <QString>

#include <array>

// A font as the native files hold it: its PostScript name and point size.
struct Font {
    QString name = QStringLiteral("Helvetica");
    float size = 12.0f;
    // Four bytes stored after the size; their meaning is unknown, so they are kept as read.
    std::array<quint8, 4> flags{0, 1, 0, 0};
    qint64 version = 30;
    // The stored property list when it held something other than a plain name; written back as is.
    QByteArray rawPlist;

    bool operator==(const Font& o) const {
        return name == o.name && size == o.size && flags == o.flags && rawPlist == o.rawPlist;
    }
    bool operator!=(const Font& o) const { return !(*this == o); }

    // The serialized property list that carries the name: a UTF-16 string, padded to 4 bytes.
    QByteArray namePlist() const;
    // Reads the name from such a list; false when it holds something else.
    static bool nameFromPlist(const QByteArray& plist, QString* name);
};
